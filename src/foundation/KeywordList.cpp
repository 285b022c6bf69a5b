#include "foundation/KeywordList.h"

#include "foundation/DamagedProjectFiles.h"
#include "foundation/ErrorLog.h"
#include "foundation/ProjectFiles.h"
#include "foundation/TextFiles.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/NumberRules.h"
#include "platform/PlainFile.h"
#include "platform/SaveFailures.h"
#include "platform/TextCodec.h"
#include "platform/TextRules.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

namespace {

// A character that would cut a line of a keyword file, or (blankSeparator) its fields,
// apart: written as a blank, as the files have no quoting.
constexpr bool isBlanked(char16_t u, bool blankSeparator)
{
    return u == u'\r' || u == u'\n' || u == 0 || (blankSeparator && u == u';');
}

// The length of a line of fields joined by ";" and then end: its bytes when it is ASCII, and
// no more than them otherwise.
qsizetype lineSize(std::span<const QString* const> fields, QByteArrayView end)
{
    qsizetype size = end.size() + qsizetype(fields.size()) - 1;
    for (const QString* field : fields)
        size += field->size();
    return size;
}

// appendLine's way for a line with characters beyond ASCII: built as text and encoded whole.
void appendEncodedLine(QByteArray& out, std::span<const QString* const> fields, QByteArrayView end,
                       bool blankSeparator)
{
    QString line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u';';
        const qsizetype from = line.size();
        line += *fields[i];
        for (qsizetype c = from; c < line.size(); ++c) {
            if (isBlanked(line.at(c).unicode(), blankSeparator))
                line[c] = u' ';
        }
    }
    line += QLatin1StringView(end);
    out += platform::encodeText(line);
}

// Appends a line of a keyword file in the program's encoding (platform::encodeText): fields
// joined by ";", then end. The fields are read where they are, with no counted copy of each
// value, and an ASCII line is written straight into the room reserved in out, never held as
// UTF-16 first: a save of a large list then costs a third of what the copies cost.
void appendLine(QByteArray& out, std::span<const QString* const> fields, QByteArrayView end,
                bool blankSeparator)
{
    const qsizetype at = out.size();
    out.resize(at + lineSize(fields, end));
    char* d = out.data() + at;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            *d++ = ';';
        for (const QChar c : *fields[i]) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                out.resize(at);
                appendEncodedLine(out, fields, end, blankSeparator);
                return;
            }
            *d++ = isBlanked(u, blankSeparator) ? ' ' : char(u);
        }
    }
    std::memcpy(d, end.data(), size_t(end.size()));
}

const QByteArrayView kLineEnd("\r\n");
const QByteArrayView kOptimizedEnd(";-1\r\n");
const QByteArrayView kNotOptimizedEnd(";0\r\n");

// A position as a number; an empty or non-numeric text counts as 0. Positions are plain
// digits as the parser writes them, which read the same in every locale: only other texts
// go through the locale, whose system look-up costs far more than the digits.
double positionValue(const QString& s, const QLocale& locale)
{
    if (!s.isEmpty() && s.size() <= 9) {
        int v = 0;
        for (const QChar c : s) {
            if (c < u'0' || c > u'9')
                return NumberRules::number(s, locale).value_or(0.0);
            v = v * 10 + (c.unicode() - u'0');
        }
        return v;
    }
    return NumberRules::number(s, locale).value_or(0.0);
}

QString numberText(double d, const QLocale& locale)
{
    if (d == double(qint64(d)))
        return QString::number(qint64(d));
    return locale.toString(d, 'g', 15);
}

// The base text of a results file row for a further match: the text before a trailing
// "(digits)". Empty when the text has no such ending.
QStringView countSuffixBase(QStringView text)
{
    if (!text.endsWith(u')'))
        return {};
    const qsizetype open = text.lastIndexOf(u'(');
    if (open <= 0)
        return {};
    const QStringView number = text.mid(open + 1, text.size() - open - 2).trimmed();
    if (number.isEmpty())
        return {};
    for (const QChar c : number) {
        if (!c.isDigit())
            return {};
    }
    return text.left(open);
}

// Seeded per process as QHash is, so no chosen set of keywords makes long probe runs.
quint32 keyHash(QStringView key)
{
    return quint32(qHash(key, QHashSeed::globalSeed()));
}

// Calls f with each line of text, split as platform::splitLines does (CR LF, CR or LF), as
// views into text.
template <typename F> void forEachLine(QStringView text, F&& f)
{
    const qsizetype n = text.size();
    const QChar* d = text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c == u'\r' || c == u'\n') {
            f(text.sliced(start, i - start));
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        f(text.sliced(start));
}

