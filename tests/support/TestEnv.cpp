/*
 * Provides test doubles for the program's UI hooks: a message box that answers from a queue, a
 * file dialog that answers from a queue, and a desktop that only records. It adds RAII guards that
 * change the file-size limit and the umask for a scope. TestEnv ties these together: its
 * constructor points XDG data and config at a temporary folder, installs the doubles and resets
 * global state. Its destructor drains the write queue and puts everything back.
 */
#include "support/TestEnv.h"

#include "foundation/DamagedProjectFiles.h"
#include "foundation/ErrorLog.h"
#include "foundation/Preferences.h"
#include "foundation/Startup.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/WriteQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace testsupport {

// While whileOpen runs, this message's index is listed as open. If the callback calls closeOpen(),
// the message counts as closed and gets the default answer without taking one from the queue.
int ScriptedMessageBox::show(const QString& text, int style, const QString& title)
{
    shown.append({text, style, title});
    const qsizetype index = shown.size() - 1;
    m_open.append(index);
    if (whileOpen) {
        const ShownMessage open = shown.last();
        whileOpen(open);
    }
    m_open.removeOne(index);
    // The default answer is No for a Yes/No style, judged by the low three bits, and OK for every
    // other style.
    const int byDefault =
        (style & 7) == platform::mb::YesNo ? platform::mb::AnswerNo : platform::mb::AnswerOk;
    // removeOne returns true only when the index was marked closed during the callback.
    if (m_closed.removeOne(index)) {
        closed.append(shown.at(index));
        return byDefault;
    }
    if (!answers.isEmpty())
        return answers.dequeue();
    return byDefault;
}

void ScriptedMessageBox::closeOpen()
{
    m_closed += m_open;
}

QString ScriptedFileDialog::getFileName(platform::FileDialogRequest& request)
{
    requests.append(request);
    // The request is recorded before the filter index is overridden, and only a positive
    // chosenFilterIndex applies.
    if (chosenFilterIndex > 0)
        request.filterIndex = chosenFilterIndex;
    // The result is an empty string once the answer queue is empty.
    return answers.isEmpty() ? QString() : answers.dequeue();
}

bool RecordingDesktop::openUrl(const QString& url)
{
    urls.append(url);
    return true;
}

bool RecordingDesktop::openFile(const QString& path)
{
    files.append(path);
    return true;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    ::getrlimit(RLIMIT_FSIZE, &rl);
    // Only the soft limit is changed; the hard limit stays as it was.
    m_oldSoft = qint64(rl.rlim_cur);
    rl.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit rl;
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = rlim_t(m_oldSoft);
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

// The mask is read from /proc because umask() cannot be read without also setting it. The value is
// parsed as octal.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:"))
            return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    qFatal("no Umask line in /proc/self/status");
}

// umask returns the previous mask, which the destructor puts back.
ScopedUmask::ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}

ScopedUmask::~ScopedUmask()
{
    ::umask(m_old);
}

TestEnv::TestEnv()
    : m_oldData(qgetenv("XDG_DATA_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
      m_messages(std::make_shared<ScriptedMessageBox>()),
      m_fileDialog(std::make_shared<ScriptedFileDialog>()), m_desktop(std::make_shared<RecordingDesktop>()),
      m_cursor(std::make_shared<CountingCursor>()), m_bell(std::make_shared<CountingBell>())
{
    // The error log is closed before the data folder is redirected.
    ErrorLog::close();
    QDir().mkpath(m_dir.path() + "/data");
    QDir().mkpath(m_dir.path() + "/config");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + "/config"));
    // The cache is cleared so INI contents from the previous folders are not reused.
    platform::IniFile::clearCache();
    platform::Clock::reset();
    platform::ui::setMessageBox(m_messages);
    platform::ui::setFileDialog(m_fileDialog);
    platform::ui::setDesktop(m_desktop);
    platform::ui::setCursor(m_cursor);
    platform::ui::setBell(m_bell);
    // After the globals are initialised, the first-run and new-lookup flags are forced off.
    startup::initGlobals();
    startup::firstRun = false;
    startup::newLookupFlag = false;
    Preferences::resetMessageShown();
    DamagedProjectFiles::reset();
}

TestEnv::~TestEnv()
{
    // What the test queued is written inside its folders, before they go.
    platform::writequeue::waitForDone();
    ErrorLog::close();
    platform::ui::resetAll();
    platform::Clock::reset();
    platform::IniFile::clearCache();
    // The saved XDG variables are restored only after the queued writes have landed in the
    // temporary folders.
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TestEnv::dataRoot() const
{
    return m_dir.path() + "/data/zenthal-orvanta";
}

QString TestEnv::configDir() const
{
    return m_dir.path() + "/config/zenthal-orvanta/";
}

QString TestEnv::log() const
{
    return QString::fromUtf8(readFile(ErrorLog::path()));
}

void TestEnv::writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created. If the file cannot be opened, nothing is written and no
    // error is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray TestEnv::readFile(const QString& path)
{
    QFile file(path);
    // The result is empty when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
