// The end of the desktop session (log-out, shut-down): the termination signals close the
// program as Exit does, without asking. The signal handlers are process-wide, so these
// checks have an executable of their own.
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/CommandActions.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/TrayIcon.h"
#include "platform/SessionEndSignals.h"
#include "platform/UiServices.h"
#include "platform/ui/QtServices.h"
#include "support/HalfAnsweredLookup.h"
#include "support/ProcessSignals.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

using testsupport::HalfAnsweredLookup;
using testsupport::TestEnv;

namespace {

class NoSplash : public platform::SplashService
{
public:
    void show() override {}
    void close() override {}
};

// Settings of a program that has run before, so that no first-run dialog opens.
void useStartedBefore()
{
    startup::firstRun = false;
    startup::initGlobals();
    testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
}

// The program itself, started on the test's folders, once it catches the signals.
bool startProgram(QProcess& program)
{
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ZO_PROGRAM), {});
    if (!program.waitForStarted(30000))
        return false;
    return QTest::qWaitFor(
        [&] {
            return testsupport::catchesSignal(program.processId(), SIGTERM) &&
                   testsupport::catchesSignal(program.processId(), SIGHUP);
        },
        60000);
}

} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programEndsAsExitDoes_data();
    void programEndsAsExitDoes();
    void secondSignalEndsAtOnce();
    void signalDuringLookupKeepsWhatItFinished();
    void openBoxesCloseAtTheEnd();
};

void TestSessionEnd::programEndsAsExitDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The program ends by itself, through its unload (which stores the window's position).
void TestSessionEnd::programEndsAsExitDoes()
{
    QFETCH(int, signal);
    TestEnv env;
    useStartedBefore();
    HalfAnsweredLookup project;
    QProcess program;
    QVERIFY(startProgram(program));
    QCOMPARE(Registry::value(startup::preferenceKeyPath, QStringLiteral("MainFormPos"), QString()),
             QString());
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!Registry::value(startup::preferenceKeyPath, QStringLiteral("MainFormPos"), QString()).isEmpty());
}

// Two signals before the program has acted on the first: the second ends it with its own
// default action.
void TestSessionEnd::secondSignalEndsAtOnce()
{
    TestEnv env;
    useStartedBefore();
    HalfAnsweredLookup project;
    QProcess program;
    QVERIFY(startProgram(program));
    const auto pid = pid_t(program.processId());
    // Stopped, the program takes both when it goes on, one right after the other.
    ::kill(pid, SIGSTOP);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGCONT);
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Registry::value(startup::preferenceKeyPath, QStringLiteral("MainFormPos"), QString()),
             QString());
}

// A lookup with two keywords answered and two held: the signal stops it without a question,
// the results file holds the two it finished, each as its listing has it, and the program
// ends.
void TestSessionEnd::signalDuringLookupKeepsWhatItFinished()
{
    TestEnv env;
    useStartedBefore();
    platform::ui::setSplash(std::make_shared<NoSplash>());
    TrayIcon::setSystemTrayProbe([] { return true; });
    HalfAnsweredLookup lookup;
    MainWindow window;
    QCOMPARE(startup::run(window), 0);
    platform::SessionEndSignals* signals = platform::SessionEndSignals::install();
    QVERIFY(signals);
    connect(signals, &platform::SessionEndSignals::received, &window, &MainWindow::endSession);
    KeywordWindow* w = window.keywordWindow();
    QVERIFY(w);
    window.commands()->action("lookUpAll")->trigger();
    QTRY_COMPARE(lookup.server.hangingCount(), 2);
    const auto shown = [&](const QString& keyword) {
        const KeywordList::KeywordPtr k = w->keywordList()->find(keyword);
        return k ? k->position() : QString();
    };
    QTRY_VERIFY(shown("k1") == "1" && shown("k2") == "2");
    QSignalSpy unloaded(&window, &MainWindow::unloaded);

    ::raise(SIGTERM);
    QTRY_COMPARE(unloaded.size(), 1);
    QVERIFY(env.messages().shown.isEmpty());
    QVERIFY(!window.isVisible());
    QCOMPARE(lookup.storedPosition("k1"), QStringLiteral("1"));
    QCOMPARE(lookup.storedPosition("k2"), QStringLiteral("2"));
    QCOMPARE(lookup.storedPosition("k3"), lookup.oldPosition);
    QCOMPARE(lookup.storedPosition("k4"), lookup.oldPosition);
    for (const QString& keyword : lookup.answered)
        QCOMPARE(lookup.listedPosition(keyword), lookup.storedPosition(keyword));
    lookup.server.release();
    TrayIcon::setSystemTrayProbe(nullptr);
    platform::ui::setSplash(nullptr);
}

// The program's own message boxes: at the session's end the boxes open (here a "Save File"
// box opened from the event loop of a question) close with their default answer, and no box
// opens afterwards; what it would have told is handed on as a line.
void TestSessionEnd::openBoxesCloseAtTheEnd()
{
    TestEnv env;
    platform::ui::installQtServices();
    QStringList opened; // every box that came up, in order
    QList<QPointer<QMessageBox>> seen;
    QStringList unshown;
    int innerAnswer = 0;
    bool clickedByTest = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || seen.contains(box))
                continue;
            seen.append(box);
            opened.append(box->text());
            if (opened.size() == 1) {
                // What the question's event loop delivers: a box of a failed save.
                QTimer::singleShot(0, [&] {
                    innerAnswer =
                        platform::showMessage(QStringLiteral("/d/Keywords.dat: File too large"),
                                              platform::mb::Exclamation, QStringLiteral("Save File"));
                });
            } else if (opened.size() == 2) {
                platform::ui::endInteraction([&](const QString& line) { unshown.append(line); });
            }
        }
    });
    // A guard against a box that never closes: the test clicks it and fails.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                clickedByTest = true;
                box->buttons().first()->click();
            }
        }
    });
    guard.start(120000);
    watcher.start();
    const int answer = platform::showMessage(QStringLiteral("Try again? No closes without saving them."),
                                             platform::mb::YesNo | platform::mb::Exclamation,
                                             QStringLiteral("Zenthal Orvanta"));
    QVERIFY(!clickedByTest);
    QCOMPARE(answer, platform::mb::AnswerNo);
    QCOMPARE(innerAnswer, platform::mb::AnswerOk);
    QCOMPARE(opened,
             (QStringList{"Try again? No closes without saving them.", "/d/Keywords.dat: File too large"}));
    // From now on nothing opens: a question takes its default, a box's text is handed on.
    QCOMPARE(platform::showMessage(QStringLiteral("Are you sure you want to exit?"),
                                   platform::mb::YesNo | platform::mb::Question,
                                   QStringLiteral("Exit Vellicor")),
             platform::mb::AnswerNo);
    QCOMPARE(platform::showMessage(QStringLiteral("/d/E1.dat: File too large"), platform::mb::Exclamation,
                                   QStringLiteral("Save File")),
             platform::mb::AnswerOk);
    QTest::qWait(50);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(unshown, QStringList{"Save File: /d/E1.dat: File too large"});
}

QTEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