// The "optimize" field of a keyword list line: "-1" and "0" as the program writes them,
// anything else through the number rules (which throw on a non-number).
int optimizeValue(QStringView s)
{
    if (s == u"-1")
        return -1;
    if (s == u"0")
        return 0;
    return NumberRules::toInt16(s.toString());
}

void logError(const QString& label, int number)
{
    ErrorLog::write(label + platform::errorDescription(number));
}

} // namespace

QString KeywordList::fold(const QString& s)
{
    // Without a fold to make, the text itself is shared, not copied.
    QString folded;
    TextRules::foldedView(s, folded);
    return folded.isNull() ? s : folded;
}

KeywordList::KeywordPtr KeywordList::makeKeyword()
{
    return std::allocate_shared<Keyword>(KeywordPoolAllocator<Keyword>(m_pool.get()));
}

const QList<KeywordList::KeywordPtr>& KeywordList::keywords() const
{
    if (!m_listValid) {
        compact();
        m_list.clear();
        m_list.reserve(qsizetype(m_entries.size()));
        for (const Entry& e : m_entries)
            m_list.append(e.keyword);
        m_listValid = true;
    }
    return m_list;
}

int KeywordList::count() const
{
    return int(qsizetype(m_entries.size()) - m_holes);
}

QString KeywordList::textAt(int position) const
{
    return keywordAt(position)->text();
}

KeywordList::KeywordPtr KeywordList::keywordAt(int position) const
{
    if (position < 1 || position > count())
        throw platform::AppError(platform::err::SubscriptOutOfRange);
    compact();
    return m_entries[size_t(position - 1)].keyword;
}

KeywordList::KeywordPtr KeywordList::find(const QString& text) const
{
    const qsizetype slot = findSlot(text);
    return slot < 0 ? nullptr : m_entries[size_t(slot)].keyword;
}

qsizetype KeywordList::findSlot(const QString& text) const
{
    // The parser files several fields of a keyword and of its further-match row in a row:
    // the last two hits save the fold and the probe.
    for (const Found& f : m_found) {
        if (f.slot >= 0 && text == f.text)
            return f.slot;
    }
    const qsizetype slot = lookUp(text);
    if (slot >= 0)
        remember(text, slot);
    return slot;
}

qsizetype KeywordList::findSlot(QStringView text) const
{
    for (const Found& f : m_found) {
        if (f.slot >= 0 && text == f.text)
            return f.slot;
    }
    return lookUp(text);
}

qsizetype KeywordList::lookUp(QStringView text) const
{
    QString buffer;
    const QStringView key = TextRules::foldedView(text, buffer);
    return slotOf(key, keyHash(key));
}

qsizetype KeywordList::slotOf(QStringView key, quint32 hash) const
{
    if (m_buckets.empty())
        return -1;
    const size_t mask = m_buckets.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Bucket b = m_buckets[i];
        if (b.isFree())
            return -1;
        if (b.mayMatch(hash)) {
            const Entry& e = m_entries[size_t(b.slot())];
            if (e.hash == hash && QStringView(e.key) == key)
                return b.slot();
        }
    }
}

void KeywordList::remember(const QString& text, qsizetype slot) const
{
    m_found[1] = std::move(m_found[0]);
    m_found[0] = Found{text, slot};
}

void KeywordList::forgetSlot(qsizetype slot) const
{
    for (Found& f : m_found) {
        if (f.slot == slot)
            f = Found{};
    }
}

void KeywordList::forgetAll() const
{
    for (Found& f : m_found)
        f = Found{};
}

void KeywordList::clear()
{
    forgetAll();
    m_list.clear();
    m_listValid = true;
    m_entries.clear();
    std::fill(m_buckets.begin(), m_buckets.end(), Bucket{});
    m_keys = 0;
    m_holes = 0;
    m_orphanExtraHits.clear();
}

void KeywordList::removeKeywordAt(int position)
{
    if (position < 1 || position > count())
        throw platform::AppError(platform::err::SubscriptOutOfRange);
    compact();
    removeSlot(position - 1);
}

bool KeywordList::remove(const QString& text)
{
    QString buffer;
    const QStringView key = TextRules::foldedView(text, buffer);
    const qsizetype slot = slotOf(key, keyHash(key));
    if (slot < 0)
        return false;
    removeSlot(slot);
    return true;
}

bool KeywordList::removeWithExtraHits(const QString& text)
{
    const qsizetype slot = lookUp(text);
    if (slot < 0)
        return false;
    if (!m_entries[size_t(slot)].keyword->isExtraHit())
        dropExtraHits(slot);
    removeSlot(slot);
    return true;
}

bool KeywordList::add(const QString& text, int before)
{
    auto keyword = makeKeyword();
    keyword->setText(text);
    return addKeyword(keyword, before);
}

