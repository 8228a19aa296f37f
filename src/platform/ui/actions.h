#pragma once
// Actions shared by the menu bar and the toolbar, their pictures, and the
// menu bar of an action manager. The toolbar is a common control
// (comctrls.h).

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

} // namespace ui
