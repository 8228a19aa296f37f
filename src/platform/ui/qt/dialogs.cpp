// The message box's peer on Qt: a dialog built from the neutral description.

#include "platform/ui/dialogs.h"
#include "platform/ui/qt/backend.h"

#include "platform/ui/application.h"
#include "platform/ui/qt/types.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {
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

// QMessageBox maps the close box onto the escape button; the library's box
// tells the two apart (mrCancel), so the box is built here.
class TMessageForm : public QDialog {
public:
    TMessageForm(QWidget* parent, const TMsgDlgBox& box)
        : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
          box_(box) {
        setObjectName("MessageDlg");
        setWindowTitle(Str(box.Caption));
        setModal(true);
        auto* top = new QHBoxLayout;
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(
            style()->standardIcon(StandardIcon(box.Icon), nullptr, this).pixmap(32, 32));
        iconLabel->setAlignment(Qt::AlignTop);
        top->addWidget(iconLabel);
        auto* message = new QLabel(FromNarrow(box.Text), this);
        message->setObjectName("Message");
        message->setTextFormat(Qt::PlainText);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        top->addWidget(message, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        QPushButton* def = nullptr;
        for (std::size_t i = 0; i < box.Buttons.size(); ++i) {
            auto* button = new QPushButton(Str(box.Buttons[i].Caption), this);
            // Enter goes to the default button, not to whichever has the focus.
            button->setAutoDefault(false);
            button->setMinimumWidth(75);
            buttons->addWidget(button);
            const int index = static_cast<int>(i);
            connect(button, &QPushButton::clicked, this,
                    [this, index] { done(MsgDlgResult(box_, TMsgDlgAnswer::Button, index)); });
            if (index == box.DefaultButton)
                def = button;
        }
        buttons->addStretch();
        if (def) {
            def->setDefault(true);
            def->setFocus();
        }
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    // Escape; QDialog presses the default button for Enter itself.
    void reject() override { done(MsgDlgResult(box_, TMsgDlgAnswer::Escape)); }
    void closeEvent(QCloseEvent* event) override {
        done(MsgDlgResult(box_, TMsgDlgAnswer::Close));
        event->accept();
    }

private:
    const TMsgDlgBox& box_;
};

} // namespace

TModalResult qt::ShowMessageBox(const TMsgDlgBox& box) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    TMessageForm form(parent, box);
    return form.exec();
}

} // namespace ui
