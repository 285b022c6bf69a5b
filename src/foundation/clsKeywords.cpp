/*
 * Holds one project's keywords for one engine and moves them between two text files:
 * "Keywords.dat" with one "text;flag" line per keyword, and the engine's results file with eight
 * ";" fields per row. Entries sit in a vector with a folded-text hash index; removal leaves holes
 * that compact() closes lazily, and Keywords() rebuilds a cached list only when order has changed.
 * Extra-hit rows are tracked per folded base so a new lookup can drop them in one call.
 * LoadKeywords must run before FillKeywordsLookupValue, which returns at once on an empty list and
 * fills only rows whose keyword or base is already present.
 */
#include "foundation/clsKeywords.h"

#include "foundation/clsAccount.h"
#include "foundation/clsFileController.h"
#include "foundation/modCommon.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/PathName.h"
#include "platform/RunTime.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// Line ending of every row written to both files.
const QString kCrLf = QStringLiteral("\r\n");

// The results file has no quoting: a separator or line break inside a value would shift
// every later field, so it is written as a blank.
QString fieldText(const QString& value)
{
    QString out = value;
    for (QChar& c : out) {
        // Each of these becomes one space, so the text keeps its length: "a;b" is written as "a
        // b".
        if (c == u';' || c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    }
    return out;
}

// The keyword list file splits at a line's last ";", so only line breaks need care.
QString listText(const QString& value)
{
    QString out = value;
    for (QChar& c : out) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    }
    return out;
}

// A position as a number; an empty or non-numeric text counts as 0.
double positionValue(const QString& s)
{
    try {
        // Checking IsNumeric first keeps the usual blank or text positions from throwing; the
        // catch covers a CDbl failure on text that IsNumeric let through.
        return vb::IsNumeric(s) ? vb::CDbl(s) : 0.0;
    } catch (const platform::VbError&) {
        return 0.0;
    }
}

QString numberText(double d)
{
    // Whole values print without a fraction (3.0 gives "3"); others use the system locale with up
    // to 15 significant digits.
    if (d == double(qint64(d)))
        return QString::number(qint64(d));
    return QLocale::system().toString(d, 'g', 15);
}

// The base text of a row the result parser files for a further match: the text before a
// trailing "(digits)". "" when the text has no such ending.
QString countSuffixBase(const QString& text)
{
    if (!text.endsWith(u')'))
        return {};
    const qsizetype open = text.lastIndexOf(u'(');
    // A "(" at index 0 leaves no base, so "(3)" is refused as well as a text with no "(".
    if (open <= 0)
        return {};
    // The digits between the last "(" and the final ")": for "iphone(3)" open is 6 and mid(7, 1)
    // is "3", so the base is "iphone". "x()" and "x(a)" give "".
    const QString number = text.mid(open + 1, text.size() - open - 2).trimmed();
    if (number.isEmpty())
        return {};
    for (const QChar c : number) {
        if (!c.isDigit())
            return {};
    }
    return text.left(open);
}

void logError(const QString& label, int number)
{
    modCommon::WriteErrorLog(label + platform::errorDescription(number));
}

} // namespace

