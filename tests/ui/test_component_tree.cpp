// The component tree without a toolkit: ownership, the layout by Align, the
// mouse handed to controls without a window, the splitter, label sizes and
// the form's close, modal and keyboard rules, over a recording back end.

#include "fake_backend.h"

#include "platform/ui/actions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ui;

// A graphic control that records what reaches it.
class Probe : public TGraphicControl {
public:
    Probe(TWinControl* parent, std::string_view name, std::vector<std::string>& log)
        : TGraphicControl(parent, name), log_(log) {}
    void Paint(TCanvas&) override {}
    using TControl::Click;

protected:
    void CMMouseEnter() override { log_.push_back(Name() + " enter"); }
    void CMMouseLeave() override { log_.push_back(Name() + " leave"); }
    void MouseDown(TMouseButton, TShiftState shift, int x, int y) override {
        log_.push_back(Name() + " down " + std::to_string(x) + "," + std::to_string(y) +
                       ((shift & ssDouble) ? " double" : ""));
    }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override {
        log_.push_back(Name() + " up " + std::to_string(x) + "," + std::to_string(y));
    }
    void Click() override {
        log_.push_back(Name() + " click");
        TGraphicControl::Click();
    }

private:
    std::vector<std::string>& log_;
};

class ComponentTree : public ::testing::Test {
protected:
    fake::Backend backend;
    std::vector<std::string> log;
};

TEST_F(ComponentTree, AlignPlacesTopsThenBottomsThenTheClientInCreationOrder) {
    TForm form(nullptr);
    form.SetClientSize(300, 200);
    auto* bottom = new TPanel(&form, "bottom");
    bottom->SetHeight(19);
    bottom->SetAlign(alBottom);
    auto* top1 = new TPanel(&form, "top1");
    top1->SetHeight(23);
    top1->SetAlign(alTop);
    auto* client = new TPanel(&form, "client");
    client->SetAlign(alClient);
    auto* top2 = new TPanel(&form, "top2");
    top2->SetHeight(30);
    top2->SetAlign(alTop);
    auto* fixed = new TPanel(&form, "fixed");
    fixed->SetBounds(5, 6, 7, 8);

    EXPECT_EQ(top1->BoundsRect(), Bounds(0, 0, 300, 23));
    EXPECT_EQ(top2->BoundsRect(), Bounds(0, 23, 300, 30));
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 53, 300, 128));
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 181, 300, 19));
    EXPECT_EQ(fixed->BoundsRect(), Bounds(5, 6, 7, 8));
    // The peers hear of it.
    EXPECT_EQ(backend.Peer("client")->bounds, client->BoundsRect());

    // The user resizes the window: only the client control takes it up, and a
    // window too small for the fixed heights leaves the client empty, never
    // negative.
    form.PeerResized(400, 300);
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 53, 400, 228));
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 281, 400, 19));
    form.PeerResized(400, 60);
    EXPECT_EQ(client->Height(), 0);
    // Unless the client control asks for room: then the window may not be
    // made smaller than that.
    client->SetMinHeight(30);
    EXPECT_EQ(backend.Peer("")->minClientHeight, 23 + 30 + 30 + 19);

    // A hidden control gives up its place.
    form.PeerResized(300, 200);
    top2->SetVisible(false);
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 23, 300, 158));
}

// A layout built with its alignment disabled is placed once, as a whole, when
// it is enabled again: the same places as control by control, with fewer
// moves of the windows, the children of a panel whose bounds were already
// right included.
TEST_F(ComponentTree, ALayoutBuiltWithAlignmentDisabledIsPlacedOnceAtTheEnd) {
    const std::vector<std::string> names = {"top", "inner", "client", "list", "bottom"};
    const auto build = [](TForm& form, bool disabled) {
        if (disabled)
            form.DisableAlign();
        form.SetClientSize(300, 200);
        auto* top = new TPanel(&form, "top");
        top->SetHeight(40);
        top->SetAlign(alTop);
        auto* inner = new TPanel(top, "inner");
        inner->SetAlign(alClient);
        auto* client = new TPanel(&form, "client");
        client->SetAlign(alClient);
        auto* list = new TPanel(client, "list");
        list->SetAlign(alClient);
        auto* bottom = new TPanel(&form, "bottom");
        bottom->SetHeight(19);
        bottom->SetAlign(alBottom);
        if (disabled) {
            EXPECT_EQ(list->BoundsRect(), TRect{}) << "nothing is placed while disabled";
            form.EnableAlign();
        }
    };
    const auto shown = [&] {
        std::vector<std::pair<TRect, int>> peers;
        for (const std::string& name : names)
            peers.emplace_back(backend.Peer(name)->bounds, backend.Peer(name)->moves);
        return peers;
    };
    std::vector<std::pair<TRect, int>> eager;
    {
        TForm form(nullptr);
        build(form, false);
        eager = shown();
    }
    TForm form(nullptr);
    build(form, true);
    const std::vector<std::pair<TRect, int>> once = shown();
    int eagerMoves = 0, onceMoves = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(once[i].first, eager[i].first);
        EXPECT_LE(once[i].second, eager[i].second);
        eagerMoves += eager[i].second;
        onceMoves += once[i].second;
    }
    EXPECT_LT(onceMoves, eagerMoves);
    EXPECT_EQ(once[3].second, 1) << "the innermost window is placed once";
    // Inside the panels' bevels.
    EXPECT_EQ(once[1].first, Bounds(1, 1, 298, 38));
    EXPECT_EQ(once[3].first, Bounds(1, 1, 298, 139));
}

