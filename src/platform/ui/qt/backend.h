#pragma once
// The Qt back end: the peers of the windowed controls as Qt widgets, the
// canvas over a QPainter and the application's side of Qt. Only this folder,
// the program's start-up and the Qt-only tests include it.

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/qt/types.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QPainter;

namespace ui::qt {

// The peers of the windowed controls, each made in the file of this folder
// named as the layer's header of its control: the form's in form.cpp, the
// menu bar's in actions.cpp, the list view's and the status bar's in
// comctrls.cpp, the button's, the static text's and the memo's in
// stdctrls.cpp; a container is our own window, in window.cpp. The rest of the
// back end is backend.cpp's.
class QtPeers : public TBackend {
public:
    std::unique_ptr<TControlPeer> CreateContainerPeer(TWinControl& control) override;
    std::unique_ptr<TControlPeer> CreateStatusBarPeer(TStatusBar& bar) override;
    std::unique_ptr<TControlPeer> CreateStaticTextPeer(TStaticText& text) override;
    std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override;
    std::unique_ptr<TMenuBarPeer> CreateMenuBarPeer(TActionMainMenuBar& bar) override;
    std::unique_ptr<TMemoPeer> CreateMemoPeer(TMemo& memo) override;
    std::unique_ptr<TListViewPeer> CreateListViewPeer(TListView& list) override;
    std::unique_ptr<TButtonPeer> CreateButtonPeer(TButtonControl& button) override;
};

// The widget of a windowed control (its peer's), for Qt-only code and tests.
QWidget* WidgetOf(const TWinControl* control);

// What every Qt peer has: its widget.
class QtPeerBase {
public:
    virtual ~QtPeerBase() = default;
    virtual QWidget* Widget() const = 0;
};

// The control values every widget takes alike, for a peer interface `Base`.
template <class Base> class QtPeer : public Base, public QtPeerBase {
public:
    QtPeer(TWinControl& control, QWidget* widget);
    ~QtPeer() override;
    QWidget* Widget() const override { return widget_; }

    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetCaption(std::string_view) override {}
    void SetFont(const TFont& font) override;
    void SetColor(TColor color) override;
    void SetCursor(TCursor cursor) override;
    void SetHint(std::string_view utf8) override;
    void Invalidate(const TRect& rect) override;
    void SetFocus() override;
    bool Focused() const override;
    void SetTabOrderAfter(TControlPeer* previous) override;
    void SetTabStop(bool tabStop) override;

protected:
    TWinControl& control_;
    QPointer<QWidget> widget_;
};

// The parent widget a control's peer goes in: its parent's, or for a form
// owned by another form that form's window.
QWidget* ParentWidgetFor(const TWinControl& control);

// A window that paints its control's face and graphic children through a
// canvas and hands them the mouse and the tooltips.
class QtWindow : public QWidget {
public:
    QtWindow(TWinControl& control, QWidget* parent, Qt::WindowFlags flags = {});
    TWinControl& Control() const { return control_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TWinControl& control_;
};

} // namespace ui::qt
