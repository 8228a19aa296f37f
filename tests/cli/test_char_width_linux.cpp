// The committed width table against utf8proc itself, code point by code
// point: a table left behind by a newer Unicode, or edited by hand, fails here.

#include "cli/char_width.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <string>

TEST(CharWidthTest, TableAgreesWithUtf8procForEveryCodePoint) {
    const std::string installed = utf8proc_unicode_version();
    if (installed != cli::CharWidthUnicodeVersion())
        GTEST_SKIP() << "the table is of Unicode " << cli::CharWidthUnicodeVersion()
                     << ", utf8proc here of Unicode " << installed
                     << ": compare on a machine with the same, or regenerate the table "
                        "(target char-width-table)";
    int differences = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const int expected = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
        if (cli::CharWidth(c) != expected && ++differences <= 10)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": table "
                          << cli::CharWidth(c) << ", utf8proc " << expected;
    }
    EXPECT_EQ(differences, 0);
}
