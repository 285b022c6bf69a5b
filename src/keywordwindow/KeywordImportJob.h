#pragma once

#include "keywordwindow/KeywordFileReader.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QThread;

// The reading and splitting of one keyword import file (KeywordFileReader) on a thread of its
// own, so that the window keeps answering while a large file is read. Its progress is read
// from any thread; its outcome comes back as finished() on the thread that made the job,
// never after cancel(). An error thrown on its thread (out of memory in a huge file) ends
// the read with its text: it never ends the program, and finished still comes.
class KeywordImportJob : public QObject
{
    Q_OBJECT

public:
    KeywordImportJob(QString fileName, bool perLine, QString separator, QObject* parent = nullptr);
    // Cancels a running read and waits for its thread (the read stops at its next piece).
    ~KeywordImportJob() override;

    void start();
    // The read stops at its next piece, and finished is not emitted.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // The share of the reading done, 0 to 1000.
    int progress() const { return m_progress.load(std::memory_order_relaxed); }

    // After finished: the texts, in order, and why the file could not be read ("" when it was).
    QStringList takeTexts() { return std::exchange(m_texts, {}); }
    QString errorText() const { return m_error; }
    // After finished: errorText is that of an error thrown while reading, not the file's own.
    bool threw() const { return m_threw; }

    // For tests: the size of the pieces read (1 MiB unless set).
    void setPieceBytes(qint64 bytes) { m_pieceBytes = bytes; }
    // For tests: called on the job's thread after each piece read, with the share done; what
    // it throws ends the read as an error of the read itself would. Set before start().
    static void setPieceHookForTest(std::function<void(int permille)> hook);

Q_SIGNALS:
    void finished();

private:
    void run();
    void onThreadFinished();

    QString m_fileName;
    bool m_perLine;
    QString m_separator;
    qint64 m_pieceBytes = 1 << 20;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_progress{0};
    // Set last on the job's thread, after the texts and the error; read once it has ended.
    std::atomic<bool> m_done{false};
    QStringList m_texts;
    QString m_error;
    bool m_threw = false;
};
