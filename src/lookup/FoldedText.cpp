#include "lookup/FoldedText.h"

FoldedText::FoldedText(QString text) : m_text(std::move(text)), m_folded(fold(m_text)) {}

QString FoldedText::fold(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            dst[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        else if (QChar::isSurrogate(c))
            dst[i] = QChar(c); // letters beyond the basic plane keep their case
        else
            dst[i] = QChar(char16_t(QChar::toCaseFolded(char32_t(c))));
    }
    return out;
}

TextSpan trimBlanks(const QString& text, TextSpan span)
{
    while (span.begin < span.end && text.at(span.begin) == u' ')
        ++span.begin;
    while (span.end > span.begin && text.at(span.end - 1) == u' ')
        --span.end;
    return span;
}