// Where a form is centred: over its owner's window while the owner is shown
// and the form asks for it; on the screen's free area otherwise.
TEST_F(ComponentTree, AFormIsCentredOverItsOwnerOnlyWhileTheOwnerIsShown) {
    const ScreenRect work{0, 0, 1280, 1000}, frame{100, 50, 600, 400};
    TForm owner(nullptr);
    TForm box(&owner);
    box.SetPosition(TForm::poOwnerFormCenter);
    const auto area = [&](const std::optional<ScreenRect>& ownerFrame) {
        const ScreenRect r = box.CentringArea(work, ownerFrame);
        return std::vector<int>{r.left, r.top, r.width, r.height};
    };
    const std::vector<int> onScreen{0, 0, 1280, 1000}, overOwner{100, 50, 600, 400};
    EXPECT_EQ(area(frame), onScreen) << "the owner is hidden";
    owner.Show();
    EXPECT_EQ(area(frame), overOwner);
    EXPECT_EQ(area(std::nullopt), onScreen) << "no owner window";
    box.SetPosition(TForm::poScreenCenter);
    EXPECT_EQ(area(frame), onScreen);
    TForm alone(nullptr);
    alone.SetPosition(TForm::poOwnerFormCenter);
    EXPECT_EQ(alone.CentringArea(work, frame).width, 1280) << "no owner form";
}

