#include "mainwindow/ModalDialogs.h"

#include <QDialog>

namespace ModalDialogs {

namespace {
Answerer& answerer()
{
    static Answerer value;
    return value;
}
} // namespace

void open(QDialog* dialog, std::function<void(int result)> done)
{
    if (done)
        QObject::connect(dialog, &QDialog::finished, dialog, std::move(done), Qt::SingleShotConnection);
    dialog->open();
    // The dialog takes the keyboard: the window behind it keeps none.
    dialog->activateWindow();
    if (answerer())
        answerer()(dialog);
}

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace ModalDialogs
