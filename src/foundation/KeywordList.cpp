#include "foundation/KeywordList.h"

#include "foundation/ErrorLog.h"
#include "foundation/ProjectFiles.h"
#include "foundation/TextFiles.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/NumberRules.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The results file has no quoting: a separator or line break inside a value would shift
// every later field, so it is written as a blank. Appends value so to out.
void appendField(QString& out, const QString& value)
{
    const qsizetype from = out.size();
    out += value;
    for (qsizetype i = from; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == u';' || c == u'\r' || c == u'\n' || c == QChar(0))
            out[i] = u' ';
    }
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

// The base text of a row the result parser files for a further match: the text before a
// trailing "(digits)". "" when the text has no such ending.
QString countSuffixBase(const QString& text)
{
    if (!text.endsWith(u')'))
        return {};
    const qsizetype open = text.lastIndexOf(u'(');
    if (open <= 0)
        return {};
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
    ErrorLog::write(label + platform::errorDescription(number));
}

} // namespace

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
    // The parser files several fields of a keyword and of its further-match row in a row:
    // the last two hits save the fold and the hash probe.
    for (const Found& f : m_found) {
        if (f.keyword && text == f.text)
            return f.keyword;
    }
    const auto it = m_index.constFind(fold(text));
    if (it == m_index.constEnd())
        return nullptr;
    const KeywordPtr& keyword = m_entries[size_t(*it)].keyword;
    remember(text, keyword);
    return keyword;
}

void KeywordList::remember(const QString& text, const KeywordPtr& keyword) const
{
    m_found[1] = std::move(m_found[0]);
    m_found[0] = Found{text, keyword};
}

void KeywordList::forget(const KeywordPtr& keyword) const
{
    for (Found& f : m_found) {
        if (!keyword || f.keyword == keyword)
            f = Found{};
    }
}

void KeywordList::clear()
{
    forget(nullptr);
    m_entries.clear();
    m_index.clear();
    m_holes = 0;
    m_list.clear();
    m_listValid = true;
    m_extraHits.clear();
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
    const auto it = m_index.constFind(fold(text));
    if (it == m_index.constEnd())
        return false;
    removeSlot(*it);
    return true;
}

bool KeywordList::add(const QString& text, int before)
{
    auto keyword = std::make_shared<Keyword>();
    keyword->setText(text);
    return addKeyword(keyword, before);
}

bool KeywordList::addKeyword(const KeywordPtr& keyword, int before)
{
    if (!keyword || !isValidKeyword(keyword->text()))
        return false;
    return insert(keyword, before);
}

bool KeywordList::insert(const KeywordPtr& keyword, int before)
{
    const QString key = fold(keyword->text());
    if (key.isEmpty())
        return false;
    if (before >= 1 && before <= count()) {
        if (m_index.contains(key))
            return false;
        compact();
        const auto at = qsizetype(before - 1);
        m_entries.insert(m_entries.begin() + at, Entry{key, keyword});
        for (qsizetype i = at; i < qsizetype(m_entries.size()); ++i)
            m_index.insert(m_entries[size_t(i)].key, i);
        m_listValid = false;
    } else {
        // One probe: a new key grows the index.
        const qsizetype size = m_index.size();
        qsizetype& slot = m_index[key];
        if (m_index.size() == size)
            return false;
        slot = qsizetype(m_entries.size());
        m_entries.push_back(Entry{key, keyword});
        if (m_listValid)
            m_list.append(keyword);
    }
    if (keyword->isExtraHit())
        m_extraHits[fold(keyword->extraHitOf())].append(key);
    return true;
}

void KeywordList::removeSlot(qsizetype slot)
{
    Entry& e = m_entries[size_t(slot)];
    forget(e.keyword);
    m_index.remove(e.key);
    e.keyword.reset();
    ++m_holes;
    m_listValid = false;
}

void KeywordList::compact() const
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
    m_index.reserve(qsizetype(m_entries.size()));
    for (qsizetype i = 0; i < qsizetype(m_entries.size()); ++i)
        m_index.insert(m_entries[size_t(i)].key, i);
    m_holes = 0;
}

void KeywordList::dropExtraHits(const QString& foldedBase)
{
    const QList<QString> keys = m_extraHits.take(foldedBase);
    for (const QString& key : keys) {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            continue;
        const KeywordPtr& row = m_entries[size_t(*it)].keyword;
        if (row->isExtraHit() && fold(row->extraHitOf()) == foldedBase)
            removeSlot(*it);
    }
}

