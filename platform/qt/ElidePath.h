#pragma once

#include <QFontMetrics>
#include <QString>

// A line of text as it fits width in fm: whole where it fits, else a path
// in it loses its middle, its start and its last part (a set's name) kept
// as far as they fit; a line without a path loses its middle. Cuts fall
// between characters as a reader sees them (grapheme clusters, as the
// system's Unicode library finds them): never inside an accented letter, a
// conjunct, an emoji (its skin tone with it) or a flag, nor after a sign
// that leads the character after it.
QString ElidePath(const QString& line, const QFontMetrics& fm, int width);
