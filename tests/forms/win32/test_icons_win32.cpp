// The icons a form loads for its title bar and the task bar: LoadImage
// without LR_SHARED makes them the form's own, so they must go with it (or
// with the next icon set), or every form leaks two.

#include "platform/ui/forms.h"
#include "platform/ui/win32/backend.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Whether `icon` still names an icon: GetIconInfo fails for one destroyed.
bool IconAlive(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return false;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return true;
}

struct FormIcons {
    HICON big = nullptr;
    HICON small = nullptr;
};

FormIcons IconsOf(ui::TForm& form) {
    HWND window = ui::win32::HandleOf(&form);
    return {reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)),
            reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0))};
}

TEST(FormIconsTest, TheIconsAFormLoadsGoWithItAndWithTheNextOnesSet) {
    auto form = std::make_unique<ui::TForm>(nullptr);
    form->SetIcon("DrovikDLLInfo.ico");
    const FormIcons first = IconsOf(*form);
    ASSERT_NE(first.big, nullptr);
    ASSERT_NE(first.small, nullptr);
    ASSERT_TRUE(IconAlive(first.big));
    ASSERT_TRUE(IconAlive(first.small));

    form->SetIcon("DrovikDLLInfo.ico");
    const FormIcons second = IconsOf(*form);
    ASSERT_NE(second.big, first.big);
    EXPECT_FALSE(IconAlive(first.big));
    EXPECT_FALSE(IconAlive(first.small));
    EXPECT_TRUE(IconAlive(second.big));
    EXPECT_TRUE(IconAlive(second.small));

    form.reset();
    EXPECT_FALSE(IconAlive(second.big));
    EXPECT_FALSE(IconAlive(second.small));
}

} // namespace