// A form is centred at its first show, modal or not, and then left where the
// user put it; a form placed by its layout never is.
TEST_F(ComponentTree, AFormIsCentredAtItsFirstShowOnly) {
    struct Case {
        const char* name;
        TForm::TPosition position;
        bool modalFirst;
        int centrings;
    };
    const std::vector<Case> cases = {
        {"on the screen", TForm::poScreenCenter, false, 1},
        {"over the owner", TForm::poOwnerFormCenter, false, 1},
        {"modal first", TForm::poScreenCenter, true, 1},
        {"where designed", TForm::poDesigned, false, 0},
        {"where designed, modal", TForm::poDesigned, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        form.SetPosition(c.position);
        const auto modal = [&] {
            backend.Post([&] { form.SetModalResult(mrOk); });
            EXPECT_EQ(form.ShowModal(), mrOk);
        };
        if (c.modalFirst)
            modal();
        form.Show();
        form.Hide();
        form.Show();
        form.Hide();
        modal();
        EXPECT_EQ(backend.Peer("")->centrings, c.centrings);
    }
    // Asking for the middle after the first show does not move the window.
    TForm late(nullptr);
    late.Show();
    late.Hide();
    late.SetPosition(TForm::poScreenCenter);
    late.Show();
    EXPECT_EQ(backend.Peer("")->centrings, 0);
}

// Only a window the user can size has a maximise box, whatever the form asks.
TEST_F(ComponentTree, OnlyASizeableFormHasAMaximiseBox) {
    struct Case {
        TFormBorderStyle style;
        bool asked, shown;
    };
    for (const Case& c : std::vector<Case>{{bsSizeable, true, true},
                                           {bsSizeable, false, false},
                                           {bsSingle, true, false},
                                           {bsSingle, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.asked);
        TForm form(nullptr);
        form.SetBorder(c.style, true, c.asked);
        EXPECT_EQ(backend.Peer("")->maximizeBox, c.shown);
    }
}

// Where the keyboard goes as a window comes up: back to the control that had
// it, else the form's active control, else the first tab stop in tab order
// (inside panels too), passing over what is hidden, disabled or elsewhere.
TEST_F(ComponentTree, TheKeyboardGoesToTheLastThenTheActiveThenTheFirstTabStop) {
    TForm form(nullptr);
    new TPanel(&form, "plain"); // no tab stop of its own, nor any inside
    auto* first = new TBitBtn(&form, "first", TBitBtn::bkCustom, "first");
    auto* panel = new TPanel(&form, "panel");
    auto* inner = new TBitBtn(panel, "inner", TBitBtn::bkCustom, "inner");
    auto* active = new TBitBtn(&form, "active", TBitBtn::bkCustom, "active");
    panel->SetTabOrder(0);
    form.SetActiveControl(active);
    TForm other(nullptr);
    auto* elsewhere = new TBitBtn(&other, "elsewhere", TBitBtn::bkCustom, "elsewhere");

    EXPECT_EQ(form.ControlToFocus(first), first);
    EXPECT_EQ(form.ControlToFocus(inner), inner);
    EXPECT_EQ(form.ControlToFocus(nullptr), active);
    EXPECT_EQ(form.ControlToFocus(elsewhere), active) << "on another form";
    EXPECT_EQ(form.ControlToFocus(&form), active) << "the form itself";
    first->SetVisible(false);
    EXPECT_EQ(form.ControlToFocus(first), active) << "hidden";
    active->SetEnabled(false);
    EXPECT_EQ(form.ControlToFocus(nullptr), inner) << "the panel comes first in tab order";
    panel->SetEnabled(false);
    EXPECT_EQ(form.ControlToFocus(inner), nullptr) << "in a disabled panel; the rest hidden";
    first->SetVisible(true);
    EXPECT_EQ(form.ControlToFocus(inner), first);
}

// The keys that end a list's in-place edit, whatever modifiers are held.
TEST(ListEditorKeys, EnterAndTabCommitEscapeCancelsTheRestAreTheEditors) {
    const std::vector<std::pair<TShortCut, TListView::TEditorKey>> cases = {
        {VK_RETURN, TListView::ekCommit},
        {ShortCut(VK_RETURN, ssShift), TListView::ekCommit},
        {VK_TAB, TListView::ekCommit},
        {ShortCut(VK_TAB, ssShift), TListView::ekCommit},
        {ShortCut(VK_TAB, ssCtrl), TListView::ekCommit},
        {VK_ESCAPE, TListView::ekCancel},
        {ShortCut('A', 0), TListView::ekEdit},
        {ShortCut('A', ssShift), TListView::ekEdit},
        {VK_DELETE, TListView::ekEdit},
        {VK_F5, TListView::ekEdit},
        {0, TListView::ekEdit},
    };
    for (const auto& [key, action] : cases)
        EXPECT_EQ(TListView::EditorKey(key), action) << ShortCutToText(key);
}

// A key typed while the list is being filled comes after the rows the fill
// has added so far, announced or not yet; a fill held by BeginUpdate stays held.
TEST_F(ComponentTree, AKeyInAListAnnouncesThePendingRowsFirst) {
    TForm form(nullptr);
    auto* list = new TListView(&form, "list");
    for (int i = 0; i < 3; ++i)
        list->Items()->Add()->SetCaption("row");
    ASSERT_EQ(list->Items()->Announced(), 0) << "the batch waits for the loop";
    list->PeerKeyDown();
    EXPECT_EQ(list->Items()->Announced(), 3);
    list->Items()->BeginUpdate();
    list->Items()->Add()->SetCaption("row");
    list->PeerKeyDown();
    EXPECT_EQ(list->Items()->Announced(), 3);
    list->Items()->EndUpdate();
    EXPECT_EQ(list->Items()->Announced(), 4);
    backend.RunPosted();
}

// A refilled list starts at its top; adding rows or sorting them leaves the
// view where the user scrolled it.
TEST_F(ComponentTree, ARefilledListStartsAtItsTop) {
    TForm form(nullptr);
    auto* list = new TListView(&form, "list");
    list->Items()->Add()->SetCaption("b");
    list->Items()->Add()->SetCaption("a");
    list->Items()->Flush();
    list->OnCompare = [](TObject*, TListItem* a, TListItem* b, int, int& compare) {
        compare = a->Caption().compare(b->Caption());
    };
    list->AlphaSort();
    EXPECT_EQ(backend.Peer("list")->scrollsToTop, 0);
    list->Items()->Clear();
    EXPECT_EQ(backend.Peer("list")->scrollsToTop, 1);
    backend.RunPosted();
}

TEST_F(ComponentTree, APanelsBevelsInsetItsAlignedControls) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form, "panel");
    panel->SetBounds(0, 0, 100, 50);
    auto* label = new TLabel(panel, "label");
    label->SetAutoSize(false);
    label->SetHeight(13);
    label->SetAlign(alTop);
    EXPECT_EQ(label->BoundsRect(), Bounds(1, 1, 98, 13)); // the default raised bevel
    panel->SetBevels(bvLowered, bvRaised);
    EXPECT_EQ(label->BoundsRect(), Bounds(2, 2, 96, 13));
}

