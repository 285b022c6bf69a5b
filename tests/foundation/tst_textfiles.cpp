/*
 * Tests TextFiles reading, saving and file choosing, and the SaveFailureScope that gathers failed
 * saves into one message box. Reads are expected to take UTF-8 and fall back to Windows-1252.
 * Saves append one CRLF and leave the old file intact when they fail. Inside a scope, failures
 * from TextFiles::save are held, and those of a nested scope end up in its outer scope's box,
 * shown when the outer scope ends but not while an exception unwinds. The dialog tests feed
 * TestEnv's fake file dialog through its answers queue and inspect the requests it records.
 */
#include "foundation/TextFiles.h"
#include "platform/SaveFailures.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <stdexcept>

using testsupport::TestEnv;

class TestTextFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readFiles_data();
    void readFiles();
    void writeAddsOneLineEnd();
    void failedWriteKeepsOldFile();
    void saveFailureText_data();
    void saveFailureText();
    void oneBoxPerOperation();
    void noBoxWhileUnwinding();
    void openDialog();
    void saveDialog();
    void callersDialog();
};

void TestTextFiles::readFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // "" with name "missing" means no file
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << "missing.txt" << QByteArray() << "";
    QTest::newRow("empty") << "empty.txt" << QByteArray("") << "";
    QTest::newRow("line ends kept") << "a.txt" << QByteArray("a\r\nb\nc\r") << "a\r\nb\nc\r";
    // Bytes that are valid UTF-8 are decoded as UTF-8.
    QTest::newRow("UTF-8") << "u.txt" << QByteArray("M\xc3\xa4rz") << QString::fromUtf8("M\xc3\xa4rz");
    // Bytes that are not valid UTF-8 make the whole file read as Windows-1252.
    QTest::newRow("Windows-1252") << "w.txt" << QByteArray("M\xe4rz \x80")
                                  << QString::fromUtf8("M\xc3\xa4rz \xe2\x82\xac");
    // A leading dot gets no special treatment.
    QTest::newRow("name starting with a dot")
        << ".kw.txt" << QByteArray("red shoes\r\nboots") << "red shoes\r\nboots";
}

void TestTextFiles::readFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    TestEnv env;
    const QString path = env.path(name);
    // The missing row writes nothing, so the read must give an empty string and no message.
    if (name != "missing.txt")
        TestEnv::writeFile(path, bytes);
    QCOMPARE(TextFiles::read(path), text);
    QVERIFY(env.messages().shown.isEmpty());
    // The busy cursor must be cleared again after each read.
    QVERIFY(!env.cursor().busy);
}

void TestTextFiles::writeAddsOneLineEnd()
{
    TestEnv env;
    const QString path = env.path("out.txt");
    // Exactly one CRLF is appended to the text.
    QVERIFY(TextFiles::save(path, "abc"));
    QCOMPARE(TestEnv::readFile(path), QByteArray("abc\r\n"));
    QVERIFY(TextFiles::save(path, QString::fromUtf8("\xc3\xa4")));
    // Text is written as UTF-8, and an existing file is replaced without asking.
    QCOMPARE(TestEnv::readFile(path), QByteArray("\xc3\xa4\r\n"));
    QVERIFY(env.messages().shown.isEmpty()); // replaced without a question
    // An empty path fails without showing a box.
    QVERIFY(!TextFiles::save("", "abc"));
    QVERIFY(env.messages().shown.isEmpty());
    QVERIFY(!env.cursor().busy);
}

void TestTextFiles::failedWriteKeepsOldFile()
{
    TestEnv env;
    const QString path = env.path("keep.txt");
    const QByteArray old = QByteArray(3000, 'o');
    TestEnv::writeFile(path, old);
    bool ok;
    {
        // The limit lasts only for this block. Its 1024 bytes are less than the 5000 characters to
        // write.
        testsupport::FileSizeLimit limit(1024);
        ok = TextFiles::save(path, QString(5000, 'n'));
    }
    QVERIFY(!ok);
    // The failed save leaves the 3000-byte old file intact.
    QCOMPARE(TestEnv::readFile(path), old);
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown.first().title, QStringLiteral("Save File"));
    QCOMPARE(env.messages().shown.first().text, path + QStringLiteral(": File too large"));
    // The box uses this style value.
    QCOMPARE(env.messages().shown.first().style, 48);
    QVERIFY(!env.cursor().busy);
}

