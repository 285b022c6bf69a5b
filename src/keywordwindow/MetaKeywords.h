#pragma once

#include <QString>
#include <QStringList>

// The keywords a web page names in its meta keywords tag.
namespace MetaKeywords {

// The parts of a meta keywords text: split at "," when it holds one, else at blanks; line
// breaks and tabs count as blanks. Each part is trimmed; empty parts and repeats stay, in
// order (the keyword list drops them when they are added).
QStringList split(const QString& metaKeywords);
// The meta keywords text of an HTML page ("" when it has none).
QString fromPage(const QString& html);

} // namespace MetaKeywords