bool KeywordList::isValidKeyword(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text) {
        if (c == u';' || c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    }
    return true;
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
    m_listUnreadable = false;
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return;
    if (!info.isFile() || !QFile(file).open(QIODevice::ReadOnly)) {
        m_listUnreadable = true;
        logError(label, platform::err::PathFileAccess);
        return;
    }
    clear();
    const QString text = TextFiles::read(file);
    for (const QString& line : platform::splitLines(text)) {
        if (line.isEmpty())
            continue;
        try {
            const qsizetype semi = line.lastIndexOf(u';');
            // ";" separates the fields of both keyword files: a keyword holding one would be
            // filed under another text and its results never found again.
            if (line.indexOf(u';') != semi)
                throw platform::AppError(platform::err::TypeMismatch);
            const QString keywordText = semi < 0 ? line.trimmed() : line.left(semi).trimmed();
            const int optimize = NumberRules::toInt16(semi < 0 ? QString() : line.mid(semi + 1));
            if (keywordText.isEmpty())
                continue;
            auto keyword = std::make_shared<Keyword>();
            keyword->setText(keywordText);
            keyword->setOptimized(optimize != 0);
            if (!insert(keyword, -1))
                throw platform::AppError(platform::err::DuplicateKey);
        } catch (const platform::AppError& e) {
            ErrorLog::write(label + e.description());
        }
    }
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
        for (const QString& line : platform::splitLines(text)) {
            if (line.isEmpty())
                continue;
            const QStringList f = line.split(u';');
            if (f.size() < 8)
                continue;
            const QString keywordText = f.at(0).trimmed();
            if (keywordText.isEmpty())
                continue;
            KeywordPtr keyword = find(keywordText);
            if (!keyword) {
                // Rows for further matches come back only beside the keyword they belong to;
                // the results of a removed keyword are left behind.
                const QString base = countSuffixBase(keywordText);
                const KeywordPtr baseKeyword = base.isEmpty() ? nullptr : find(base);
                if (!baseKeyword || baseKeyword->isExtraHit())
                    continue;
                keyword = std::make_shared<Keyword>();
                keyword->setText(keywordText);
                keyword->setExtraHitOf(baseKeyword->text());
                if (!insert(keyword, -1))
                    continue;
            }
            keyword->setResultCount(f.at(1));
            keyword->setPosition(f.at(2));
            keyword->setPage(f.at(3));
            keyword->setLastPosition(f.at(4));
            keyword->setChange(f.at(5));
            keyword->setUrl(f.at(6));
            keyword->setStatus(f.at(7));
        }
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_FillKeywordsValueFromLookup error: ") + e.description());
    }
}

bool KeywordList::save()
{
    static const QString label = QStringLiteral("clsKeywords_SaveKeywords");
    if (m_listUnreadable) {
        logError(label, platform::err::PathFileAccess);
        return false;
    }
    if (m_projectName.isEmpty()) {
        logError(label, platform::err::BadFileName);
        return false;
    }
    if (!hasProjectFolder(label))
        return false;
    platform::setBusyCursor(true);
    QString text;
    for (const KeywordPtr& keyword : keywords()) {
        if (keyword->isExtraHit())
            continue;
        text += listText(keyword->text()) +
                (keyword->isOptimized() ? QStringLiteral(";-1") : QStringLiteral(";0")) + kCrLf;
    }
    const bool ok = TextFiles::save(ProjectFiles::keywordListFile(m_projectName), text);
    platform::setBusyCursor(false);
    return ok;
}

bool KeywordList::saveResults()
{
    static const QString label = QStringLiteral("clsKeywords_SaveKeywordResults");
    if (m_listUnreadable) {
        logError(label, platform::err::PathFileAccess);
        return false;
    }
    if (m_projectName.isEmpty())
        return false;
    const QString file = ProjectFiles::resultsFile(m_projectName, m_engine);
    if (file.isEmpty()) {
        logError(label, platform::err::BadFileName);
        return false;
    }
    if (!hasProjectFolder(label))
        return false;
    platform::setBusyCursor(true);
    QString text;
    text.reserve(count() * 64);
    const QChar sep = u';';
    for (const KeywordPtr& k : keywords()) {
        // Appended in place: no temporary text per field or line.
        appendField(text, k->text());
        for (const QString& field : {k->resultCount(), k->position(), k->page(), k->lastPosition(),
                                     k->change(), k->url(), k->status()}) {
            text += sep;
            appendField(text, field);
        }
        text += kCrLf;
    }
    const bool ok = TextFiles::save(file, text);
    platform::setBusyCursor(false);
    return ok;
}

bool KeywordList::updateResult(const QString& text, const QString& field, const QString& value)
{
    const auto is = [&](const char* name) {
        return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    try {
        const KeywordPtr keyword = find(text);
        if (!keyword) {
            auto made = std::make_shared<Keyword>();
            made->setText(text);
            const QString base = countSuffixBase(text);
            const KeywordPtr baseKeyword = base.isEmpty() ? nullptr : find(base);
            if (is("CurPos")) {
                made->setPosition(value);
                made->setStatus(todayText());
                if (baseKeyword && !baseKeyword->isExtraHit())
                    made->setExtraHitOf(baseKeyword->text());
            }
            if (!made->isExtraHit() && !isValidKeyword(text))
                return false;
            // The parser's next values are for this new row.
            if (insert(made, -1))
                remember(text, made);
            return false;
        }
        if (is("Count")) {
            keyword->setResultCount(value);
        } else if (is("LastPos")) {
            keyword->setLastPosition(keyword->position());
            // A new lookup of this keyword starts: its further matches of earlier runs go.
            dropExtraHits(fold(keyword->text()));
        } else if (is("CurPos")) {
            keyword->setPosition(value);
            const QString cur = keyword->position();
            const QString last = keyword->lastPosition();
            if (!cur.isEmpty() && last.isEmpty()) {
                keyword->setChange(cur + u'+');
            } else if (!cur.isEmpty()) {
                const QLocale& locale = numberLocale();
                const double d = positionValue(last, locale) - positionValue(cur, locale);
                keyword->setChange(d > 0 ? u'+' + numberText(d, locale) : numberText(d, locale));
            } else if (!last.isEmpty()) {
                keyword->setChange(u'-' + last);
                keyword->setPage(QString());
            }
        } else if (is("Page")) {
            keyword->setPage(value);
        } else if (is("URL")) {
            keyword->setUrl(value);
        } else if (is("Status")) {
            keyword->setStatus(value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
