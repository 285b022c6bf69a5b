// The reading of a keyword import file in pieces, on a thread of its own: whatever the size of
// the pieces, the texts are those that the whole file's text, decoded and split at once,
// gives. Run under the thread checker (scripts/tsan.sh).
#include "foundation/HtmlText.h"
#include "foundation/TextList.h"
#include "keywordwindow/KeywordFileReader.h"
#include "keywordwindow/KeywordImport.h"
#include "keywordwindow/KeywordImportJob.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <limits>
#include <new>
#include <stdexcept>

using testsupport::TestEnv;

namespace {

const QString kPerLine = QStringLiteral("One keyword per line");

// The file's whole text decoded and split at once, as the import did before it read in pieces.
QStringList wholeFileTexts(const QByteArray& bytes, const QString& separator)
{
    const QString text = platform::decodeText(bytes);
    if (KeywordImport::isPerLine(separator)) {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        return TextList::splitUnique(lines, QStringLiteral("\n"));
    }
    return TextList::splitUnique(HtmlText::cleanWhitespace(text), separator);
}

} // namespace

class TestKeywordImportJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup()
    {
        KeywordImportJob::setPieceHookForTest({});
        m_env.reset();
    }

    void readInPieces_data();
    void readInPieces();
    void stopBetweenPieces();
    void jobReadsOnItsOwnThread();
    void cancelledJobTellsNothing();
    void missingAndUnreadableFiles();
    void errorOnItsThreadIsTold_data();
    void errorOnItsThreadIsTold();

private:
    QString write(const QByteArray& bytes)
    {
        const QString file = m_env->path(QStringLiteral("import.txt"));
        TestEnv::writeFile(file, bytes);
        return file;
    }

    std::unique_ptr<TestEnv> m_env;
};

void TestKeywordImportJob::readInPieces_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("UTF-8, repeat in other case")
        << QByteArray("caf\xc3\xa9\r\nna\xc3\xafve\nCAF\xc3\x89\r\n"
                      "\xf0\x9f\x98\x80 smile\r")
        << kPerLine
        << QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("na\u00efve"),
                       QStringLiteral("\U0001F600 smile")};
    QTest::newRow("UTF-8 byte-order mark dropped")
        << QByteArray("\xef\xbb\xbfred\r\nblue") << kPerLine << QStringList{"red", "blue"};
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9\r\n\x80 sale\r\n") << kPerLine
                                  << QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("\u20ac sale")};
    QTest::newRow("one bad byte at the end makes all Windows-1252")
        << QByteArray("caf\xc3\xa9\r\nend\xff") << kPerLine
        << QStringList{QStringLiteral("caf\u00c3\u00a9"), QStringLiteral("end\u00ff")};
    QTest::newRow("byte-order mark of a Windows-1252 file kept")
        << QByteArray("\xef\xbb\xbfx\xe9") << kPerLine
        << QStringList{QStringLiteral("\u00ef\u00bb\u00bfx\u00e9")};
    QTest::newRow("CR LF, CR and LF alike, empty lines dropped")
        << QByteArray("a\r\nb\rc\nd\r\n\r\n  \r\ne") << kPerLine << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("comma: CR LF one blank, CR, LF and tab blanks")
        << QByteArray("a,b\r\nc,d\re\tf\ng") << "," << QStringList{"a", "b c", QStringLiteral("d e f g")};
    QTest::newRow("comma: non-breaking space dropped")
        << QByteArray("x\xc2\xa0y, z") << "," << QStringList{"xy", "z"};
    QTest::newRow("separator of two letters, other case")
        << QByteArray("redABblueabGREEN") << "ab" << QStringList{"red", "blue", "GREEN"};
    QTest::newRow("repeats in other case dropped, first kept")
        << QByteArray("Shoe;shoe; SHOE ;boot") << ";" << QStringList{"Shoe", "boot"};
    QTest::newRow("no separator typed: one part") << QByteArray("a,b\r\nc") << "" << QStringList{"a,b c"};
    QTest::newRow("empty file") << QByteArray() << "," << QStringList{};
}

void TestKeywordImportJob::readInPieces()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, separator);
    QFETCH(QStringList, expected);
    QCOMPARE(wholeFileTexts(file, separator), expected);
    const QString name = write(file);
    // Pieces that end inside sequences, line breaks and separators.
    for (const qint64 piece : {1, 2, 3, 4, 5, 7, 1 << 20}) {
        KeywordFileReader reader(name, KeywordImport::isPerLine(separator), separator, piece);
        QCOMPARE(reader.read(), KeywordFileReader::Outcome::Read);
        QCOMPARE(reader.takeTexts(), expected);
    }
}

void TestKeywordImportJob::stopBetweenPieces()
{
    const QString name = write(QByteArray("a\nb\nc\nd\ne\nf\n"));
    KeywordFileReader reader(name, true, QString(), 2);
    QList<int> told;
    const auto outcome = reader.read([&](int permille) {
        told.append(permille);
        return told.size() < 3;
    });
    QCOMPARE(outcome, KeywordFileReader::Outcome::Stopped);
    // Asked after every piece, and not read on once told to stop.
    QCOMPARE(told.size(), 3);
    QVERIFY(reader.takeTexts().isEmpty());
}

