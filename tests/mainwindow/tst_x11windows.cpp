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
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <spawn.h>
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
QString serverCaption(const QWidget* window)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection(),
                               xcb_get_property(connection(), 0, xcb_window_t(window->winId()),
                                                atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 4096),
                               nullptr);
    QString text;
    if (reply)
        text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    free(reply);
    return text;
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
};

void TestX11Windows::initTestCase()
{
    if (!connection())
        QSKIP("Xvfb is not installed: these checks need a real X server");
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

    QMenu* menu = p.window().trayIcon()->menu();
    menu->actions().at(TrayIcon::OpenItem - 1)->trigger();
    QVERIFY(p.window().isVisible());
    QVERIFY(!p.window().isMinimized());
    QTRY_VERIFY(mappedOnServer(&p.window()));
    QCOMPARE(p.window().geometry(), before);
}

// Starts Xvfb on a free display for this process and runs the tests on it.
int main(int argc, char* argv[])
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    pid_t server = 0;
    if (!xvfb.isEmpty()) {
        for (int display = 140; display < 200 && !server; ++display) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            if (QFileInfo::exists(socket) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            const QByteArray name = ":" + QByteArray::number(display);
            QByteArray path = xvfb.toLocal8Bit();
            char* args[] = {path.data(),
                            const_cast<char*>(name.constData()),
                            const_cast<char*>("-screen"),
                            const_cast<char*>("0"),
                            const_cast<char*>("1280x800x24"),
                            const_cast<char*>("-nolisten"),
                            const_cast<char*>("tcp"),
                            nullptr};
            if (posix_spawn(&server, path.constData(), nullptr, nullptr, args, environ) != 0) {
                server = 0;
                break;
            }
            // Ready once its socket is there; a server that ends took a display in use.
            bool ready = false;
            for (int i = 0; i < 500 && !ready; ++i) {
                int status = 0;
                if (waitpid(server, &status, WNOHANG) == server) {
                    server = 0;
                    break;
                }
                ready = QFileInfo::exists(socket);
                if (!ready)
                    usleep(20000);
            }
            if (server && ready) {
                qputenv("DISPLAY", name);
                qputenv("QT_QPA_PLATFORM", "xcb");
            } else if (server) {
                kill(server, SIGTERM);
                waitpid(server, nullptr, 0);
                server = 0;
            }
        }
    }
    if (!server)
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