KeywordList::KeywordPtr KeywordList::append(const QString& text)
{
    auto keyword = makeKeyword();
    keyword->setText(text);
    return addKeyword(keyword) ? keyword : nullptr;
}

void KeywordList::reserve(int count)
{
    // Removed keywords still hold their slots until the list is compacted.
    const qsizetype more = qsizetype(count) - this->count();
    if (more <= 0)
        return;
    const size_t wanted = size_t(std::min(qsizetype(m_entries.size()) + more, kMaxSlots));
    m_entries.reserve(wanted);
    if (m_listValid)
        m_list.reserve(qsizetype(wanted));
    size_t buckets = 16;
    while (buckets < 2 * wanted + 2)
        buckets *= 2;
    if (m_buckets.size() < buckets) {
        m_buckets.clear();
        m_buckets.shrink_to_fit();
        m_buckets.resize(buckets);
        rebuildIndex();
    }
}

bool KeywordList::addKeyword(const KeywordPtr& keyword, int before)
{
    if (!keyword || !isValidKeyword(keyword->text()))
        return false;
    return insert(keyword, before);
}

void KeywordList::setRows(const QList<KeywordPtr>& rows)
{
    size_t size = 16;
    while (size < 2 * size_t(rows.size()) + 2)
        size *= 2;
    std::vector<Bucket> buckets(size);
    const size_t mask = size - 1;
    std::vector<Entry> entries;
    entries.reserve(size_t(rows.size()));
    QList<KeywordPtr> list;
    list.reserve(rows.size());
    for (const KeywordPtr& keyword : rows) {
        if (!keyword || qsizetype(entries.size()) >= kMaxSlots)
            continue;
        QString key = fold(keyword->text());
        if (key.isEmpty())
            continue;
        const quint32 hash = keyHash(key);
        size_t i = hash & mask;
        bool taken = false;
        for (; !buckets[i].isFree(); i = (i + 1) & mask) {
            const Entry& e = entries[size_t(buckets[i].slot())];
            if (buckets[i].mayMatch(hash) && e.hash == hash && e.key == key) {
                taken = true;
                break;
            }
        }
        if (taken)
            continue;
        // Keywords listed now keep the texts they were loaded with; new ones enter as add does.
        const qsizetype listed = slotOf(key, hash);
        if ((listed < 0 || m_entries[size_t(listed)].keyword != keyword) && !isValidKeyword(keyword->text()))
            continue;
        buckets[i] = Bucket::of(hash, qsizetype(entries.size()));
        entries.push_back(Entry{std::move(key), keyword, hash});
        list.append(keyword);
    }
    forgetAll();
    m_entries = std::move(entries);
    m_buckets = std::move(buckets);
    m_keys = qsizetype(m_entries.size());
    m_holes = 0;
    m_list = std::move(list);
    m_listValid = true;
    // The further-match chains are made afresh from the rows' marks, once every base is in
    // the index.
    m_orphanExtraHits.clear();
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        const Keyword& k = *m_entries[slot].keyword;
        if (k.isExtraHit())
            linkExtraHit(qsizetype(slot), fold(k.extraHitOf()));
    }
}

void KeywordList::growIndex()
{
    if (qsizetype(m_buckets.size()) >= 2 * (m_keys + 1))
        return;
    std::vector<Bucket> old;
    old.swap(m_buckets);
    m_buckets.assign(std::max<size_t>(16, old.size() * 2), Bucket{});
    const size_t mask = m_buckets.size() - 1;
    for (const Bucket b : old) {
        if (b.isFree())
            continue;
        size_t i = m_entries[size_t(b.slot())].hash & mask;
        while (!m_buckets[i].isFree())
            i = (i + 1) & mask;
        m_buckets[i] = b;
    }
}

void KeywordList::rebuildIndex() const
{
    size_t size = 16;
    while (size < 2 * m_entries.size() + 2)
        size *= 2;
    if (m_buckets.size() < size)
        m_buckets.assign(size, Bucket{});
    else
        std::fill(m_buckets.begin(), m_buckets.end(), Bucket{});
    const size_t mask = m_buckets.size() - 1;
    m_keys = 0;
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        const Entry& e = m_entries[slot];
        if (!e.keyword)
            continue;
        size_t i = e.hash & mask;
        while (!m_buckets[i].isFree())
            i = (i + 1) & mask;
        m_buckets[i] = Bucket::of(e.hash, qsizetype(slot));
        ++m_keys;
    }
}

