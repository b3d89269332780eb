// Numeric, date and system helpers shared by the data items, calculations and
// forms: table interpolation, annuity and power, the CHP surcharge rates,
// date comparison and month arithmetic, rounding to steps, clean-up of time
// arrays, the trading test mode's simulated clock and two operating-system calls.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace kx {

using TDateTimeAr = std::vector<TDateTime>;

// ---- interpolation and finance ---------------------------------------------------

// Linear interpolation in a characteristic curve (x ascending); a point on an
// inner grid value takes the left interval. Raises Exception "xValues and
// yValues arrays must have the same length." or "Temperature value out of
// range." (outside the curve, fewer than two points; no extrapolation).
double InterpolateLinear(double X, std::span<const double> xValues, std::span<const double> yValues);

// Bilinear interpolation in a two-way table of rows x cols cells: row 0
// (columns 1..) is the X axis, column 0 (rows 1..) the Y axis, cell (i, j) the
// value at (X axis[j-1], Y axis[i-1]); cell (0, 0) is unused. Arguments outside
// an axis take the edge values. cell(i, j) returns the cell of row i, column j.
template <class TCell>
double InterpolateTable2D(double X, double Y, int rows, int cols, TCell&& cell);

// 0 for no years; 1 / years at rate 0; else r / (1 - (1 + r)^-years).
double AnnuityFactor(double RatePercent, int32_t Years);
// Base^Exponent: 1 for Exponent 0, 0 for Base 0, repeated squaring for whole
// exponents, else exp(Exponent * ln(Base)) (NaN for a negative Base).
double FloatPower(double Base, double Exponent);
// 0 at or below A, 1 at or above B, linear between.
double RampValue(double X, double A, double B);

// Surcharge rate per MWh of a CHP plant of the given electric capacity.
// Kind: 0 feed-in, 1 self-supply, 2 contracting, 3 cost-intensive industry.
double CalcKWKG2017(double CapacityMW, double Price, int8_t Kind);
double CalcKWKG2020(double CapacityMW, double Price, int8_t Kind);
double CalcKWKG2023(double CapacityMW, double Price, int8_t Kind);

// "=" of two variants: numbers compare as numbers (true is -1), strings
// exactly, a number and a string by reading the string as a number in the
// process's format (an unreadable string raises EConvertError); an empty
// variant equals 0 and ""; null equals only null.
bool VariantsEqual(const QVariant& A, const QVariant& B);

// ---- dates and times ---------------------------------------------------------------

// Date-time comparison at millisecond resolution.
bool IsDateTimeAtOrAfter(TDateTime A, TDateTime B);
bool IsSameDateTime(TDateTime A, TDateTime B);
bool IsDateTimeBefore(TDateTime A, TDateTime B);

// Calendar months from B to A (days and times ignored), and whole years of it
// rounded down.
int32_t MonthDifference(TDateTime A, TDateTime B);
int32_t YearDifference(TDateTime A, TDateTime B);
// "2024" for 1 January 2024, else "2024/2025" (the year and the year of 12
// months later), in the process's format settings.
QString YearOrFiscalYearText(TDateTime D);
// 00:00 on the first day of the month after D's month.
TDateTime StartOfNextMonth(TDateTime D);

// Floor, ceiling and half-to-even rounding of a value to a multiple of Step;
// V unchanged when Step is 0, NaN flows. A quotient within a few units of
// rounding of a whole number counts as that number, so values that lie on
// the grid stay there instead of moving a whole step.
double FloorToMultiple(double V, double Step);
double CeilToMultiple(double V, double Step);
double RoundToMultiple(double V, double Step);
// The same for date-times: counted in whole milliseconds from 1899-12-30, so
// a time on the grid stays exactly where it is and every result is a whole
// millisecond (as EncodeDateTime gives it). Steps under half a millisecond
// fall back to the value forms.
TDateTime FloorTimeToMultiple(TDateTime D, double Step);
TDateTime CeilTimeToMultiple(TDateTime D, double Step);
TDateTime RoundTimeToMultiple(TDateTime D, double Step);
TDateTime RoundToHour(TDateTime D);  // 10:30 gives 10:00 (half to even)
TDateTime CeilToHour(TDateTime D);

// Keeps A[0] and every element that is not the same date-time (to the
// millisecond) as its predecessor in the original array.
void RemoveAdjacentDuplicateTimes(TDateTimeAr& A);
// Keeps the first occurrence of every time, in order; two times are the same
// when they differ by at most max(min(|a|, |b|) * 1E-12, 1E-12) days.
void RemoveDuplicateTimes(TDateTimeAr& A);

// The trading module's test mode, set at start-up from the command line.
inline std::atomic<bool> SimulatedTimeTestMode{false};
inline std::atomic<bool> SimulatedTimeFileStamp{false};
inline std::atomic<TDateTime> SimulatedNow{0.0};

bool IsSimulatedTime();
// SimulatedNow in the test mode, else the local date and time.
TDateTime CurrentOrSimulatedTime();

// ---- operating system -------------------------------------------------------------------

