/*
 * Keeps a registry-like tree of settings as one JSON object in storePath(): normalized backslash
 * key paths map to objects of string values. Every public call loads the whole file through
 * loadAll, and a change is written back whole by saveAll, atomically and readable by the owner
 * only. Lookups try the exact spelling first, then scan for a case-insensitive match, so the
 * stored spelling is kept. A file that exists but cannot be read or is not a JSON object is set
 * aside. g_setAsideNotice and g_unreadableStore carry that to takeSetAsideNotice and to saveAll.
 */
#include "platform/RegistryStore.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DamagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace platform::RegistryStore {

namespace {

QString normalizedKey(const QString& keyPath)
{
    QStringList parts = keyPath.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

// An empty text here means the rename failed.
std::optional<QString> g_setAsideNotice;
QString g_unreadableStore; // a store that could be neither read nor renamed: never written

void setAside(const QString& path)
{
    const QString target = setDamagedFileAside(path);
    // Once renamed, the next load finds no file and starts an empty store.
    if (!target.isEmpty()) {
        g_setAsideNotice = target;
        return;
    }
    // A failed rename raises its notice only once per path, so repeated loads do not raise it
    // again.
    if (g_unreadableStore != path)
        g_setAsideNotice = QString();
    g_unreadableStore = path;
}

QJsonObject loadAll()
{
    const QString path = storePath();
    // A missing file is an empty store, not a damaged one.
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    QByteArray bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        bytes = file.readAll();
        // A read error is handled like bad JSON: the file is set aside.
        readable = file.error() == QFileDevice::NoError;
        file.close();
    }
    // An empty file is an empty store and is left in place.
    if (readable && bytes.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (readable && error.error == QJsonParseError::NoError && document.isObject()) {
        // The store reads again, so saveAll may write it once more.
        if (g_unreadableStore == path)
            g_unreadableStore.clear();
        return document.object();
    }
    setAside(path);
    return {};
}

bool saveAll(const QJsonObject& all)
{
    // Blocks writing only while the unreadable path is still the current store path.
    if (!g_unreadableStore.isEmpty() && g_unreadableStore == storePath())
        return false;
    return writeFileAtomically(storePath(), QJsonDocument(all).toJson(QJsonDocument::Indented), nullptr,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The stored spelling of a key path, or an empty text when absent.
QString findKey(const QJsonObject& all, const QString& keyPath)
{
    const QString wanted = normalizedKey(keyPath);
    if (all.contains(wanted))
        return wanted;
    // QJsonObject iterates in key order, so of several keys differing only in case, the first in
    // that order wins.
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.key().compare(wanted, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return {};
}

QString findValueName(const QJsonObject& values, const QString& name)
{
    if (values.contains(name))
        return name;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return {};
}

} // namespace

QString storePath()
{
    return configDir() + QStringLiteral("registry.json");
}

bool createKey(const QString& keyPath, bool* ok)
{
    QJsonObject all = loadAll();
    const QString key = normalizedKey(keyPath);
    if (ok)
        *ok = true;
    // An existing key returns true without writing, and ok stays true.
    if (!findKey(all, key).isEmpty())
        return true;
    const QStringList parts = key.split(u'\\');
    QString partial;
    // Example: "A\B\C" with only "a" stored. partial runs A, A\B, A\B\C; A finds "a" and is not
    // added, while the other two are inserted as empty objects.
    for (const QString& part : parts) {
        partial = partial.isEmpty() ? part : partial + u'\\' + part;
        if (findKey(all, partial).isEmpty())
            all.insert(partial, QJsonObject());
    }
    const bool saved = saveAll(all);
    if (ok)
        *ok = saved;
    // False means the key was new, whether or not the save worked; ok tells which.
    return false;
}

bool keyExists(const QString& keyPath)
{
    return !findKey(loadAll(), keyPath).isEmpty();
}

std::optional<QString> value(const QString& keyPath, const QString& valueName)
{
    const QJsonObject all = loadAll();
    const QString key = findKey(all, keyPath);
    if (key.isEmpty())
        return std::nullopt;
    // A key whose entry is not an object reads as having no values.
    const QJsonObject values = all.value(key).toObject();
    const QString name = findValueName(values, valueName);
    if (name.isEmpty())
        return std::nullopt;
    return values.value(name).toString();
}

bool setValue(const QString& keyPath, const QString& valueName, const QString& text)
{
    return setValues(keyPath, {{valueName, text}});
}

bool setValues(const QString& keyPath, const QList<QPair<QString, QString>>& values)
{
    QJsonObject all = loadAll();
    const QString key = findKey(all, keyPath);
    if (key.isEmpty())
        return false;
    QJsonObject stored = all.value(key).toObject();
    for (const auto& [valueName, text] : values) {
        // An existing name keeps its spelling, so "Color" overwrites "color" rather than adding a
        // second entry.
        QString name = findValueName(stored, valueName);
        if (name.isEmpty())
            name = valueName;
        stored.insert(name, text);
    }
    // All values go into one saveAll, so they are written together or not at all.
    all.insert(key, stored);
    return saveAll(all);
}

std::optional<QString> takeSetAsideNotice()
{
    std::optional<QString> notice;
    // The swap leaves the global empty, so each notice is handed out once.
    notice.swap(g_setAsideNotice);
    return notice;
}

} // namespace platform::RegistryStore