void TestTextFiles::saveFailureText_data()
{
    QTest::addColumn<QStringList>("failures"); // "path|reason"
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("unlisted"); // failed files counted but not named
    QTest::addColumn<QString>("text");
    const QString full = QStringLiteral("No space left on device");
    // The first row: one file gives one line with its path and reason.
    QTest::newRow("one file") << QStringList{"/d/a.txt|" + full} << "" << 0
                              << "/d/a.txt: No space left on device";
    // A repeated path and reason is reported once.
    QTest::newRow("one file failing twice") << QStringList{"/d/a.txt|" + full, "/d/a.txt|" + full} << "" << 0
                                            << "/d/a.txt: No space left on device";
    // A keyword command's two files: the engine's results and the keyword list.
    QTest::newRow("two files of one folder are each named")
        << QStringList{"/p/Bing US.dat|" + full, "/p/Keywords.dat|" + full} << "" << 0
        << "These files could not be written:\n/p/Bing US.dat: No space left on device\n"
           "/p/Keywords.dat: No space left on device";
    QTest::newRow("files of one folder share a line")
        << QStringList{"/d/a.txt|" + full, "/d/b.txt|" + full, "/d/c.txt|" + full} << "" << 0
        << "/d (3 files): No space left on device";
    // Files that share a folder but have different reasons are not grouped, and the lines keep the
    // order they were added in.
    QTest::newRow("folders and reasons apart")
        << QStringList{"/d/a.txt|" + full, "/e/x.html|Not a directory", "/e/y.html|Not a directory",
                       "/d/b.txt|Is a directory"}
        << "" << 0
        << "These files could not be written:\n/d/a.txt: No space left on device\n"
           "/e/x.html: Not a directory\n/e/y.html: Not a directory\n/d/b.txt: Is a directory";
    // The note follows the file list after a blank line.
    QTest::newRow("note under the files") << QStringList{"/d/a.txt|" + full} << "See the log." << 0
                                          << "/d/a.txt: No space left on device\n\nSee the log.";
    QStringList twelve;
    QString lines;
    // Twelve failures in twelve folders. Only the first ten lines are kept, and the rest are
    // counted in "... and 2 more".
    for (int i = 1; i <= 12; ++i) {
        twelve << QStringLiteral("/f%1/a|x").arg(i);
        if (i <= 10)
            lines += QStringLiteral("\n/f%1/a: x").arg(i);
    }
    QTest::newRow("a long list is cut")
        << twelve << "" << 0 << "These files could not be written:" + lines + "\n... and 2 more";
    // A full disk fails every page of a long run: one line, every file counted once.
    QStringList many;
    for (int i = 0; i < 30000; ++i)
        many << QStringLiteral("/r/p%1.html|").arg(i) + full;
    // The two duplicates added here leave the count at 30000.
    many << many.first() << many.last();
    QTest::newRow("thousands in one folder") << many << "" << 0 << "/r (30000 files): " + full;
    // What a run kept of them, and the count of the rest.
    QTest::newRow("files counted beyond the kept ones")
        << many.mid(0, 1000) << "See the log." << 29000
        << "These files could not be written:\n/r (1000 files): " + full +
               "\n... and 29000 more files\n\nSee the log.";
    QTest::newRow("only counted files")
        << QStringList{} << "" << 3 << "These files could not be written:\n... and 3 more files";
}

void TestTextFiles::saveFailureText()
{
    QFETCH(QStringList, failures);
    QFETCH(QString, note);
    QFETCH(int, unlisted);
    QFETCH(QString, text);
    QList<platform::FileFailure> list;
    for (const QString& f : failures)
        list.append({f.section(u'|', 0, 0), f.section(u'|', 1)});
    QCOMPARE(platform::SaveFailureScope::messageText(list, note, unlisted), text);
    // The one box of an operation says the same.
    TestEnv env;
    {
        platform::SaveFailureScope operation;
        operation.add(list);
        operation.addUnlisted(unlisted);
        operation.setNote(note);
    }
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown.first().text, text);
}

// Saves that fail within one operation, also from a nested one, give one box at its end.
void TestTextFiles::oneBoxPerOperation()
{
    TestEnv env;
    // A folder where each file must be: the file cannot replace it.
    const QString first = env.path("a.txt");
    const QString second = env.path("sub/b.txt");
    // A folder at each file's path makes the save fail with "Is a directory".
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(second));
    {
        platform::SaveFailureScope operation;
        QVERIFY(!TextFiles::save(first, "a"));
        {
            platform::SaveFailureScope inner;
            QVERIFY(!TextFiles::save(second, "b"));
            QVERIFY(inner.hasFailures());
            // Finishing the inner scope shows nothing. Its failure waits for the outer scope's
            // box.
            inner.finish();
        }
        // A success in between adds nothing to the list.
        QVERIFY(TextFiles::save(env.path("c.txt"), "c"));
        QVERIFY(env.messages().shown.isEmpty());
        QVERIFY(operation.hasFailures());
    }
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown.first().title, QStringLiteral("Save File"));
    QCOMPARE(env.messages().shown.first().text, QStringLiteral("These files could not be written:\n") +
                                                    first + QStringLiteral(": Is a directory\n") + second +
                                                    QStringLiteral(": Is a directory"));
    // An operation without failures shows nothing; a save outside any shows its own box.
    {
        // A scope with no failures shows no box.
        platform::SaveFailureScope operation;
        QVERIFY(TextFiles::save(env.path("c.txt"), "c"));
    }
    QCOMPARE(env.messages().shown.size(), 1);
    // A failed save outside any scope shows its box at once.
    QVERIFY(!TextFiles::save(first, "a"));
    QCOMPARE(env.messages().shown.size(), 2);
    QCOMPARE(env.messages().shown.last().text, first + QStringLiteral(": Is a directory"));
}

