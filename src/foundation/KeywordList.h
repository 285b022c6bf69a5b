#pragma once

#include "foundation/Keyword.h"
#include "foundation/KeywordPool.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <optional>
#include <vector>

// A project's keyword list, bound to one project (projectName) and one engine (engine),
// with that engine's last results. Keywords are keyed by their text without regard to
// letter case and keep their insertion order; look-ups by text cost constant time, so
// a lookup run over 10,000 keywords stays linear.
class KeywordList
{
public:
    using KeywordPtr = std::shared_ptr<Keyword>;

    QString engine() const { return m_engine; }
    void setEngine(const QString& v) { m_engine = v; }
    QString projectName() const { return m_projectName; }
    void setProjectName(const QString& v) { m_projectName = v; }

    // The keywords in list order (the reference stays valid until the list changes). The
    // objects are shared: changing one changes the list's.
    const QList<KeywordPtr>& keywords() const;
    int count() const;
    // Positions are 1-based, as the keyword grid counts; both throw AppError 9 outside
    // 1..count().
    QString textAt(int position) const;
    KeywordPtr keywordAt(int position) const;
    // The keyword with that text (letter case ignored), or null.
    KeywordPtr find(const QString& text) const;
    bool contains(const QString& text) const { return find(text) != nullptr; }

    void clear();
    // 1-based; throws AppError 9 outside 1..count().
    void removeKeywordAt(int position);
    // False when no keyword has that text. Its extra-hit rows stay, filed under the text for a
    // keyword that takes it later.
    bool remove(const QString& text);
    // The same, and the keyword's extra-hit rows go with it (a keyword the user removes).
    bool removeWithExtraHits(const QString& text);
    // Adds a new keyword (optimized, no results) at the end (before -1, or any value
    // outside 1..count()) or before the keyword at that position. A text already present
    // (letter case ignored) or one that isValidKeyword refuses is not added; the result tells.
    bool add(const QString& text, int before = -1);
    // The same for an existing object, keyed by its text.
    bool addKeyword(const KeywordPtr& keyword, int before = -1);
    // Puts the list into the order of rows at once: listed keywords that rows leaves out go,
    // rows not listed come in. A row whose text an earlier row holds (letter case ignored),
    // or a new row that isValidKeyword refuses, is left out. The index is built once, so a
    // new order costs time linear in the rows, where adding each row at its place would cost
    // a rebuild per row.
    void setRows(const QList<KeywordPtr>& rows);
    // Adds a new keyword at the end as add() does: the keyword added, or null when refused.
    KeywordPtr append(const QString& text);
    // Makes room for count keywords in all, so that adding many grows the list's storage
    // once rather than step by step (each step briefly holding the old storage and the new).
    void reserve(int count);

    // Whether a new keyword may enter the list: not blank, and free of ";", line breaks, NUL
    // and the other control characters but the tab, which would break the keyword files or
    // make them read as damaged. Every place where keywords enter calls it.
    static bool isValidKeyword(const QString& text);
    // Cuts a count suffix: when the part from the last "(" to the end is at most 4
    // characters long and ends with ")", text is cut before it and the result is true.
    // A rule of text only: the list itself knows its extra-hit rows by their mark.
    static bool stripCountSuffix(QString& text);

