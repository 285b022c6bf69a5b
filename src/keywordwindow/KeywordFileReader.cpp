#include "keywordwindow/KeywordFileReader.h"

#include "keywordwindow/KeywordTextSplitter.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// The check of the bytes is far quicker than their split: it counts for this share of the
// progress.
constexpr int kCheckShare = 100;

// Where the bytes of buffer may be cut so that no UTF-8 sequence is split: before the last
// sequence that starts in the last four bytes, or at the end. Cut there, the bytes are
// valid UTF-8 exactly when both parts are.
qsizetype sequenceCut(const char* bytes, qsizetype size)
{
    for (qsizetype i = size - 1; i >= 0 && i >= size - 4; --i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            return b >= 0xC0 ? i : size;
    }
    return size;
}

} // namespace

KeywordFileReader::KeywordFileReader(QString fileName, bool perLine, QString separator, qint64 pieceBytes)
    : m_fileName(std::move(fileName)), m_perLine(perLine), m_separator(std::move(separator)),
      m_pieceBytes(std::max<qint64>(1, pieceBytes))
{
}

KeywordFileReader::Outcome KeywordFileReader::read(const Progress& progress)
{
    m_texts.clear();
    m_error.clear();
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile())
        return Outcome::Read;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return Outcome::Failed;
    }
    m_size = file.size();
    bool stopped = false;
    const bool utf8 = isUtf8(file, progress, stopped);
    if (stopped)
        return Outcome::Stopped;
    if (!m_error.isEmpty())
        return Outcome::Failed;
    if (!file.seek(0) || !split(file, utf8, progress, stopped)) {
        m_texts.clear();
        if (stopped)
            return Outcome::Stopped;
        if (m_error.isEmpty())
            m_error = file.errorString();
        return Outcome::Failed;
    }
    return Outcome::Read;
}

bool KeywordFileReader::tell(const Progress& progress, int permille) const
{
    return !progress || progress(std::clamp(permille, 0, 1000));
}

bool KeywordFileReader::isUtf8(QFile& file, const Progress& progress, bool& stopped)
{
    // Room for a piece and the start of a sequence the last piece ended in.
    QByteArray buffer(m_pieceBytes + 4, Qt::Uninitialized);
    qsizetype kept = 0;
    qint64 done = 0;
    for (;;) {
        const qint64 n = file.read(buffer.data() + kept, m_pieceBytes);
        if (n < 0) {
            m_error = file.errorString();
            return false;
        }
        const qsizetype size = kept + qsizetype(n);
        const qsizetype cut = n == 0 ? size : sequenceCut(buffer.constData(), size);
        if (!platform::isValidUtf8(QByteArray::fromRawData(buffer.constData(), cut)))
            return false;
        if (n == 0)
            return true;
        kept = size - cut;
        std::memmove(buffer.data(), buffer.constData() + cut, size_t(kept));
        done += n;
        if (!tell(progress, m_size > 0 ? int(done * kCheckShare / m_size) : 0)) {
            stopped = true;
            return false;
        }
    }
}

bool KeywordFileReader::split(QFile& file, bool utf8, const Progress& progress, bool& stopped)
{
    KeywordTextSplitter splitter(m_perLine, m_separator);
    QByteArray buffer(m_pieceBytes + 4, Qt::Uninitialized);
    qsizetype kept = 0;
    qint64 done = 0;
    bool first = true;
    for (;;) {
        const qint64 n = file.read(buffer.data() + kept, m_pieceBytes);
        if (n < 0)
            return false;
        const qsizetype size = kept + qsizetype(n);
        qsizetype cut = size;
        QString text;
        if (utf8) {
            if (n > 0)
                cut = sequenceCut(buffer.constData(), size);
            text = QString::fromUtf8(buffer.constData(), cut);
            // The byte-order mark stands whole in the first text: pieces end between sequences.
            if (first && !text.isEmpty()) {
                first = false;
                if (text.startsWith(QChar(0xFEFF)))
                    text.remove(0, 1);
            }
        } else {
            text = platform::decodeWindows1252(QByteArray::fromRawData(buffer.constData(), size));
        }
        splitter.feed(text);
        if (n == 0)
            break;
        kept = size - cut;
        std::memmove(buffer.data(), buffer.constData() + cut, size_t(kept));
        done += n;
        if (!tell(progress, kCheckShare + (m_size > 0 ? int(done * (1000 - kCheckShare) / m_size) : 0))) {
            stopped = true;
            return false;
        }
    }
    splitter.finish();
    m_texts = splitter.takeTexts();
    return true;
}
