#include "forms/frmProperty.h"

#include "platform/version/version.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

using namespace ui;

TPropertyForm* PropertyForm = nullptr;

TPropertyForm::TPropertyForm(TComponent* owner) : TForm(owner) {
    LoadLayout();
}

void TPropertyForm::LoadLayout() {
    SetName("PropertyForm");
    SetCaption("속성");
    SetClientSize(389, 377);
    SetBorder(bsSingle, false, false);
    SetPosition(poScreenCenter);
    SetColor(clBtnFace);
    SetFont({"MS Sans Serif", -11});

    Memo1 = new TMemo(this, "Memo1");
    Memo1->SetBounds(8, 8, 369, 329);
    Memo1->SetReadOnly(true);
    Memo1->SetWordWrap(false);
    Memo1->SetScrollBars(TMemo::ssVertical);
    Memo1->SetTabOrder(0);
    BitBtn2 = new TBitBtn(this, "BitBtn2", TBitBtn::bkOK, "확인");
    BitBtn2->SetBounds(304, 344, 75, 25);
    BitBtn2->SetTabOrder(1);
    // First in the tab order, the memo has the focus when the dialog opens.
    Memo1->SetFocus();
    OnClose = Handler(this, &TPropertyForm::FormClose);
}

void TPropertyForm::FormClose(TObject* /*Sender*/, TCloseAction& Action) {
    Action = caFree;
    PropertyForm = nullptr;
}

void TPropertyForm::ShowFileInfo(const std::string& FileName) {
    using namespace platform;
    auto failure = [this] {
        Memo1->Add("");
        Memo1->Add("");
        Memo1->Add("   This file Infomation is not fount!!!");
    };

    Memo1->Clear();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &handle);
    if (size == 0) {
        failure();
        return;
    }
    std::vector<unsigned char> buffer; // released on every way out
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        failure();
        return;
    }
    if (!GetFileVersionInfoA(FileName.c_str(), 0, size, buffer.data())) {
        failure();
        return;
    }

    void* value = nullptr;
    UINT length = 0;
    // A translation value too short for one entry is as good as none.
    if (!VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length) ||
        length < 4) {
        failure();
        return;
    }
    unsigned char entry[4];
    std::memcpy(entry, value, sizeof entry);
    const unsigned language = entry[0] | (entry[1] << 8);
    const unsigned codePage = entry[2] | (entry[3] << 8);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", language, codePage);

    auto AddVersionValue = [&](const char* caption, const char* key) {
        const std::string path = std::string(prefix) + key;
        void* text = nullptr;
        UINT textLength = 0;
        if (VerQueryValueA(buffer.data(), path.c_str(), &text, &textLength) && text)
            Memo1->Add(std::string(caption) + static_cast<const char*>(text));
        else
            Memo1->Add(std::string(caption) + "No");
    };

    Memo1->Add("[ Normal Attributes ]");
    AddVersionValue("  Company : ", "CompanyName");
    Memo1->Add("");
    AddVersionValue("  File Description : ", "FileDescription");
    AddVersionValue("  File Version : ", "FileVersion");
    Memo1->Add("");
    AddVersionValue("  Internal Name : ", "InternalName");
    AddVersionValue("  Original Name : ", "OriginalFilename");
    Memo1->Add("");
    AddVersionValue("  Legal Copyright : ", "LegalCopyright");
    AddVersionValue("  Legal Trademarks : ", "LegalTrademarks");
    Memo1->Add("");
    AddVersionValue("  Product Description : ", "ProductDescription");
    AddVersionValue("  Product Name : ", "ProductName");
    AddVersionValue("  Product Version : ", "ProductVersion");
    Memo1->Add("");
    AddVersionValue("  Comments : ", "Comments");

    // Version data without a whole fixed part reports no attribute as set.
    DWORD flags = 0;
    void* fixed = nullptr;
    UINT fixedLength = 0;
    if (VerQueryValueA(buffer.data(), "\\", &fixed, &fixedLength) && fixed &&
        fixedLength >= sizeof(VS_FIXEDFILEINFO)) {
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, fixed, sizeof info);
        flags = info.dwFileFlags & info.dwFileFlagsMask;
    }
    auto yesNo = [flags](DWORD flag) { return (flags & flag) ? "Yes" : "No"; };
    Memo1->Add("");
    Memo1->Add("[ Module Attributes ]");
    Memo1->Add(std::string("  Debug info included : ") + yesNo(VS_FF_DEBUG));
    Memo1->Add(std::string("  Pre-release (beta) version : ") + yesNo(VS_FF_PRERELEASE));
    Memo1->Add(std::string("  Private Build : ") + yesNo(VS_FF_PRIVATEBUILD));
    Memo1->Add(std::string("  Special Build : ") + yesNo(VS_FF_SPECIALBUILD));
}