TEST_F(ComponentTree, OwnersFreeTheirComponentsAndReferencesAreForgotten) {
    auto* form = new TForm(nullptr);
    auto* upper = new TPanel(form, "upper");
    auto* lower = new TPanel(form, "lower");
    auto* splitter = new TSplitter(form, "splitter", upper, lower);
    auto* button = new TBitBtn(form, "ok", TBitBtn::bkOK, "OK");
    auto* action = new TAction(form, "act");
    action->Setup("", "&Go", "Go", -1, VK_F5, nullptr);
    form->AddShortcutAction(action);
    ASSERT_EQ(form->DefaultButton(), button);
    ASSERT_EQ(form->ShortCutAction(VK_F5), action);
    EXPECT_EQ(form->FindComponent("upper"), upper);

    const TAlive upperAlive = upper->Alive();
    delete upper;
    EXPECT_FALSE(upperAlive);
    splitter->MoveTo(100); // no pane above any more: nothing to resize
    delete button;
    delete action;
    EXPECT_EQ(form->DefaultButton(), nullptr);
    EXPECT_EQ(form->ShortCutAction(VK_F5), nullptr);

    const TAlive lowerAlive = lower->Alive();
    delete form;
    EXPECT_FALSE(lowerAlive);
    EXPECT_TRUE(backend.peers.empty()) << "every window goes with its control";
}

TEST_F(ComponentTree, TheWindowHandsTheMouseToTheGraphicControlUnderIt) {
    TForm form(nullptr);
    form.SetClientSize(200, 100);
    auto* a = new Probe(&form, "a", log);
    a->SetBounds(10, 10, 50, 20);
    auto* b = new Probe(&form, "b", log);
    b->SetBounds(40, 10, 50, 20); // overlaps a: the later one is on top
    b->SetCursor(crHandPoint);

    form.MouseMoveAt(0, 15, 15);
    form.MouseMoveAt(0, 45, 15);
    EXPECT_EQ(backend.Peer("")->cursor, crHandPoint);
    form.MouseLeft();
    EXPECT_EQ(backend.Peer("")->cursor, crDefault);
    EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a leave", "b enter", "b leave"}));
    EXPECT_EQ(form.ControlAt(45, 15), b);
    EXPECT_EQ(form.ControlAt(150, 15), nullptr);
}

TEST_F(ComponentTree, APressHoldsTheMouseAndOnlyAReleaseInsideClicks) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> movesWhileHeld;
        std::pair<int, int> release;
        bool enabled;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"release inside",
         {},
         {20, 20},
         true,
         {"p enter", "p down 10,10", "p click", "p up 10,10"}},
        {"out and back in",
         {{150, 80}, {20, 20}},
         {20, 20},
         true,
         {"p enter", "p down 10,10", "p leave", "p enter", "p click", "p up 10,10"}},
        {"release outside",
         {{150, 80}},
         {150, 80},
         true,
         {"p enter", "p down 10,10", "p leave", "p up 140,70"}},
        {"disabled", {}, {20, 20}, false, {"p enter", "p down 10,10", "p up 10,10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        TForm form(nullptr);
        form.SetClientSize(200, 100);
        auto* p = new Probe(&form, "p", log);
        p->SetBounds(10, 10, 50, 20);
        p->SetEnabled(c.enabled);
        form.MouseMoveAt(0, 20, 20);
        form.MouseDownAt(mbLeft, ssLeft, 20, 20, false);
        for (auto [x, y] : c.movesWhileHeld)
            form.MouseMoveAt(ssLeft, x, y);
        form.MouseUpAt(mbLeft, 0, c.release.first, c.release.second);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(ComponentTree, TheSecondPressOfADoubleClickClicksNoMore) {
    TForm form(nullptr);
    auto* p = new Probe(&form, "p", log);
    p->SetBounds(0, 0, 50, 20);
    form.MouseDownAt(mbLeft, ssLeft, 5, 5, false);
    form.MouseUpAt(mbLeft, 0, 5, 5);
    form.MouseDownAt(mbLeft, ssLeft, 5, 5, true);
    form.MouseUpAt(mbLeft, 0, 5, 5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "p click"), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "p down 5,5 double"), log.end());
}

