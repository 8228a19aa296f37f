// The hover and link controls on a form, driven by the mouse as the form's
// window hands it to them: the pointer moving onto and off a control, buttons
// going down and up, moves with a button held. After every step: the colour
// or picture shown and the state flags; in the handlers: what was shown when
// the event was raised.

#include "form_support.h"

#include "controls/hotimage.h"
#include "controls/hotlabel.h"
#include "controls/linkimage.h"
#include "controls/linklabel.h"
#include "platform/ui/forms.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace formtest;

struct ControlInspector {
    static bool Pressed(const THotLabel& c) { return c.FPressed; }
    static bool MouseInside(const THotLabel& c) { return c.FMouseInside; }
    static bool Pressed(const THotImage& c) { return c.FPressed; }
    static bool MouseInside(const THoverImage& c) { return c.FMouseInside; }
    static const ui::TPicture& NormalPicture(const THotImage& c) { return *c.FNormalPicture; }
    // The label's own steps, without a window choosing which of them come.
    static void Down(THotLabel& c) { c.MouseDown(ui::mbLeft, ui::ssLeft, 2, 2); }
    static void Click(THotLabel& c) { c.Click(); }
    static void Up(THotLabel& c) { c.MouseUp(ui::mbLeft, 0, 2, 2); }
};

namespace {

using I = ControlInspector;

enum class Step {
    Enter,
    Leave,
    LeftDown,
    LeftUp,
    LeftDouble,    // the second press of a double click
    DragOut,       // a move off the control with the left button held
    DragIn,        // and back onto it
    LeftUpOutside, // the release after DragOut
    RightDown,
    RightUp,
    MiddleDown,
    MiddleUp,
};

// Gives the step as a user does, through the window of the control's form;
// the release that ends a drag is followed by the pointer leaving the window.
void Send(ui::TControl* c, Step step) {
    const int outX = c->Width() + 15, outY = c->Height() + 15;
    switch (step) {
    case Step::Enter:
        MouseEnter(c);
        break;
    case Step::Leave:
        MouseLeave(c);
        break;
    case Step::LeftDown:
        MousePress(c, 2, 2);
        break;
    case Step::LeftDouble:
        MouseDoubleClick(c, 2, 2);
        break;
    case Step::LeftUp:
        MouseRelease(c, 2, 2);
        break;
    case Step::DragOut:
        MouseMove(c, outX, outY, true);
        break;
    case Step::DragIn:
        MouseMove(c, 2, 2, true);
        break;
    case Step::LeftUpOutside:
        MouseRelease(c, outX, outY);
        MouseLeave(c);
        break;
    case Step::RightDown:
        MousePress(c, 2, 2, ui::mbRight);
        break;
    case Step::RightUp:
        MouseRelease(c, 2, 2, ui::mbRight);
        break;
    case Step::MiddleDown:
        MousePress(c, 2, 2, ui::mbMiddle);
        break;
    case Step::MiddleUp:
        MouseRelease(c, 2, 2, ui::mbMiddle);
        break;
    }
}

// Records each event a control raises as "name:X", X being what the control
// showed at that moment.
template <class Control, class Shown> void RecordEvents(Control* c, std::string& log, Shown shown) {
    auto add = [&log, shown](const char* name) {
        log += (log.empty() ? "" : " ") + std::string(name) + ":" + shown();
    };
    c->OnMouseEnter = [add](ui::TObject*) { add("enter"); };
    c->OnMouseLeave = [add](ui::TObject*) { add("leave"); };
    c->OnMouseDown = [add](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
        add("down");
    };
    c->OnMouseUp = [add](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
        add("up");
    };
    c->OnClick = [add](ui::TObject*) { add("click"); };
}

// The controls sit on a form, as in a program.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.SetClientSize(200, 100);
        ShowAndWait(&host);
    }
    void TearDown() override { ExpectNoPendingAnswers(); }
    ui::TForm host{nullptr};
};

// --- THotLabel ------------------------------------------------------------

// N, E, D: NormalColor, MouseEnterColor, MouseDownColor at their defaults.
std::string ColourName(ui::TColor c) {
    switch (c) {
    case ui::clWindowText:
        return "N";
    case ui::clBlue:
        return "E";
    case ui::clRed:
        return "D";
    default:
        return "?";
    }
}

