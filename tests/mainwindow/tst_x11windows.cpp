// The main window and its message boxes on a real X server (Xvfb, 1280x800, no window
// manager): the captions the server holds, and hiding to the tray, which only the X11
// window system shows as it is.
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/ApplicationSetup.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "platform/ui/QtServices.h"
#include "support/CopySocket.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

using testsupport::TestEnv;

namespace {

class NoSplash : public platform::SplashService
{
public:
    void show() override {}
    void close() override {}
};

xcb_connection_t* connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// The caption the X server holds for a window, as a window manager reads it.
QString windowCaption(xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 4096),
        nullptr);
    QString text;
    if (reply)
        text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    free(reply);
    return text;
}

QString serverCaption(const QWidget* window)
{
    return windowCaption(xcb_window_t(window->winId()));
}

// Whether the X server shows the window (mapped), whatever Qt believes.
bool mappedOnServer(const QWidget* window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), xcb_window_t(window->winId())), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return mapped;
}

// The shown top-level windows of process pid on the server with the given caption.
QList<xcb_window_t> windowsOf(qint64 pid, const QString& caption)
{
    QList<xcb_window_t> found;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection(), xcb_query_tree(connection(), screen->root), nullptr);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection(),
            xcb_get_property(connection(), 0, children[i], atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        if (reply && xcb_get_property_value_length(reply) == 4 &&
            *static_cast<const quint32*>(xcb_get_property_value(reply)) == quint32(pid)) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection(), xcb_get_window_attributes(connection(), children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                windowCaption(children[i]) == caption)
                found.append(children[i]);
            free(attributes);
        }
        free(reply);
    }
    free(tree);
    return found;
}

// Where window stands in the stacking order (bottom first), -1 when not mapped.
int stackingPlace(xcb_window_t window)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection(), xcb_query_tree(connection(), screen->root), nullptr);
    int place = -1;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (children[i] == window)
                place = i;
    }
    free(tree);
    return place;
}

const QByteArray kEngineFile = "[Markets]\r\n1=Alpha\r\n[Alpha]\r\n1=E1\r\n"
                               "[E1]\r\nEngineURL=http://www.e1.example\r\n";

// One program run with the project "Acme" on engine E1, its message boxes real ones.
class Program
{
public:
    Program()
    {
        startup::firstRun = false;
        startup::initGlobals();
        testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
        platform::ui::setSplash(std::make_shared<NoSplash>());
        TrayIcon::setSystemTrayProbe([] { return true; });
        TestEnv::writeFile(startup::engineDataFile, kEngineFile);
        Project p;
        p.setName(QStringLiteral("Acme"));
        p.setEngines(QStringList{QStringLiteral("E1")});
        p.setAddresses(Project::AddressList{});
        p.save();
        const QString list = platform::dataFile(QStringLiteral("project.dat"));
        IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("1"), QStringLiteral("Acme"));
        IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QStringLiteral("1"));
        m_window = std::make_unique<MainWindow>();
        startup::run(*m_window);
    }
    ~Program()
    {
        TrayIcon::setSystemTrayProbe(nullptr);
        platform::ui::setSplash(nullptr);
        m_env.messages().answers.enqueue(platform::mb::AnswerYes);
        platform::ui::setMessageBox(
            std::shared_ptr<platform::MessageBoxService>(&m_env.messages(), [](auto*) {}));
        m_window->close();
    }
    MainWindow& window() { return *m_window; }

private:
    TestEnv m_env;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace

class TestX11Windows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void captionsAsWritten();
    void minimisedToTrayIsHidden();
    void laterStartRaisesRunningCopy();
};

void TestX11Windows::initTestCase()
{
    if (!connection())
        QSKIP("Xvfb is not installed or did not start: these checks need a real X server");
    ApplicationSetup::configure();
}

void TestX11Windows::captionsAsWritten()
{
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
    QVERIFY(p.window().keywordWindow());
    // The maximised keyword window's caption joins the main window's, nothing else does.
    QTRY_COMPARE(serverCaption(&p.window()), QStringLiteral("Zenthal Orvanta - [Acme - E1]"));

    // A real message box: the exit question.
    platform::ui::installQtServices();
    QString boxCaption;
    bool answered = false;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(20, answer);
            return;
        }
        boxCaption = serverCaption(box);
        answered = true;
        box->button(QMessageBox::No)->click();
    };
    QTimer::singleShot(0, answer);
    p.window().close();
    QVERIFY(answered);
    QCOMPARE(boxCaption, QStringLiteral("Exit Vellicor"));
    QVERIFY(p.window().isVisible());
}

