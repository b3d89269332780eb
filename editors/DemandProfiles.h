// What the demand editor computes without windows: the keys of daily and weekly profile
// rows, the profile's checksum and its comparison, the split of an annual demand into
// monthly amounts by days, the linear weather-dependency formula, formula texts between
// their stored form (a tab as decimal mark) and the shown one, and the copy and paste of
// profile tables as text.
#pragma once

#include "formula/KVCTimeValue.h"
#include "foundation/DateFormats.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/DemandData.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <vector>

namespace kx {

class TKVBaseData;
class TKVSubData;

// Profile points lie on 1 .. 7 January 1900: day value 2 is Monday 1 January 1900.
inline constexpr double ProfileMonday = 2.0;
inline constexpr double ProfileSunday = 8.0;

// The day number of a long day name (Monday 2 .. Saturday 7; Sunday and any name that
// matches none 8), compared with the locale's long day names without regard to case.
int ProfileDayNumber(const QString& LongDayName, const TFormatSettings& Fs = FormatSettings());
// The long day name of a day number 2 .. 8.
QString ProfileDayName(int DayNumber, const TFormatSettings& Fs = FormatSettings());
// The key of a table row: daily 2 + time of day; weekly the day's number + time of day.
double ProfileRowKey(bool Weekly, int DayNumber, double TimeOfDay);
// The row key of a stored point (daily: the time of day on Monday; weekly: the point's
// weekday, Monday 2 .. Sunday 8).
double ProfileKeyOfPoint(double Time, bool Weekly);
// The weekday number (2 .. 8) and time of day of a key.
int ProfileKeyDay(double Key);
double ProfileKeyTime(double Key);

// The profile's weighted checksum as the item's old editor kept it: the sum over the
// points in time order of (i + 1) * (time * 1000 + ratio / 100).
double ProfileChecksum(const TTimeValue& Profile);
// Whether two profiles hold the same points (times and ratios, in order). Two profiles
// can share a checksum and still differ, so a change is told by the points.
bool SameProfilePoints(const TTimeValue& A, const TTimeValue& B);

// The annual demand split by days over the twelve months from From (the month of
// From): row m is calendar month m + 1, each month the per-day value times its days.
std::array<double, 12> DistributeByDays(double Demand, TDateTime From);
// Whether monthly amounts whose sum misses the annual demand by a rounding slip (more
// than 0.01 and less than 1) are to be distributed again by days.
bool MonthlyAmountsNeedCorrection(const TSingleAr& Amounts, double Demand);

// "Max(%s-%s;0)": reference minus ambient for a demand that decreases with rising
// temperature, ambient minus reference for one that increases; the symbol is written
// with "(_)".
QString LinearDependencyFormula(const QString& Symbol, const QString& ReferenceText, TTempCorrelation Correlation);

// Stored formula texts carry a tab for the decimal mark.
QString DemandFormulaToEdit(const QString& Stored, const TFormatSettings& Fs = FormatSettings());
QString DemandFormulaFromEdit(const QString& Shown, const TFormatSettings& Fs = FormatSettings());

// One row of the profile table.
struct TProfileRow {
    int Day = 2;          // 2 (Monday) .. 8 (Sunday)
    double Time = 0;      // time of day
    double Ratio = 0;
    double Key() const { return Day + Time; }
    bool operator==(const TProfileRow&) const = default;
};

// The rows of a stored profile, in key order (one per point).
std::vector<TProfileRow> ProfileRowsOf(const TTimeValue& Profile, bool Weekly);
// The profile of rows: each row's key with its ratio.
TTimeValue ProfileOfRows(const std::vector<TProfileRow>& Rows);

// The time of day as the table shows it ("hh:mm").
QString ProfileTimeText(double TimeOfDay, const TFormatSettings& Fs = FormatSettings());

// The table as text: one line per row, the shown cells joined by a tab (daily: time and
// ratio; weekly: day, time and ratio).
QString ProfileCopyText(const std::vector<TProfileRow>& Rows, bool Weekly, const TFormatSettings& Fs = FormatSettings());

inline constexpr const char* PasteDailyIntoWeeklyText =
    "Paste Error. Possibly attempt to paste daily profile into weekly profile";
inline constexpr const char* PasteWeeklyIntoDailyText =
    "Paste Error. Possibly attempt to paste weekly profile into daily profile";

// Clipboard text as profile rows; false with Error set when the text holds the other
// kind of profile (told by whether its first word is a day name). A time or ratio that
// does not convert becomes 0; a weekly day that matches no long day name is Monday.
bool ParseProfilePaste(const QString& Text, bool Weekly, std::vector<TProfileRow>& Rows, QString& Error,
                       const TFormatSettings& Fs = FormatSettings());

// The new-data callback of the demands node and grid: a new demand starts valid. A
// weather-dependent one (heat) follows the first series of the external conditions in a
// temperature unit; without one it starts independent of the weather (fraction and
// reference stay preset for when the user adds a series and ticks it).
void SetupNewDemand(TKVBaseData* Item, TKVSubData* Node, void* Data);
// The symbol of that series; empty when there is none.
QString FirstTemperatureSymbol();

// A season day as the editors show it (FormatDateTime with SeasonDateFormat) or as typed:
// two numbers in the format's order ("1-9", "9/1"), or a day and a month name, short or
// long, in either order ("1 Sep", "September 1"). The date lies in 2000 (only day and
// month count); false when the text names no day of the year.
bool ParseSeasonDate(const QString& Text, TDateTime& Date, const TFormatSettings& Fs = FormatSettings());

}  // namespace kx
