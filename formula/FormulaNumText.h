// Number <-> text conversions used by the formula component.
//
// PRIVATE MINIMAL HELPER: stands in for the run-time library's FloatToStr and
// StrToFloat until platform/rtl provides them; only what formulas need.
#pragma once

#include <QtCore/QChar>
#include <QtCore/QString>

namespace kx::formula_detail {

// General format with 15 significant digits ("1.5", "1E15", "1E-5", "NAN", "INF").
QString FloatToText(double value, QChar decimalSeparator);
// A decimal number with optional sign, fraction and exponent, blanks around it
// allowed; false for anything else and for values beyond the double range.
bool TextToFloat(const QString& text, QChar decimalSeparator, double& value);

}  // namespace kx::formula_detail
