#include "platform/ui/qt/actions.h"

#include "platform/ui/qt/application.h"
#include "platform/ui/qt/graphics.h"
#include "platform/ui/keyboard.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace ui {

TImageList::TImageList(QObject* owner, int width, int height)
    : QObject(owner), width_(width), height_(height) {}

void TImageList::Add(const TBitmap& image) {
    icons_.push_back(QIcon(QPixmap::fromImage(ToQImage(image))));
}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return icons_[static_cast<std::size_t>(index)];
}

TAction::TAction(QObject* owner, const char* name) : QAction(owner) {
    setObjectName(name);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TAction::Setup(const std::string& category, const std::string& caption,
                    const std::string& hint, int imageIndex, TShortCut shortcut,
                    const TImageList* images) {
    Category = category;
    Caption = caption;
    Hint = hint;
    ImageIndex = imageIndex;
    ShortCut = shortcut;
    // The key name after a tab is what menus show at the right of an item; no
    // platform shortcut is registered, the owning form matches the key itself.
    const std::string keyName = ShortCutToText(shortcut);
    setText(Str(keyName.empty() ? caption : caption + "\t" + keyName));
    // A toolbar button takes its text from here. The buttons show no caption, so
    // they must not claim the caption's access key: the menus own those letters,
    // and a letter claimed twice opens nothing.
    setIconText(Str(StripHotkey(caption)).replace(QLatin1Char('&'), QLatin1String("&&")));
    setToolTip(Str(keyName.empty() ? hint : hint + " (" + keyName + ")"));
    setStatusTip(Str(hint));
    if (images)
        setIcon(images->Icon(imageIndex));
}

bool TAction::Execute() {
    if (!OnExecute)
        return false;
    Dispatch([this] { OnExecute(this); });
    return true;
}

TActionManager::TActionManager(QObject* owner, TImageList* images)
    : QObject(owner), images_(images) {}

TActionMainMenuBar::TActionMainMenuBar(QWidget* parent) : QMenuBar(parent) {
    setNativeMenuBar(false);
}

QMenu* TActionMainMenuBar::AddMenu(const std::string& caption, const std::vector<TAction*>& items) {
    QMenu* menu = addMenu(Str(caption));
    menu->setFont(font());
    for (TAction* action : items)
        menu->addAction(action);
    return menu;
}

void TActionMainMenuBar::SetColorMap(TColor highlight, TColor unused, TColor buttonSelected) {
    const QString hl = ColorToQColor(highlight).name();
    const QString bg = ColorToQColor(unused).name();
    const QString sel = ColorToQColor(buttonSelected).name();
    // An XP-style bar: flat, the unused area in its own colour, a framed
    // highlight on the item under the pointer.
    setStyleSheet(QStringLiteral("QMenuBar { background: %1; spacing: 0px; }"
                                 "QMenuBar::item { padding: 2px 6px; background: transparent; }"
                                 "QMenuBar::item:selected { background: %2; border: 1px solid "
                                 "palette(highlight); }"
                                 "QMenuBar::item:pressed { background: %3; }")
                      .arg(bg, hl, sel));
}

TToolButton::TToolButton(QWidget* parent, const char* name, TToolButtonStyle style, TAction* action)
    : QToolButton(parent), style_(style) {
    setObjectName(name);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    if (style == tbsSeparator) {
        setEnabled(false);
        setFixedSize(TToolBar::SeparatorWidth, TToolBar::ButtonHeight);
        setAccessibleName(QStringLiteral("separator"));
    } else {
        setFixedSize(TToolBar::ButtonWidth, TToolBar::ButtonHeight);
        if (action)
            setDefaultAction(action);
    }
}

void TToolButton::paintEvent(QPaintEvent* event) {
    if (style_ != tbsSeparator) {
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

TToolBar::TToolBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("ToolBar1"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 1, 0, 1);
    row_->setSpacing(0);
    row_->addStretch();
    setFixedHeight(ButtonHeight + 2);
}

TToolButton* TToolBar::AddButton(const char* name, TAction* action) {
    auto* button = new TToolButton(this, name, TToolButton::tbsButton, action);
    row_->insertWidget(row_->count() - 1, button);
    return button;
}

TToolButton* TToolBar::AddSeparator(const char* name) {
    auto* button = new TToolButton(this, name, TToolButton::tbsSeparator, nullptr);
    row_->insertWidget(row_->count() - 1, button);
    return button;
}

} // namespace ui
