#pragma once

#include <functional>

class QDialog;

// Opens the program's modal dialogs without a nested event loop: the dialog is shown
// window-modal and done runs with its result when it closes. Tests install an answerer,
// which receives each dialog as it opens and may fill it in and accept or reject it, at
// once or later.
namespace ModalDialogs {

using Answerer = std::function<void(QDialog* dialog)>;

void open(QDialog* dialog, std::function<void(int result)> done);
// nullptr removes it.
void setAnswerer(Answerer answerer);

} // namespace ModalDialogs
