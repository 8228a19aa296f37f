// The menu bar's peer on Qt: Qt actions that show the neutral actions and
// run them.

#include "platform/ui/actions.h"
#include "platform/ui/qt/backend.h"
#include "platform/ui/qt/graphics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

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

} // namespace

std::unique_ptr<TMenuBarPeer> QtPeers::CreateMenuBarPeer(TActionMainMenuBar& bar) {
    return std::make_unique<QtMenuBarPeer>(bar, new QtMenuBarHolder(ParentWidgetFor(bar)));
}

} // namespace ui::qt
