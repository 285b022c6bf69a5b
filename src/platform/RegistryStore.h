#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace platform {

// The current user's settings store (a file in the config folder, mode 0600, written
// atomically) with the registry's rules: string values; key paths and value names
// match without regard to letter case; writing needs an existing key.
namespace RegistryStore {

QString storePath();

// Creates the key and its missing parents; returns whether it existed before.
// ok is false when the store could not be written.
bool createKey(const QString& keyPath, bool* ok = nullptr);
bool keyExists(const QString& keyPath);
// The stored text, or nullopt when the key or value is missing.
std::optional<QString> value(const QString& keyPath, const QString& valueName);
// Writes into an existing key; returns false (and writes nothing) when the key is missing
// or the store cannot be written.
bool setValue(const QString& keyPath, const QString& valueName, const QString& text);
// Writes several values into an existing key in one replace of the store, so that a crash
// leaves all of them or none; false (nothing written) as setValue.
bool setValues(const QString& keyPath, const QList<QPair<QString, QString>>& values);

// A store file that cannot be read (damaged, or hand-edited into another form) is never
// written over: it is renamed aside with the date and time in its name, and the store
// starts empty. This hands out, once, the path it was renamed to ("" when it could not be
// renamed; the store then writes nothing this run); nullopt when nothing happened since.
std::optional<QString> takeSetAsideNotice();

} // namespace RegistryStore
} // namespace platform
