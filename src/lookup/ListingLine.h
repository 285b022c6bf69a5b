#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// One line of a keyword's result listing (Results/<engine>/<keyword>.dat): address, ";#",
// title, ";#", the page number and CR LF. The address and title are plain text; their "&",
// "#", CR and LF are written as references (&amp; &#35; &#13; &#10;), so no value holds ";#"
// or a line break, whatever the page wrote. The listing is written and read here only.
struct ListingLine
{
    QString address;
    QString title;
    QString page;

    // The line of one item, CR LF included.
    static QString text(const QString& address, const QString& title, int page);
    // The same, appended to out.
    static void append(QString& out, const QString& address, const QString& title, int page);

    // A line (without its line end) read back: its values with their references decoded
    // once; nothing when the line does not split into three. Listings of older runs hold the
    // page's own texts, references included, and read back as the page meant them.
    static std::optional<ListingLine> read(QStringView line);
    // The lines of a listing's text up to its first empty line; lines that do not split into
    // three are passed over.
    static QList<ListingLine> readAll(const QString& text);
    // The same for a listing file; nothing when it is missing or cannot be read.
    static QList<ListingLine> readFile(const QString& path);
};
