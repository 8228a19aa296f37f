#include "fake_backend.h"

#include "platform/ui/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

#include <algorithm>
#include <stdexcept>

namespace fake {

namespace {

// Only the rows' peer calls of a list and the modal loop need more than state.
template <class Base> class RecordingPeer : public Base {
public:
    RecordingPeer(Backend& backend, ui::TWinControl& control) : backend_(backend) {
        backend.peers.emplace_back(control.Name(), &state_);
    }
    ~RecordingPeer() override {
        std::erase_if(backend_.peers, [this](const auto& p) { return p.second == &state_; });
        if (backend_.focused == &state_)
            backend_.focused = nullptr;
    }
    void SetBounds(const ui::TRect& bounds) override {
        state_.moves += stated_ ? 1 : 0;
        stated_ = true;
        state_.bounds = bounds;
    }
    void SetVisible(bool visible) override { state_.visible = visible; }
    void SetEnabled(bool enabled) override { state_.enabled = enabled; }
    void SetCaption(std::string_view utf8) override { state_.caption = std::string(utf8); }
    void SetFont(const ui::TFont&) override {}
    void SetColor(ui::TColor) override {}
    void SetCursor(ui::TCursor cursor) override { state_.cursor = cursor; }
    void SetHint(std::string_view utf8) override { state_.hint = std::string(utf8); }
    void Invalidate(const ui::TRect&) override { ++state_.invalidations; }
    void SetFocus() override { backend_.focused = &state_; }
    bool Focused() const override { return backend_.focused == &state_; }
    void SetTabOrderAfter(ui::TControlPeer*) override {}
    void SetTabStop(bool) override {}

protected:
    Backend& backend_;
    PeerState state_;
    bool stated_ = false;
};

class FormPeer : public RecordingPeer<ui::TFormPeer> {
public:
    FormPeer(Backend& backend, ui::TForm& form) : RecordingPeer(backend, form), form_(form) {}
    // As a window peer does: it asks whether to centre as it shows.
    void SetVisible(bool visible) override {
        if (visible && !state_.visible && form_.CentresAsItShows())
            ++state_.centrings;
        state_.visible = visible;
    }
    void SetBorder(ui::TFormBorderStyle, bool, bool maximizeBox) override {
        state_.maximizeBox = maximizeBox;
    }
    void SetStayOnTop(bool) override {}
    void SetIcon(std::string_view) override {}
    void SetMinClientHeight(int height) override { state_.minClientHeight = height; }
    void RunModal() override {
        if (!state_.visible && form_.CentresAsItShows())
            ++state_.centrings;
        state_.visible = true;
        ended_ = false;
        if (auto* box = dynamic_cast<ui::TMessageForm*>(&form_)) {
            backend_.boxes.push_back(box->Caption() + ": " + box->Message()->Caption());
            backend_.boxOwners.push_back(box->Owner());
            box->DialogKey(ui::VK_RETURN);
        }
        while (!ended_ && !backend_.posted.empty()) {
            auto work = std::move(backend_.posted.front());
            backend_.posted.pop_front();
            work();
        }
        if (!ended_)
            throw std::logic_error("a modal loop with nothing left to do would wait forever");
    }
    void EndModal() override { ended_ = true; }
    platform::HWND Handle() const override { return nullptr; }

private:
    ui::TForm& form_;
    bool ended_ = false;
};

class ButtonPeer : public RecordingPeer<ui::TButtonPeer> {
public:
    using RecordingPeer::RecordingPeer;
    void SetDefault(bool isDefault) override { state_.isDefault = isDefault; }
};

class MenuBarPeer : public RecordingPeer<ui::TMenuBarPeer> {
public:
    using RecordingPeer::RecordingPeer;
    void AddMenu(std::string_view, const std::vector<ui::TAction*>&) override {}
    void SetColorMap(ui::TColor, ui::TColor, ui::TColor) override {}
    bool InFrame() const override { return false; }
};

class MemoPeer : public RecordingPeer<ui::TMemoPeer> {
public:
    using RecordingPeer::RecordingPeer;
    void Clear() override {}
    void Add(std::string_view) override {}
    void SetReadOnly(bool) override {}
    void SetScrollBars(bool, bool) override {}
    void SetWordWrap(bool) override {}
};

class ListViewPeer : public RecordingPeer<ui::TListViewPeer> {
public:
    using RecordingPeer::RecordingPeer;
    void BeginInsertRows(int, int) override {}
    void EndInsertRows() override {}
    void BeginReset() override {}
    void EndReset() override {}
    void RowChanged(int) override {}
    void BeginReorder() override {}
    void EndReorder() override {}
    void SelectRow(int) override {}
    void ColumnAdded(int) override {}
    void EditCaption(int) override {}
    void CancelEdit() override {}
    void ScrollToTop() override { ++state_.scrollsToTop; }
};

} // namespace

Backend::Backend() {
    try {
        previous_ = &ui::Backend();
    } catch (const std::logic_error&) {
        previous_ = nullptr;
    }
    ui::SetBackend(this);
}

Backend::~Backend() {
    ui::SetBackend(previous_);
}

void Backend::RunPosted() {
    while (!posted.empty()) {
        auto work = std::move(posted.front());
        posted.pop_front();
        work();
    }
}

PeerState* Backend::Peer(const std::string& name) {
    for (auto& [peerName, state] : peers)
        if (peerName == name)
            return state;
    return nullptr;
}

std::unique_ptr<ui::TControlPeer> Backend::CreateContainerPeer(ui::TWinControl& control) {
    return std::make_unique<RecordingPeer<ui::TControlPeer>>(*this, control);
}
std::unique_ptr<ui::TControlPeer> Backend::CreateStatusBarPeer(ui::TStatusBar& bar) {
    return std::make_unique<RecordingPeer<ui::TControlPeer>>(*this, bar);
}
std::unique_ptr<ui::TControlPeer> Backend::CreateStaticTextPeer(ui::TStaticText& text) {
    return std::make_unique<RecordingPeer<ui::TControlPeer>>(*this, text);
}
std::unique_ptr<ui::TFormPeer> Backend::CreateFormPeer(ui::TForm& form) {
    return std::make_unique<FormPeer>(*this, form);
}
std::unique_ptr<ui::TMenuBarPeer> Backend::CreateMenuBarPeer(ui::TActionMainMenuBar& bar) {
    return std::make_unique<MenuBarPeer>(*this, bar);
}
std::unique_ptr<ui::TMemoPeer> Backend::CreateMemoPeer(ui::TMemo& memo) {
    return std::make_unique<MemoPeer>(*this, memo);
}
std::unique_ptr<ui::TListViewPeer> Backend::CreateListViewPeer(ui::TListView& list) {
    return std::make_unique<ListViewPeer>(*this, list);
}

std::unique_ptr<ui::TButtonPeer> Backend::CreateButtonPeer(ui::TButtonControl& button) {
    return std::make_unique<ButtonPeer>(*this, button);
}

ui::TBitmap Backend::MessageIcon(ui::TMsgDlgIcon icon) {
    ui::TBitmap bitmap(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            bitmap.SetPixel(x, y, 0xFF000000u | static_cast<ui::TPixel>(icon));
    return bitmap;
}

ui::TSize Backend::TextExtent(const ui::TFont&, std::string_view utf8, int wrapWidth) {
    // Lines at "\n"; a wrapped text breaks every wrapWidth / 6 characters.
    int lines = 1, widest = 0, current = 0;
    for (char c : utf8) {
        if (c == '\n') {
            ++lines;
            current = 0;
            continue;
        }
        current += 6;
        if (wrapWidth > 0 && current > wrapWidth) {
            ++lines;
            current = 6;
        }
        widest = std::max(widest, current);
    }
    return {widest, 13 * lines};
}

} // namespace fake
