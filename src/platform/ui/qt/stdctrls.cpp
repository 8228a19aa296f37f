#include "platform/ui/qt/stdctrls.h"

#include "platform/ui/qt/form.h"
#include "platform/ui/rules.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QVBoxLayout>

namespace ui {

TLabel::TLabel(QWidget* parent, const char* name) : QLabel(parent) {
    setObjectName(name);
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const std::string& utf8) {
    setText(Str(utf8));
}
std::string TLabel::Caption() const {
    return text().toStdString();
}

void TLabel::SetFontColor(TColor color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ColorToQColor(color));
    setPalette(p);
}

namespace {
const char* const kAlignProperty = "drovikAlign";

TAlign AlignOf(const QLayoutItem* item) {
    const QWidget* widget = item->widget();
    return widget ? static_cast<TAlign>(widget->property(kAlignProperty).toInt()) : alNone;
}
} // namespace

void SetAlign(QWidget* control, TAlign align) {
    QWidget* parent = control->parentWidget();
    if (!parent || align == alNone)
        return;
    auto* column = qobject_cast<QVBoxLayout*>(parent->layout());
    if (!column) {
        column = new QVBoxLayout(parent);
        column->setContentsMargins(0, 0, 0, 0); // a panel's bevel is its own margin
        column->setSpacing(0);
    }
    control->setProperty(kAlignProperty, static_cast<int>(align));
    // Tops, then the client, then the bottoms (the latest one highest).
    int tops = 0, clients = 0;
    for (int i = 0; i < column->count(); ++i) {
        const TAlign placed = AlignOf(column->itemAt(i));
        tops += placed == alTop;
        clients += placed == alClient;
    }
    const int at = align == alTop ? tops : tops + clients;
    column->insertWidget(at, control, align == alClient ? 1 : 0);
}

TPanel::TPanel(QWidget* parent, const char* name) : QFrame(parent) {
    if (name)
        setObjectName(name);
    setContentsMargins(1, 1, 1, 1);
}

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner) {
    outer_ = outer;
    inner_ = inner;
    const int width = (outer != bvNone) + (inner != bvNone);
    setContentsMargins(width, width, width, width);
    update();
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QPalette& p = palette();
    auto bevel = [&](QRect r, TBevelCut cut) {
        if (cut == bvNone)
            return;
        const QColor light = p.color(QPalette::Light);
        const QColor dark = p.color(QPalette::Dark);
        const QColor& topLeft = cut == bvRaised ? light : dark;
        const QColor& bottomRight = cut == bvRaised ? dark : light;
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    QRect r = rect();
    bevel(r, outer_);
    bevel(r.adjusted(1, 1, -1, -1), inner_);
}

TSplitter::TSplitter(QWidget* parent, const char* name, QWidget* above, QWidget* below)
    : QWidget(parent), above_(above), below_(below) {
    setObjectName(name);
    setAccessibleName(QStringLiteral("Splitter1"));
    setCursor(Qt::SplitVCursor);
    setFixedHeight(7);
    // The pane below takes up every change of the window's height; it keeps
    // MinSize then as it does in a drag, and asks no more of the window.
    below_->setMinimumHeight(MinSize);
}

int TSplitter::ClampedHeight(int wanted) const {
    // The two panes share what they have now. A new height resizes the pane
    // above at once but the one below only when the layout runs, and the moves
    // of a drag come faster than that: bring the layout up to date first.
    if (QLayout* layout = parentWidget() ? parentWidget()->layout() : nullptr)
        layout->activate();
    return SplitterPaneHeight(wanted, above_->height() + below_->height(), MinSize);
}

void TSplitter::MoveTo(int wanted) {
    above_->setFixedHeight(ClampedHeight(wanted));
}

void TSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // A raised one-pixel bevel, as the library draws a beveled splitter.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    startY_ = qRound(event->globalPosition().y());
    startHeight_ = above_->height();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        MoveTo(startHeight_ + qRound(event->globalPosition().y()) - startY_);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

TStatusBar::TStatusBar(QWidget* parent, const char* name) : QStatusBar(parent) {
    setObjectName(name);
    setSizeGripEnabled(true);
}

TMemo::TMemo(QWidget* parent, const char* name) : QPlainTextEdit(parent) {
    setObjectName(name);
}

void TMemo::Clear() {
    lines_.clear();
    clear();
}

void TMemo::Add(const std::string& line) {
    lines_.push_back(line);
    // Appended at the end as a block of its own; the text widget's own append
    // would fold a leading empty line into the empty document.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (lines_.size() > 1)
        cursor.insertBlock();
    cursor.insertText(FromNarrow(line));
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    QPlainTextEdit::keyPressEvent(event);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && WantReturns && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        event->accept();
}

TBitBtn::TBitBtn(QWidget* parent, const char* name, TBitBtnKind kind, const std::string& caption)
    : QPushButton(parent) {
    setObjectName(name);
    setText(Str(caption));
    if (kind == bkOK) {
        ModalResult = mrOk;
        setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        if (auto* form = qobject_cast<TForm*>(window()))
            form->SetDefaultButton(this);
    }
    connect(this, &QPushButton::clicked, this, [this] {
        if (ModalResult == mrNone)
            return;
        if (auto* form = qobject_cast<TForm*>(window()))
            form->SetModalResult(ModalResult);
    });
}

} // namespace ui
