// The special priority numbers of the operation strategy and the texts the priority
// tables show for them, and the two forms of a priority formula: stored (a tab for the
// decimal mark) and shown (the local decimal mark).
#pragma once

#include <QtCore/QString>

namespace kx {

// No priority, or no limit; shown as an empty cell.
inline constexpr double kNoPriority = 2147483647.0;
// Forced first and forced last place of the tariff tables ("High" and "Low").
inline constexpr double kForcedFirst = -999999999.0;
inline constexpr double kForcedLast = 999999999.0;

inline const QString kHighText = QStringLiteral("High");
inline const QString kLowText = QStringLiteral("Low");

// "High" or "Low" in any letter case.
bool IsHighOrLowText(const QString& Text);

// A number as the tables show it, with the user's decimal mark; kNoPriority gives an
// empty text (or "High" when NoLimitAsHigh: the maximum-allowed table under NPC).
QString PriorityCellText(double Value, bool NoLimitAsHigh = false);
// A table cell as a priority: empty or no number gives kNoPriority; with TariffTexts
// "High" and "Low" give kForcedFirst and kForcedLast.
double PriorityFromCell(const QString& Text, bool TariffTexts);

// A stored formula as the cells show it: the tab turns into the local decimal mark, and
// a text that reads as the number 2147483647 becomes empty.
QString FormulaForDisplay(const QString& Stored);
// A shown formula as stored: the local decimal mark turns into a tab; an empty text is
// stored as "2147483647".
QString FormulaForStore(const QString& Shown);

// Whether a number text lies within -2147483647 .. 2147483647; a text that is no number
// counts as in range.
bool PriorityTextInRange(const QString& Text);

}  // namespace kx
