#pragma once

#include <QString>
#include <QStringView>

// A text with its letter case folded once, so that every search over it that ignores letter
// case is a plain search of code units. The folded form has the same length as the text, so
// a position found in one is the same position in the other.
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
    const QString& folded() const { return m_folded; }
    qsizetype size() const { return m_text.size(); }

private:
    QString m_text;
    QString m_folded;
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
