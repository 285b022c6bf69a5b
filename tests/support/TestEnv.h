#pragma once

#include "platform/UiServices.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace testsupport {

struct ShownMessage
{
    QString text;
    int style;
    QString title;
};

// Records every message box and answers from a queue (OK / No when it is empty).
class ScriptedMessageBox : public platform::MessageBoxService
{
public:
    int show(const QString& text, int style, const QString& title) override;
    // The boxes open now answer OK / No, whatever the queue holds.
    void closeOpen() override;
    QList<ShownMessage> shown;
    QQueue<int> answers;
    // Runs while a box is open, before it is answered: what the event loop may deliver
    // while a real box waits for the user (a lookup's end, a reload).
    std::function<void(const ShownMessage&)> whileOpen;
    // The boxes that closeOpen closed.
    QList<ShownMessage> closed;

private:
    QList<qsizetype> m_open;   // indexes in shown of the boxes open now
    QList<qsizetype> m_closed; // those of them closeOpen closed
};

// Answers file dialogs from a queue of paths ("" means cancel) and records the requests.
class ScriptedFileDialog : public platform::FileDialogService
{
public:
    QString getFileName(platform::FileDialogRequest& request) override;
    QList<platform::FileDialogRequest> requests;
    QQueue<QString> answers;
    int chosenFilterIndex = 0; // when non-zero, handed back as the chosen filter
};

// Records what the program asks the desktop to open.
class RecordingDesktop : public platform::DesktopService
{
public:
    bool openUrl(const QString& url) override;
    bool openFile(const QString& path) override;
    QStringList urls;
    QStringList files;
};

// Counts the alerts the program sounds.
class CountingBell : public platform::BellService
{
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

class CountingCursor : public platform::CursorService
{
public:
    void setBusy(bool busy) override { this->busy = busy; }
    bool busy = false;
};

// Limits the size of files this process writes, so that a write fails part-way
// (works as root too). Restores the previous limit when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();

private:
    qint64 m_oldSoft;
};

// The process's file creation mask, read without setting it (a read by umask() would set it
// for a moment, under any thread that creates a file then).
mode_t processUmask();

// Sets the file creation mask for a test and puts the previous one back when it goes. Made
// on the test's thread while no thread of the test creates files.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// An isolated program: fresh data and config folders (through XDG_DATA_HOME and
// XDG_CONFIG_HOME), the global values built, the log closed, scripted UI services.
// Create one per test function (or per test class in initTestCase).
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString dataRoot() const;  // the program folder
    QString configDir() const; // the config folder, ending in "/"
    QString path(const QString& relative) const { return dataRoot() + u'/' + relative; }

    // The error log's whole text ("" when there is none).
    QString log() const;
    // Writes a file (parents created) with the given bytes.
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

    ScriptedMessageBox& messages() { return *m_messages; }
    ScriptedFileDialog& fileDialog() { return *m_fileDialog; }
    RecordingDesktop& desktop() { return *m_desktop; }
    CountingCursor& cursor() { return *m_cursor; }
    CountingBell& bell() { return *m_bell; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
    std::shared_ptr<ScriptedMessageBox> m_messages;
    std::shared_ptr<ScriptedFileDialog> m_fileDialog;
    std::shared_ptr<RecordingDesktop> m_desktop;
    std::shared_ptr<CountingCursor> m_cursor;
    std::shared_ptr<CountingBell> m_bell;
};

} // namespace testsupport