TEST_F(ComponentTree, AClickThatFreesItsControlEndsThere) {
    TForm form(nullptr);
    auto* p = new Probe(&form, "p", log);
    p->SetBounds(0, 0, 50, 20);
    p->OnClick = [p](TObject*) { delete p; };
    form.MouseDownAt(mbLeft, ssLeft, 5, 5, false);
    form.MouseUpAt(mbLeft, 0, 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"p enter", "p down 5,5", "p click"}));
    EXPECT_EQ(form.ControlCount(), 0);
    form.MouseMoveAt(0, 5, 5); // nothing left to hear of it
}

TEST_F(ComponentTree, TheSplitterDragResizesThePaneAboveWithinTheWindow) {
    TForm form(nullptr);
    form.SetClientSize(300, 400);
    auto* upper = new TPanel(&form, "upper");
    upper->SetHeight(186);
    upper->SetAlign(alTop);
    auto* splitter = new TSplitter(&form, "splitter", upper, nullptr);
    splitter->SetAlign(alTop);
    auto* lower = new TPanel(&form, "lower");
    lower->SetAlign(alClient);
    splitter->SetBelow(lower);
    ASSERT_EQ(splitter->BoundsRect(), Bounds(0, 186, 300, 7));
    ASSERT_EQ(lower->Height(), 207);

    struct Case {
        int dragBy;
        int upperHeight;
    };
    // Down by 100: 286; past the lower pane's 30 pixels: stops there; up to
    // 30 or less: the upper pane collapses.
    for (const Case c : {Case{100, 286}, Case{400, 363}, Case{-156, 0}, Case{-100, 86}}) {
        SCOPED_TRACE(c.dragBy);
        upper->SetHeight(186);
        const int y = splitter->Top() + 3;
        form.MouseDownAt(mbLeft, ssLeft, 10, y, false);
        form.MouseMoveAt(ssLeft, 10, y + c.dragBy / 2);
        form.MouseMoveAt(ssLeft, 10, y + c.dragBy);
        form.MouseUpAt(mbLeft, 0, 10, y + c.dragBy);
        EXPECT_EQ(upper->Height(), c.upperHeight);
        EXPECT_EQ(splitter->Top(), c.upperHeight);
        EXPECT_EQ(lower->Top() + lower->Height(), 400) << "the window keeps its size";
    }
    // The bar followed the pointer, which is still over it.
    EXPECT_EQ(form.ShownCursor(), crVSplit);
    form.MouseMoveAt(0, 10, lower->Top() + 50);
    EXPECT_EQ(form.ShownCursor(), crDefault);
}

// The cursor of a point is the control's under it, whatever move came last:
// the system may ask for it before it reports the move there.
TEST_F(ComponentTree, APointShowsTheCursorOfTheControlUnderItBeforeAnyMove) {
    TForm form(nullptr);
    form.SetClientSize(200, 100);
    auto* link = new Probe(&form, "link", log);
    link->SetBounds(10, 10, 50, 20);
    link->SetCursor(crHandPoint);
    auto* plain = new Probe(&form, "plain", log);
    plain->SetBounds(100, 10, 50, 20); // keeps the form's cursor
    auto* bar = new TSplitter(&form, "bar", nullptr, nullptr);
    bar->SetBounds(0, 50, 200, 7);

    struct Case {
        int x, y;
        TCursor cursor;
    };
    const Case cases[] = {{20, 15, crHandPoint}, {59, 29, crHandPoint}, {60, 15, crDefault},
                          {120, 15, crDefault},  {5, 53, crVSplit},     {5, 80, crDefault}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(form.CursorAt(c.x, c.y), c.cursor) << "with no move yet";
    }
    // After a move onto the link, a point off it asks for its own cursor.
    form.MouseMoveAt(0, 20, 15);
    ASSERT_EQ(form.ShownCursor(), crHandPoint);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(form.CursorAt(c.x, c.y), c.cursor) << "after a move onto the link";
    }
    // A held button keeps the mouse on the pressed link: off it the form's
    // cursor shows, over the splitter too.
    form.MouseDownAt(mbLeft, ssLeft, 20, 15, false);
    EXPECT_EQ(form.CursorAt(25, 20), crHandPoint);
    EXPECT_EQ(form.CursorAt(5, 53), crDefault);
    form.MouseUpAt(mbLeft, 0, 5, 53);
    EXPECT_EQ(form.CursorAt(5, 53), crVSplit);
}

