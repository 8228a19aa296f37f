#pragma once
// The library's modal message box.

#include "platform/ui/qt/types.h"

#include <initializer_list>

namespace ui {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;

// Shows the box modally over the active window and returns the button pressed:
// mrOk, mrYes or mrNo; mrCancel when the box is closed through its title bar.
// Enter presses the default button (OK when present, else Yes), Escape the
// cancel button (No when present, else OK).
TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext);

// The same box with a caption of the caller's and an error icon, one OK button:
// the application's default error box.
void ErrorBox(const QString& caption, const QString& text);

} // namespace ui
