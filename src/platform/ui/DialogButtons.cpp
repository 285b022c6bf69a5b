/*
 * Builds the OK/Cancel row for dialogs, wiring OK to a caller-supplied action and Cancel to
 * rejecting the dialog.
 */
#include "platform/ui/DialogButtons.h"

#include "platform/ui/Named.h"

#include <QDialog>
#include <QPushButton>

namespace platform::ui {

QDialogButtonBox* okCancelButtons(QDialog* dialog, std::function<void()> onOk)
{
    auto* buttons = new QDialogButtonBox(dialog);
    named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "okButton")
        ->setDefault(true);
    named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "cancelButton")
        ->setAutoDefault(false);
    // OK does not accept the dialog by itself: the dialog stays open unless onOk closes it, and
    // the connection goes away with the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, std::move(onOk));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace platform::ui