bool KeywordList::insert(const KeywordPtr& keyword, int before)
{
    const QString key = fold(keyword->text());
    if (key.isEmpty())
        return false;
    const quint32 hash = keyHash(key);
    if (slotOf(key, hash) >= 0 || qsizetype(m_entries.size()) >= kMaxSlots)
        return false;
    qsizetype slot = 0;
    if (before >= 1 && before <= count()) {
        compact();
        forgetAll();
        slot = qsizetype(before - 1);
        m_entries.insert(m_entries.begin() + slot, Entry{key, keyword, hash});
        // Every later slot moves up by one.
        const auto shift = [slot](qint32& s) {
            if (s >= slot)
                ++s;
        };
        for (Entry& e : m_entries) {
            shift(e.extraHead);
            shift(e.extraNext);
        }
        for (qint32& head : m_orphanExtraHits)
            shift(head);
        rebuildIndex();
        m_listValid = false;
    } else {
        growIndex();
        slot = qsizetype(m_entries.size());
        m_entries.push_back(Entry{key, keyword, hash});
        const size_t mask = m_buckets.size() - 1;
        size_t i = hash & mask;
        while (!m_buckets[i].isFree())
            i = (i + 1) & mask;
        m_buckets[i] = Bucket::of(hash, slot);
        ++m_keys;
        if (m_listValid)
            m_list.append(keyword);
    }
    // Rows filed under this text before a keyword had it now belong to this one.
    if (!m_orphanExtraHits.isEmpty()) {
        const auto it = m_orphanExtraHits.constFind(key);
        if (it != m_orphanExtraHits.constEnd()) {
            m_entries[size_t(slot)].extraHead = *it;
            m_orphanExtraHits.erase(it);
        }
    }
    if (keyword->isExtraHit())
        linkExtraHit(slot, fold(keyword->extraHitOf()));
    return true;
}

void KeywordList::linkExtraHit(qsizetype slot, const QString& foldedBase)
{
    const qsizetype base = slotOf(foldedBase, keyHash(foldedBase));
    if (base >= 0) {
        Entry& b = m_entries[size_t(base)];
        m_entries[size_t(slot)].extraNext = b.extraHead;
        b.extraHead = qint32(slot);
        return;
    }
    const auto it = m_orphanExtraHits.find(foldedBase);
    if (it == m_orphanExtraHits.end()) {
        m_orphanExtraHits.insert(foldedBase, qint32(slot));
    } else {
        m_entries[size_t(slot)].extraNext = *it;
        *it = qint32(slot);
    }
}

void KeywordList::removeSlot(qsizetype slot)
{
    Entry& e = m_entries[size_t(slot)];
    forgetSlot(slot);
    // Out of the index: linear probing closes the gap by moving later entries of the run back.
    const size_t mask = m_buckets.size() - 1;
    size_t i = e.hash & mask;
    while (m_buckets[i].slot() != slot)
        i = (i + 1) & mask;
    for (size_t j = (i + 1) & mask; !m_buckets[j].isFree(); j = (j + 1) & mask) {
        const size_t home = m_entries[size_t(m_buckets[j].slot())].hash & mask;
        // Move j back to i unless its home lies cyclically in (i, j].
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!stays) {
            m_buckets[i] = m_buckets[j];
            i = j;
        }
    }
    m_buckets[i] = Bucket{};
    --m_keys;
    // Its rows stay filed under its text, for a keyword that takes the text later.
    if (e.extraHead >= 0) {
        const auto it = m_orphanExtraHits.find(e.key);
        if (it == m_orphanExtraHits.end()) {
            m_orphanExtraHits.insert(e.key, e.extraHead);
        } else {
            qint32 tail = e.extraHead;
            while (m_entries[size_t(tail)].extraNext >= 0)
                tail = m_entries[size_t(tail)].extraNext;
            m_entries[size_t(tail)].extraNext = *it;
            *it = e.extraHead;
        }
        e.extraHead = -1;
    }
    e.keyword.reset();
    ++m_holes;
    m_listValid = false;
}

void KeywordList::compact() const
{
    if (m_holes == 0)
        return;
    forgetAll();
    std::vector<qint32> moved(m_entries.size(), -1);
    qint32 next = 0;
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        if (m_entries[slot].keyword)
            moved[slot] = next++;
    }
    // Chains skip removed rows and follow the moves.
    const auto follow = [&](qint32 s) {
        while (s >= 0 && !m_entries[size_t(s)].keyword)
            s = m_entries[size_t(s)].extraNext;
        return s < 0 ? -1 : moved[size_t(s)];
    };
    for (auto it = m_orphanExtraHits.begin(); it != m_orphanExtraHits.end();) {
        *it = follow(*it);
        it = *it < 0 ? m_orphanExtraHits.erase(it) : std::next(it);
    }
    // Links of kept entries change in place first: follow() reads only removed ones' links.
    for (Entry& e : m_entries) {
        if (e.keyword) {
            e.extraHead = follow(e.extraHead);
            e.extraNext = follow(e.extraNext);
        }
    }
    std::vector<Entry> kept;
    kept.reserve(m_entries.size() - size_t(m_holes));
    for (Entry& e : m_entries) {
        if (e.keyword)
            kept.push_back(std::move(e));
    }
    m_entries = std::move(kept);
    m_holes = 0;
    rebuildIndex();
}

