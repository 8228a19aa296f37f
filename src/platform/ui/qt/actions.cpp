// The menu bar's and the toolbar buttons' peers on Qt: Qt actions that show
// the neutral actions and run them.

#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/qt/backend.h"
#include "platform/ui/qt/graphics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QToolButton>

namespace ui::qt {

namespace {

QIcon IconOf(const TAction& action) {
    const TBitmap* picture = action.Picture();
    return picture ? QIcon(QPixmap::fromImage(ToQImage(*picture))) : QIcon();
}

// A Qt action that shows a neutral action and follows its changes.
class QtActionLink : public QAction {
public:
    QtActionLink(TAction& action, QObject* parent)
        : QAction(parent), action_(&action), alive_(action.Alive()) {
        setObjectName(Str(action.Name()));
        Update();
        action.AddClient(this, [this] { Update(); });
        connect(this, &QAction::triggered, this, [this] {
            if (alive_ && action_->Enabled())
                action_->Execute();
        });
    }
    ~QtActionLink() override {
        if (alive_)
            action_->RemoveClient(this);
    }

private:
    void Update() {
        setText(Str(action_->MenuText()));
        // A toolbar button takes its text from here. The buttons show no
        // caption, so they must not claim the caption's access key: the menus
        // own those letters, and a letter claimed twice opens nothing.
        setIconText(Str(StripHotkey(action_->Caption)).replace(QLatin1Char('&'), QLatin1String("&&")));
        setToolTip(Str(action_->ToolTip()));
        setStatusTip(Str(action_->Hint));
        setIcon(IconOf(*action_));
        setEnabled(action_->Enabled());
    }

    TAction* action_;
    TAlive alive_;
};

// A menu bar whose parent is a window places itself at the window's top at a
// height of its own; in a holder of its own it takes the place the layout gave.
class QtMenuBarHolder : public QWidget {
public:
    explicit QtMenuBarHolder(QWidget* parent) : QWidget(parent), bar_(new QMenuBar(this)) {
        bar_->setNativeMenuBar(false);
    }
    QMenuBar* Bar() const { return bar_; }

protected:
    void resizeEvent(QResizeEvent*) override { bar_->setGeometry(rect()); }

private:
    QMenuBar* bar_;
};

class QtMenuBarPeer : public QtPeer<TMenuBarPeer> {
public:
    QtMenuBarPeer(TActionMainMenuBar& bar, QtMenuBarHolder* holder)
        : QtPeer(bar, holder), bar_(holder->Bar()) {
        bar_->setObjectName(Str(bar.Name()));
        holder->setObjectName(QString());
    }

    void AddMenu(std::string_view caption, const std::vector<TAction*>& items) override {
        QMenu* menu = bar_->addMenu(Str(caption));
        menu->setFont(bar_->font());
        for (TAction* action : items)
            menu->addAction(new QtActionLink(*action, menu));
    }

    void SetFont(const TFont& font) override {
        bar_->setFont(QFontOf(font));
        for (QAction* entry : bar_->actions())
            if (QMenu* menu = entry->menu())
                menu->setFont(bar_->font());
    }

    bool InFrame() const override { return false; }

    void SetColorMap(TColor highlight, TColor unused, TColor buttonSelected) override {
        const QString hl = ColorToQColor(highlight).name();
        const QString bg = ColorToQColor(unused).name();
        const QString sel = ColorToQColor(buttonSelected).name();
        // An XP-style bar: flat, the unused area in its own colour, a framed
        // highlight on the item under the pointer.
        bar_->setStyleSheet(
            QStringLiteral("QMenuBar { background: %1; spacing: 0px; }"
                           "QMenuBar::item { padding: 2px 6px; background: transparent; }"
                           "QMenuBar::item:selected { background: %2; border: 1px solid "
                           "palette(highlight); }"
                           "QMenuBar::item:pressed { background: %3; }")
                .arg(bg, hl, sel));
    }

private:
    QMenuBar* bar_;
};

class QtToolButton : public QToolButton {
public:
    QtToolButton(TToolButton& button, QWidget* parent) : QToolButton(parent), button_(button) {
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setIconSize(QSize(16, 16));
        if (button.Style() == TToolButton::tbsSeparator) {
            setEnabled(false);
            setAccessibleName(QStringLiteral("separator"));
        } else if (button.Action()) {
            setDefaultAction(new QtActionLink(*button.Action(), this));
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (button_.Style() != TToolButton::tbsSeparator) {
            QToolButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        option.rect = QRect(width() / 2 - 1, 2, 2, height() - 4);
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }

private:
    TToolButton& button_;
};

} // namespace

std::unique_ptr<TMenuBarPeer> MakeMenuBarPeer(TActionMainMenuBar& bar) {
    return std::make_unique<QtMenuBarPeer>(bar, new QtMenuBarHolder(ParentWidgetFor(bar)));
}

namespace {
// The button's tooltip is its action's.
class QtToolButtonPeer : public QtPeer<TControlPeer> {
public:
    using QtPeer::QtPeer;
    void SetHint(std::string_view) override {}
};
} // namespace

std::unique_ptr<TControlPeer> MakeToolButtonPeer(TWinControl& control) {
    auto& button = dynamic_cast<TToolButton&>(control);
    return std::make_unique<QtToolButtonPeer>(button,
                                              new QtToolButton(button, ParentWidgetFor(button)));
}

} // namespace ui::qt
