#pragma once
// Actions shared by the menu bar and the toolbar, their pictures, the menu bar
// of an action manager and the toolbar.

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

#include <vector>

namespace ui {

class TMenuBarPeer;

class TImageList : public TComponent {
public:
    TImageList(TComponent* owner, int width = 16, int height = 16);
    void Add(const TBitmap& image);
    // The picture at `index`; nullptr outside the list.
    const TBitmap* Bitmap(int index) const;
    int Count() const { return static_cast<int>(images_.size()); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    std::vector<TBitmap> images_;
    int width_, height_;
};

class TAction : public TComponent {
public:
    TAction(TComponent* owner, std::string_view name);

    // Sets the published values at once, the way a form layout stores them.
    void Setup(const std::string& category, const std::string& caption, const std::string& hint,
               int imageIndex, TShortCut shortcut, const TImageList* images);

    std::string Category, Caption, Hint;
    int ImageIndex = -1;
    TShortCut ShortCut = 0;
    const TImageList* Images = nullptr;
    TNotifyEvent OnExecute;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The text a menu item shows: the caption, then a tab and the key name.
    std::string MenuText() const;
    // The toolbar's tooltip: "hint (key name)", or the hint alone.
    std::string ToolTip() const;
    const TBitmap* Picture() const;

    // Runs OnExecute with the action as sender; false when there is none.
    bool Execute();

    // Menu items and buttons that show the action hear of every change.
    void AddClient(const void* client, std::function<void()> changed);
    void RemoveClient(const void* client);

private:
    void Changed();

    bool enabled_ = true;
    std::vector<std::pair<const void*, std::function<void()>>> clients_;
};

class TActionManager : public TComponent {
public:
    TActionManager(TComponent* owner, TImageList* images);
    void Add(TAction* action) { actions_.push_back(action); }
    const std::vector<TAction*>& Actions() const { return actions_; }
    TImageList* Images() const { return images_; }

private:
    std::vector<TAction*> actions_;
    TImageList* images_;
};

// The menu bar of an action manager: one menu per action bar entry, each item
// the action's picture, caption and shortcut name.
class TActionMainMenuBar : public TWinControl {
public:
    TActionMainMenuBar(TWinControl* parent, std::string_view name);
    void AddMenu(const std::string& caption, const std::vector<TAction*>& items);
    // The menu bar's colour map: highlight, unused area, selected button.
    void SetColorMap(TColor highlight, TColor unused, TColor buttonSelected);

protected:
    bool Placed() const override;
    void Loaded() override;

private:
    TMenuBarPeer* menuPeer_ = nullptr;
};

// A flat toolbar button, or a separator, without a window of its own: the
// toolbar paints it and hands it the mouse. It shows its action's picture,
// raised while the pointer is over it and sunken while the left button holds
// it there; a release over it runs the action. Its enabled state, its name
// (the action's caption without access keys) and its tooltip (the action's)
// follow the action.
class TToolButton : public TGraphicControl {
public:
    enum TToolButtonStyle { tbsButton, tbsSeparator };
    TToolButton(TWinControl* parent, std::string_view name, TToolButtonStyle style,
                TAction* action);
    ~TToolButton() override;
    TToolButtonStyle Style() const { return style_; }
    // The action; nullptr once it has gone.
    TAction* Action() const { return actionAlive_ ? action_ : nullptr; }
    // Runs the action, as a press of the button does.
    void Click() override;

    // How the button shows now: raised (the pointer is over it, or the left
    // button holds it) and sunken (held with the pointer over it).
    bool Raised() const { return Enabled() && (hot_ || held_); }
    bool Sunken() const { return Enabled() && hot_ && held_; }

    void Paint(TCanvas& canvas) override;
    TAccessibleRole AccessibleRole() const override;

protected:
    TAccessibleState AccessibleState() const override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void ActionChanged();
    void SetState(bool& flag, bool on);

    TToolButtonStyle style_;
    TAction* action_;
    // Tells whether the action still exists: an owner being destroyed tells
    // nobody of the components it frees, so no notification can be relied on.
    TAlive actionAlive_;
    bool hot_ = false;  // the pointer is over the button
    bool held_ = false; // the left button went down on it and has not come up
};

// A flat, single-row toolbar that shows its buttons' tooltips: buttons 23 by
// 22 pixels, separators 8 wide.
class TToolBar : public TWinControl {
public:
    TToolBar(TWinControl* parent, std::string_view name);
    TToolButton* AddButton(const char* name, TAction* action);
    TToolButton* AddSeparator(const char* name);
    static constexpr int ButtonWidth = 23, ButtonHeight = 22, SeparatorWidth = 8;

private:
    TToolButton* Place(TToolButton* button, int width);
    int next_ = 0;
};

} // namespace ui