struct LabelRow {
    Step step;
    const char* shown;
    bool pressed;
    bool inside;
};
struct LabelCase {
    const char* name;
    bool enabled;
    std::vector<LabelRow> rows;
    const char* events;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class HotLabelTable : public ControlsTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(HotLabelTable, ColourAndStateFollowThePointerAndTheLeftButton) {
    const LabelCase& c = GetParam();
    auto* label = new THotLabel(&host, "HotLabel1");
    label->SetAutoSize(false); // a caption-less label would shrink to nothing
    label->SetBounds(10, 10, 60, 16);
    label->SetEnabled(c.enabled);
    std::string log;
    RecordEvents(label, log, [label] { return ColourName(label->FontColor()); });
    for (const LabelRow& row : c.rows) {
        Send(label, row.step);
        SCOPED_TRACE("after step " + std::to_string(static_cast<int>(row.step)));
        EXPECT_EQ(ColourName(label->FontColor()), row.shown);
        EXPECT_EQ(I::Pressed(*label), row.pressed);
        EXPECT_EQ(I::MouseInside(*label), row.inside);
    }
    // The colour is set before each event is raised.
    EXPECT_EQ(log, c.events);
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Cases, HotLabelTable,
    ::testing::Values(LabelCase{"Hover",
                                true,
                                {{S::Enter, "E", false, true}, {S::Leave, "N", false, false}},
                                "enter:E leave:N"},
                      LabelCase{"ClickInside",
                                true,
                                {{S::Enter, "E", false, true},
                                 {S::LeftDown, "D", true, true},
                                 {S::LeftUp, "E", false, true},
                                 {S::Leave, "N", false, false}},
                                "enter:E down:D click:D up:E leave:N"},
                      LabelCase{"DraggedOffAndReleasedOutside",
                                true,
                                {{S::Enter, "E", false, true},
                                 {S::LeftDown, "D", true, true},
                                 {S::DragOut, "D", true, false},
                                 {S::LeftUpOutside, "N", false, false}},
                                "enter:E down:D leave:D up:N"},
                      LabelCase{"DraggedOffAndBack",
                                true,
                                {{S::Enter, "E", false, true},
                                 {S::LeftDown, "D", true, true},
                                 {S::DragOut, "D", true, false},
                                 {S::DragIn, "D", true, true},
                                 {S::LeftUp, "E", false, true}},
                                "enter:E down:D leave:D enter:D click:D up:E"},
                      // A press with no move before it: the window tells of the enter first.
                      LabelCase{"PressedWithoutMoveBefore",
                                true,
                                {{S::LeftDown, "D", true, true}, {S::LeftUp, "E", false, true}},
                                "enter:E down:D click:D up:E"},
                      LabelCase{"OtherButtons",
                                true,
                                {{S::Enter, "E", false, true},
                                 {S::RightDown, "E", false, true},
                                 {S::RightUp, "E", false, true},
                                 {S::MiddleDown, "E", false, true},
                                 {S::MiddleUp, "E", false, true}},
                                "enter:E down:E up:E down:E up:E"},
                      LabelCase{"DoubleClick",
                                true,
                                {{S::Enter, "E", false, true},
                                 {S::LeftDown, "D", true, true},
                                 {S::LeftUp, "E", false, true},
                                 {S::LeftDouble, "D", true, true},
                                 {S::LeftUp, "E", false, true}},
                                "enter:E down:D click:D up:E down:D up:E"},
                      // The label makes no Enabled test; a disabled control clicks nothing.
                      LabelCase{"Disabled",
                                false,
                                {{S::Enter, "E", false, true},
                                 {S::LeftDown, "D", true, true},
                                 {S::LeftUp, "E", false, true},
                                 {S::Leave, "N", false, false}},
                                "enter:E down:D up:E leave:N"}),
    [](const auto& info) { return std::string(info.param.name); });

// The label's own rule for a press and release that never had the pointer
// over it (a window always tells of the enter first, so the label is driven
// directly): the release goes back to the normal colour.
TEST_F(ControlsTest, HotLabelReleasedWithoutThePointerShowsTheNormalColour) {
    auto* label = new THotLabel(&host, "HotLabel1");
    std::string log;
    RecordEvents(label, log, [label] { return ColourName(label->FontColor()); });
    I::Down(*label);
    EXPECT_EQ(ColourName(label->FontColor()), "D");
    EXPECT_TRUE(I::Pressed(*label));
    EXPECT_FALSE(I::MouseInside(*label));
    I::Click(*label);
    I::Up(*label);
    EXPECT_EQ(ColourName(label->FontColor()), "N");
    EXPECT_FALSE(I::Pressed(*label));
    EXPECT_EQ(log, "down:D click:D up:N");
}

TEST_F(ControlsTest, HotLabelStartsIdleWithTheFontColourOfCreation) {
    THotLabel label(nullptr, "HotLabel1");
    EXPECT_EQ(label.NormalColor(), ui::clWindowText);
    EXPECT_EQ(label.MouseDownColor(), ui::clRed);
    EXPECT_EQ(label.MouseEnterColor(), ui::clBlue);
    EXPECT_EQ(label.FontColor(), ui::clWindowText);
    EXPECT_FALSE(I::Pressed(label));
    EXPECT_FALSE(I::MouseInside(label));
    EXPECT_EQ(label.Cursor(), ui::crDefault);
}

TEST_F(ControlsTest, HotLabelShowsNormalColourAtOnceAndTheOthersFromTheNextStep) {
    constexpr ui::TColor green = 0x00FF00, navy = ui::clNavy, grey = 0x808080;
    auto* label = new THotLabel(&host, "HotLabel1");
    label->SetAutoSize(false); // a caption-less label would shrink to nothing
    label->SetBounds(10, 10, 60, 16);

    Send(label, Step::Enter);
    label->SetMouseEnterColor(green);
    EXPECT_EQ(label->FontColor(), ui::clBlue);
    label->SetNormalColor(navy); // shown even with the pointer over the label
    EXPECT_EQ(label->FontColor(), navy);
    Send(label, Step::Leave);
    EXPECT_EQ(label->FontColor(), navy);
    Send(label, Step::Enter);
    EXPECT_EQ(label->FontColor(), green);

    Send(label, Step::LeftDown);
    label->SetMouseDownColor(grey);
    EXPECT_EQ(label->FontColor(), ui::clRed);
    label->SetNormalColor(ui::clWindowText); // and with the button held
    EXPECT_EQ(label->FontColor(), ui::clWindowText);
    Send(label, Step::DragOut);
    EXPECT_EQ(label->FontColor(), grey);
    Send(label, Step::LeftUpOutside);
    EXPECT_EQ(label->FontColor(), ui::clWindowText);

    // A font colour written directly is undone by the next step that picks
    // NormalColor.
    label->SetFontColor(grey);
    Send(label, Step::Enter);
    Send(label, Step::Leave);
    EXPECT_EQ(label->FontColor(), ui::clWindowText);
}

// The pointer going from the label straight onto a window inside the same
// form (no move over the form in between) leaves the label.
TEST_F(ControlsTest, HotLabelIsLeftWhenThePointerGoesOntoAChildWindow) {
    auto* label = new THotLabel(&host, "HotLabel1");
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 60, 16);
    auto* panel = new ui::TPanel(&host, "Panel1");
    panel->SetBounds(70, 10, 50, 50);
    std::string log;
    RecordEvents(label, log, [label] { return ColourName(label->FontColor()); });
    MouseEnter(label);
    MouseEnter(panel);
    EXPECT_EQ(ColourName(label->FontColor()), "N");
    EXPECT_FALSE(I::MouseInside(*label));
    EXPECT_EQ(log, "enter:E leave:N");
}

