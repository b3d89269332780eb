// The process-wide table of the 76 built-in formula functions. Compiled code
// calls a built-in by its position, so the order is part of the code format.
#pragma once

#include "formula/FormulaCalc.h"

#include <array>

namespace kx {

constexpr int kBuiltinCount = 76;

// Positions the compiler itself calls.
enum TBuiltinIndex { biSET = 0, biVAL = 1, biDEFINE = 2, biBLOCK = 3, biDEFINES = 4, biINC = 5, biDEC = 6 };

// The shared table (created on first use). Entries may be replaced through
// TArtFormula::AddUserFunction with replace set.
std::array<FTableItem, kBuiltinCount>& BuiltinFunctions();
// Position of the entry with that (upper-case) name, or -1.
int FindBuiltinFunction(const QString& upperName);

}  // namespace kx