// An operation cut short by an exception shows no box on its way out: the box's event loop
// would run amid the unwinding. The next operation has its box as usual.
void TestTextFiles::noBoxWhileUnwinding()
{
    TestEnv env;
    const QString blocked = env.path("a.txt");
    QVERIFY(QDir().mkpath(blocked));
    bool caught = false;
    // When the scope is destroyed by the exception, its failure is dropped without a box. The next
    // scope's box lists only its own failure.
    try {
        platform::SaveFailureScope operation;
        QVERIFY(!TextFiles::save(blocked, "a"));
        throw std::runtime_error("cut short");
    } catch (const std::runtime_error&) {
        caught = true;
    }
    QVERIFY(caught);
    QVERIFY(env.messages().shown.isEmpty());
    {
        platform::SaveFailureScope operation;
        QVERIFY(!TextFiles::save(blocked, "a"));
    }
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown.first().text, blocked + QStringLiteral(": Is a directory"));
}

void TestTextFiles::openDialog()
{
    TestEnv env;
    auto& dialog = env.fileDialog();
    // The first answer is empty, which reads as a cancel, so the result is an empty string.
    dialog.answers << "" << env.path("chosen.txt");
    // Mode 0 opens a file. With no index pointer, the filter index sent is 1.
    QCOMPARE(TextFiles::chooseFile(0, "Text (*.txt)|*.txt", "ignored.txt"), QString());
    int index = 2;
    QCOMPARE(TextFiles::chooseFile(0, "Text (*.txt)|*.txt|All (*.*)|*.*", "ignored.txt", &index),
             env.path("chosen.txt"));
    QCOMPARE(dialog.requests.size(), 2);
    for (const auto& r : dialog.requests) {
        QVERIFY(!r.save);
        // Open requests start in the data root and ignore the default name passed in.
        QCOMPARE(r.initialDir, env.dataRoot());
        QVERIFY(r.fileName.isEmpty());
    }
    QCOMPARE(dialog.requests[0].filterIndex, 1);
    QCOMPARE(dialog.requests[1].filterIndex, 2);
    QCOMPARE(dialog.requests[1].filter, QStringLiteral("Text (*.txt)|*.txt|All (*.*)|*.*"));
    // Any other mode shows nothing.
    QCOMPARE(TextFiles::chooseFile(5, "", ""), QString());
    QCOMPARE(dialog.requests.size(), 2);
}

void TestTextFiles::saveDialog()
{
    TestEnv env;
    auto& dialog = env.fileDialog();
    dialog.answers << env.path("report.csv");
    dialog.chosenFilterIndex = 3;
    int index = 1;
    // Mode 1 saves. It passes the default name and writes the filter the user chose back into
    // index.
    QCOMPARE(TextFiles::chooseFile(1, "A|*.a|B|*.b|C|*.c", "report", &index), env.path("report.csv"));
    QVERIFY(dialog.requests[0].save);
    QCOMPARE(dialog.requests[0].fileName, QStringLiteral("report"));
    QCOMPARE(index, 3);
}

void TestTextFiles::callersDialog()
{
    TestEnv env;
    auto& dialog = env.fileDialog();
    dialog.answers << env.path("a.html") << env.path("b.html");
    dialog.chosenFilterIndex = 2;
    int index = 4;
    // Open from anywhere gives no start folder and no name. It sends filter 1 whatever index
    // holds, and leaves index as it was.
    QCOMPARE(TextFiles::chooseFileAnywhere(false, "H|*.html|A|*.*", "old.html", &index), env.path("a.html"));
    QCOMPARE(index, 4);
    // The save form passes the name and writes the chosen filter, 2, back into index.
    QCOMPARE(TextFiles::chooseFileAnywhere(true, "H|*.html|A|*.*", "new.html", &index), env.path("b.html"));
    QCOMPARE(index, 2);
    QCOMPARE(dialog.requests.size(), 2);
    QVERIFY(dialog.requests[0].initialDir.isEmpty());
    QVERIFY(dialog.requests[0].fileName.isEmpty());
    QCOMPARE(dialog.requests[0].filterIndex, 1);
    QCOMPARE(dialog.requests[1].fileName, QStringLiteral("new.html"));
    QCOMPARE(dialog.requests[1].filterIndex, 1);
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
