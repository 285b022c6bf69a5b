#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The only code that touches the user's settings store, with the rules the settings rely
// on: key paths and value names ignore letter case, and writing needs an existing key.
namespace Registry {

// Creates the key with its missing parents. True when it existed already; false when it
// was created or creating it failed (logged).
bool createKey(const QString& keyPath);
// The stored text, or defaultValue for a missing key, a missing value or an empty value.
QString value(const QString& keyPath, const QString& name, const QString& defaultValue);
// Writes into an existing key; a missing key writes nothing and reports nothing.
// Returns false only when the store itself could not be written (logged).
bool setValue(const QString& keyPath, const QString& name, const QString& text);
// Writes several values into an existing key at once: all of them or none reach the store.
// A missing key writes nothing and reports nothing; false only when the store could not
// be written (logged).
bool setValues(const QString& keyPath, const QList<QPair<QString, QString>>& values);

// Whether a store that could not be read was set aside in this run (the program then goes
// on with defaults, which is no first run).
bool storeSetAside();

} // namespace Registry
