/*
 * Each fed piece is added to m_pending, normalised first when splitting at a separator;
 * splitPending then cuts off every complete part and keeps the unfinished tail, and finish()
 * flushes that tail as the last part. addPart trims, folds and hashes each part, dropping repeats
 * found by probing an open-addressing index into m_texts and m_hashes.
 */
#include "keywordwindow/KeywordTextSplitter.h"

#include "platform/TextRules.h"

#include <QHash>
#include <algorithm>
#include <utility>

KeywordTextSplitter::KeywordTextSplitter(bool perLine, QString separator)
    : m_perLine(perLine), m_separator(std::move(separator))
{
}

void KeywordTextSplitter::feed(QStringView piece)
{
    if (m_perLine) {
        m_pending.append(piece);
    } else {
        // Line breaks and tabs become blanks, CR LF one blank; non-breaking spaces go.
        m_pending.reserve(m_pending.size() + piece.size());
        for (const QChar c : piece) {
            // A CR from before becomes one blank; if this character is LF the pair is done,
            // otherwise it is handled below.
            if (m_heldCr) {
                m_heldCr = false;
                m_pending.append(u' ');
                if (c == u'\n')
                    continue;
            }
            if (c == u'\r')
                m_heldCr = true;
            else if (c == u'\n' || c == u'\t')
                m_pending.append(u' ');
            else if (c != QChar(0xA0))
                m_pending.append(c);
        }
    }
    splitPending(false);
}

void KeywordTextSplitter::finish()
{
    // A CR that ended the last piece has no LF coming, so it counts as a blank.
    if (m_heldCr) {
        m_heldCr = false;
        m_pending.append(u' ');
    }
    splitPending(true);
}

QStringList KeywordTextSplitter::takeTexts()
{
    // The repeat index goes with the texts, so parts fed after this are not checked against the
    // taken ones.
    m_hashes = {};
    m_index = {};
    return std::exchange(m_texts, {});
}

void KeywordTextSplitter::splitPending(bool atEnd)
{
    const QStringView text(m_pending);
    qsizetype start = 0;
    if (m_perLine) {
        // An empty line between CR and LF is dropped as every empty part is.
        for (qsizetype i = m_searchFrom; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' || c == u'\n') {
                addPart(text.sliced(start, i - start));
                start = i + 1;
            }
        }
    } else if (!m_separator.isEmpty()) {
        for (qsizetype at = text.indexOf(m_separator, m_searchFrom, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(m_separator, start, Qt::CaseInsensitive)) {
            addPart(text.sliced(start, at - start));
            start = at + m_separator.size();
        }
    }
    if (atEnd) {
        addPart(text.sliced(start));
        m_pending.clear();
        m_searchFrom = 0;
        return;
    }
    // The consumed text goes; for a three-character separator and a 10-character tail the next
    // search starts at 8, the first place a match could still be incomplete.
    m_pending.remove(0, start);
    // A separator may begin in the last characters and end in the next piece.
    m_searchFrom =
        m_perLine ? m_pending.size() : std::max<qsizetype>(0, m_pending.size() - m_separator.size() + 1);
}

void KeywordTextSplitter::addPart(QStringView part)
{
    const QStringView trimmed = part.trimmed();
    if (trimmed.isEmpty())
        return;
    QString buffer;
    const QStringView folded = TextRules::foldedView(trimmed, buffer);
    const quint32 hash = quint32(qHash(folded, QHashSeed::globalSeed()));
    if (isRepeat(folded, hash))
        return;
    // Keeps the index at most half full: with 16 entries, eight texts fit and the ninth grows it
    // to 32.
    if (qsizetype(m_index.size()) < 2 * (m_texts.size() + 1))
        growIndex();
    const quint32 slot = quint32(m_texts.size());
    m_texts.append(trimmed.toString());
    m_hashes.push_back(hash);
    const size_t mask = m_index.size() - 1;
    size_t i = hash & mask;
    while (m_index[i] != 0)
        i = (i + 1) & mask;
    // Stored as slot + 1 because 0 marks a free entry.
    m_index[i] = slot + 1;
}

bool KeywordTextSplitter::isRepeat(QStringView folded, quint32 hash) const
{
    if (m_index.empty())
        return false;
    const size_t mask = m_index.size() - 1;
    for (size_t i = hash & mask; m_index[i] != 0; i = (i + 1) & mask) {
        const quint32 slot = m_index[i] - 1;
        // Hashes are compared first; only equal ones fold the stored text again to compare it.
        if (m_hashes[slot] != hash)
            continue;
        QString buffer;
        if (TextRules::foldedView(m_texts.at(slot), buffer) == folded)
            return true;
    }
    return false;
}

void KeywordTextSplitter::growIndex()
{
    // Sizes stay powers of two from 16, so masking the hash gives a start place; every stored hash
    // is placed again.
    m_index.assign(std::max<size_t>(16, m_index.size() * 2), 0);
    const size_t mask = m_index.size() - 1;
    for (size_t slot = 0; slot < m_hashes.size(); ++slot) {
        size_t i = m_hashes[slot] & mask;
        while (m_index[i] != 0)
            i = (i + 1) & mask;
        m_index[i] = quint32(slot + 1);
    }
}
