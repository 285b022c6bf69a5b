#pragma once

#include <QString>
#include <QStringView>

// A text with its letter case folded, so that every search over it that ignores letter case
// is a plain search of code units. The folded form has the same length as the text, so a
// position found in one is the same position in the other. The text is folded in blocks as
// far as searches read it: each block is searched while it is still in the cache, and what
// no search reaches is never folded.
class FoldedText
{
public:
    FoldedText() = default;
    explicit FoldedText(QString text);
    FoldedText(const FoldedText&) = delete;
    FoldedText& operator=(const FoldedText&) = delete;
    ~FoldedText();

    // One code unit at a time (simple case folding), so positions stay aligned.
    static QString fold(QStringView s);

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    // The whole text folded.
    const QString& folded() const
    {
        foldTo(size());
        return m_folded;
    }
    // The folded text's first end code units.
    QStringView foldedTo(qsizetype end) const
    {
        foldTo(end);
        return QStringView(m_folded).left(end);
    }
    // The first position at or after from where foldedNeedle starts and which it fits before
    // end, or -1; an empty needle is found at from (when from <= end). Folds only as far as
    // the search reads.
    qsizetype indexOf(QStringView foldedNeedle, qsizetype from, qsizetype end) const;

private:
    void foldTo(qsizetype end) const
    {
        if (end > m_foldedEnd)
            foldMore(end);
    }
    void foldMore(qsizetype end) const;

    QString m_text;
    mutable QString m_folded; // its first m_foldedEnd code units are folded
    mutable qsizetype m_foldedEnd = 0;
};

// A part of a FoldedText, by 0-based offsets [begin, end).
struct TextSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;

    qsizetype size() const { return end - begin; }
    bool isEmpty() const { return end <= begin; }
    bool operator==(const TextSpan&) const = default;
};

// Blanks (only blanks) removed at both ends of a span, as the run-time's Trim does.
TextSpan trimBlanks(const QString& text, TextSpan span);