void KeywordList::dropExtraHits(qsizetype slot)
{
    // The rows filed under the keyword's text as it reads now.
    const QString base = fold(m_entries[size_t(slot)].keyword->text());
    qint32 row = -1;
    if (m_entries[size_t(slot)].key == base) {
        row = std::exchange(m_entries[size_t(slot)].extraHead, -1);
    } else {
        const qsizetype owner = slotOf(base, keyHash(base));
        if (owner >= 0) {
            row = std::exchange(m_entries[size_t(owner)].extraHead, -1);
        } else if (const auto it = m_orphanExtraHits.find(base); it != m_orphanExtraHits.end()) {
            row = *it;
            m_orphanExtraHits.erase(it);
        }
    }
    while (row >= 0) {
        Entry& e = m_entries[size_t(row)];
        const qint32 next = std::exchange(e.extraNext, -1);
        if (e.keyword && e.keyword->isExtraHit() && fold(e.keyword->extraHitOf()) == base)
            removeSlot(row);
        row = next;
    }
}

bool KeywordList::isValidKeyword(const QString& text)
{
    if (text.trimmed().isEmpty() || text.contains(u';'))
        return false;
    return !TextRules::hasControlCharacter(text);
}

bool KeywordList::stripCountSuffix(QString& text)
{
    const qsizetype open = text.lastIndexOf(u'(');
    if (open < 0 || text.size() - open > 4 || !text.endsWith(u')'))
        return false;
    text.truncate(open);
    return true;
}

void KeywordList::beginRun()
{
    m_today.clear();
    m_locale.reset();
}

const QString& KeywordList::todayText()
{
    if (m_today.isEmpty())
        m_today = platform::shortDate(platform::Clock::today());
    return m_today;
}

const QLocale& KeywordList::numberLocale()
{
    if (!m_locale)
        m_locale = QLocale::system();
    return *m_locale;
}

QString KeywordList::projectFolder() const
{
    return ProjectFiles::makeFolder(m_projectName);
}

bool KeywordList::hasProjectFolder(const QString& label) const
{
    if (!projectFolder().isEmpty())
        return true;
    logError(label, platform::err::PathNotFound);
    return false;
}

void KeywordList::load()
{
    static const QString label = QStringLiteral("frmAutoBidetting_LoadKeywords error : ");
    if (projectFolder().isEmpty()) {
        logError(label, platform::err::BadFileName);
        return;
    }
    const QString file = ProjectFiles::keywordListFile(m_projectName);
    m_refusal.clear();
    // A link to a missing file is a missing list: the first save writes the file at the
    // link's end.
    const int openError = platform::fileReadError(file);
    if (openError == ENOENT)
        return;
    if (openError != 0) {
        clear();
        const QString reason = platform::systemErrorText(openError);
        m_refusal = QStringLiteral("not written while the keyword list cannot be opened (") + reason + u')';
        DamagedProjectFiles::notOpened(QStringLiteral("keyword list"), file, reason, label);
        return;
    }
    clear();
    const QString fileText = TextFiles::read(file);
    // An end-of-file mark that older editors leave is no line.
    const QStringView text = TextRules::withoutEndOfFileMark(fileText);
    int lineNumber = 0;
    int lines = 0;
    QList<int> unread;
    forEachLine(text, [&](QStringView line) {
        ++lineNumber;
        if (line.trimmed().isEmpty())
            return;
        ++lines;
        try {
            // The program never writes one: the line is damaged, whatever keyword it seems to
            // hold (a block of NUL bytes before a keyword's text).
            if (TextRules::hasC0Control(line))
                throw platform::AppError(platform::err::TypeMismatch);
            const qsizetype semi = line.lastIndexOf(u';');
            // ";" separates the fields of both keyword files: a keyword holding one would be
            // filed under another text and its results never found again.
            if (line.indexOf(u';') != semi)
                throw platform::AppError(platform::err::TypeMismatch);
            const QStringView keywordText = (semi < 0 ? line : line.left(semi)).trimmed();
            const int optimize = optimizeValue(semi < 0 ? QStringView() : line.sliced(semi + 1));
            if (keywordText.isEmpty())
                return;
            auto keyword = makeKeyword();
            keyword->setText(keywordText.toString());
            keyword->setOptimized(optimize != 0);
            if (!insert(keyword, -1))
                throw platform::AppError(platform::err::DuplicateKey);
        } catch (const platform::AppError& e) {
            ErrorLog::write(label + e.description());
            unread.append(lineNumber);
        }
    });
    if (unread.isEmpty())
        return;
    // The next save writes the list without the lines that could not be read, and the next
    // results save drops their keywords' results: both are kept as they are first.
    DamagedProjectFiles::Finding finding;
    finding.kind = QStringLiteral("keyword list");
    finding.file = file;
    finding.unread = QString::number(unread.size()) + QStringLiteral(" of ") + QString::number(lines) +
                     (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) +
                     (unread.size() == 1 ? QStringLiteral(" (line ") : QStringLiteral(" (lines ")) +
                     DamagedProjectFiles::numberList(unread) + u')';
    finding.rest = unread.size() == lines ? QStringLiteral("no keyword is loaded")
                                          : QStringLiteral("the other lines are loaded");
    finding.logLabel = label;
    finding.companions = ProjectFiles::resultsFiles(m_projectName);
    finding.companionsName = QStringLiteral("the project's engine results");
    if (!DamagedProjectFiles::keep(finding)) {
        m_refusal = QStringLiteral("not written while the damaged keyword list cannot be copied to keep it");
        return;
    }
    // The copies hold what was there: the list is written anew from what was read, as the
    // next save would write it, so that the damage ends with this one set of copies and one
    // message rather than coming back, copied again, at every reload after a results save.
    QString error;
    if (!platform::writeFileAtomically(file, {listFileText(), "\r\n"}, &error))
        ErrorLog::write(QStringLiteral("clsKeywords_SaveKeywords") + error);
}

