// Shortens a long folder path for a narrow column by keeping its beginning and its end
// around " ... ".
#pragma once

#include <QtCore/QString>

namespace kx {

// Path is a folder path ending in "/". The result keeps about MaxLength characters:
// Ratio of them from the start, the rest from the end; with KeepEnds the first part
// (drive, or empty for "/..." and "//server") and the innermost folder stay whole.
// Callers pass only paths longer than MaxLength + 4 (shorter ones repeat characters).
// A path without any "/" raises ERangeError.
QString TrimPath(const QString& Path, int MaxLength, double Ratio, bool KeepEnds);

}  // namespace kx
