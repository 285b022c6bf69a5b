#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>
#include <time.h>

namespace platform::IniFile {

namespace {

struct Section
{
    QString name;
    int headerLine = -1;            // -1: lines before the first section header
    QHash<QString, QString> values; // folded key -> value (first wins)
    QStringList keyOrder;
};

struct Stamp
{
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

struct Parsed
{
    Stamp stamp;
    qint64 parsedAtNs = 0;
    QByteArray bytes;
    QStringList lines;
    QList<Section> sections;
    QHash<QString, int> sectionIndex; // folded name -> first section
};

QHash<QString, Parsed>& cache()
{
    static QHash<QString, Parsed> value;
    return value;
}

QString fold(const QString& s)
{
    return s.trimmed().toCaseFolded();
}

bool isSectionHeader(const QString& trimmed)
{
    return trimmed.startsWith(u'[');
}

QString sectionName(const QString& trimmed)
{
    const qsizetype close = trimmed.indexOf(u']');
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

QString cleanValue(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

Parsed parse(const QStringList& lines)
{
    Parsed p;
    p.lines = lines;
    Section current;
    bool inSection = false;
    auto finish = [&] {
        if (!inSection)
            return;
        const QString key = fold(current.name);
        if (!p.sectionIndex.contains(key))
            p.sectionIndex.insert(key, int(p.sections.size()));
        p.sections.append(current);
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (isSectionHeader(trimmed)) {
            finish();
            current = Section();
            current.name = sectionName(trimmed);
            current.headerLine = i;
            inSection = true;
            continue;
        }
        if (!inSection || trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString keyName = trimmed.left(eq).trimmed();
        const QString key = fold(keyName);
        if (current.values.contains(key))
            continue;
        current.values.insert(key, cleanValue(trimmed.mid(eq + 1)));
        current.keyOrder.append(keyName);
    }
    finish();
    return p;
}

qint64 nowNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A parse is trusted by its file stamp alone once the file is older than the coarse
// file-system clock; a file changed just now is compared byte for byte.
constexpr qint64 kStampTrustNs = 2000000000;

const Parsed* load(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache().remove(path);
        return nullptr;
    }
    const Stamp stamp{quint64(st.st_ino), qint64(st.st_size),
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    auto it = cache().find(path);
    if (it != cache().end() && it->stamp == stamp && it->parsedAtNs - stamp.mtimeNs > kStampTrustNs)
        return &*it;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    if (it != cache().end() && it->bytes == bytes) {
        it->stamp = stamp;
        it->parsedAtNs = nowNs();
        return &*it;
    }
    Parsed p = parse(splitLines(decodeText(bytes)));
    p.bytes = bytes;
    p.stamp = stamp;
    p.parsedAtNs = nowNs();
    return &*cache().insert(path, p);
}

// The file's lines, or nullopt when it exists but cannot be read: a write must then not
// replace it with the one new value.
std::optional<QStringList> currentLines(const QString& path)
{
    if (const Parsed* p = load(path))
        return p->lines;
    if (QFileInfo::exists(path))
        return std::nullopt;
    return QStringList();
}

bool unreadable(QString* error)
{
    if (error)
        *error = QStringLiteral("Path/File access error");
    return false;
}

bool store(const QString& path, const QStringList& lines, QString* error)
{
    QString text = lines.join(QStringLiteral("\r\n"));
    if (!lines.isEmpty())
        text += QStringLiteral("\r\n");
    cache().remove(path);
    return writeFileAtomically(path, encodeText(text), error);
}

// Line range [first, end) of the section's body, or first == -1 when missing.
struct Range
{
    int header = -1;
    int end = -1;
};

Range findSection(const QStringList& lines, const QString& section)
{
    const QString wanted = fold(section);
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (!isSectionHeader(trimmed) || fold(sectionName(trimmed)) != wanted)
            continue;
        int end = i + 1;
        while (end < lines.size() && !isSectionHeader(lines[end].trimmed()))
            ++end;
        return {i, end};
    }
    return {};
}

int findKey(const QStringList& lines, const Range& r, const QString& key)
{
    const QString wanted = fold(key);
    for (int i = r.header + 1; i < r.end; ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.startsWith(u';'))
            continue;
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq >= 0 && fold(trimmed.left(eq)) == wanted)
            return i;
    }
    return -1;
}

// A value as it is written: CR, LF and NUL become blanks; a value that has a pair of
// matching quotes of its own gets another one, since reading drops one pair.
QString storedValue(const QString& value)
{
    QString clean = value;
    for (QChar& c : clean) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    }
    const QString trimmed = clean.trimmed();
    if (trimmed.size() >= 2 && (trimmed.front() == u'"' || trimmed.front() == u'\'') &&
        trimmed.back() == trimmed.front())
        clean = u'"' + trimmed + u'"';
    return clean;
}

} // namespace

std::optional<QString> read(const QString& path, const QString& section, const QString& key)
{
    const Parsed* p = load(path);
    if (!p)
        return std::nullopt;
    const auto s = p->sectionIndex.constFind(fold(section));
    if (s == p->sectionIndex.constEnd())
        return std::nullopt;
    const Section& sec = p->sections[*s];
    const auto v = sec.values.constFind(fold(key));
    if (v == sec.values.constEnd())
        return std::nullopt;
    return *v;
}

QStringList keys(const QString& path, const QString& section)
{
    const Parsed* p = load(path);
    if (!p)
        return {};
    const auto s = p->sectionIndex.constFind(fold(section));
    return s == p->sectionIndex.constEnd() ? QStringList() : p->sections[*s].keyOrder;
}

QStringList sections(const QString& path)
{
    const Parsed* p = load(path);
    QStringList names;
    if (p) {
        for (const Section& s : p->sections)
            names.append(s.name);
    }
    return names;
}

bool isSafeName(const QString& name)
{
    const QString t = name.trimmed();
    if (t.isEmpty() || t.startsWith(u'[') || t.startsWith(u';'))
        return false;
    for (const QChar c : name) {
        if (c == u'\r' || c == u'\n' || c == QChar(0) || c == u'=' || c == u']')
            return false;
    }
    return true;
}

bool write(const QString& path, const QString& section, const QString& key, const QString& value,
           QString* error)
{
    if (!isSafeName(section) || !isSafeName(key)) {
        if (error)
            *error = QStringLiteral("Invalid section or key name");
        return false;
    }
    const QString clean = storedValue(value);
    const auto current = currentLines(path);
    if (!current)
        return unreadable(error);
    QStringList lines = *current;
    const Range r = findSection(lines, section);
    const QString line = key.trimmed() + u'=' + clean;
    if (r.header < 0) {
        lines.append(u'[' + section.trimmed() + u']');
        lines.append(line);
    } else {
        const int at = findKey(lines, r, key);
        if (at >= 0) {
            lines[at] = line;
        } else {
            int insert = r.end;
            while (insert - 1 > r.header && lines[insert - 1].trimmed().isEmpty())
                --insert;
            lines.insert(insert, line);
        }
    }
    return store(path, lines, error);
}

bool writeSection(const QString& path, const QString& section, const QList<QPair<QString, QString>>& values,
                  QString* error)
{
    bool safe = isSafeName(section);
    for (const auto& v : values)
        safe = safe && isSafeName(v.first);
    if (!safe) {
        if (error)
            *error = QStringLiteral("Invalid section or key name");
        return false;
    }
    const auto current = currentLines(path);
    if (!current)
        return unreadable(error);
    QStringList lines = *current;
    QStringList body;
    for (const auto& v : values)
        body.append(v.first.trimmed() + u'=' + storedValue(v.second));
    Range r = findSection(lines, section);
    if (r.header < 0) {
        lines.append(u'[' + section.trimmed() + u']');
        lines.append(body);
    } else {
        // Blank lines that end the section stay, keeping the gap before the next one.
        int end = r.end;
        while (end - 1 > r.header && lines[end - 1].trimmed().isEmpty())
            --end;
        lines.remove(r.header + 1, end - r.header - 1);
        for (qsizetype i = 0; i < body.size(); ++i)
            lines.insert(r.header + 1 + int(i), body[i]);
    }
    return store(path, lines, error);
}

bool removeKey(const QString& path, const QString& section, const QString& key, QString* error)
{
    const auto current = currentLines(path);
    if (!current)
        return unreadable(error);
    QStringList lines = *current;
    const Range r = findSection(lines, section);
    if (r.header < 0)
        return true;
    const int at = findKey(lines, r, key);
    if (at < 0)
        return true;
    lines.removeAt(at);
    return store(path, lines, error);
}

bool removeSection(const QString& path, const QString& section, QString* error)
{
    const auto current = currentLines(path);
    if (!current)
        return unreadable(error);
    QStringList lines = *current;
    const Range r = findSection(lines, section);
    if (r.header < 0)
        return true;
    lines.remove(r.header, r.end - r.header);
    return store(path, lines, error);
}

void clearCache()
{
    cache().clear();
}

} // namespace platform::IniFile