// The system has an active network route other than the loopback (a default
// route that is up); says nothing about reaching a particular server.
bool InternetConnected();
// Starts the program of the command line (split as a shell would split words,
// without a shell) detached, in the caller's directory and environment, and
// returns at once; a failure to start is not reported.
void StartProcess(const QString& CommandLine);

// ---- formula texts, symbols and names ---------------------------------------------------

// Stored formulas keep a TAB in place of every decimal mark, so a project
// opens with any locale; the shown form has the process's decimal separator.
QString FormulaToStorage(const QString& S);
QString FormulaFromStorage(const QString& S);
// The stored formula is a plain number in the process's format.
bool IsNumericFormula(const QString& S);
double NumericFormulaValue(const QString& S);  // 0 unless IsNumericFormula
// False only for a number outside [Min, Max]; a text that is no number passes.
bool NumberTextInRange(const QString& S, double Min, double Max);

// The 20 characters after which a name stands on its own in a formula (the
// compiler's operator codes for <>, <=, >= and XOR among them).
extern const QString FormulaSeparatorChars;

// The first occurrence of SYMBOL(_ (ignoring case) stands at the start or
// after a separator character.
bool FormulaUsesSymbol(const QString& Formula, const QString& Symbol);
// Some NAME( of the list occurs anywhere (ignoring case).
bool FormulaUsesAnyFunction(const QString& Formula, const QStringList& Names);
// Name is the first, only or last element of a "(...;...)" list in Text.
bool NameInSelectList(const QString& Text, const QString& Name);
// Name is an element of a "(...;...)" list in Text, in any place ("F(A;Gas;B)" names Gas).
bool NameInFormulaList(const QString& Text, const QString& Name);

// Renames the time-series symbol OldName(_ to NewName(_ where it stands on its
// own (and anywhere when the formula begins with the old name).
QString RenameSymbolInFormula(const QString& Formula, const QString& OldName, const QString& NewName);
// Replaces OldText (ignoring case) until it no longer occurs after the first
// position; a NewText holding OldText is replaced once.
QString ReplaceUntilGone(const QString& Text, const QString& OldText, const QString& NewText);

// A user's data name, trimmed, with each illegal character replaced by "_";
// the first replacement shows a message (main thread only). Loose (economy
// items) also allows "." and a leading digit.
QString ValidateDataName(const QString& Name, bool Loose);
// Letters (first), letters, digits and "_" (others); the rest become "_".
QString MakeValidIdentifier(const QString& Text);
// A symbol name made from an item name: "Rev_" before a leading digit, a
// random "_rev_<n>" for an empty text.
QString MakeValidSymbolName(const QString& Text);

// ---- template definitions -----------------------------------------------------------

namespace detail {
// Bracket of x on axis a[0..m] (a(k) gives a[k]): (0, 0) at or below a[0],
// (m, m) at or above a[m], else (k - 1, k) for the first k with x <= a[k].
template <class TAxis>
void BracketAxis(double x, int m, TAxis&& a, int& lo, int& hi)
{
    if (x <= a(0)) {
        lo = hi = 0;
        return;
    }
    if (x >= a(m)) {
        lo = hi = m;
        return;
    }
    for (int k = 1; k <= m; ++k) {
        if (x <= a(k)) {
            lo = k - 1;
            hi = k;
            return;
        }
    }
    lo = hi = m;  // unordered axis: the last edge
}
}  // namespace detail

template <class TCell>
double InterpolateTable2D(double X, double Y, int rows, int cols, TCell&& cell)
{
    if (rows < 2 || cols < 2)
        throw Exception(QStringLiteral("Table for two-dimensional interpolation has no values."));
    if (std::isnan(X) || std::isnan(Y))
        return X + Y;
    const auto xAxis = [&](int k) { return static_cast<double>(cell(0, k + 1)); };
    const auto yAxis = [&](int k) { return static_cast<double>(cell(k + 1, 0)); };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    detail::BracketAxis(X, cols - 2, xAxis, x0, x1);
    detail::BracketAxis(Y, rows - 2, yAxis, y0, y1);
    const double c00 = cell(y0 + 1, x0 + 1);
    const double c10 = cell(y0 + 1, x1 + 1);
    const double c01 = cell(y1 + 1, x0 + 1);
    const double c11 = cell(y1 + 1, x1 + 1);
    const double dx = xAxis(x1) - xAxis(x0);
    const double dy = yAxis(y1) - yAxis(y0);
    const bool dxZero = std::fabs(dx) <= 1e-12;
    const bool dyZero = std::fabs(dy) <= 1e-12;
    if (dxZero && dyZero)
        return c00;
    if (dxZero)
        return c00 + (Y - yAxis(y0)) / dy * (c01 - c00);
    if (dyZero)
        return c00 + (X - xAxis(x0)) / dx * (c10 - c00);
    return (c00 * (xAxis(x1) - X) * (yAxis(y1) - Y) + c10 * (X - xAxis(x0)) * (yAxis(y1) - Y) +
            c01 * (xAxis(x1) - X) * (Y - yAxis(y0)) + c11 * (X - xAxis(x0)) * (Y - yAxis(y0))) /
           (dx * dy);
}

}  // namespace kx