    // Replaces the list by the keywords of the project's keyword list file (no results); a
    // missing file (also a link to one) leaves the list as it is. Bad or repeated lines and
    // lines with C0 control characters are skipped and logged; blank lines and an end-of-file
    // mark are no lines; the rest loads. A list with such lines is kept first, with the
    // project's results files, as DamagedProjectFiles::keep does, then written anew from what
    // was read. A file that is there but cannot be opened loads nothing and is told as
    // DamagedProjectFiles::notOpened tells it.
    void load();
    // The last load found a keyword list file that it could not open, or one with lines it
    // could not read that could not be copied to keep it. Until a load reads it, save() and
    // saveResults() write nothing: each refusal is logged and told as a failed save
    // (platform::reportSaveFailure; queueResultsSave's future gives it as the write's error),
    // so the file is never replaced by a list that lacks its keywords, and nothing added
    // meanwhile is lost without a word.
    bool isListUnreadable() const { return !m_refusal.isEmpty(); }
    // Copies the engine's last results into the list and re-creates the extra-hit rows.
    void loadResults();
    // Writes the keyword list file (extra-hit rows left out). Returns whether it worked. A
    // queued save of the file that has not ended yet is waited for, so that the later text
    // lands last.
    bool save();
    // The same file written on the write queue, as queueResultsSave writes the results.
    QFuture<QString> queueSave(QString* path = nullptr);
    // Writes the engine's results file, extra-hit rows included, after a queued save of it,
    // as save() does. Returns whether it worked.
    bool saveResults();
    // The same file written on the write queue: the text is taken now, the future gives the
    // write's error text (empty when written), path the file written. An invalid future when
    // nothing could be queued (logged as saveResults logs it).
    QFuture<QString> queueResultsSave(QString* path = nullptr);

    // The results of a lookup, filed under the keyword's text. Each returns true when an
    // existing keyword was updated; a text not in the list is appended as a new keyword (when
    // isValidKeyword allows it), and with a position it keeps that and today's date.
    // The engine's result count.
    bool setCount(const QString& keyword, const QString& count);
    // A new lookup of the keyword starts: its position becomes its last position, its
    // extra-hit rows of earlier runs go, and it has no position until one is found.
    bool clearPositions(const QString& keyword);
    // The keyword's first match: its position (and so its change), the page and the address
    // matched.
    bool setPosition(const QString& keyword, int position, int page, const QString& url);
    // The keyword's further match number match (1, 2, ...): the same on the extra-hit row
    // "keyword(match)", made for it when missing. A keyword of the list by that text that
    // is not such a row of this keyword (the user's own "shoes(1)") keeps its values: the
    // match is not stored and the result is false; otherwise it is true.
    bool setFurtherMatch(const QString& keyword, int match, int position, int page, const QString& url);
    // The lookup's end: the date it was done, or "Failed".
    bool setStatus(const QString& keyword, const QString& status);

    // A lookup run starts: today's date that new rows carry and the number format of position
    // changes are read afresh once, then kept for the run's rows.
    void beginRun();

private:
    enum class ResultField { Count, LastPosition, Position, Page, Url, Status };
    // The typed results' work for one field. A row made for a position whose text ends in
    // "(n)" is an extra-hit row of the text before it when that is a keyword of the list
    // (itself no extra-hit row).
    bool applyResult(const QString& text, ResultField field, const QString& value);

    static QString fold(const QString& s);
    KeywordPtr makeKeyword();
    // The slot of the keyword with that text (letter case ignored), or -1; findSlot also
    // remembers the hit for the next calls.
    qsizetype findSlot(const QString& text) const;
    qsizetype findSlot(QStringView text) const;
    qsizetype lookUp(QStringView text) const;
    // The slot under that folded key and hash, or -1.
    qsizetype slotOf(QStringView key, quint32 hash) const;
    // Inserts without checking the text's characters (loading keeps what files hold).
    bool insert(const KeywordPtr& keyword, int before);
    void removeSlot(qsizetype slot);
    void compact() const;
    void rebuildIndex() const;
    void growIndex();
    void dropExtraHits(qsizetype slot);
    // Files the extra-hit row at slot under the folded text of its base keyword.
    void linkExtraHit(qsizetype slot, const QString& foldedBase);
    // find()'s cache of recent hits.
    void remember(const QString& text, qsizetype slot) const;
    void forgetSlot(qsizetype slot) const;
    void forgetAll() const;
    QString changeText(double d, bool plus);
    // Result values repeat from row to row (dates, pages, positions, addresses): equal
    // values share one string, so a large list holds far fewer separate strings.
    QString sharedValue(const QString& value);
    QString sharedValue(QStringView value);
    QString& valueSlot(QStringView value);
    const QString& todayText();
    const QLocale& numberLocale();
    QString projectFolder() const;
    // The project folder exists (made when missing); logs label with "Path not found" when not.
    bool hasProjectFolder(const QString& label) const;

