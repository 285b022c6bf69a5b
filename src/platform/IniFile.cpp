#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "platform/TextRules.h"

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
    QStringList lines; // as the file holds them
    ControlLines control;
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

// Whether line opens a section as it is read: a header holding a control character is left out.
bool opensSection(const QString& line)
{
    return isSectionHeader(line.trimmed()) && !TextRules::hasC0Control(line);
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

QString withoutC0Controls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!TextRules::hasC0Control(QStringView(&c, 1)))
            out += c;
    }
    return out;
}

// The lines as they are read. A line holding NUL or another C0 control code but the tab (which
// no INI file the program writes holds) is read one way only: a key's line in a section, its
// key name free of them, is read with them removed from its value; any other such line (a
// section header, a key name holding one, a line without "=", a comment, a line before the
// first section) is left out, as if it were not there. control gets their 1-based numbers.
QStringList readLines(const QStringList& lines, ControlLines& control)
{
    QStringList out;
    out.reserve(lines.size());
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!TextRules::hasC0Control(line)) {
            inSection = inSection || isSectionHeader(line.trimmed());
            out.append(line);
            continue;
        }
        const QString trimmed = line.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && eq >= 0 && !isSectionHeader(trimmed) && !trimmed.startsWith(u';') &&
            !TextRules::hasC0Control(QStringView(line).left(eq))) {
            out.append(line.left(eq + 1) + withoutC0Controls(QStringView(line).mid(eq + 1)));
            control.cleaned.append(int(i + 1));
        } else {
            control.leftOut.append(int(i + 1));
        }
    }
    return out;
}

