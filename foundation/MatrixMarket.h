// Writing vectors and matrices as Matrix Market text files (coordinate form, real
// values, general symmetry), for inspection and for other tools.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

namespace kx {

// The value text of an entry line: "1.50000000000000E+0", "-1.25000000000000E-3",
// "NAN", "INF", "-INF"; always "." as decimal separator.
QString MtxValueText(double value);

// Writes Rows x Cols cells read through Cell(row, col) (0-based); the cells that are
// not 0 (NaN included) become entry lines. IsArray selects the header text of a
// vector ("This array is: "). Variables, when given, become "%QEL " comment lines.
// Raises EInOutError when the file cannot be created or written (the file is closed
// first; what was written stays). Returns whether the file exists afterwards.
bool WriteMatrixMarketFile(const QString& FileName, const QString& Description, bool IsArray,
                           const QStringList* Variables, uint32_t Rows, uint32_t Cols,
                           const std::function<double(uint32_t, uint32_t)>& Cell);

}  // namespace kx
