#pragma once

#include <QDialogButtonBox>
#include <functional>

class QDialog;

namespace platform::ui {

// OK ("okButton") and Cancel ("cancelButton") of a dialog that keeps its fields on OK: OK
// calls onOk, Cancel calls the dialog's reject(). OK is the default button, and Enter
// presses it even while Cancel has the focus.
QDialogButtonBox* okCancelButtons(QDialog* dialog, std::function<void()> onOk);

} // namespace platform::ui