void TestKeywordImportJob::jobReadsOnItsOwnThread()
{
    QByteArray file;
    QStringList expected;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray line = "keyword " + QByteArray::number(i);
        file += line + "\r\n";
        expected.append(QString::fromLatin1(line));
        // Every tenth line repeated in capitals further on.
        if (i % 10 == 0)
            file += line.toUpper() + "\r\n";
    }
    // The read is held at its first piece until start() has returned. A read made inside
    // start() would wait there in vain, for a bounded time, and be caught.
    QSemaphore startReturned;
    std::atomic<bool> heldUntilStartReturned{false};
    std::atomic<QThread*> readOn{nullptr};
    KeywordImportJob::setPieceHookForTest([&](int) {
        if (readOn.exchange(QThread::currentThread()))
            return;
        heldUntilStartReturned = startReturned.tryAcquire(1, 20000);
    });
    KeywordImportJob job(write(file), true, QString());
    job.setPieceBytes(4096);
    QSignalSpy finished(&job, &KeywordImportJob::finished);
    QList<int> seen;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] { seen.append(job.progress()); });
    poll.start(1);
    job.start();
    startReturned.release();
    QVERIFY(finished.wait(60000));
    poll.stop();
    seen.append(job.progress());
    QVERIFY2(heldUntilStartReturned.load(), "the file was read before start() returned");
    QVERIFY(readOn.load() != QThread::currentThread());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(job.errorText(), QString());
    QCOMPARE(job.takeTexts(), expected);
    QCOMPARE(seen.last(), 1000);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    // Its thread has ended; whatever it left queued has run now.
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
}

void TestKeywordImportJob::cancelledJobTellsNothing()
{
    QByteArray file;
    for (int i = 0; i < 50000; ++i)
        file += "keyword " + QByteArray::number(i) + "\n";
    const QString name = write(file);
    std::atomic<QThread*> readOn{nullptr};
    KeywordImportJob::setPieceHookForTest([&](int) { readOn.store(QThread::currentThread()); });
    auto job = std::make_unique<KeywordImportJob>(name, true, QString());
    job->setPieceBytes(64);
    QSignalSpy finished(job.get(), &KeywordImportJob::finished);
    job->start();
    job->cancel();
    QVERIFY(job->isCancelled());
    // The read ends at its next piece; once its thread has ended and what it queued has run,
    // nothing has come.
    QTRY_VERIFY_WITH_TIMEOUT(readOn.load(), 60000);
    QVERIFY(readOn.load()->wait(60000));
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 0);
    job.reset();
    // A job that goes while it reads waits for its thread.
    KeywordImportJob::setPieceHookForTest({});
    job = std::make_unique<KeywordImportJob>(name, true, QString());
    job->setPieceBytes(64);
    job->start();
    job.reset();
}

void TestKeywordImportJob::missingAndUnreadableFiles()
{
    KeywordImportJob missing(m_env->path(QStringLiteral("none.txt")), true, QString());
    QSignalSpy finished(&missing, &KeywordImportJob::finished);
    missing.start();
    QVERIFY(finished.wait(20000));
    QVERIFY(missing.takeTexts().isEmpty());
    QCOMPARE(missing.errorText(), QString());
    // A folder is no file: read as empty, as a missing file.
    KeywordFileReader folder(m_env->dataRoot(), true, QString());
    QCOMPARE(folder.read(), KeywordFileReader::Outcome::Read);
    QVERIFY(folder.takeTexts().isEmpty());
    // A file that opens but cannot be read: its reason, and no texts.
    KeywordFileReader unreadable(QStringLiteral("/proc/self/mem"), true, QString());
    QCOMPARE(unreadable.read(), KeywordFileReader::Outcome::Failed);
    QVERIFY(!unreadable.errorText().isEmpty());
    QVERIFY(unreadable.takeTexts().isEmpty());
}

void TestKeywordImportJob::errorOnItsThreadIsTold_data()
{
    QTest::addColumn<qint64>("pieceBytes");
    QTest::addColumn<int>("throwAfterPiece"); // 0: nothing thrown by the test
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("told");
    // The reader's buffer cannot be had: the allocation itself throws.
    QTest::newRow("piece too large to hold")
        << std::numeric_limits<qint64>::max() - 4 << 0 << QString() << "Out of memory";
    QTest::newRow("out of memory after the third piece") << qint64(64) << 3 << "bad_alloc"
                                                         << "Out of memory";
    QTest::newRow("error with its own words") << qint64(64) << 1 << "runtime"
                                              << "disk gone";
    QTest::newRow("error that is no std::exception") << qint64(64) << 2 << "other"
                                                     << "Invalid procedure call or argument";
}

void TestKeywordImportJob::errorOnItsThreadIsTold()
{
    QFETCH(qint64, pieceBytes);
    QFETCH(int, throwAfterPiece);
    QFETCH(QString, thrown);
    QFETCH(QString, told);
    QByteArray file;
    for (int i = 0; i < 1000; ++i)
        file += "keyword " + QByteArray::number(i) + "\n";
    std::atomic<int> pieces{0};
    KeywordImportJob::setPieceHookForTest([&](int) {
        if (++pieces != throwAfterPiece)
            return;
        if (thrown == u"bad_alloc")
            throw std::bad_alloc();
        if (thrown == u"runtime")
            throw std::runtime_error("disk gone");
        throw 42;
    });
    KeywordImportJob job(write(file), true, QString());
    job.setPieceBytes(pieceBytes);
    QSignalSpy finished(&job, &KeywordImportJob::finished);
    job.start();
    // The program goes on, and the window hears of the end as of any other.
    QVERIFY(finished.wait(60000));
    QCOMPARE(job.errorText(), told);
    QVERIFY(job.threw());
    QVERIFY(job.takeTexts().isEmpty());
    if (throwAfterPiece > 0)
        QCOMPARE(pieces.load(), throwAfterPiece);
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(TestKeywordImportJob)
#include "tst_keywordimportjob.moc"
