#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Bytes read from a file or the network: UTF-8 when they are valid UTF-8 (a leading
// byte-order mark is dropped), else Windows-1252.
QString decodeText(const QByteArray& bytes);
QString decodeWindows1252(const QByteArray& bytes);
bool isValidUtf8(const QByteArray& bytes);

// Decodes a page by its charset name ("utf-8", "iso-8859-1", "windows-1252", ...);
// an unknown or empty name falls back to decodeText.
QString decodeWithCharset(const QByteArray& bytes, const QByteArray& charset);

// Text written by the program: UTF-8 without a byte-order mark.
QByteArray encodeText(const QString& text);

// encodeText(decodeText(bytes)) without the detour through a QString: valid UTF-8 comes
// back as it is (less a leading byte-order mark), anything else as Windows-1252 made UTF-8.
QByteArray toProgramText(const QByteArray& bytes);

// Splits text into lines at CR LF, LF or CR.
QStringList splitLines(const QString& text);

} // namespace platform
