// The list view's in-place edit of a caption: what a commit writes and where
// the selection is once the edit has ended.

#include "form_support.h"

#include "platform/ui/qt/listview.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace formtest;

namespace {

class ListEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        list = new ui::TListView(window.get(), "List");
        list->AddColumn("Name", 120, ui::taLeftJustify);
        elsewhere = new QLineEdit(window.get());
        layout->addWidget(list);
        layout->addWidget(elsewhere);
        for (const char* caption : {"first.dll", "second.dll", "third.dll"})
            list->Items()->Add()->SetCaption(caption);
        window->resize(300, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Selects `row`, opens its editor as a slow second click does and returns it.
    QLineEdit* StartEdit(ui::TListItem* row) {
        list->SetSelected(row);
        list->setFocus();
        list->EditCaption(row);
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        if (editor)
            editor->setFocus();
        return editor;
    }

    // Ends the edit by clicking the other control, as a click away from the list does.
    void ClickElsewhere() {
        QTest::mouseClick(elsewhere, Qt::LeftButton, {}, elsewhere->rect().center());
        ProcessEvents();
        EXPECT_TRUE(elsewhere->hasFocus());
    }

    int OpenEditors() const {
        int open = 0;
        for (const QLineEdit* editor : list->viewport()->findChildren<QLineEdit*>())
            open += editor->isVisible();
        return open;
    }

    std::unique_ptr<QWidget> window;
    ui::TListView* list = nullptr;
    QLineEdit* elsewhere = nullptr;
};

// An edit that leaves the text as it was keeps the caption's bytes, even those
// no conversion gives back; a changed text is stored in the narrow encoding.
TEST_F(ListEditTest, CommitKeepsTheBytesOfAnUnchangedText) {
    struct Case {
        const char* before;
        const char* typed; // keys typed at the end of the text; "\b" erases one character
        const char* after;
    } cases[] = {
        {"bad\xff.dll", "", "bad\xff.dll"},
        {"\xed\x95\x9c\xea\xb8\x80.dll", "", "\xed\x95\x9c\xea\xb8\x80.dll"},
        {"plain.dll", "", "plain.dll"},
        {"bad\xff.dll", "x\b", "bad\xff.dll"}, // changed and changed back
        {"plain.dll", "\bx", "plain.dlx"},
        {"plain.dll", "\b\b\b\xec\x83\x88", "plain.\xec\x83\x88"},
    };
    ui::TListItem* row = list->Items()->Item(1);
    for (const auto& c : cases) {
        row->SetCaption(c.before);
        QLineEdit* editor = StartEdit(row);
        ASSERT_NE(editor, nullptr);
        editor->end(false);
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            if (ch == u'\b')
                QTest::keyClick(editor, Qt::Key_Backspace);
            else if (ch.unicode() < 0x80)
                QTest::keyClicks(editor, QString(ch));
            else
                editor->insert(ch); // as an input method commits it
        }
        ClickElsewhere();
        EXPECT_EQ(row->Caption(), c.after) << "edit of " << c.before << " typing " << c.typed;
    }
}

// However the edit ends, the edited row stays the selected one and no editor
// opens on another row.
TEST_F(ListEditTest, EndingAnEditKeepsTheEditedRowSelected) {
    struct Way {
        const char* name;
        std::function<void(QLineEdit*)> end;
    } ways[] = {
        {"Tab", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }},
        {"Shift+Tab", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Enter", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }},
        {"click elsewhere", [this](QLineEdit*) { ClickElsewhere(); }},
    };
    ui::TListItem* row = list->Items()->Item(1);
    for (const auto& way : ways) {
        QLineEdit* editor = StartEdit(row);
        ASSERT_NE(editor, nullptr) << way.name;
        editor->setText(QString("renamed by ") + way.name);
        way.end(editor);
        ProcessEvents();
        EXPECT_EQ(row->Caption(), std::string("renamed by ") + way.name);
        EXPECT_EQ(list->Selected(), row) << way.name;
        EXPECT_EQ(list->currentIndex().row(), 1) << way.name;
        EXPECT_EQ(OpenEditors(), 0) << way.name;
    }
}

} // namespace
