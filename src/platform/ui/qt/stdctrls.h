#pragma once
// Standard controls: labels, panels, the splitter, the status bar, the memo
// and the bitmap button.

#include "platform/ui/qt/types.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <vector>

namespace ui {

class TLabel : public QLabel {
public:
    TLabel(QWidget* parent, const char* name);
    void SetCaption(const std::string& utf8);
    std::string Caption() const;
    void SetFontColor(TColor color);
};

// Places `control` in its parent by `align`, as a form layout states it: top
// controls stack down from the top in the order they are aligned, bottom ones
// up from the bottom, and the client control takes the height that is left,
// so only it grows and shrinks with the parent.
void SetAlign(QWidget* control, TAlign align);

// A panel with the library's default raised bevel of one pixel.
class TPanel : public QFrame {
public:
    TPanel(QWidget* parent, const char* name);
    enum TBevelCut { bvNone, bvLowered, bvRaised };
    void SetBevels(TBevelCut outer, TBevelCut inner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelCut outer_ = bvRaised, inner_ = bvNone;
};

// The bar between two top-aligned panes. Dragging it sets the height of the
// control above it: at most what leaves the control below MinSize pixels, and
// a height of MinSize or less snaps the control above to 0.
class TSplitter : public QWidget {
public:
    TSplitter(QWidget* parent, const char* name, QWidget* above, QWidget* below);
    int MinSize = 30;
    // The height the control above would get for a wanted height.
    int ClampedHeight(int wanted) const;
    // What a drag to `wanted` does, without the mouse.
    void MoveTo(int wanted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* above_;
    QWidget* below_;
    bool dragging_ = false;
    int startY_ = 0, startHeight_ = 0;
};

class TStatusBar : public QStatusBar {
public:
    TStatusBar(QWidget* parent, const char* name);
};

class TMemo : public QPlainTextEdit {
public:
    TMemo(QWidget* parent, const char* name);
    // The memo's lines: what was added, line for line (an empty text is an
    // empty line), whatever the text widget makes of an empty document.
    void Clear();
    void Add(const std::string& line);
    const std::vector<std::string>& Lines() const { return lines_; }
    // The memo keeps Enter for itself, read-only or not, instead of passing it
    // on to the form's default button.
    bool WantReturns = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::string> lines_;
};

class TBitBtn : public QPushButton {
public:
    enum TBitBtnKind { bkCustom, bkOK };
    TBitBtn(QWidget* parent, const char* name, TBitBtnKind kind, const std::string& caption);
    TModalResult ModalResult = mrNone;
};

} // namespace ui
