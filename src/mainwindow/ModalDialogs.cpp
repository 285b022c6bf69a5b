#include "mainwindow/ModalDialogs.h"

#include <QDialog>

namespace ModalDialogs {

namespace {
Answerer& answerer()
{
    static Answerer value;
    return value;
}
int& openCount()
{
    static int value = 0;
    return value;
}
} // namespace

void open(QDialog* dialog, std::function<void(int result)> done)
{
    ++openCount();
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [done = std::move(done)](int result) {
            --openCount();
            if (done)
                done(result);
        },
        Qt::SingleShotConnection);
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

bool anyOpen()
{
    return openCount() > 0;
}

} // namespace ModalDialogs
