#include "platform/ui/qt/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

namespace ui {
namespace {

// QMessageBox maps the close box onto the escape button; the library's box
// tells the two apart (mrCancel), so the box is built here.
class TMessageForm : public QDialog {
public:
    TMessageForm(QWidget* parent, const QString& caption, QStyle::StandardPixmap icon,
                 const QString& text)
        : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint) {
        setObjectName("MessageDlg");
        setWindowTitle(caption);
        setModal(true);
        auto* top = new QHBoxLayout;
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(32, 32));
        iconLabel->setAlignment(Qt::AlignTop);
        top->addWidget(iconLabel);
        auto* message = new QLabel(text, this);
        message->setObjectName("Message");
        message->setTextFormat(Qt::PlainText);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        top->addWidget(message, 1);
        buttons_ = new QHBoxLayout;
        buttons_->addStretch();
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addLayout(buttons_);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    QPushButton* AddButton(const QString& caption, TModalResult result) {
        auto* button = new QPushButton(caption, this);
        button->setAutoDefault(false);
        button->setMinimumWidth(75);
        buttons_->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        return button;
    }
    void AddStretch() { buttons_->addStretch(); }
    void SetCancelResult(TModalResult result) { cancelResult_ = result; }

protected:
    void reject() override { done(cancelResult_); }
    void closeEvent(QCloseEvent* event) override {
        done(mrCancel);
        event->accept();
    }

private:
    QHBoxLayout* buttons_;
    TModalResult cancelResult_ = mrCancel;
};

TModalResult RunBox(const QString& caption, QStyle::StandardPixmap icon, const QString& text,
                    TMsgDlgButtons buttons) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    TMessageForm box(parent, caption, icon, text);
    bool hasOk = false, hasYes = false, hasNo = false;
    for (TMsgDlgBtn b : buttons) {
        hasOk |= b == mbOK;
        hasYes |= b == mbYes;
        hasNo |= b == mbNo;
    }
    QPushButton* yes = hasYes ? box.AddButton(QStringLiteral("&Yes"), mrYes) : nullptr;
    if (hasNo)
        box.AddButton(QStringLiteral("&No"), mrNo);
    QPushButton* ok = hasOk ? box.AddButton(QStringLiteral("OK"), mrOk) : nullptr;
    box.AddStretch();
    QPushButton* def = ok ? ok : yes;
    if (def) {
        def->setDefault(true);
        def->setFocus();
    }
    box.SetCancelResult(hasNo ? mrNo : (hasOk ? mrOk : mrCancel));
    return box.exec();
}

} // namespace

TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int /*helpContext*/) {
    QString caption;
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    switch (type) {
    case mtWarning:
        caption = QStringLiteral("Warning");
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case mtError:
        caption = QStringLiteral("Error");
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case mtInformation:
        caption = QStringLiteral("Information");
        break;
    case mtConfirmation:
        caption = QStringLiteral("Confirm");
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case mtCustom:
        caption = QApplication::applicationDisplayName();
        break;
    }
    return RunBox(caption, icon, FromNarrow(msg), buttons);
}

void ErrorBox(const QString& caption, const QString& text) {
    RunBox(caption, QStyle::SP_MessageBoxCritical, text, {mbOK});
}

} // namespace ui
