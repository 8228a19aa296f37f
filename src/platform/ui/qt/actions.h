#pragma once
// Actions shared by the menu bar and the toolbar, their pictures, the menu bar
// of an action manager and the toolbar.

#include "platform/ui/graphics.h"
#include "platform/ui/qt/types.h"

#include <QAction>
#include <QIcon>
#include <QMenuBar>
#include <QToolButton>
#include <QWidget>
#include <vector>

class QHBoxLayout;

namespace ui {

class TForm;

class TImageList : public QObject {
public:
    explicit TImageList(QObject* owner, int width = 16, int height = 16);
    void Add(const TBitmap& image);
    QIcon Icon(int index) const;
    int Count() const { return static_cast<int>(icons_.size()); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    std::vector<QIcon> icons_;
    int width_, height_;
};

class TAction : public QAction {
public:
    TAction(QObject* owner, const char* name);

    // Sets the published values at once, the way a form layout stores them.
    void Setup(const std::string& category, const std::string& caption, const std::string& hint,
               int imageIndex, TShortCut shortcut, const TImageList* images);

    std::string Category, Caption, Hint;
    int ImageIndex = -1;
    TShortCut ShortCut = 0;
    TNotifyEvent OnExecute;

    // Runs OnExecute with the action as sender; false when there is none.
    bool Execute();
};

class TActionManager : public QObject {
public:
    TActionManager(QObject* owner, TImageList* images);
    void Add(TAction* action) { actions_.push_back(action); }
    const std::vector<TAction*>& Actions() const { return actions_; }
    TImageList* Images() const { return images_; }

private:
    std::vector<TAction*> actions_;
    TImageList* images_;
};

// The menu bar of an action manager: one menu per action bar entry, each item
// the action's picture, caption and shortcut name.
class TActionMainMenuBar : public QMenuBar {
public:
    explicit TActionMainMenuBar(QWidget* parent);
    QMenu* AddMenu(const std::string& caption, const std::vector<TAction*>& items);
    // The menu bar's colour map: highlight, unused area, selected button.
    void SetColorMap(TColor highlight, TColor unused, TColor buttonSelected);
};

class TToolButton : public QToolButton {
public:
    enum TToolButtonStyle { tbsButton, tbsSeparator };
    TToolButton(QWidget* parent, const char* name, TToolButtonStyle style, TAction* action);
    TToolButtonStyle Style() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TToolButtonStyle style_;
};

// A flat, single-row toolbar: buttons 23 by 22 pixels, separators 8 wide.
class TToolBar : public QWidget {
public:
    explicit TToolBar(QWidget* parent);
    TToolButton* AddButton(const char* name, TAction* action);
    TToolButton* AddSeparator(const char* name);
    static constexpr int ButtonWidth = 23, ButtonHeight = 22, SeparatorWidth = 8;

private:
    QHBoxLayout* row_;
};

} // namespace ui
