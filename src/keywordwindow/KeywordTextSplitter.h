#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// Splits text into keyword texts by the import's rules, fed a piece at a time, so that a
// file is split without its whole text in memory: beside the parts found it keeps only the
// part not ended yet, which for a text without a break is all of it. Per line: at CR LF, LF
// or CR alike.
// With a separator: line breaks and tabs first become blanks (CR LF one blank) and
// non-breaking spaces go, then the text is split at the separator (letter case ignored).
// Either way each part is trimmed; parts that are empty once trimmed, and parts that repeat
// an earlier one without regard to letter case, are left out. Pieces may end anywhere,
// inside a line break or a separator too: the result is that of the text fed as one.
// Holds no shared state, so one splitter may run on any thread.
class KeywordTextSplitter
{
public:
    // perLine: split at line ends; else at separator ("" splits nowhere).
    KeywordTextSplitter(bool perLine, QString separator);

    void feed(QStringView piece);
    // The text has ended: its last part counts.
    void finish();
    // The parts found so far, in the order of their first occurrence.
    qsizetype count() const { return m_texts.size(); }
    QStringList takeTexts();

private:
    void splitPending(bool atEnd);
    void addPart(QStringView part);
    bool isRepeat(QStringView folded, quint32 hash) const;
    void growIndex();

    bool m_perLine;
    QString m_separator;
    // Text fed but not split yet: it may continue in the next piece.
    QString m_pending;
    // Where the search for the next break in m_pending goes on.
    qsizetype m_searchFrom = 0;
    // A CR that ended the last piece: a LF that starts the next belongs to it.
    bool m_heldCr = false;

    QStringList m_texts;
    // The parts' folded-text hashes, and an open-addressing index over them (slot + 1; 0
    // free), at most half full: a repeat is found without a second copy of every text.
    std::vector<quint32> m_hashes;
    std::vector<quint32> m_index;
};
