#pragma once

#include <QString>

// The downloaded engine definitions: whether a text can stand in for the engine
// definitions file, and putting it in place.
namespace EngineDataFile {

// Whether text holds "[Markets]" (exactly so) and, read as engine definitions, defines every
// engine its markets list (a query address, EngineURL, and result markers, Sectionstart and
// SectionEnd; at least one engine) and every suggestion service its "KeywordBuilder" section
// lists (QuerySuggest1 and the markers that cut one suggestion); and, where the present file
// (startup::engineDataFile) offers the keyword builder a service, the text offers one too. A
// server's or a proxy's error page fails this, and so does a file cut short.
bool isUsable(const QString& text);

// Replaces startup::engineDataFile with text and CR LF in one step when isUsable(text);
// otherwise, or when the write fails, the file stays as it was, byte for byte. error tells
// why it was not replaced.
bool replace(const QString& text, QString* error = nullptr);

} // namespace EngineDataFile
