// Rules of the unit editors that hold without windows: how a repeating non-availability
// period's end is rebuilt when stored, the display format of its times, and whether a
// minimum operation period fits operation in fixed periods.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "sites/NonAvailableTimesData.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

namespace kx {

// "Once", "Yearly", "Monthly", "Weekly", "Daily": the positions are the stored patterns.
const QStringList& NonAvailOccurrenceTexts();
// The display format of a period's times for an occurrence text (an unknown text is "Once").
QString NonAvailDisplayFormat(const QString& Occurrence);

// The day number of the year that counts 1 March as day 60 in every year.
int32_t NonAvailDayNumber(TDateTime X);
// The end of a repeating period as stored: rebuilt in the start's year from the end's
// month, day, hour and minute (seconds 0), or in the year after when it would come
// before the start. A 29 February end in a year that has none becomes 28 February.
TDateTime RebuildRepeatedPeriodEnd(TDateTime Start, TDateTime End);

// With operation in fixed periods on: the minimum operation period (in calculation
// steps, rounded) must divide a 24-hour day and must not be 0.
bool FixedPeriodsMinimumFits(double MinimumOperatingSteps, int32_t StepMinutes);
inline constexpr const char* FixedPeriodsRefusal =
    "With \"Operation in fixed periods\" on, a 24 hour day must be divisible by the value entered for a min. "
    "operation period.";

// "x 60 minutes"-style texts of the unit editors: the step in minutes after Prefix
// ("x %d " or " / %d "), then "Minutes", in lower case unless the language is German.
QString StepMinutesText(const QString& Prefix, int32_t StepMinutes, const QString& LanguageCode);
QString MinutesWord(const QString& LanguageCode);

}  // namespace kx
