// Pictures as neutral values: the bitmap reader and TPicture's rules.

#include "platform/ui/backend.h"
#include "platform/ui/graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

// A bitmap file written field by field, so each case says what it stores.
struct Bmp {
    std::int32_t width, height;
    std::uint16_t bpp;
    Bytes pixels; // as stored: rows in file order, each padded to 4 bytes
    std::vector<std::uint32_t> palette = {};
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks = {}; // after a 40-byte header, or inside a longer one
    std::uint32_t infoSize = 40;

    Bytes Write() const {
        Bytes info;
        Put32(info, infoSize);
        Put32(info, static_cast<std::uint32_t>(width));
        Put32(info, static_cast<std::uint32_t>(height));
        Put16(info, 1);
        Put16(info, bpp);
        Put32(info, compression);
        Put32(info, static_cast<std::uint32_t>(pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, static_cast<std::uint32_t>(palette.size()));
        Put32(info, 0);
        if (infoSize > 40) {
            for (std::uint32_t m : masks)
                Put32(info, m);
            info.resize(infoSize, 0);
        } else {
            for (std::uint32_t m : masks)
                Put32(info, m);
        }
        for (std::uint32_t c : palette)
            Put32(info, c);
        Bytes out = {'B', 'M'};
        const auto pixelsAt = static_cast<std::uint32_t>(14 + info.size());
        Put32(out, static_cast<std::uint32_t>(pixelsAt + pixels.size()));
        Put32(out, 0);
        Put32(out, pixelsAt);
        out.insert(out.end(), info.begin(), info.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// A picture built into the test program, as the back end keeps it.
Bytes Resource(const std::string& name) {
    auto bytes = ui::ResourceBytes(name);
    EXPECT_TRUE(bytes) << name;
    return bytes ? *bytes : Bytes{};
}

// A file of its own in the temporary folder, removed with the object; runs
// of other builds may share that folder at the same time.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const Bytes& content)
        : path(std::filesystem::temp_directory_path() /
               ("drovik_picture_" + std::to_string(std::random_device{}()) + ".bmp")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::string Name() const { return path.string(); }
};

// --- The reader: files it reads ------------------------------------------

struct GoodCase {
    const char* name;
    Bmp bmp;
    ui::TPixelFormat format;
    // Expected pixels, rows top to bottom.
    std::vector<ui::TPixel> pixels;
};

TEST(ReadBitmap, ReadsEachDepthAndRowOrder) {
    const std::vector<GoodCase> cases = {
        {"8 bits, palette, bottom-up rows",
         {2, 2, 8, {2, 0, 0, 0, /*top row:*/ 1, 2, 0, 0}, {0x000000, 0xFF0000, 0x00FF00}},
         ui::pf8bit,
         {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFF000000}},
        {"8 bits, index past a short palette is black",
         {1, 1, 8, {5, 0, 0, 0}, {0x123456}},
         ui::pf8bit,
         {0xFF000000}},
        {"4 bits: high nibble first",
         {3, 1, 4, {0x12, 0x00, 0, 0}, {0x000000, 0x0000FF, 0xFFFFFF}},
         ui::pf4bit,
         {0xFF0000FF, 0xFFFFFFFF, 0xFF000000}},
        {"1 bit: high bit first",
         {9, 1, 1, {0x80, 0x80, 0, 0}, {0x000000, 0xFFFFFF}},
         ui::pf1bit,
         {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
          0xFF000000, 0xFFFFFFFF}},
        {"24 bits: BGR, rows padded to four bytes",
         {3, 2, 24, {/*bottom*/ 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                     /*top*/ 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0}},
         ui::pf24bit,
         {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF030201, 0xFF060504, 0xFF090807}},
        {"24 bits, top-down rows",
         {1, -2, 24, {1, 2, 3, 0, 4, 5, 6, 0}},
         ui::pf24bit,
         {0xFF030201, 0xFF060504}},
        {"32 bits BI_RGB: the fourth byte is unused, the picture opaque",
         {2, 1, 32, {1, 2, 3, 0x00, 4, 5, 6, 0x80}},
         ui::pf32bit,
         {0xFF030201, 0xFF060504}},
        {"32 bits with alpha in a V5 header",
         {2, 1, 32, {1, 2, 3, 0x00, 4, 5, 6, 0x80}, {}, 3,
          {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 124},
         ui::pf32bit,
         {0x00030201, 0x80060504}},
        {"32 bits, masks after a 40-byte header, other channel order",
         {1, 1, 32, {0x11, 0x22, 0x33, 0x44}, {}, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}},
         ui::pf32bit,
         {0xFF112233}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.bmp.Write();
        const auto bitmap = ui::ReadBitmap(bytes);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->Width(), c.bmp.width);
        EXPECT_EQ(bitmap->Height(), std::abs(c.bmp.height));
        EXPECT_EQ(bitmap->PixelFormat(), c.format);
        EXPECT_EQ(bitmap->Pixels(), c.pixels);
    }
}

TEST(ReadBitmap, ReadsTheProgramsPictures) {
    struct Case {
        const char* name;
        int width, height;
        ui::TPixelFormat format;
    } const cases[] = {
        {"about/image1", 100, 200, ui::pf8bit},
        {"about/community", 161, 50, ui::pf24bit},
        {"actions/0", 16, 16, ui::pf32bit},
        {"actions/6", 16, 16, ui::pf32bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bitmap = ui::ReadBitmap(Resource(c.name));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->Width(), c.width);
        EXPECT_EQ(bitmap->Height(), c.height);
        EXPECT_EQ(bitmap->PixelFormat(), c.format);
    }
    // The action pictures keep their transparency: clear corners, solid and
    // half-covered pixels inside.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const auto bitmap = ui::ReadBitmap(Resource("actions/" + std::to_string(i)));
        ASSERT_TRUE(bitmap);
        int clear = 0, solid = 0;
        for (ui::TPixel p : bitmap->Pixels()) {
            clear += (p >> 24) == 0;
            solid += (p >> 24) == 0xFF;
        }
        EXPECT_GT(clear, 0);
        EXPECT_GT(solid, 0);
    }
}

// --- The reader: files it refuses ----------------------------------------

TEST(ReadBitmap, MalformedFilesGiveNoPicture) {
    const Bmp good{2, 2, 24, Bytes(16, 0x7F)};
    const Bmp indexed{2, 1, 8, {0, 1, 0, 0}, {0x000000, 0xFFFFFF}};
    const Bmp withAlpha{1, 1, 32, Bytes(4, 0), {}, 3,
                        {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 124};
    struct Case {
        const char* name;
        Bmp bmp;
        std::function<void(Bytes&)> spoil;
    };
    const std::vector<Case> cases = {
        {"not BM", good, [](Bytes& b) { b[1] = 'A'; }},
        {"core header (12 bytes)", good, [](Bytes& b) { Set32(b, 14, 12); }},
        {"header size past the end", good, [](Bytes& b) { Set32(b, 14, 124); }},
        {"header of no known size", withAlpha, [](Bytes& b) { Set32(b, 14, 44); }},
        {"bit fields in a header too short to hold them", withAlpha,
         [](Bytes& b) {
             Set32(b, 14, 44);
             b.resize(14 + 44);
         }},
        {"width 0", good, [](Bytes& b) { Set32(b, 18, 0); }},
        {"negative width", good, [](Bytes& b) { Set32(b, 18, 0xFFFFFFFE); }},
        {"height 0", good, [](Bytes& b) { Set32(b, 22, 0); }},
        {"two planes", good, [](Bytes& b) { Set16(b, 26, 2); }},
        {"16 bits per pixel", good, [](Bytes& b) { Set16(b, 28, 16); }},
        {"RLE compression", indexed, [](Bytes& b) { Set32(b, 30, 1); }},
        {"bit fields at 24 bits", good, [](Bytes& b) { Set32(b, 30, 3); }},
        {"more colours than 8 bits hold", indexed, [](Bytes& b) { Set32(b, 46, 257); }},
        {"palette past the end", indexed, [](Bytes& b) { Set32(b, 46, 256); }},
        {"pixels start past the end", good, [](Bytes& b) { Set32(b, 10, 0xFFFFFFF0); }},
        {"pixels one byte short", good, [](Bytes& b) { b.pop_back(); }},
        {"a huge picture in a small file", good,
         [](Bytes& b) {
             Set32(b, 18, 30000);
             Set32(b, 22, 30000);
         }},
        {"most negative height", good, [](Bytes& b) { Set32(b, 22, 0x80000000); }},
        {"a mask that is not one run of bits",
         {1, 1, 32, Bytes(4, 0), {}, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}},
         [](Bytes& b) { Set32(b, 58, 0x0000F0F0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bmp.Write();
        ASSERT_TRUE(ui::ReadBitmap(bytes)) << "the file before it is spoilt";
        c.spoil(bytes);
        EXPECT_FALSE(ui::ReadBitmap(bytes));
    }
}

TEST(ReadBitmap, EveryTruncationGivesNoPicture) {
    // Each length short of the whole file stops in a different field: file
    // header, info header, masks, palette, pixels.
    for (const char* name : {"about/image1", "actions/1"}) {
        SCOPED_TRACE(name);
        const Bytes whole = Resource(name);
        ASSERT_TRUE(ui::ReadBitmap(whole));
        for (std::size_t size = 0; size < whole.size(); ++size)
            ASSERT_FALSE(ui::ReadBitmap(std::span(whole.data(), size))) << size;
    }
}

// --- TPicture -------------------------------------------------------------

ui::TBitmap Filled(int width, int height, ui::TPixel pixel) {
    ui::TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, pixel);
    return bitmap;
}

struct PictureTest : ::testing::Test {
    ui::TPicture picture;
    int changes = 0;
    void SetUp() override {
        picture.OnChange = [this] { ++changes; };
    }
};

TEST_F(PictureTest, AssignCopiesContentAndANullSourceEmpties) {
    ui::TPicture source;
    source.SetGraphic(Filled(3, 2, 0xFF112233));
    picture.Assign(&source);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(*picture.Graphic(), *source.Graphic());
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 2);

    // The copy is independent of its source from then on.
    source.SetGraphic(Filled(1, 1, 0xFF000000));
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Graphic()->Pixel(2, 1), 0xFF112233u);
    source.Assign(nullptr);
    EXPECT_NE(picture.Graphic(), nullptr);

    picture.Assign(&picture);
    EXPECT_NE(picture.Graphic(), nullptr);

    picture.Assign(nullptr);
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(changes, 2);

    // An empty bitmap is no graphic.
    picture.SetGraphic(ui::TBitmap(0, 5));
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(changes, 3);
}

TEST_F(PictureTest, LoadsFilesAndResourcesByName) {
    const TempFile file(Resource("about/community"));
    picture.LoadFromFile(file.Name());
    EXPECT_EQ(changes, 1);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 161);

    // The same picture found by its resource name gives the same pixels.
    ui::TPicture byName;
    byName.LoadFromResourceName("about/community");
    ASSERT_NE(byName.Graphic(), nullptr);
    EXPECT_EQ(*byName.Graphic(), *picture.Graphic());
    EXPECT_EQ(ui::LoadResourceBitmap("actions/3").Width(), 16);
}

TEST_F(PictureTest, AFailedLoadLeavesThePictureUnchanged) {
    picture.SetGraphic(Filled(2, 2, 0xFF445566));
    const ui::TBitmap before = *picture.Graphic();
    changes = 0;

    const std::string notBitmapText = "BM but nothing else";
    const TempFile notBitmap(Bytes(notBitmapText.begin(), notBitmapText.end()));
    const auto folder = notBitmap.path.parent_path();
    const std::vector<std::function<void()>> loads = {
        [&] { picture.LoadFromFile((folder / "drovik no such file.bmp").string()); },
        [&] { picture.LoadFromFile(notBitmap.Name()); },
        [&] { picture.LoadFromFile(folder.string()); },
        [&] { picture.LoadFromResourceName("about/no such picture"); },
        [&] { picture.LoadFromResourceName(""); },
    };
    for (std::size_t i = 0; i < loads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(loads[i](), ui::EInvalidGraphic);
        ASSERT_NE(picture.Graphic(), nullptr);
        EXPECT_EQ(*picture.Graphic(), before);
    }
    EXPECT_EQ(changes, 0);
}

} // namespace