TEST_F(ComponentTree, LabelsSizeThemselvesToTheirText) {
    TForm form(nullptr);
    auto* left = new TLabel(&form, "left");
    left->SetBounds(10, 10, 100, 40);
    left->SetCaption("abc");
    EXPECT_EQ(left->BoundsRect(), Bounds(10, 10, 18, 13));

    auto* right = new TLabel(&form, "right");
    right->SetAlignment(taRightJustify);
    right->SetBounds(10, 30, 100, 13);
    right->SetCaption("abcd");
    EXPECT_EQ(right->BoundsRect(), Bounds(86, 30, 24, 13)) << "keeps its right edge";

    auto* wrapped = new TLabel(&form, "wrapped");
    wrapped->SetBounds(0, 50, 30, 13);
    wrapped->SetWordWrap(true);
    wrapped->SetCaption("abcdefghij"); // 60 pixels in a 30 wide label: 2 lines
    EXPECT_EQ(wrapped->BoundsRect(), Bounds(0, 50, 30, 26));

    auto* fixed = new TLabel(&form, "fixed");
    fixed->SetAutoSize(false);
    fixed->SetBounds(0, 80, 30, 13);
    fixed->SetCaption("a\nb\nc");
    EXPECT_EQ(fixed->BoundsRect(), Bounds(0, 80, 30, 13));
}

TEST_F(ComponentTree, ClosingAsksOnCloseAndAFreedFormGoesAfterTheEvent) {
    struct Case {
        TCloseAction action;
        bool staysOpen;
        bool freed;
    };
    for (const Case c :
         {Case{caNone, true, false}, Case{caHide, false, false}, Case{caFree, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.action));
        auto* form = new TForm(nullptr);
        form->Show();
        form->OnClose = [&](TObject*, TCloseAction& action) { action = c.action; };
        const TAlive alive = form->Alive();
        EXPECT_EQ(form->CloseQuery(), !c.staysOpen);
        EXPECT_EQ(form->Visible(), c.staysOpen);
        EXPECT_TRUE(alive) << "freed only after the event that closed it";
        backend.RunPosted();
        EXPECT_EQ(!alive, c.freed);
        if (alive)
            delete form;
    }
}

