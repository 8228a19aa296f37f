#include "platform/ui/qt/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/ui/qt/application.h"
#include "platform/ui/qt/form.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <optional>

namespace ui {

namespace {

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
    TShiftState shift = 0;
    const Qt::KeyboardModifiers keys = event.modifiers();
    const Qt::MouseButtons buttons = event.buttons();
    if (keys & Qt::ShiftModifier)
        shift |= ssShift;
    if (keys & Qt::AltModifier)
        shift |= ssAlt;
    if (keys & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

} // namespace

namespace {

// Labels and pictures draw themselves, so they tell assistive technology what
// they show: a label its caption, a picture its hint; a control that opens an
// address when clicked is a link.
class TGraphicControlAccessible : public QAccessibleWidget {
public:
    TGraphicControlAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (auto* label = qobject_cast<TCustomLabel*>(widget()))
                return Str(label->Caption());
            if (!widget()->toolTip().isEmpty())
                return widget()->toolTip();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* GraphicControlAccessible(const QString& key, QObject* object) {
    auto* control = qobject_cast<TGraphicControl*>(object);
    if (!control || !object->isWidgetType() ||
        key != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const bool link = object->metaObject()->indexOfProperty("URL") >= 0 ||
                      QByteArray(object->metaObject()->className()).startsWith("TLink");
    QAccessible::Role role = QAccessible::StaticText;
    if (link)
        role = QAccessible::Link;
    else if (qobject_cast<TImage*>(object))
        role = QAccessible::Graphic;
    return new TGraphicControlAccessible(control, role);
}

} // namespace

TGraphicControl::TGraphicControl(QWidget* parent, const char* name) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(GraphicControlAccessible);
        return true;
    }();
    (void)factoryInstalled;
    if (name)
        setObjectName(name);
    // OnMouseMove is raised for moves without a button held too.
    setMouseTracking(true);
}

void TGraphicControl::SetDesigning(bool designing) {
    if (designing)
        state_ |= csDesigning;
    else
        state_ &= ~csDesigning;
}

void TGraphicControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    // crDefault shows whatever the control's parent shows.
    if (cursor == crDefault)
        unsetCursor();
    else
        setCursor(CursorShape(cursor));
}

void TGraphicControl::SetHint(const std::string& utf8) {
    hint_ = Str(utf8);
    UpdateToolTip();
}

void TGraphicControl::SetShowHint(bool showHint) {
    showHint_ = showHint;
    parentShowHint_ = false;
    UpdateToolTip();
}

void TGraphicControl::SetParentShowHint(bool parentShowHint) {
    parentShowHint_ = parentShowHint;
    UpdateToolTip();
}

void TGraphicControl::UpdateToolTip() {
    const bool shown = !parentShowHint_ && showHint_;
    setToolTip(shown ? hint_ : QString());
}

void TGraphicControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TGraphicControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TGraphicControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TGraphicControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TGraphicControl::PointerOver(bool inside) {
    if (inside == pointerInside_)
        return;
    pointerInside_ = inside;
    if (inside)
        CMMouseEnter();
    else
        CMMouseLeave();
}

void TGraphicControl::ButtonDown(const QMouseEvent& event, bool doubleClick) {
    const std::optional<TMouseButton> button = ButtonOf(event.button());
    if (!button)
        return;
    // The second press of a double click raises no second click on release.
    if (*button == mbLeft && !doubleClick)
        clicked_ = true;
    const QPoint at = event.position().toPoint();
    MouseDown(*button, ShiftOf(event) | (doubleClick ? ssDouble : 0), at.x(), at.y());
}

void TGraphicControl::ButtonUp(const QMouseEvent& event) {
    const std::optional<TMouseButton> button = ButtonOf(event.button());
    if (!button)
        return;
    const QPoint at = event.position().toPoint();
    if (*button == mbLeft && clicked_) {
        clicked_ = false;
        // A disabled control takes no commands, whatever it shows.
        if (rect().contains(at) && isEnabled()) {
            const QPointer<TGraphicControl> alive(this);
            Click();
            if (!alive)
                return;
        }
    }
    MouseUp(*button, ShiftOf(event), at.x(), at.y());
}

bool TGraphicControl::event(QEvent* event) {
    // Handled before QWidget::event, which drops mouse input to a disabled
    // widget: the library still tells a disabled control about the pointer.
    switch (event->type()) {
    case QEvent::Enter:
        Dispatch([this] { PointerOver(true); });
        break;
    case QEvent::Leave:
        Dispatch([this] { PointerOver(false); });
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        Dispatch([&] { ButtonDown(mouse, doubleClick); });
        event->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        Dispatch([&] { ButtonUp(mouse); });
        event->accept();
        return true;
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const QPoint at = mouse.position().toPoint();
        Dispatch([&] {
            // While a button is held Qt holds back enter and leave until the
            // release; the library reports them as the pointer crosses the edge.
            if (mouse.buttons() != Qt::NoButton)
                PointerOver(rect().contains(at));
            MouseMove(ShiftOf(mouse), at.x(), at.y());
        });
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void LoadedAll(QWidget* root) {
    if (auto* control = qobject_cast<TGraphicControl*>(root))
        control->Loaded();
    for (TGraphicControl* control : root->findChildren<TGraphicControl*>()) {
        // Forms owned by this one have layouts of their own.
        if (control->window() == root->window())
            control->Loaded();
    }
}

TForm* ValidParentForm(QWidget* control) {
    QWidget* top = control;
    while (top && !top->isWindow())
        top = top->parentWidget();
    if (auto* form = qobject_cast<TForm*>(top))
        return form;
    throw EInvalidOperation("Control '" + control->objectName().toStdString() +
                            "' has no parent window");
}

TCustomLabel::TCustomLabel(QWidget* parent, const char* name) : TGraphicControl(parent, name) {}

void TCustomLabel::SetCaption(const std::string& utf8) {
    caption_ = Str(utf8);
    AdjustBounds();
    update();
}

void TCustomLabel::SetFontColor(TColor color) {
    fontColor_ = color;
    update();
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    update();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
    wordWrap_ = wordWrap;
    AdjustBounds();
    update();
}

int TCustomLabel::TextFlags() const {
    int flags = Qt::AlignTop | Qt::TextExpandTabs;
    switch (alignment_) {
    case taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    return flags;
}

QSize TCustomLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    QSize size = metrics.size(Qt::TextExpandTabs, caption_);
    // An empty caption still takes the height of a line.
    return size.expandedTo(QSize(0, metrics.height()));
}

void TCustomLabel::AdjustBounds() {
    if (!autoSize_)
        return;
    QSize size;
    if (wordWrap_) {
        // A wrapped label keeps its width and takes the height of its lines.
        const QFontMetrics metrics(font());
        const QRect lines = metrics.boundingRect(QRect(0, 0, std::max(width(), 1), QWIDGETSIZE_MAX),
                                                 TextFlags(), caption_);
        size = QSize(width(), std::max(lines.height(), metrics.height()));
    } else {
        size = sizeHint();
        if (alignment_ == taRightJustify)
            move(x() + width() - size.width(), y());
    }
    resize(size);
}

void TCustomLabel::changeEvent(QEvent* event) {
    TGraphicControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TCustomLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setFont(font());
    const int flags = TextFlags();
    if (isEnabled()) {
        painter.setPen(ColorToQColor(fontColor_));
        painter.drawText(rect(), flags, caption_);
        return;
    }
    // Disabled text is embossed: a light copy one pixel down and right under
    // a shadow-coloured one, whatever the font colour.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(rect().translated(1, 1), flags, caption_);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect(), flags, caption_);
}

TImage::TImage(QWidget* parent, const char* name) : TGraphicControl(parent, name) {
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    PictureChanged();
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TImage::SetCenter(bool center) {
    center_ = center;
    update();
}

void TImage::PictureChanged() {
    drawn_ = picture_.Graphic() ? ToQImage(*picture_.Graphic()) : QImage();
    if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0)
        resize(picture_.Width(), picture_.Height());
    update();
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
    const QImage* graphic = &drawn_;
    if (graphic->isNull())
        return;
    QPainter painter(this);
    if (stretch_) {
        painter.drawImage(rect(), *graphic);
        return;
    }
    QPoint at(0, 0);
    if (center_)
        at = QPoint((width() - graphic->width()) / 2, (height() - graphic->height()) / 2);
    painter.drawImage(at, *graphic);
}

} // namespace ui
