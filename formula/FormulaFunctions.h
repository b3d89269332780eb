// The process-wide table of the 76 built-in formula functions. Compiled code
// calls a built-in by its position, so the order is part of the code format.
#pragma once

#include "formula/FormulaCalc.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace kx {

constexpr int kBuiltinCount = 76;

// Positions the compiler itself calls.
enum TBuiltinIndex { biSET = 0, biVAL = 1, biDEFINE = 2, biBLOCK = 3, biDEFINES = 4, biINC = 5, biDEC = 6 };

// The shared table (created on first use). Entries may be replaced through
// TArtFormula::AddUserFunction with replace set, which counts the
// replacements: code translated for direct dispatch relies on a body only
// while the count is the one it saw.
std::array<FTableItem, kBuiltinCount>& BuiltinFunctions();
extern std::atomic<uint32_t> gBuiltinRevision;
inline uint32_t BuiltinRevision() noexcept { return gBuiltinRevision.load(std::memory_order_relaxed); }
inline void NoteBuiltinReplaced() noexcept { gBuiltinRevision.fetch_add(1, std::memory_order_relaxed); }
// Position of the entry with that (upper-case) name, or -1.
int FindBuiltinFunction(const QString& upperName);
// Whether the entry still runs the body the table was made with at that
// position (it was not replaced since).
bool HasBuiltinBody(const FTableItem& entry, int index);
constexpr int biMAX = 29, biMIN = 30;

// How MSG shows its box on the main thread of an attended session: text,
// caption and the Windows message-box flags in, the Windows button id out
// (1 OK ... 7 No). The windows layer may install its own box; without one the
// dialog facade shows the text with the buttons and icon of the flags.
using TFormulaMessageBox = std::function<int32_t(const QString& Text, const QString& Caption, int32_t Flags)>;
void SetFormulaMessageBox(TFormulaMessageBox Box);

// The button id by which MSG answers when it may not show a box: the
// confirming button of the flags' button set (OK, Yes, Ignore, Retry, Continue).
int32_t ConfirmingButtonOf(int32_t Flags);

// The process-wide generator of RND: lock-free, safe on every thread.
double FormulaRandom() noexcept;
void FormulaRandomize() noexcept;
void FormulaRandSeed(uint64_t Seed) noexcept;

}  // namespace kx