    struct Entry
    {
        QString key;        // folded text under which the keyword was added
        KeywordPtr keyword; // null once removed
        quint32 hash = 0;   // of key
        // The extra-hit rows filed under key form a chain through the entries: the first
        // row's slot here, each row's next in its extraNext; -1 ends it.
        qint32 extraHead = -1;
        qint32 extraNext = -1;
    };
    // Open addressing over the entries in four bytes a bucket, so that the index of a large
    // list stays in cache: the slot, and the top byte of its key's hash, so a probe compares
    // text only on a likely match. Lists are limited to kMaxSlots keywords.
    struct Bucket
    {
        quint32 bits = 0; // 0: free; else (slot + 1) << 8 | hash >> 24
        bool isFree() const { return bits == 0; }
        qsizetype slot() const { return qsizetype(bits >> 8) - 1; }
        bool mayMatch(quint32 hash) const { return (bits & 0xffu) == hash >> 24; }
        static Bucket of(quint32 hash, qsizetype slot) { return Bucket{quint32(slot + 1) << 8 | hash >> 24}; }
    };
    static constexpr qsizetype kMaxSlots = (qsizetype(1) << 24) - 2;

    QString m_engine;
    QString m_projectName;
    // Keyword objects of this list, made side by side.
    KeywordPool::Ref m_pool;
    // Removal leaves a hole that is closed the next time positions matter, so dropping
    // rows during a run costs constant time.
    mutable std::vector<Entry> m_entries;
    mutable std::vector<Bucket> m_buckets; // size a power of two, at most half used
    mutable qsizetype m_keys = 0;          // used buckets
    mutable qsizetype m_holes = 0;
    mutable QList<KeywordPtr> m_list; // keywords() in order
    mutable bool m_listValid = true;
    // find()'s last two hits: the text asked for and its slot.
    struct Found
    {
        QString text;
        qsizetype slot = -1;
    };
    mutable Found m_found[2];
    // Chains of extra-hit rows whose base text has no keyword in the list (yet, or any
    // more): folded base -> first row's slot.
    mutable QHash<QString, qint32> m_orphanExtraHits;
    // The results file and its text (encoded, without the final CR LF); nullopt (logged)
    // when it may not be written. While the list is unreadable: the file, no text, and why
    // not in refusal.
    std::optional<std::pair<QString, QByteArray>> resultsFileText(QString* refusal);
    // The same for the keyword list file.
    std::optional<std::pair<QString, QByteArray>> listFile(QString* refusal);
    // The keyword list file's text (encoded, without the final CR LF).
    QByteArray listFileText();
    // A keyword's fields in the order of a results file line, read in place.
    static std::array<const QString*, 8> resultFields(const Keyword& k);
    // Writes a file and its text, as save() and saveResults() do, once its queued save has
    // ended; a refused one is told as a failed save.
    static bool writeNow(const std::optional<std::pair<QString, QByteArray>>& fileText,
                         const QString& refusal, QFuture<QString> queued);
    // Queues the write of a file and its text, as the results' and the list's queued saves do;
    // a refused one gives its refusal as the write's error.
    static QFuture<QString> queueWrite(std::optional<std::pair<QString, QByteArray>> fileText,
                                       const QString& refusal, QString* path);

    // Why saves are refused while the last load could not read the list file; "" when they
    // are not.
    QString m_refusal;
    // The last queued saves of the list file and of the results file.
    QFuture<QString> m_queuedListSave;
    QFuture<QString> m_queuedResultsSave;
    // Read on first use after beginRun (or ever).
    QString m_today;
    std::optional<QLocale> m_locale;
    // Texts of small whole position changes, made once ("+3", "-2", "0").
    std::vector<QString> m_changeTexts;
    // Recent result values by hash, for sharedValue.
    static constexpr size_t kSharedValues = 512;
    std::vector<QString> m_values;
};