void KeywordList::loadResults()
{
    if (count() == 0)
        return;
    const QString file = ProjectFiles::resultsFile(m_projectName, m_engine);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    try {
        const QString text = TextFiles::read(file);
        forEachLine(text, [&](QStringView line) {
            if (line.isEmpty())
                return;
            // The first eight ";"-separated fields; later ones are ignored.
            QStringView f[8];
            qsizetype from = 0;
            for (int i = 0; i < 7; ++i) {
                const qsizetype semi = line.indexOf(u';', from);
                if (semi < 0)
                    return;
                f[i] = line.sliced(from, semi - from);
                from = semi + 1;
            }
            const qsizetype end = line.indexOf(u';', from);
            f[7] = line.sliced(from, (end < 0 ? line.size() : end) - from);
            const QStringView keywordText = f[0].trimmed();
            if (keywordText.isEmpty())
                return;
            qsizetype slot = lookUp(keywordText);
            if (slot < 0) {
                // Rows for further matches come back only beside the keyword they belong to;
                // the results of a removed keyword are left behind.
                const QStringView base = countSuffixBase(keywordText);
                const qsizetype baseSlot = base.isEmpty() ? -1 : lookUp(base);
                if (baseSlot < 0)
                    return;
                const Keyword& baseKeyword = *m_entries[size_t(baseSlot)].keyword;
                if (baseKeyword.isExtraHit())
                    return;
                auto keyword = makeKeyword();
                keyword->setText(keywordText.toString());
                keyword->setExtraHitOf(baseKeyword.text());
                if (!insert(keyword, -1))
                    return;
                slot = qsizetype(m_entries.size()) - 1;
            }
            Keyword& keyword = *m_entries[size_t(slot)].keyword;
            keyword.setResultCount(sharedValue(f[1]));
            keyword.setPosition(sharedValue(f[2]));
            keyword.setPage(sharedValue(f[3]));
            keyword.setLastPosition(sharedValue(f[4]));
            keyword.setChange(sharedValue(f[5]));
            keyword.setUrl(sharedValue(f[6]));
            keyword.setStatus(sharedValue(f[7]));
        });
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_FillKeywordsValueFromLookup error: ") + e.description());
    }
}

std::array<const QString*, 8> KeywordList::resultFields(const Keyword& k)
{
    return {&k.m_text,         &k.m_resultCount, &k.m_position, &k.m_page,
            &k.m_lastPosition, &k.m_change,      &k.m_url,      &k.m_status};
}

QByteArray KeywordList::listFileText()
{
    // The list file splits at a line's last ";": only line breaks need care.
    const auto line = [](const Keyword& k) {
        return std::pair{std::array<const QString*, 1>{&k.m_text},
                         k.isOptimized() ? kOptimizedEnd : kNotOptimizedEnd};
    };
    // The room for every line is taken at once (exactly, for ASCII lines): a text that grew
    // step by step would be copied whole whenever its block could not grow in place.
    qsizetype size = 0;
    for (const KeywordPtr& keyword : keywords()) {
        if (!keyword->isExtraHit()) {
            const auto [fields, end] = line(*keyword);
            size += lineSize(fields, end);
        }
    }
    QByteArray bytes;
    bytes.reserve(size);
    for (const KeywordPtr& keyword : keywords()) {
        if (!keyword->isExtraHit()) {
            const auto [fields, end] = line(*keyword);
            appendLine(bytes, fields, end, false);
        }
    }
    return bytes;
}

