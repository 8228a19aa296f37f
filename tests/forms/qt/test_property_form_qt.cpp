// The file-properties dialog as Qt shows it: the window's frame and the text
// widget behind the memo.

#include "forms/frmProperty.h"
#include "platform/ui/qt/backend.h"
#include "support/pe_builder.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PropertyFormOnQt, TheWindowIsFixedAndTheWidgetsSitWhereTheLayoutSays) {
    TPropertyForm form(nullptr);
    QWidget* window = ui::qt::WidgetOf(&form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "속성");
    EXPECT_EQ(window->size(), QSize(389, 377));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    auto* memo = qobject_cast<QPlainTextEdit*>(ui::qt::WidgetOf(form.Memo1));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->geometry(), QRect(8, 8, 369, 329));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);

    auto* button = qobject_cast<QPushButton*>(ui::qt::WidgetOf(form.BitBtn2));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(304, 344, 75, 25));
    EXPECT_EQ(button->text().toStdString(), "확인");
}

// The dialog's window belongs to its owner's: it stays above it and goes
// with it.
TEST(PropertyFormOnQt, TheDialogsWindowBelongsToItsOwnersWindow) {
    ui::TForm owner(nullptr);
    auto* dialog = new TPropertyForm(&owner);
    QWidget* window = ui::qt::WidgetOf(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), ui::qt::WidgetOf(&owner));
    EXPECT_TRUE(window->isWindow());
}

// A second report replaces the first in the widget too, not only in the lines
// the memo keeps.
TEST(PropertyFormOnQt, TheTextWidgetShowsOnlyTheLatestReport) {
    QTemporaryDir dir;
    testsupport::VersionInfo info;
    info.stringTables = {{"041204B0", {{"CompanyName", "Drovik"}}}};
    info.translations = std::vector<std::uint32_t>{testsupport::Translation(0x0412, 0x04B0)};
    const std::string file = dir.filePath("twice.dll").toStdString();
    testsupport::WriteFile(
        file,
        testsupport::BuildPe({.versions = {{0x0412, testsupport::VersionResource(info)}}}).bytes);
    TPropertyForm form(nullptr);
    form.ShowFileInfo(dir.filePath("missing.dll").toStdString());
    form.ShowFileInfo(file);
    ASSERT_EQ(form.Memo1->Lines().size(), 23u);
    auto* memo = qobject_cast<QPlainTextEdit*>(ui::qt::WidgetOf(form.Memo1));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText().split('\n').size(), 23);
    EXPECT_EQ(memo->toPlainText().split('\n').value(1).toStdString(), "  Company : Drovik");
}

} // namespace