TEST_F(ComponentTree, AModalFormEndsWithTheResultOfItsButtonOrOfTheCloseBox) {
    auto* owner = new TForm(nullptr);
    struct Case {
        const char* name;
        std::function<void(TForm&, TBitBtn&)> act;
        TModalResult expected;
    };
    const std::vector<Case> cases = {
        {"button", [](TForm&, TBitBtn& ok) { ok.Click(); }, mrOk},
        {"Enter anywhere", [](TForm& f, TBitBtn&) { EXPECT_TRUE(f.DialogKey(VK_RETURN)); }, mrOk},
        {"close box", [](TForm& f, TBitBtn&) { EXPECT_FALSE(f.CloseQuery()); }, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = new TForm(owner);
        auto* ok = new TBitBtn(dialog, "ok", TBitBtn::bkOK, "OK");
        int closes = 0;
        dialog->OnClose = [&](TObject*, TCloseAction& action) {
            ++closes;
            action = caFree;
        };
        const TAlive alive = dialog->Alive();
        backend.Post([&] { c.act(*dialog, *ok); });
        EXPECT_EQ(dialog->ShowModal(), c.expected);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(dialog->Visible());
        backend.RunPosted();
        EXPECT_FALSE(alive);
    }
    delete owner;
}

TEST_F(ComponentTree, AShortcutRunsItsActionOncePerPressOfTheKey) {
    TForm form(nullptr);
    auto* action = new TAction(&form, "refresh");
    action->Setup("", "&Refresh", "Refresh", -1, VK_F5, nullptr);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    form.AddShortcutAction(action);
    constexpr int kKey = 1005; // the back end's own code for the key

    EXPECT_TRUE(form.PreviewKey(VK_F5, kKey, false, false));
    EXPECT_TRUE(form.PreviewKey(VK_F5, kKey, true, false)) << "a repeat is still the form's key";
    EXPECT_EQ(runs, 2) << "repeating in the window it went down in";
    form.Deactivated(); // another window took the keyboard meanwhile
    EXPECT_TRUE(form.PreviewKey(VK_F5, kKey, true, false));
    EXPECT_EQ(runs, 2);
    form.PreviewKeyUp(kKey);
    EXPECT_FALSE(form.PreviewKey(VK_F5, kKey, false, true)) << "the menu has the keyboard";
    EXPECT_FALSE(form.PreviewKey(VK_DELETE, 1006, false, false));
    action->SetEnabled(false);
    EXPECT_FALSE(form.PreviewKey(VK_F5, kKey, false, false));
    EXPECT_EQ(runs, 2);
}

// Whatever the platform reports, an error that escapes the handler it runs
// goes to the error box once, and the next event is handled as usual.
TEST_F(ComponentTree, AnErrorFromAnyEntryGoesToTheErrorBoxOnce) {
    TForm form(nullptr);
    form.SetClientSize(200, 100);
    auto* probe = new Probe(&form, "probe", log);
    probe->SetBounds(0, 0, 50, 20);
    auto* ok = new TBitBtn(&form, "ok", TBitBtn::bkCustom, "OK");
    form.SetDefaultButton(ok);
    auto* list = new TListView(&form, "list");
    list->AddColumn("Name", 100, taLeftJustify);
    auto* action = new TAction(&form, "refresh");
    action->Setup("", "&Refresh", "Refresh", -1, VK_F5, nullptr);
    form.AddShortcutAction(action);
    const auto fail = [](TObject*) { throw std::runtime_error("boom"); };
    probe->OnClick = fail;
    ok->OnClick = fail;
    action->OnExecute = fail;
    list->OnColumnClick = [](TObject*, TListColumn*) { throw std::runtime_error("boom"); };
    list->OnDblClick = fail;
    form.OnClose = [](TObject*, TCloseAction&) { throw 42; };

    struct Case {
        const char* entry;
        std::function<void()> report;
        const char* shown;
    } cases[] = {
        {"mouse",
         [&] {
             form.MouseDownAt(mbLeft, ssLeft, 5, 5, false);
             form.MouseUpAt(mbLeft, 0, 5, 5);
         },
         "boom."},
        {"button", [&] { ok->PeerClicked(); }, "boom."},
        {"Enter", [&] { EXPECT_TRUE(form.DialogKey(VK_RETURN)); }, "boom."},
        {"shortcut", [&] { EXPECT_TRUE(form.PreviewKey(VK_F5, 1, false, false)); }, "boom."},
        {"header", [&] { list->PeerColumnClicked(0); }, "boom."},
        {"double click", [&] { list->PeerDoubleClicked(); }, "boom."},
        {"close box", [&] { form.CloseQuery(); }, "Unknown error."},
        {"posted work",
         [&] {
             PostToLoop([] { throw std::runtime_error("late"); });
             backend.RunPosted();
         },
         "late."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        backend.boxes.clear();
        c.report();
        ASSERT_EQ(backend.boxes.size(), 1u);
        EXPECT_NE(backend.boxes[0].find(c.shown), std::string::npos) << backend.boxes[0];
    }
    backend.boxes.clear();
    probe->OnClick = nullptr;
    form.MouseDownAt(mbLeft, ssLeft, 5, 5, false);
    form.MouseUpAt(mbLeft, 0, 5, 5);
    EXPECT_TRUE(backend.boxes.empty());
    EXPECT_EQ(log.back(), "probe up 5,5") << "the events after an error reach the controls";
    form.OnClose = nullptr;
}

// The toolbar is one window; its buttons follow the layer's mouse sequence.
TEST_F(ComponentTree, AToolButtonIsRaisedSunkenAndClickedByTheMouseSequence) {
    TForm form(nullptr);
    form.SetClientSize(200, 100);
    auto* bar = new TToolBar(&form, "bar");
    bar->SetAlign(alTop);
    auto* action = new TAction(&form, "refresh");
    action->Setup("", "새로 고침(&R)", "새로 고침", -1, VK_F5, nullptr);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    TToolButton* separator = bar->AddSeparator("sep");
    TToolButton* button = bar->AddButton("button", action);
    const auto peers = backend.peers.size();
    EXPECT_NE(backend.Peer("bar"), nullptr);
    EXPECT_EQ(backend.Peer("button"), nullptr) << "a button is no window";
    EXPECT_EQ(button->Caption(), "새로 고침(R)");
    EXPECT_EQ(button->ShownHint(), "새로 고침 (F5)");
    EXPECT_FALSE(separator->Enabled());

    const int x = button->Left() + 10, y = button->Top() + 10;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool raised, sunken;
        int runs;
    } steps[] = {
        {"pointer over it", [&] { bar->MouseMoveAt(0, x, y); }, true, false, 0},
        {"pressed", [&] { bar->MouseDownAt(mbLeft, ssLeft, x, y, false); }, true, true, 0},
        {"dragged off", [&] { bar->MouseMoveAt(ssLeft, 150, y); }, true, false, 0},
        {"released off it", [&] { bar->MouseUpAt(mbLeft, 0, 150, y); }, false, false, 0},
        {"back and pressed",
         [&] {
             bar->MouseMoveAt(0, x, y);
             bar->MouseDownAt(mbLeft, ssLeft, x, y, false);
         },
         true, true, 0},
        {"released on it", [&] { bar->MouseUpAt(mbLeft, 0, x, y); }, true, false, 1},
        {"right button",
         [&] {
             bar->MouseDownAt(mbRight, ssRight, x, y, false);
             bar->MouseUpAt(mbRight, 0, x, y);
         },
         true, false, 1},
        {"action disabled", [&] { action->SetEnabled(false); }, false, false, 1},
        {"pressed while disabled",
         [&] {
             bar->MouseDownAt(mbLeft, ssLeft, x, y, false);
             bar->MouseUpAt(mbLeft, 0, x, y);
         },
         false, false, 1},
        {"enabled again", [&] { action->SetEnabled(true); }, true, false, 1},
        {"pointer gone", [&] { bar->MouseLeft(); }, false, false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(button->Enabled(), action->Enabled());
        EXPECT_EQ(button->Raised(), step.raised);
        EXPECT_EQ(button->Sunken(), step.sunken);
        EXPECT_EQ(runs, step.runs);
    }
    EXPECT_EQ(backend.peers.size(), peers);
}

// What assistive technology is told of the controls a window draws, which it
// cannot ask themselves: written once here, each back end only passes it on.
TEST_F(ComponentTree, AWindowDescribesItsDrawnControlsToAssistiveTechnology) {
    TForm form(nullptr);
    form.SetClientSize(300, 200);
    auto* label = new TLabel(&form, "label");
    label->SetBounds(10, 20, 50, 13);
    label->SetCaption("Caption");
    label->SetHint("Hint");
    new TPanel(&form, "panel"); // a window of its own: not described here
    auto* picture = new TImage(&form, "picture");
    picture->SetBounds(70, 20, 30, 30);
    picture->SetHint("Banner");
    auto* bare = new TImage(&form, "bare");
    auto* hidden = new TLabel(&form, "hidden");
    hidden->SetCaption("Hidden");
    hidden->SetVisible(false);
    auto* bar = new TToolBar(&form, "bar");
    auto* action = new TAction(&form, "kill");
    action->Setup("", "프로세스 끝내기(&T)", "프로세스 끝내기", -1, VK_DELETE, nullptr);
    TToolButton* separator = bar->AddSeparator("sep");
    TToolButton* button = bar->AddButton("button", action);
    action->SetEnabled(false);

    EXPECT_EQ(form.DrawnControls(), (std::vector<TControl*>{label, picture, bare, hidden}));
    EXPECT_EQ(bar->DrawnControls(), (std::vector<TControl*>{separator, button}));
    struct Case {
        TControl* control;
        const char* name;
        const char* description;
        TAccessibleRole role;
        TAccessibleState state;
    } cases[] = {
        {label, "Caption", "Hint", arText, 0},
        {picture, "Banner", "", arGraphic, 0}, // no caption: the hint names it
        {bare, "", "", arGraphic, 0},
        {hidden, "Hidden", "", arText, asInvisible},
        {separator, "", "", arSeparator, 0}, // disabled, but no command
        {button, "프로세스 끝내기(T)", "프로세스 끝내기 (Del)", arButton, asDisabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->Name());
        const TAccessibleInfo info = c.control->Accessible();
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(info.Description, c.description);
        EXPECT_EQ(info.Role, c.role);
        EXPECT_EQ(info.State, c.state);
        EXPECT_EQ(info.Bounds, c.control->BoundsRect());
    }

    // A button's state follows the pointer and the left button.
    action->SetEnabled(true);
    const int x = button->Left() + 5, y = button->Top() + 5;
    bar->MouseMoveAt(0, x, y);
    EXPECT_EQ(button->Accessible().State, asHot);
    bar->MouseDownAt(mbLeft, ssLeft, x, y, false);
    EXPECT_EQ(button->Accessible().State, asHot | asPressed);
    bar->MouseMoveAt(ssLeft, 150, y);
    EXPECT_EQ(button->Accessible().State, asHot) << "held off the button: raised, not sunken";
    bar->MouseUpAt(mbLeft, 0, 150, y);
    EXPECT_EQ(button->Accessible().State, 0u);
}

} // namespace