const QList<clsKeywords::KeywordPtr>& clsKeywords::Keywords() const
{
    // The cache is rebuilt after compacting, so it never holds a removed keyword.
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

int clsKeywords::Count() const
{
    // Holes still sit in m_entries until compact(), so they are subtracted here.
    return int(qsizetype(m_entries.size()) - m_holes);
}

QString clsKeywords::GetKeyword(int i) const
{
    return Item(i)->Keyword();
}

clsKeywords::KeywordPtr clsKeywords::Item(int i) const
{
    // The bound is checked against the live count before compact(), so index i-1 then names the
    // i-th live row.
    if (i < 1 || i > Count())
        throw platform::VbError(platform::err::SubscriptOutOfRange);
    compact();
    return m_entries[size_t(i - 1)].keyword;
}

clsKeywords::KeywordPtr clsKeywords::Find(const QString& sKeyword) const
{
    const auto it = m_index.constFind(fold(sKeyword));
    // removeAt erases the index entry, so a slot found here never holds a hole.
    return it == m_index.constEnd() ? nullptr : m_entries[size_t(*it)].keyword;
}

void clsKeywords::RemoveAll()
{
    m_entries.clear();
    m_index.clear();
    m_holes = 0;
    m_list.clear();
    // An empty list is already correct, so the cache stays valid.
    m_listValid = true;
    m_extraHits.clear();
}

void clsKeywords::Remove(int index)
{
    if (index < 1 || index > Count())
        throw platform::VbError(platform::err::SubscriptOutOfRange);
    // Slots only match 1-based positions once holes are closed.
    compact();
    removeAt(index - 1);
}

bool clsKeywords::Remove(const QString& sKey)
{
    const auto it = m_index.constFind(fold(sKey));
    if (it == m_index.constEnd())
        return false;
    // The index always holds current slots, so no compact() is needed before removing by text.
    removeAt(*it);
    return true;
}

bool clsKeywords::Add(const QString& sKeyword, int iBefore)
{
    auto keyword = std::make_shared<clsKeyword>();
    keyword->setKeyword(sKeyword);
    return AddKeyword(keyword, iBefore);
}

bool clsKeywords::AddKeyword(const KeywordPtr& oKeyword, int iBefore)
{
    if (!oKeyword || !IsValidKeyword(oKeyword->Keyword()))
        return false;
    return insert(oKeyword, iBefore);
}

bool clsKeywords::insert(const KeywordPtr& oKeyword, int iBefore)
{
    const QString key = fold(oKeyword->Keyword());
    // Duplicates are refused by folded text, so "Shoes" and "shoes" cannot both be present.
    if (key.isEmpty() || m_index.contains(key))
        return false;
    if (iBefore >= 1 && iBefore <= Count()) {
        // Compacting first makes iBefore count live rows only.
        compact();
        const auto at = qsizetype(iBefore - 1);
        m_entries.insert(m_entries.begin() + at, Entry{key, oKeyword});
        // Every slot from the insertion point onward moved up by one, so each of those keys is
        // re-indexed.
        for (qsizetype i = at; i < qsizetype(m_entries.size()); ++i)
            m_index.insert(m_entries[size_t(i)].key, i);
        m_listValid = false;
    } else {
        // The new slot is the size before the push.
        m_index.insert(key, qsizetype(m_entries.size()));
        m_entries.push_back(Entry{key, oKeyword});
        // An invalid cache is rebuilt in full later, so only a valid one is extended.
        if (m_listValid)
            m_list.append(oKeyword);
    }
    if (oKeyword->IsExtraHit())
        m_extraHits[fold(oKeyword->ExtraHitOf())].append(key);
    return true;
}

void clsKeywords::removeAt(qsizetype slot)
{
    Entry& e = m_entries[size_t(slot)];
    m_index.remove(e.key);
    // The key stays in the entry until compact(); only the null pointer marks the hole.
    e.keyword.reset();
    ++m_holes;
    m_listValid = false;
}

void clsKeywords::compact() const
{
    if (m_holes == 0)
        return;
    std::vector<Entry> kept;
    kept.reserve(m_entries.size() - size_t(m_holes));
    for (Entry& e : m_entries) {
        if (e.keyword)
            kept.push_back(std::move(e));
    }
    m_entries = std::move(kept);
    m_index.clear();
    // Slots change during compaction, so the whole index is rebuilt from the kept order.
    m_index.reserve(qsizetype(m_entries.size()));
    for (qsizetype i = 0; i < qsizetype(m_entries.size()); ++i)
        m_index.insert(m_entries[size_t(i)].key, i);
    m_holes = 0;
}

void clsKeywords::dropExtraHits(const QString& foldedBase)
{
    // take() also clears the base's record, so a second call finds nothing.
    const QList<QString> keys = m_extraHits.take(foldedBase);
    for (const QString& key : keys) {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            continue;
        const KeywordPtr& row = m_entries[size_t(*it)].keyword;
        // A key may since have been removed and re-added as an ordinary keyword or under another
        // base; only rows still marked for this base go.
        if (row->IsExtraHit() && fold(row->ExtraHitOf()) == foldedBase)
            removeAt(*it);
    }
}

bool clsKeywords::IsValidKeyword(const QString& sKeyword)
{
    // A text of only spaces is refused as blank; other spaces are allowed.
    if (sKeyword.trimmed().isEmpty())
        return false;
    for (const QChar c : sKeyword) {
        if (c == u';' || c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    }
    return true;
}

QString clsKeywords::EngineFileStem(const QString& sEngine)
{
    QString stem = sEngine;
    // Only the four characters go; "Web (A.B.)" gives "Web AB".
    stem.remove(u'(').remove(u')').remove(u',').remove(u'.');
    return stem;
}

QString clsKeywords::KeywordListFile(const QString& sAccountName)
{
    const QString folder = clsAccount::ProjectFolder(sAccountName);
    // Without a usable project folder no path is built, so callers can test for "".
    return folder.isEmpty() ? QString() : platform::childPath(folder, QStringLiteral("Keywords.dat"));
}

QString clsKeywords::ResultsFile(const QString& sAccountName, const QString& sEngine)
{
    const QString folder = clsAccount::ProjectFolder(sAccountName);
    QString stem = EngineFileStem(sEngine);
    if (folder.isEmpty() || stem.isEmpty())
        return {};
    // An engine named like the project or like the keyword list must not overwrite them.
    if (stem.compare(sAccountName, Qt::CaseInsensitive) == 0 ||
        stem.compare(QLatin1String("Keywords"), Qt::CaseInsensitive) == 0)
        stem += QStringLiteral(" results");
    return platform::childPath(folder, stem, QStringLiteral(".dat"));
}

QString clsKeywords::projectFolder() const
{
    // Creates the folder when it is missing; an empty result means it could not be made.
    return clsAccount::MakeProjectFolder(m_AccountName);
}

bool clsKeywords::hasProjectFolder(const QString& label) const
{
    if (!projectFolder().isEmpty())
        return true;
    logError(label, platform::err::PathNotFound);
    return false;
}

void clsKeywords::LoadKeywords()
{
    static const QString label = QStringLiteral("frmAutoBidetting_LoadKeywords error : ");
    // This check comes before the file test so a project without a folder is logged, not ignored
    // silently.
    if (projectFolder().isEmpty()) {
        logError(label, platform::err::BadFileName);
        return;
    }
    const QString file = KeywordListFile(m_AccountName);
    // A missing list file leaves the current list untouched, since RemoveAll comes only after this
    // test.
    if (!QFileInfo(file).isFile())
        return;
    RemoveAll();
    const QString text = clsFileController().openTextFile(file);
    for (const QString& line : platform::splitLines(text)) {
        if (line.isEmpty())
            continue;
        // A keyword that holds ";" itself is cut at the last one, so the flag still reads.
        try {
            const qsizetype semi = line.lastIndexOf(u';');
            const QString keywordText = semi < 0 ? line.trimmed() : line.left(semi).trimmed();
            // The flag is what follows the last ";" ("-1" or "0" as SaveKeywords writes it; any
            // nonzero reads as ticked); "red shoes;-1" gives "red shoes" with Optimize on, "a;b;0"
            // gives "a;b" with it off. A CInt failure throws and the line is logged and skipped.
            const int optimize = vb::CInt(semi < 0 ? QString() : line.mid(semi + 1));
            if (keywordText.isEmpty())
                continue;
            auto keyword = std::make_shared<clsKeyword>();
            keyword->setKeyword(keywordText);
            keyword->setOptimize(optimize != 0);
            // insert skips IsValidKeyword, so texts held by the file load as they are; only a
            // repeat is refused.
            if (!insert(keyword, -1))
                throw platform::VbError(platform::err::DuplicateKey);
        } catch (const platform::VbError& e) {
            modCommon::WriteErrorLog(label + e.description());
        }
    }
}

void clsKeywords::FillKeywordsLookupValue()
{
    if (Count() == 0)
        return;
    const QString file = ResultsFile(m_AccountName, m_Engine);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    try {
        const QString text = clsFileController().openTextFile(file);
        for (const QString& line : platform::splitLines(text)) {
            if (line.isEmpty())
                continue;
            const QStringList f = line.split(u';');
            // Rows written by SaveKeywordResults hold exactly eight fields because fieldText
            // blanks every ";"; shorter rows are skipped and any fields past the eighth are
            // ignored.
            if (f.size() < 8)
                continue;
            const QString keywordText = f.at(0).trimmed();
            if (keywordText.isEmpty())
                continue;
            KeywordPtr keyword = Find(keywordText);
            if (!keyword) {
                // Rows for further matches come back only beside the keyword they belong to;
                // the results of a removed keyword are left behind.
                const QString base = countSuffixBase(keywordText);
                const KeywordPtr baseKeyword = base.isEmpty() ? nullptr : Find(base);
                // A further match must belong to an ordinary keyword; a row based on another
                // extra-hit row is dropped.
                if (!baseKeyword || baseKeyword->IsExtraHit())
                    continue;
                keyword = std::make_shared<clsKeyword>();
                keyword->setKeyword(keywordText);
                keyword->setExtraHitOf(baseKeyword->Keyword());
                if (!insert(keyword, -1))
                    continue;
            }
            // The field order matches what SaveKeywordResults writes; only the keyword text is
            // trimmed.
            keyword->setCount(f.at(1));
            keyword->setCurPos(f.at(2));
            keyword->setPage(f.at(3));
            keyword->setLastPosition(f.at(4));
            keyword->setChange(f.at(5));
            keyword->setURL(f.at(6));
            keyword->setStatus(f.at(7));
        }
    } catch (const platform::VbError& e) {
        // A VbError ends the whole read; rows filled before it keep their values.
        modCommon::WriteErrorLog(QStringLiteral("frmAutoBid_FillKeywordsValueFromLookup error: ") +
                                 e.description());
    }
}

bool clsKeywords::SaveKeywords()
{
    static const QString label = QStringLiteral("clsKeywords_SaveKeywords");
    if (m_AccountName.isEmpty()) {
        logError(label, platform::err::BadFileName);
        return false;
    }
    // The project folder is made here when it is missing.
    if (!hasProjectFolder(label))
        return false;
    platform::SetBusyCursor(true);
    QString text;
    for (const KeywordPtr& keyword : Keywords()) {
        if (keyword->IsExtraHit())
            continue;
        text += listText(keyword->Keyword()) +
                (keyword->Optimize() ? QStringLiteral(";-1") : QStringLiteral(";0")) + kCrLf;
    }
    const bool ok = clsFileController().saveTextFile(KeywordListFile(m_AccountName), text);
    platform::SetBusyCursor(false);
    return ok;
}

bool clsKeywords::SaveKeywordResults()
{
    static const QString label = QStringLiteral("clsKeywords_SaveKeywordResults");
    // An empty project name returns without a log entry, unlike SaveKeywords.
    if (m_AccountName.isEmpty())
        return false;
    const QString file = ResultsFile(m_AccountName, m_Engine);
    if (file.isEmpty()) {
        logError(label, platform::err::BadFileName);
        return false;
    }
    if (!hasProjectFolder(label))
        return false;
    platform::SetBusyCursor(true);
    QString text;
    // About 64 characters per row as a first guess, to limit regrowth.
    text.reserve(Count() * 64);
    const QChar sep = u';';
    for (const KeywordPtr& k : Keywords()) {
        // Keyword, Count, CurPos, Page, LastPosition, Change, URL, Status: the order
        // FillKeywordsLookupValue reads as fields 0 to 7.
        text += fieldText(k->Keyword()) + sep + fieldText(k->Count()) + sep + fieldText(k->CurPos()) + sep +
                fieldText(k->Page()) + sep + fieldText(k->LastPosition()) + sep + fieldText(k->Change()) +
                sep + fieldText(k->URL()) + sep + fieldText(k->Status()) + kCrLf;
    }
    const bool ok = clsFileController().saveTextFile(file, text);
    platform::SetBusyCursor(false);
    return ok;
}

bool clsKeywords::UpdateObject(const QString& sKeyword, const QString& sFieldName, const QString& sValue)
{
    const auto is = [&](const char* name) {
        return sFieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    try {
        const KeywordPtr keyword = Find(sKeyword);
        if (!keyword) {
            auto made = std::make_shared<clsKeyword>();
            made->setKeyword(sKeyword);
            const QString base = countSuffixBase(sKeyword);
            const KeywordPtr baseKeyword = base.isEmpty() ? nullptr : Find(base);
            // Only a "CurPos" value is kept on the new row and only then is it marked as an extra
            // hit; other fields add a bare keyword.
            if (is("CurPos")) {
                made->setCurPos(sValue);
                made->setStatus(platform::shortDate(platform::Clock::today()));
                if (baseKeyword && !baseKeyword->IsExtraHit())
                    made->setExtraHitOf(baseKeyword->Keyword());
            }
            // Extra-hit rows skip the character check; their text comes from the result parser.
            if (!made->IsExtraHit() && !IsValidKeyword(sKeyword))
                return false;
            insert(made, -1);
            // False even when the row was added: true reports only an update of an existing
            // keyword, and the result of insert is not used.
            return false;
        }
        if (is("Count")) {
            keyword->setCount(sValue);
        } else if (is("LastPos")) {
            // Copying the current position here makes a following "CurPos" measure Change against
            // the previous run.
            keyword->setLastPosition(keyword->CurPos());
            // A new lookup of this keyword starts: its further matches of earlier runs go.
            dropExtraHits(fold(keyword->Keyword()));
        } else if (is("CurPos")) {
            keyword->setCurPos(sValue);
            const QString cur = keyword->CurPos();
            const QString last = keyword->LastPosition();
            if (!cur.isEmpty() && last.isEmpty()) {
                // A first result with no earlier position reads like "5+".
                keyword->setChange(cur + u'+');
            } else if (!cur.isEmpty()) {
                const double d = positionValue(last) - positionValue(cur);
                // Lower numbers rank higher, so last 8 and cur 5 give "+3", last 3 and cur 5 give
                // "-2", and equal ones give "0".
                keyword->setChange(d > 0 ? u'+' + numberText(d) : numberText(d));
            } else if (!last.isEmpty()) {
                // A keyword that lost its position shows the old one negated, such as "-8", and
                // its page is cleared; with both positions empty Change stays as it was.
                keyword->setChange(u'-' + last);
                keyword->setPage(QString());
            }
        } else if (is("Page")) {
            keyword->setPage(sValue);
        } else if (is("URL")) {
            keyword->setURL(sValue);
        } else if (is("Status")) {
            keyword->setStatus(sValue);
        }
        // An unknown field name still returns true with nothing changed.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
