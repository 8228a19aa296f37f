// The window of a control that holds graphic children: it paints them
// through a canvas over a QPainter, hands them the mouse and the tooltips,
// and tells assistive technology about them. A container's peer is one.

#include "platform/ui/canvas.h"
#include "platform/ui/qt/backend.h"
#include "platform/ui/qt/graphics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QChildEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <map>
#include <optional>

namespace ui::qt {

namespace {

// --- The canvas --------------------------------------------------------------

class QtCanvas : public TCanvas {
public:
    explicit QtCanvas(QPainter& painter) : painter_(painter) {}

    void FillRect(const TRect& rect) override {
        painter_.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                          ColorToQColor(BrushColor));
    }
    void Line(TPoint from, TPoint to) override {
        painter_.setPen(ColorToQColor(PenColor));
        painter_.drawLine(from.X, from.Y, to.X, to.Y);
    }
    void DrawText(const TRect& rect, std::string_view utf8, TTextFormat format) override {
        int flags = Qt::AlignTop;
        if (format & tfExpandTabs)
            flags |= Qt::TextExpandTabs;
        if (format & tfCenter)
            flags |= Qt::AlignHCenter;
        else if (format & tfRight)
            flags |= Qt::AlignRight;
        else
            flags |= Qt::AlignLeft;
        if (format & tfWordBreak)
            flags |= Qt::TextWordWrap;
        painter_.setFont(QFontOf(Font));
        painter_.setPen(ColorToQColor(Font.Color));
        painter_.drawText(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), flags,
                          Str(utf8));
    }
    void Draw(int x, int y, const TBitmap& picture) override {
        painter_.drawImage(QPoint(x, y), ToQImage(picture));
    }
    void StretchDraw(const TRect& rect, const TBitmap& picture) override {
        painter_.drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                           ToQImage(picture));
    }
    void PushClip(const TRect& rect) override {
        painter_.save();
        painter_.translate(rect.Left, rect.Top);
        painter_.setClipRect(QRect(0, 0, rect.Width(), rect.Height()), Qt::IntersectClip);
    }
    void PopClip() override { painter_.restore(); }

private:
    QPainter& painter_;
};

// --- The mouse ---------------------------------------------------------------

std::optional<TMouseButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return std::nullopt; // the library knows no other buttons
    }
}

