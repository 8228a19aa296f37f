#include "platform/ui/qt/backend.h"

#include "platform/ui/application.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QResizeEvent>
#include <QStyle>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ui::qt {

// What assistive technology learns of a window's graphic children (window.cpp).
QAccessibleInterface* WindowAccessibleFactory(const QString& key, QObject* object);

namespace {

QStyle::StandardPixmap StandardIcon(TMsgDlgIcon icon) {
    switch (icon) {
    case TMsgDlgIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgDlgIcon::Error:
        return QStyle::SP_MessageBoxCritical;
    case TMsgDlgIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgIcon::Information:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// --- The back end ------------------------------------------------------------

class QtBackend final : public QtPeers {
public:
    TSize TextExtent(const TFont& font, std::string_view utf8, int wrapWidth) override {
        const QFontMetrics metrics(QFontOf(font));
        const QString text = Str(utf8);
        QSize size;
        if (wrapWidth > 0)
            size = metrics
                       .boundingRect(QRect(0, 0, wrapWidth, QWIDGETSIZE_MAX),
                                     Qt::TextWordWrap | Qt::TextExpandTabs, text)
                       .size();
        else
            size = metrics.size(Qt::TextExpandTabs, text);
        // An empty caption still takes the height of a line.
        return {size.width(), std::max(size.height(), metrics.height())};
    }

    TFont MessageFont() override {
        const QFont font = QApplication::font("QMessageBox");
        TFont message;
        message.Name = font.family().toStdString();
        message.Height = -QFontInfo(font).pixelSize();
        return message;
    }
    TBitmap MessageIcon(TMsgDlgIcon icon) override {
        const QImage image = QApplication::style()
                                 ->standardIcon(StandardIcon(icon))
                                 .pixmap(32, 32)
                                 .toImage()
                                 .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32);
        TBitmap bitmap(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                bitmap.SetPixel(x, y, row[x]);
        }
        return bitmap;
    }
    std::uint32_t ColorToRGB(TColor color) override {
        return ColorToQColor(color).rgb() & 0xFFFFFFu;
    }

    void SetApplicationTitle(std::string_view utf8) override {
        // No display name: Qt would append it to every window title on X11.
        QApplication::setApplicationName(Str(utf8));
    }
    void SetApplicationId(std::string_view id) override {
        QGuiApplication::setDesktopFileName(Str(id));
    }
    int RunMessageLoop() override { return QApplication::exec(); }
    void Shutdown() override {
        delete ownApplication_;
        ownApplication_ = nullptr;
    }
    // The application object made by InstallBackend, when the program made
    // none. Not an owning pointer of the back end's: Qt cannot take it down
    // once exit has begun, so only Shutdown does; a program that ends another
    // way leaves it to the system.
    QApplication* ownApplication_ = nullptr;
    void QuitMessageLoop() override {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    void Post(std::function<void()> work) override {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    }
    void SetIdleHandler(std::function<void()> idle) override {
        idle_ = std::move(idle);
        // The dispatcher announces that the loop is about to wait: Qt's moment
        // of the message queue running empty.
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher != nullptr && dispatcher != idleSource_) {
            idleSource_ = dispatcher;
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                             [this] {
                                 if (idle_)
                                     idle_();
                             });
        }
    }

private:
    std::function<void()> idle_;
    QPointer<QAbstractEventDispatcher> idleSource_;
};

QtBackend theBackend;

} // namespace

QWidget* WidgetOf(const TWinControl* control) {
    if (!control)
        return nullptr;
    auto* peer = dynamic_cast<QtPeerBase*>(control->Peer());
    return peer ? peer->Widget() : nullptr;
}

QWidget* ParentWidgetFor(const TWinControl& control) {
    return WidgetOf(NativeParent(control));
}

// --- QtPeer ------------------------------------------------------------------

namespace {

// Reports the size the user or the window manager gives a window.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QWidget* widget, TWinControl& control) : QObject(widget), control_(control) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            control_.PeerResized(size.width(), size.height());
        }
        return false;
    }

private:
    TWinControl& control_;
};

} // namespace

template <class Base>
QtPeer<Base>::QtPeer(TWinControl& control, QWidget* widget) : control_(control), widget_(widget) {
    widget->setObjectName(Str(control.Name()));
    new ResizeWatch(widget, control);
}

template <class Base> QtPeer<Base>::~QtPeer() {
    delete widget_.data();
}

template <class Base> void QtPeer<Base>::SetBounds(const TRect& bounds) {
    widget_->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

template <class Base> void QtPeer<Base>::SetVisible(bool visible) {
    widget_->setVisible(visible);
}

template <class Base> void QtPeer<Base>::SetEnabled(bool enabled) {
    widget_->setEnabled(enabled);
}

template <class Base> void QtPeer<Base>::SetFont(const TFont& font) {
    widget_->setFont(QFontOf(font));
    QPalette p = widget_->palette();
    p.setColor(QPalette::WindowText, ColorToQColor(font.Color));
    widget_->setPalette(p);
}

template <class Base> void QtPeer<Base>::SetColor(TColor color) {
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, ColorToQColor(color));
    widget_->setPalette(p);
}

template <class Base> void QtPeer<Base>::SetCursor(TCursor cursor) {
    // crDefault shows whatever the parent shows.
    if (cursor == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(CursorShape(cursor));
}

template <class Base> void QtPeer<Base>::SetHint(std::string_view utf8) {
    widget_->setToolTip(Str(utf8));
}

template <class Base> void QtPeer<Base>::Invalidate(const TRect& rect) {
    widget_->update(rect.Left, rect.Top, rect.Width(), rect.Height());
}

template <class Base> void QtPeer<Base>::SetFocus() {
    widget_->setFocus(Qt::OtherFocusReason);
}

template <class Base> bool QtPeer<Base>::Focused() const {
    return widget_->hasFocus();
}

template <class Base> void QtPeer<Base>::SetTabOrderAfter(TControlPeer* previous) {
    auto* before = dynamic_cast<QtPeerBase*>(previous);
    if (before && before->Widget())
        QWidget::setTabOrder(before->Widget(), widget_);
}

template <class Base> void QtPeer<Base>::SetTabStop(bool tabStop) {
    widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

template class QtPeer<TControlPeer>;
template class QtPeer<TFormPeer>;
template class QtPeer<TMenuBarPeer>;
template class QtPeer<TMemoPeer>;
template class QtPeer<TListViewPeer>;
template class QtPeer<TButtonPeer>;

} // namespace ui::qt

namespace ui {

namespace {

// Without a display Qt stops with a message about its platform plugin; say
// what is missing instead.
bool HasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

} // namespace

// Qt's start: a program that made no QApplication of its own (the tests make
// theirs, with their settings) gets one here.
bool InstallBackend(int& argc, char** argv) {
    if (!qApp) {
        if (!HasDisplay()) {
            std::fputs("Drovik DLL Info needs a graphical display, and none is set "
                       "(DISPLAY and WAYLAND_DISPLAY are empty).\n"
                       "Run it from a desktop session, or under a virtual one such as "
                       "xvfb-run.\n",
                       stderr);
            return false;
        }
        // Qt's application object must outlive every widget the forms make,
        // and Qt cannot take it down once exit has begun: the run's end does.
        qt::theBackend.ownApplication_ = new QApplication(argc, argv);
    }
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(qt::WindowAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // The library's forms close and free themselves; the loop ends when the
    // main form closes, not when the last window does (a modal box may be last).
    QApplication::setQuitOnLastWindowClosed(false);
    SetBackend(&qt::theBackend);
    return true;
}

} // namespace ui
