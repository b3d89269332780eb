// The power curve of a wind farm pasted as text (also the text export of the wind-farm
// program AeroLux): heading lines, then lines of wind speed and power separated by ";"
// or a tab. The powers may carry the local thousands separator.
#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>

#include <vector>

namespace kx {

struct TWindCurvePoint {
    double WindSpeed = 0;
    double Power = 0;
};

// A field is a number when, trimmed and with the first local decimal separator read as
// a point, all of it parses as one; an empty field counts as 0.
bool WindCurveFieldNumber(const QString& Field, double& Value, const TFormatSettings& Fs = FormatSettings());

// The points from the first line whose first field is a number on; the import ends at
// the first line whose wind speed or power (its first thousands separator removed) is
// no number. Blank lines are skipped (a text ending in a line break adds no point).
std::vector<TWindCurvePoint> ParseWindCurvePaste(const QString& Text, const TFormatSettings& Fs = FormatSettings());

}  // namespace kx
