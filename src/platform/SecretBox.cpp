/*
 * Encrypts settings texts with libsodium secretbox under a random key for each user. userKey reads
 * the key file or, when asked to, makes a new key and stores it readable by the owner only.
 * protect puts a random nonce before the MAC and ciphertext, then base64-encodes the result and
 * adds the tag. unprotect undoes each step and gives nullopt on any mismatch. Since unprotect
 * never creates a key, reading values never makes a key file.
 */
#include "platform/SecretBox.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <sodium.h>

namespace platform::SecretBox {

namespace {

const QString kTag = QStringLiteral("zo1:");

QString keyPath()
{
    return configDir() + QStringLiteral("user.key");
}

// The user's key; created on first use.
QByteArray userKey(bool create)
{
    // If libsodium cannot start, the key is empty, and protect and unprotect give empty text or
    // nullopt.
    if (sodium_init() < 0)
        return {};
    QFile file(keyPath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        // A key file of any other length is treated as missing; with create set, it is written
        // over with a new key.
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
    }
    if (!create)
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // The key is handed out only after it is stored, so nothing is encrypted under a key that was
    // not kept.
    if (!writeFileAtomically(keyPath(), key, nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {};
    return key;
}

} // namespace

QString protect(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    const QByteArray key = userKey(true);
    if (key.isEmpty())
        return {};
    const QByteArray message = plain.toUtf8();
    // Layout: the nonce, then the MAC and ciphertext that crypto_secretbox_easy writes. With a
    // 24-byte nonce and a 16-byte MAC, a 5-byte message gives 45 bytes.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh nonce on each call makes the same text protect differently every time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kTag + QString::fromLatin1(out.toBase64());
}

std::optional<QString> unprotect(const QString& text)
{
    if (!text.startsWith(kTag))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(kTag.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Anything shorter than a nonce plus a MAC cannot be a box, and this check keeps the plain
    // size below from going negative.
    if (!decoded || (*decoded).size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray key = userKey(false);
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray& box = *decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // The MAC is checked first: a wrong key or a changed byte gives nonzero, and so nullopt.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace platform::SecretBox