Parsed parse(const QStringList& fileLines)
{
    Parsed p;
    p.lines = fileLines;
    const QStringList lines = readLines(fileLines, p.control);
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

// A file's lines; an end-of-file mark at its end is no line, so that a write leaves it out
// rather than keeping it where it would end the file no more.
QStringList fileLines(const QByteArray& bytes)
{
    return splitLines(TextRules::withoutEndOfFileMark(decodeText(bytes)).toString());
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
    Parsed p = parse(fileLines(bytes));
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

// A value as it is written: line breaks, NUL and every other C0 control character but the tab
// become blanks (a file that holds one is taken for damaged when read); a value that has a
// pair of matching quotes of its own gets another one, since reading drops one pair.
QString storedValue(const QString& value)
{
    QString clean = value;
    for (QChar& c : clean) {
        if (TextRules::hasC0Control(QStringView(&c, 1)))
            c = u' ';
    }
    const QString trimmed = clean.trimmed();
    if (trimmed.size() >= 2 && (trimmed.front() == u'"' || trimmed.front() == u'\'') &&
        trimmed.back() == trimmed.front())
        clean = u'"' + trimmed + u'"';
    return clean;
}

std::optional<QString> valueIn(const Parsed* p, const QString& section, const QString& key)
{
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

} // namespace

std::optional<QString> read(const QString& path, const QString& section, const QString& key)
{
    return valueIn(load(path), section, key);
}

ControlLines controlLines(const QString& path)
{
    const Parsed* p = load(path);
    return p ? p->control : ControlLines();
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
    // A name with a control character would be left out when read.
    if (TextRules::hasC0Control(name))
        return false;
    return !name.contains(u'=') && !name.contains(u']');
}

struct Edit::Data
{
    // One section: its header line first, then its body up to the next header.
    struct Block
    {
        QStringList lines;
        QHash<QString, int> keyLine; // folded key -> line in lines (first wins)
    };

    QString path;
    bool readable = true;
    bool changed = false;
    QStringList prelude; // lines before the first section header
    QList<Block> blocks;
    QHash<QString, int> blockIndex; // folded section name -> first block

    // The file's lines into the prelude and the sections' blocks, split where a read finds
    // its sections.
    void split(const QStringList& lines)
    {
        prelude.clear();
        blocks.clear();
        for (const QString& line : lines) {
            if (opensSection(line))
                blocks.append(Block{{line}, {}});
            else if (blocks.isEmpty())
                prelude.append(line);
            else
                blocks.back().lines.append(line);
        }
        for (Block& b : blocks)
            indexKeys(b);
        indexBlocks();
    }

    static void indexKeys(Block& b)
    {
        b.keyLine.clear();
        for (int i = 1; i < b.lines.size(); ++i) {
            const QString trimmed = b.lines[i].trimmed();
            if (trimmed.startsWith(u';'))
                continue;
            const qsizetype eq = trimmed.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = fold(trimmed.left(eq));
            if (!b.keyLine.contains(key))
                b.keyLine.insert(key, i);
        }
    }

    void indexBlocks()
    {
        blockIndex.clear();
        for (int i = 0; i < blocks.size(); ++i) {
            const QString name = fold(sectionName(blocks[i].lines.front().trimmed()));
            if (!blockIndex.contains(name))
                blockIndex.insert(name, i);
        }
    }

    Block* find(const QString& section)
    {
        const auto it = blockIndex.constFind(fold(section));
        return it == blockIndex.constEnd() ? nullptr : &blocks[*it];
    }
};

Edit::Edit(const QString& path) : d(std::make_unique<Data>())
{
    d->path = path;
    const auto current = currentLines(path);
    if (!current) {
        d->readable = false;
        return;
    }
    d->split(*current);
}

Edit::~Edit() = default;

bool Edit::isReadable() const
{
    return d->readable;
}

bool Edit::write(const QString& section, const QString& key, const QString& value, QString* error)
{
    if (!isSafeName(section) || !isSafeName(key)) {
        if (error)
            *error = QStringLiteral("Invalid section or key name");
        return false;
    }
    const QString clean = storedValue(value);
    const QString line = key.trimmed() + u'=' + clean;
    d->changed = true;
    Data::Block* b = d->find(section);
    if (!b) {
        d->blocks.append(Data::Block{{u'[' + section.trimmed() + u']', line}, {}});
        d->blocks.back().keyLine.insert(fold(key), 1);
        d->blockIndex.insert(fold(section), int(d->blocks.size() - 1));
        return true;
    }
    const auto at = b->keyLine.constFind(fold(key));
    if (at != b->keyLine.constEnd()) {
        b->lines[*at] = line;
        return true;
    }
    // A new key goes after the section's last non-blank line.
    int insert = int(b->lines.size());
    while (insert - 1 > 0 && b->lines[insert - 1].trimmed().isEmpty())
        --insert;
    b->lines.insert(insert, line);
    b->keyLine.insert(fold(key), insert);
    return true;
}

void Edit::dropUnreadable()
{
    QStringList lines = d->prelude;
    for (const Data::Block& b : d->blocks)
        lines += b.lines;
    ControlLines control;
    const QStringList read = readLines(lines, control);
    if (control.cleaned.isEmpty() && control.leftOut.isEmpty())
        return;
    d->split(read);
    d->changed = true;
}

void Edit::removeKey(const QString& section, const QString& key)
{
    Data::Block* b = d->find(section);
    if (!b)
        return;
    const auto at = b->keyLine.constFind(fold(key));
    if (at == b->keyLine.constEnd())
        return;
    b->lines.removeAt(*at);
    Data::indexKeys(*b);
    d->changed = true;
}

void Edit::removeSection(const QString& section)
{
    const auto it = d->blockIndex.constFind(fold(section));
    if (it == d->blockIndex.constEnd())
        return;
    d->blocks.removeAt(*it);
    d->indexBlocks();
    d->changed = true;
}

void Edit::replaceSection(const QString& section, const QList<QPair<QString, QString>>& values)
{
    QStringList body;
    for (const auto& v : values)
        body.append(v.first.trimmed() + u'=' + storedValue(v.second));
    d->changed = true;
    Data::Block* b = d->find(section);
    if (!b) {
        d->blocks.append(Data::Block{QStringList{u'[' + section.trimmed() + u']'} + body, {}});
        Data::indexKeys(d->blocks.back());
        d->blockIndex.insert(fold(section), int(d->blocks.size() - 1));
        return;
    }
    // Blank lines that end the section stay, keeping the gap before the next one.
    int end = int(b->lines.size());
    while (end - 1 > 0 && b->lines[end - 1].trimmed().isEmpty())
        --end;
    b->lines = b->lines.mid(0, 1) + body + b->lines.mid(end);
    Data::indexKeys(*b);
}

bool Edit::commit(QString* error)
{
    if (!d->readable)
        return unreadable(error);
    if (!d->changed)
        return true;
    QStringList lines = d->prelude;
    for (const Data::Block& b : d->blocks)
        lines += b.lines;
    d->changed = false;
    return store(d->path, lines, error);
}

bool write(const QString& path, const QString& section, const QString& key, const QString& value,
           QString* error)
{
    Edit edit(path);
    return edit.write(section, key, value, error) && edit.commit(error);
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
    Edit edit(path);
    if (!edit.isReadable())
        return unreadable(error);
    edit.replaceSection(section, values);
    return edit.commit(error);
}

bool removeKey(const QString& path, const QString& section, const QString& key, QString* error)
{
    Edit edit(path);
    edit.removeKey(section, key);
    return edit.commit(error);
}

bool removeSection(const QString& path, const QString& section, QString* error)
{
    Edit edit(path);
    edit.removeSection(section);
    return edit.commit(error);
}

struct Text::Data
{
    Parsed parsed;
};

Text::Text(const QByteArray& bytes) : d(std::make_unique<Data>())
{
    d->parsed = parse(fileLines(bytes));
}

Text::~Text() = default;

std::optional<QString> Text::read(const QString& section, const QString& key) const
{
    return valueIn(&d->parsed, section, key);
}

void clearCache()
{
    cache().clear();
}

} // namespace platform::IniFile