std::optional<std::pair<QString, QByteArray>> KeywordList::listFile(QString* refusal)
{
    static const QString label = QStringLiteral("clsKeywords_SaveKeywords");
    if (m_projectName.isEmpty()) {
        logError(label, platform::err::BadFileName);
        return std::nullopt;
    }
    const QString file = ProjectFiles::keywordListFile(m_projectName);
    if (!m_refusal.isEmpty()) {
        // Refused as a failed save is told, so that nothing typed is lost without a word.
        logError(label, platform::err::PathFileAccess);
        if (refusal)
            *refusal = m_refusal;
        return std::make_pair(file, QByteArray());
    }
    if (!hasProjectFolder(label))
        return std::nullopt;
    return std::make_pair(file, listFileText());
}

bool KeywordList::save()
{
    QString refusal;
    const auto fileText = listFile(&refusal);
    return writeNow(fileText, refusal, m_queuedListSave);
}

bool KeywordList::writeNow(const std::optional<std::pair<QString, QByteArray>>& fileText,
                           const QString& refusal, QFuture<QString> queued)
{
    if (!fileText)
        return false;
    // A queued write of the file would otherwise land after this one, with the older text.
    if (queued.isValid() && !queued.isFinished())
        queued.waitForFinished();
    if (!refusal.isEmpty()) {
        platform::reportSaveFailure(fileText->first, refusal);
        return false;
    }
    platform::setBusyCursor(true);
    const bool ok = TextFiles::saveEncoded(fileText->first, fileText->second);
    platform::setBusyCursor(false);
    return ok;
}

QFuture<QString> KeywordList::queueSave(QString* path)
{
    QString refusal;
    auto fileText = listFile(&refusal);
    m_queuedListSave = queueWrite(std::move(fileText), refusal, path);
    return m_queuedListSave;
}

std::optional<std::pair<QString, QByteArray>> KeywordList::resultsFileText(QString* refusal)
{
    static const QString label = QStringLiteral("clsKeywords_SaveKeywordResults");
    if (m_projectName.isEmpty())
        return std::nullopt;
    const QString file = ProjectFiles::resultsFile(m_projectName, m_engine);
    if (file.isEmpty()) {
        logError(label, platform::err::BadFileName);
        return std::nullopt;
    }
    if (!m_refusal.isEmpty()) {
        logError(label, platform::err::PathFileAccess);
        if (refusal)
            *refusal = m_refusal;
        return std::make_pair(file, QByteArray());
    }
    if (!hasProjectFolder(label))
        return std::nullopt;
    // The room for every line at once, as for the list file; a separator or line break inside
    // a value would shift every later field, so it is written as a blank.
    qsizetype size = 0;
    for (const KeywordPtr& k : keywords())
        size += lineSize(resultFields(*k), kLineEnd);
    QByteArray bytes;
    bytes.reserve(size);
    for (const KeywordPtr& k : keywords())
        appendLine(bytes, resultFields(*k), kLineEnd, true);
    return std::make_pair(file, bytes);
}

bool KeywordList::saveResults()
{
    QString refusal;
    const auto fileText = resultsFileText(&refusal);
    return writeNow(fileText, refusal, m_queuedResultsSave);
}

QFuture<QString> KeywordList::queueResultsSave(QString* path)
{
    QString refusal;
    auto fileText = resultsFileText(&refusal);
    m_queuedResultsSave = queueWrite(std::move(fileText), refusal, path);
    return m_queuedResultsSave;
}

QFuture<QString> KeywordList::queueWrite(std::optional<std::pair<QString, QByteArray>> fileText,
                                         const QString& refusal, QString* path)
{
    if (!fileText)
        return {};
    if (path)
        *path = fileText->first;
    // Refused: the write's error is the refusal, told where the run tells its failed writes.
    if (!refusal.isEmpty())
        return QtFuture::makeReadyFuture(refusal);
    return platform::writequeue::run([fileText = std::move(*fileText)] {
        QString error;
        platform::writeFileAtomically(fileText.first, {fileText.second, "\r\n"}, &error);
        return error;
    });
}

bool KeywordList::setCount(const QString& keyword, const QString& count)
{
    return applyResult(keyword, ResultField::Count, count);
}

bool KeywordList::clearPositions(const QString& keyword)
{
    const bool known = applyResult(keyword, ResultField::LastPosition, QString());
    applyResult(keyword, ResultField::Position, QString());
    return known;
}

