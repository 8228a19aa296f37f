// The peers of the push button, the static text and the memo on Qt.

#include "platform/ui/stdctrls.h"
#include "platform/ui/buttons.h"
#include "platform/ui/qt/backend.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>

namespace ui::qt {

namespace {

class QtButtonPeer : public QtPeer<TButtonPeer> {
public:
    QtButtonPeer(TButtonControl& button, QPushButton* widget)
        : QtPeer(button, widget), button_(widget) {
        if (auto* bitBtn = dynamic_cast<TBitBtn*>(&button);
            bitBtn && bitBtn->Kind() == TBitBtn::bkOK)
            widget->setIcon(widget->style()->standardIcon(QStyle::SP_DialogOkButton));
        QObject::connect(widget, &QPushButton::clicked, widget,
                         [&button] { button.PeerClicked(); });
    }
    void SetCaption(std::string_view utf8) override { button_->setText(Str(utf8)); }
    // Enter goes to the form, which presses the focused button or else its
    // default one: the button only looks the part (a default button outside
    // a dialog takes Enter only while it has the focus itself).
    void SetDefault(bool isDefault) override { button_->setDefault(isDefault); }

private:
    QPushButton* button_;
};

class QtStaticTextPeer : public QtPeer<TControlPeer> {
public:
    QtStaticTextPeer(TWinControl& text, QLabel* widget) : QtPeer(text, widget), label_(widget) {
        widget->setTextFormat(Qt::PlainText);
        widget->setWordWrap(true);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    void SetCaption(std::string_view utf8) override { label_->setText(Str(utf8)); }

private:
    QLabel* label_;
};

class QtMemo : public QPlainTextEdit {
public:
    QtMemo(TMemo& memo, QWidget* parent) : QPlainTextEdit(parent), memo_(memo) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QPlainTextEdit::keyPressEvent(event);
        // The memo keeps Enter for itself, read-only or not, instead of passing
        // it on to the form's default button.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && memo_.WantReturns &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            event->accept();
    }

private:
    TMemo& memo_;
};

class QtMemoPeer : public QtPeer<TMemoPeer> {
public:
    QtMemoPeer(TMemo& memo, QtMemo* widget) : QtPeer(memo, widget), edit_(widget) {}

    void Clear() override {
        lines_ = 0;
        edit_->clear();
    }
    void Add(std::string_view line) override {
        // Appended at the end as a block of its own; the text widget's own
        // append would fold a leading empty line into the empty document.
        QTextCursor cursor(edit_->document());
        cursor.movePosition(QTextCursor::End);
        if (lines_++ > 0)
            cursor.insertBlock();
        cursor.insertText(FromNarrow(line));
    }
    void SetReadOnly(bool readOnly) override {
        edit_->setReadOnly(readOnly);
        // Read-only text still takes the keyboard for scrolling and copying.
        if (readOnly)
            edit_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    }
    void SetScrollBars(bool horizontal, bool vertical) override {
        edit_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn
                                                       : Qt::ScrollBarAlwaysOff);
        edit_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    }
    void SetWordWrap(bool wordWrap) override {
        edit_->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
    void SetColor(TColor color) override {
        QPalette p = edit_->palette();
        p.setColor(QPalette::Base, ColorToQColor(color));
        edit_->setPalette(p);
    }

private:
    QtMemo* edit_;
    std::size_t lines_ = 0;
};

} // namespace

std::unique_ptr<TControlPeer> QtPeers::CreateStaticTextPeer(TStaticText& text) {
    return std::make_unique<QtStaticTextPeer>(text, new QLabel(ParentWidgetFor(text)));
}

std::unique_ptr<TButtonPeer> QtPeers::CreateButtonPeer(TButtonControl& button) {
    return std::make_unique<QtButtonPeer>(button, new QPushButton(ParentWidgetFor(button)));
}

std::unique_ptr<TMemoPeer> QtPeers::CreateMemoPeer(TMemo& memo) {
    return std::make_unique<QtMemoPeer>(memo, new QtMemo(memo, ParentWidgetFor(memo)));
}

} // namespace ui::qt
