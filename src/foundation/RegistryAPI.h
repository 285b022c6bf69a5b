#pragma once

#include <QString>

// The only code that touches the user's settings store (the registry stand-in).
namespace RegistryAPI {

constexpr long HKEY_CURRENT_USER = 0x80000001L;
constexpr int REG_SZ = 1;

// Creates the key with its missing parents. True when it existed already; False when it
// was created or creating it failed.
bool CreateRegistryKey(long hKey, const QString& sKeyName);
// The stored text, or vDefault for a missing key, a missing value or an empty value.
QString GetRegistryValue(long hKey, const QString& sKeyName, const QString& sValueName, int nType,
                         const QString& vDefault);
// Writes into an existing key; a missing key writes nothing and reports nothing.
// Returns false only when the store itself could not be written (logged).
bool SetRegistryValue(long hKey, const QString& sKeyName, const QString& sValueName, int nType,
                      const QString& vValue);

} // namespace RegistryAPI