TShiftState ShiftOf(const QMouseEvent& event) {
    TShiftState shift = ShiftOfModifiers(event.modifiers());
    const Qt::MouseButtons buttons = event.buttons();
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// --- Assistive technology ----------------------------------------------------

// Graphic controls have no widget, so their window tells assistive
// technology about them, as the layer describes them.
class GraphicAccessible : public QAccessibleInterface {
public:
    GraphicAccessible(QtWindow* window, TControl* control)
        : window_(window), control_(control), alive_(control->Alive()) {}

    bool isValid() const override { return window_ && static_cast<bool>(alive_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(window_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return Str(control_->Accessible().Name);
        case QAccessible::Description:
            return Str(control_->Accessible().Description);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const TRect b = control_->Accessible().Bounds;
        return QRect(window_->mapToGlobal(QPoint(b.Left, b.Top)), QSize(b.Width(), b.Height()));
    }
    QAccessible::Role role() const override {
        if (!isValid())
            return QAccessible::NoRole;
        switch (control_->Accessible().Role) {
        case arLink:
            return QAccessible::Link;
        case arButton:
            return QAccessible::Button;
        case arGraphic:
            return QAccessible::Graphic;
        case arSeparator:
            return QAccessible::Separator;
        case arPane:
            return QAccessible::Pane;
        case arText:
            break;
        }
        return QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const TAccessibleState state = control_->Accessible().State;
        s.disabled = (state & asDisabled) != 0;
        s.invisible = (state & asInvisible) != 0;
        s.hotTracked = (state & asHot) != 0;
        s.pressed = (state & asPressed) != 0;
        s.linked = (state & asLinked) != 0;
        return s;
    }

private:
    QPointer<QtWindow> window_;
    TControl* control_;
    TAlive alive_;
};

class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QtWindow* window)
        : QAccessibleWidget(window, QAccessible::Pane), window_(window) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(Graphics().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const std::vector<TControl*> graphics = Graphics();
        const auto at = static_cast<std::size_t>(index - widgets);
        if (at >= graphics.size())
            return nullptr;
        return Cached(graphics[at]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int index = QAccessibleWidget::indexOfChild(child);
        if (index >= 0)
            return index;
        const std::vector<TControl*> graphics = Graphics();
        for (std::size_t i = 0; i < graphics.size(); ++i)
            if (Cached(graphics[i]) == child)
                return QAccessibleWidget::childCount() + static_cast<int>(i);
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // Child windows lie above what the window paints.
        if (QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y))
            return widget;
        const QPoint at = window_->mapFromGlobal(QPoint(x, y));
        TControl* drawn = window_->Control().ControlAt(at.x(), at.y());
        return drawn ? Cached(drawn) : nullptr;
    }

private:
    std::vector<TControl*> Graphics() const { return window_->Control().DrawnControls(); }
    // The registry keeps one interface per control: ids stay the same.
    QAccessibleInterface* Cached(TControl* control) const {
        auto& known = interfaces_[control];
        if (!known || !QAccessible::accessibleInterface(known)) {
            auto* created = new GraphicAccessible(window_, control);
            known = QAccessible::registerAccessibleInterface(created);
        }
        return QAccessible::accessibleInterface(known);
    }

    QtWindow* window_;
    mutable std::map<TControl*, QAccessible::Id> interfaces_;
};

} // namespace

QAccessibleInterface* WindowAccessibleFactory(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<QtWindow*>(object))
        return new WindowAccessible(window);
    return nullptr;
}

// --- QtWindow ----------------------------------------------------------------

QtWindow::QtWindow(TWinControl& control, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), control_(control) {
    // The graphic children hear of moves without a button held too.
    setMouseTracking(true);
}

void QtWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    const QRect dirty = event->rect();
    control_.PaintWindow(canvas,
                         {dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1});
}

bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt tells a window nothing when the pointer goes from it onto one of its
    // child windows: the child's enter is the pointer leaving the graphic
    // child it was over.
    if (event->type() == QEvent::Enter && watched->parent() == this)
        control_.MouseLeft();
    return QWidget::eventFilter(watched, event);
}

bool QtWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        control_.MouseLeft();
        break;
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const std::optional<TMouseButton> button = ButtonOf(mouse.button());
        if (!button)
            break;
        const QPoint at = mouse.position().toPoint();
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        control_.MouseDownAt(*button, ShiftOf(mouse), at.x(), at.y(), doubleClick);
        event->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const std::optional<TMouseButton> button = ButtonOf(mouse.button());
        if (!button)
            break;
        const QPoint at = mouse.position().toPoint();
        control_.MouseUpAt(*button, ShiftOf(mouse), at.x(), at.y());
        event->accept();
        return true;
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const QPoint at = mouse.position().toPoint();
        control_.MouseMoveAt(ShiftOf(mouse), at.x(), at.y());
        event->accept();
        return true;
    }
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (TControl* child = control_.ControlAt(help->pos().x(), help->pos().y())) {
            const std::string hint = child->ShownHint();
            const TRect& b = child->BoundsRect();
            if (hint.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), Str(hint), this,
                                   QRect(b.Left, b.Top, b.Width(), b.Height()));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

std::unique_ptr<TControlPeer> QtPeers::CreateContainerPeer(TWinControl& control) {
    return std::make_unique<QtPeer<TControlPeer>>(control,
                                                  new QtWindow(control, ParentWidgetFor(control)));
}

} // namespace ui::qt