void TestX11Windows::minimisedToTrayIsHidden()
{
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
    const QRect before = p.window().geometry();
    QVERIFY(mappedOnServer(&p.window()));

    p.window().showMinimized();
    QTRY_VERIFY(!p.window().isVisible());
    QCoreApplication::processEvents();
    // Hidden on the server too: no frame left on the screen.
    QVERIFY(!mappedOnServer(&p.window()));

    p.window().trayIcon()->openAction()->trigger();
    QVERIFY(p.window().isVisible());
    QVERIFY(!p.window().isMinimized());
    QTRY_VERIFY(mappedOnServer(&p.window()));
    QCOMPARE(p.window().geometry(), before);
}

// Two copies of the built program over one program folder, started from two sessions: the
// second start ends and the first's window comes to the front, over a window that covered it.
void TestX11Windows::laterStartRaisesRunningCopy()
{
    TestEnv env;
    testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
    TestEnv::writeFile(startup::engineDataFile, kEngineFile);
    Project acme;
    acme.setName(QStringLiteral("Acme"));
    acme.setEngines(QStringList{QStringLiteral("E1")});
    acme.setAddresses(Project::AddressList{});
    QVERIFY(acme.save());
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("1"), QStringLiteral("Acme"));
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QStringLiteral("1"));

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(ZO_PROGRAM), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::copyAnswers(env.dataRoot()), 60000);
    const QString caption = QStringLiteral("Zenthal Orvanta - [Acme - E1]");
    QTRY_VERIFY_WITH_TIMEOUT(windowsOf(first.processId(), caption).size() == 1, 60000);
    const xcb_window_t firstWindow = windowsOf(first.processId(), caption).first();

    QWidget cover;
    cover.setGeometry(0, 0, 1280, 800);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    const xcb_window_t coverWindow = xcb_window_t(cover.winId());
    QTRY_VERIFY(stackingPlace(coverWindow) > stackingPlace(firstWindow));

    // The second start comes from another session: a runtime folder of its own.
    QTemporaryDir runtime;
    QProcessEnvironment elsewhere = QProcessEnvironment::systemEnvironment();
    elsewhere.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess second;
    second.setProcessEnvironment(elsewhere);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(ZO_PROGRAM), {});
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stackingPlace(firstWindow) > stackingPlace(coverWindow), 60000);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// Starts Xvfb on a display it picks itself, tied to this process: it reads nothing from and
// writes nothing to the test's streams (so a crashed test never leaves CTest waiting on a pipe
// the server holds), and it ends when the test ends, however the test ends. Returns the
// server's process id and sets DISPLAY, or returns 0 when there is no Xvfb or it did not start.
pid_t startXvfb()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return 0;
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return 0;
    // Everything the child needs is prepared before fork: after it, only exec-safe calls.
    const QByteArray path = xvfb.toLocal8Bit();
    const QByteArray fd = QByteArray::number(ready[1]);
    const char* args[] = {path.constData(), "-displayfd", fd.constData(), "-screen",    "0",
                          "1280x800x24",    "-nolisten",  "tcp",          "-terminate", nullptr};
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server < 0) {
        close(ready[0]);
        close(ready[1]);
        return 0;
    }
    if (server == 0) {
        // Dies with the test, even one killed by a signal; the check covers a parent that died
        // before the request was made.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0)
            _exit(127);
        // The write end alone stays open across exec: the server reports its display there.
        if (fcntl(ready[1], F_SETFD, 0) != 0)
            _exit(127);
        execv(path.constData(), const_cast<char* const*>(args));
        _exit(127);
    }
    close(ready[1]);
    // The display number and a newline, once the server accepts clients; end of file if it
    // ended first.
    QByteArray display;
    char c = 0;
    pollfd wait{ready[0], POLLIN, 0};
    while (poll(&wait, 1, 30000) > 0) {
        const ssize_t n = read(ready[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        display += c;
    }
    close(ready[0]);
    bool numbered = false;
    display.toInt(&numbered);
    if (c != '\n' || !numbered) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        return 0;
    }
    qputenv("DISPLAY", ":" + display);
    return server;
}

// Runs the tests on a private Xvfb, or offscreen (where they skip) when there is none.
int main(int argc, char* argv[])
{
    const pid_t server = startXvfb();
    qputenv("QT_QPA_PLATFORM", server ? "xcb" : "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        TestX11Windows test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (server) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return result;
}

#include "tst_x11windows.moc"
