/*
 * Implements the message box, file dialog, desktop, cursor and bell services on Qt Widgets, and
 * installQtServices puts them into the process-wide set. The message box remembers each box it has
 * open, so that closeOpen can answer them when the session ends.
 */
#include "platform/ui/QtServices.h"

#include "platform/FileFilters.h"
#include "platform/UiServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace platform::ui {

namespace {

class QtMessageBox : public MessageBoxService
{
public:
    int show(const QString& text, int style, const QString& title) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        // Texts may hold names and addresses from outside: never read them as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        // Bits 0x70 pick the icon and the low three bits pick the buttons: style 36 gives a
        // Question icon on a Yes/No box.
        switch (style & 0x70) {
        case mb::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case mb::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case mb::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case mb::Information:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        const bool question = (style & 7) == mb::YesNo;
        box.setStandardButtons(question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
        // Each box is tracked while its exec runs; the QPointer turns null if the box is destroyed
        // before closeOpen reaches it.
        m_open.append(&box);
        const int answer = box.exec();
        m_open.removeAll(&box);
        if (question)
            return answer == QMessageBox::Yes ? mb::AnswerYes : mb::AnswerNo;
        return mb::AnswerOk;
    }

    void closeOpen() override
    {
        // Clicked as the user would; each exec returns once the event loop has come back to it.
        const QList<QPointer<QMessageBox>> open = m_open;
        for (const QPointer<QMessageBox>& box : open) {
            // A Yes/No box is answered No and an OK box OK, the same defaults the headless box
            // gives.
            QAbstractButton* answer = box ? box->button(QMessageBox::No) : nullptr;
            if (box && !answer)
                answer = box->button(QMessageBox::Ok);
            if (answer)
                answer->click();
        }
    }

private:
    QList<QPointer<QMessageBox>> m_open;
};

class QtFileDialog : public FileDialogService
{
public:
    QString getFileName(FileDialogRequest& request) override
    {
        QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialDir);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const QStringList filters = nameFilters(request.filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // filterIndex is 1-based and clamped: 0 selects the first filter, and 9 with two
            // filters selects the second.
            const int index = qBound(1, request.filterIndex, int(filters.size()));
            dialog.selectNameFilter(filters[index - 1]);
        }
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // filterIndex changes only on an accepted choice whose filter is in the list; on cancel
        // the request is left as it was.
        const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
        if (chosen >= 0)
            request.filterIndex = int(chosen) + 1;
        return dialog.selectedFiles().first();
    }
};

class QtDesktop : public DesktopService
{
public:
    bool openUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
    bool openFile(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

class QtCursor : public CursorService
{
public:
    void setBusy(bool busy) override
    {
        // Qt stacks override cursors, so repeated setBusy(true) calls push only one, and a stray
        // setBusy(false) pops none.
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_busy = false;
};

class QtBell : public BellService
{
public:
    void beep() override { QApplication::beep(); }
};

} // namespace

void installQtServices()
{
    setMessageBox(std::make_shared<QtMessageBox>());
    setFileDialog(std::make_shared<QtFileDialog>());
    setDesktop(std::make_shared<QtDesktop>());
    setCursor(std::make_shared<QtCursor>());
    setBell(std::make_shared<QtBell>());
}

} // namespace platform::ui