// --- THotImage ------------------------------------------------------------

// Pictures told apart by colour: '0' idle, 'E' enter, 'D' down, 'X' another.
std::unique_ptr<ui::TPicture> Picture(char which) {
    const ui::TPixel colour = which == '0'   ? 0xFF808080u
                              : which == 'E' ? 0xFF0000FFu
                              : which == 'D' ? 0xFFFF0000u
                                             : 0xFF00FF00u;
    ui::TBitmap image(4, 3);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            image.SetPixel(x, y, colour);
    auto picture = std::make_unique<ui::TPicture>();
    picture->SetGraphic(std::move(image));
    return picture;
}

std::string Shown(const ui::TPicture& picture) {
    const ui::TBitmap* graphic = picture.Graphic();
    if (!graphic)
        return "-";
    const ui::TPixel pixel = graphic->Pixel(0, 0);
    for (char which : {'0', 'E', 'D', 'X'})
        if (Picture(which)->Graphic()->Pixel(0, 0) == pixel)
            return std::string(1, which);
    return "?";
}

struct ImageRow {
    Step step;
    const char* shown;
    bool pressed;
};
struct ImageCase {
    const char* name;
    const char* pictures; // what is set: '0' Picture, 'E' enter, 'D' down picture
    bool loaded;          // whether the layout's Loaded ran
    char replacedBy;      // Picture written after loading, 0 for none
    bool enabled;
    std::vector<ImageRow> rows;
    const char* events;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class HotImageTable : public ControlsTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(HotImageTable, PictureFollowsThePointerAndTheLeftButton) {
    const ImageCase& c = GetParam();
    auto* image = new THotImage(&host, "HotImage1");
    image->SetBounds(10, 10, 30, 20);
    const std::string set = c.pictures;
    if (set.find('0') != std::string::npos)
        image->Picture()->Assign(Picture('0').get());
    if (set.find('E') != std::string::npos)
        image->SetMouseEnterPicture(Picture('E').get());
    if (set.find('D') != std::string::npos)
        image->SetMouseDownPicture(Picture('D').get());
    image->SetEnabled(c.enabled);
    if (c.loaded)
        host.LoadedAll();
    if (c.replacedBy)
        image->Picture()->Assign(Picture(c.replacedBy).get());

    std::string log;
    RecordEvents(image, log, [image] { return Shown(*image->Picture()); });
    for (const ImageRow& row : c.rows) {
        Send(image, row.step);
        SCOPED_TRACE("after step " + std::to_string(static_cast<int>(row.step)));
        EXPECT_EQ(Shown(*image->Picture()), row.shown);
        EXPECT_EQ(I::Pressed(*image), row.pressed);
    }
    // Each event is raised before the picture changes.
    EXPECT_EQ(log, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotImageTable,
    ::testing::Values(ImageCase{"ClickInside",
                                "0ED",
                                true,
                                0,
                                true,
                                {{S::Enter, "E", false},
                                 {S::LeftDown, "D", true},
                                 {S::LeftUp, "E", false},
                                 {S::Leave, "0", false}},
                                "enter:0 down:E click:D up:D leave:E"},
                      ImageCase{"DraggedOffAndReleasedOutside",
                                "0ED",
                                true,
                                0,
                                true,
                                {{S::Enter, "E", false},
                                 {S::LeftDown, "D", true},
                                 {S::DragOut, "D", true},
                                 {S::LeftUpOutside, "0", false}},
                                "enter:0 down:E leave:D up:D"},
                      // The leave is skipped while pressed and the release restores nothing
                      // without a down picture; the next enter and leave do.
                      ImageCase{"EnterPictureOnlyDraggedOff",
                                "0E",
                                true,
                                0,
                                true,
                                {{S::Enter, "E", false},
                                 {S::LeftDown, "E", true},
                                 {S::DragOut, "E", true},
                                 {S::LeftUpOutside, "E", false},
                                 {S::Enter, "E", false},
                                 {S::Leave, "0", false}},
                                "enter:0 down:E leave:E up:E enter:E leave:E"},
                      ImageCase{"DownPictureOnly",
                                "0D",
                                true,
                                0,
                                true,
                                {{S::Enter, "0", false},
                                 {S::LeftDown, "D", true},
                                 {S::LeftUp, "0", false},
                                 {S::LeftDown, "D", true},
                                 {S::DragOut, "D", true},
                                 {S::LeftUpOutside, "0", false}},
                                "enter:0 down:0 click:D up:D down:0 leave:D up:D"},
                      ImageCase{"OtherButtons",
                                "0ED",
                                true,
                                0,
                                true,
                                {{S::Enter, "E", false},
                                 {S::RightDown, "E", false},
                                 {S::RightUp, "E", false},
                                 {S::MiddleDown, "E", false},
                                 {S::MiddleUp, "E", false}},
                                "enter:0 down:E up:E down:E up:E"},
                      ImageCase{"Disabled",
                                "0ED",
                                true,
                                0,
                                false,
                                {{S::Enter, "0", false},
                                 {S::LeftDown, "0", false},
                                 {S::LeftUp, "0", false},
                                 {S::Leave, "0", false}},
                                "enter:0 down:0 up:0 leave:0"},
                      ImageCase{"EmptyWhenLoaded",
                                "E",
                                true,
                                0,
                                true,
                                {{S::Enter, "E", false}, {S::Leave, "-", false}},
                                "enter:- leave:E"},
                      ImageCase{"NeverLoaded",
                                "0D",
                                false,
                                0,
                                true,
                                {{S::Enter, "0", false},
                                 {S::LeftDown, "D", true},
                                 {S::LeftUp, "-", false}},
                                "enter:0 down:0 click:D up:D"},
                      ImageCase{"ReplacedAfterLoading",
                                "0ED",
                                true,
                                'X',
                                true,
                                {{S::Enter, "E", false},
                                 {S::Leave, "0", false},
                                 {S::Enter, "E", false},
                                 {S::LeftDown, "D", true},
                                 {S::DragOut, "D", true},
                                 {S::LeftUpOutside, "0", false}},
                                "enter:X leave:E enter:0 down:E leave:D up:D"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, HotImageCopiesPicturesWrittenAndIgnoresNullOnes) {
    auto* image = new THotImage(&host, "HotImage1");
    EXPECT_EQ(Shown(*image->MouseEnterPicture()), "-");
    EXPECT_EQ(Shown(*image->MouseDownPicture()), "-");
    ui::TPicture* ownedEnter = image->MouseEnterPicture();
    ui::TPicture* ownedDown = image->MouseDownPicture();

    auto source = Picture('E');
    image->SetMouseEnterPicture(source.get());
    image->SetMouseDownPicture(Picture('D').get());
    source->Assign(Picture('X').get()); // the control holds a copy
    EXPECT_EQ(Shown(*image->MouseEnterPicture()), "E");

    image->SetMouseEnterPicture(nullptr);
    image->SetMouseDownPicture(nullptr);
    EXPECT_EQ(Shown(*image->MouseEnterPicture()), "E");
    EXPECT_EQ(Shown(*image->MouseDownPicture()), "D");
    EXPECT_EQ(image->MouseEnterPicture(), ownedEnter);
    EXPECT_EQ(image->MouseDownPicture(), ownedDown);
}

TEST_F(ControlsTest, HotImageCapturesItsIdlePictureWhenLoaded) {
    auto* image = new THotImage(&host, "HotImage1");
    image->Picture()->Assign(Picture('0').get());
    EXPECT_EQ(Shown(I::NormalPicture(*image)), "-");
    host.LoadedAll();
    EXPECT_EQ(Shown(I::NormalPicture(*image)), "0");
    // A picture that is no longer there at load time keeps the old copy.
    image->Picture()->Assign(nullptr);
    host.LoadedAll();
    EXPECT_EQ(Shown(I::NormalPicture(*image)), "0");
}

// --- TLinkLabel and TLinkImage --------------------------------------------

// Click is the library's protected operation; a test calls it directly.
template <class T> struct Clickable : T {
    using T::Click;
    using T::T;
};

template <class T> class LinkTest : public ControlsTest {};
using LinkTypes = ::testing::Types<TLinkLabel, TLinkImage>;
TYPED_TEST_SUITE(LinkTest, LinkTypes);

TYPED_TEST(LinkTest, EveryUrlWriteSetsTheCursor) {
    auto& link = *new TypeParam(&this->host, "Link1");
    link.SetAutoSize(false);
    link.SetBounds(10, 10, 40, 20);
    EXPECT_EQ(link.URL(), "");
    EXPECT_EQ(link.Cursor(), ui::crDefault);
    link.SetCursor(ui::crVSplit);
    link.SetURL("www.drovik.example");
    EXPECT_EQ(link.Cursor(), ui::crHandPoint);
    link.SetCursor(ui::crDefault);
    link.SetURL("www.drovik.example"); // the same text still sets it
    EXPECT_EQ(link.Cursor(), ui::crHandPoint);
    link.SetURL("");
    EXPECT_EQ(link.Cursor(), ui::crDefault);
}

TYPED_TEST(LinkTest, ClickOpensTheAddressOnceAfterOnClick) {
    UrlCatcher catcher;
    auto* link = new TypeParam(&this->host, "Link1");
    link->SetAutoSize(false);
    link->SetBounds(10, 10, 40, 20);
    std::string log;
    link->OnClick = [&](ui::TObject* sender) {
        EXPECT_EQ(sender, link);
        log += "click ";
    };
    link->OnMouseUp = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
        log += "up";
    };
    catcher.onOpen = [&](const std::string& url) { log += "open " + url + " "; };

    // The address goes to the shell as it is written.
    link->SetURL("www.drovik.example");
    Send(link, Step::Enter);
    Send(link, Step::LeftDown);
    Send(link, Step::LeftUp);
    EXPECT_EQ(log, "click open www.drovik.example up");
    // The shell is told the form's native window, not the form object.
    ASSERT_NE(this->host.Handle(), nullptr);
    EXPECT_EQ(catcher.owners, std::vector<platform::HWND>{this->host.Handle()});

    log.clear();
    link->SetURL("");
    Send(link, Step::LeftDown);
    Send(link, Step::LeftUp);
    EXPECT_EQ(log, "click up");
    EXPECT_EQ(catcher.opened.size(), 1u);
}

TYPED_TEST(LinkTest, WithoutAFormALinkFailsAndOpensNothing) {
    UrlCatcher catcher;
    int clicks = 0;
    Clickable<TypeParam> link(nullptr, "LinkLabel2");
    link.OnClick = [&](ui::TObject*) { ++clicks; };
    // An empty address does not ask for the form.
    EXPECT_NO_THROW(link.Click());

    link.SetURL("https://cafe.drovik.example/room");
    try {
        link.Click();
        ADD_FAILURE() << "no error";
    } catch (const ui::EInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "Control 'LinkLabel2' has no parent window");
    }
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(catcher.opened.empty());

    // Inside a container that is not a form it is the same.
    ui::TPanel container(nullptr, "Panel1");
    auto* inside = new Clickable<TypeParam>(&container, "LinkLabel3");
    inside->SetURL("https://cafe.drovik.example/room");
    EXPECT_THROW(inside->Click(), ui::EInvalidOperation);
    EXPECT_TRUE(catcher.opened.empty());
}

// A link clicked in a window that is no form: the error of the click goes to
// the application's error box, as any error of an event does.
TEST_F(ControlsTest, LinkErrorFromAClickGoesToTheErrorBox) {
    UrlCatcher catcher;
    ui::TPanel container(nullptr, "Panel1");
    container.SetBounds(0, 0, 100, 50);
    auto* link = new TLinkLabel(&container, "LinkLabel2");
    link->SetAutoSize(false);
    link->SetBounds(10, 10, 40, 20);
    link->SetURL("www.drovik.example");
    std::vector<Box> boxes;
    AnswerBox(boxes, "OK");
    Send(link, Step::LeftDown);
    Send(link, Step::LeftUp);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Drovik DLL Info");
    EXPECT_EQ(boxes[0].text, "Control 'LinkLabel2' has no parent window.");
    EXPECT_TRUE(catcher.opened.empty());
}

TEST_F(ControlsTest, LinkLabelShowsTheDownColourWhileTheAddressOpens) {
    UrlCatcher catcher;
    auto* link = new TLinkLabel(&host, "LinkLabel1");
    link->SetAutoSize(false);
    link->SetBounds(10, 10, 40, 20);
    link->SetURL("www.drovik.example");
    std::vector<ui::TColor> during;
    catcher.onOpen = [&](const std::string&) { during.push_back(link->FontColor()); };
    Send(link, Step::Enter);
    Send(link, Step::LeftDown);
    Send(link, Step::LeftUp);
    EXPECT_EQ(during, std::vector<ui::TColor>{ui::clRed});
    EXPECT_EQ(link->FontColor(), ui::clBlue);
}

} // namespace