bool KeywordList::setPosition(const QString& keyword, int position, int page, const QString& url)
{
    const bool known = applyResult(keyword, ResultField::Position, QString::number(position));
    applyResult(keyword, ResultField::Url, url);
    applyResult(keyword, ResultField::Page, QString::number(page));
    return known;
}

bool KeywordList::setFurtherMatch(const QString& keyword, int match, int position, int page,
                                  const QString& url)
{
    const QString row = keyword + u'(' + QString::number(match) + u')';
    const qsizetype slot = findSlot(row);
    if (slot >= 0) {
        // The row of another keyword, or a keyword the user typed: never this match's.
        const Keyword& existing = *m_entries[size_t(slot)].keyword;
        if (!existing.isExtraHit() || fold(existing.extraHitOf()) != fold(keyword))
            return false;
    }
    applyResult(row, ResultField::Position, QString::number(position));
    applyResult(row, ResultField::Url, url);
    applyResult(row, ResultField::Page, QString::number(page));
    return true;
}

bool KeywordList::setStatus(const QString& keyword, const QString& status)
{
    return applyResult(keyword, ResultField::Status, status);
}

bool KeywordList::applyResult(const QString& text, ResultField field, const QString& value)
{
    try {
        const qsizetype slot = findSlot(text);
        if (slot < 0) {
            auto made = makeKeyword();
            made->setText(text);
            if (field == ResultField::Position) {
                made->setPosition(sharedValue(value));
                made->setStatus(todayText());
                const QStringView base = countSuffixBase(text);
                const qsizetype baseSlot = base.isEmpty() ? -1 : findSlot(base);
                if (baseSlot >= 0) {
                    const Keyword& baseKeyword = *m_entries[size_t(baseSlot)].keyword;
                    if (!baseKeyword.isExtraHit())
                        made->setExtraHitOf(baseKeyword.text());
                }
            }
            if (!made->isExtraHit() && !isValidKeyword(text))
                return false;
            // The parser's next values are for this new row.
            if (insert(made, -1))
                remember(text, qsizetype(m_entries.size()) - 1);
            return false;
        }
        Keyword& keyword = *m_entries[size_t(slot)].keyword;
        switch (field) {
        case ResultField::Count:
            keyword.setResultCount(sharedValue(value));
            break;
        case ResultField::LastPosition:
            keyword.setLastPosition(keyword.position());
            // A new lookup of this keyword starts: its further matches of earlier runs go.
            dropExtraHits(slot);
            break;
        case ResultField::Position: {
            keyword.setPosition(sharedValue(value));
            const QString cur = keyword.position();
            const QString last = keyword.lastPosition();
            if (!cur.isEmpty() && last.isEmpty()) {
                keyword.setChange(sharedValue(cur + u'+'));
            } else if (!cur.isEmpty()) {
                const QLocale& locale = numberLocale();
                const double d = positionValue(last, locale) - positionValue(cur, locale);
                keyword.setChange(changeText(d, d > 0));
            } else if (!last.isEmpty()) {
                keyword.setChange(sharedValue(u'-' + last));
                keyword.setPage(QString());
            }
            break;
        }
        case ResultField::Page:
            keyword.setPage(sharedValue(value));
            break;
        case ResultField::Url:
            keyword.setUrl(sharedValue(value));
            break;
        case ResultField::Status:
            keyword.setStatus(sharedValue(value));
            break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString KeywordList::changeText(double d, bool plus)
{
    // Whole changes of up to a few hundred places are the rule; each text is made once.
    constexpr int kMost = 300;
    const auto whole = qint64(d);
    if (d == double(whole) && whole >= -kMost && whole <= kMost) {
        if (m_changeTexts.empty())
            m_changeTexts.resize(2 * kMost + 1);
        QString& cached = m_changeTexts[size_t(whole + kMost)];
        if (cached.isEmpty())
            cached = plus ? u'+' + QString::number(whole) : QString::number(whole);
        return cached;
    }
    const QString number = numberText(d, numberLocale());
    return plus ? u'+' + number : number;
}

QString& KeywordList::valueSlot(QStringView value)
{
    if (m_values.empty())
        m_values.resize(kSharedValues);
    return m_values[qHash(value, 0) & (kSharedValues - 1)];
}

QString KeywordList::sharedValue(const QString& value)
{
    if (value.isEmpty())
        return value;
    QString& cached = valueSlot(value);
    if (cached != value)
        cached = value;
    return cached;
}

QString KeywordList::sharedValue(QStringView value)
{
    if (value.isEmpty())
        return value.toString();
    QString& cached = valueSlot(value);
    if (cached != value)
        cached = value.toString();
    return cached;
}
