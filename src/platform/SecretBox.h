#pragma once

#include <QString>
#include <optional>

namespace platform {

// Per-user protection of a stored secret: libsodium secretbox with a random key kept in
// a 0600 file of the config folder. Guards against casual reading of the settings file,
// not against other programs of the same user.
namespace SecretBox {

// "zo1:" followed by base64 of nonce and ciphertext; "" for "". Throws nothing; returns
// an empty text when no key can be made.
QString protect(const QString& plain);
// The clear text, or nullopt when text is not a value that this user's key opens.
std::optional<QString> unprotect(const QString& text);
// The rule of the settings: a value that does not decrypt is clear text.
inline QString reveal(const QString& text)
{
    return unprotect(text).value_or(text);
}

} // namespace SecretBox
} // namespace platform
