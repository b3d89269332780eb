// The built-in holiday calendars: Danish, German (21 state variants) and British
// (three areas), and the list of the holidays of a period. Stored results depend on
// these rules, so they stay exactly as they are, with their historical quirks.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace kx {

KX_ENUM(THolyDaysType, hdtNone, hdtDanish, hdtInput, hdtGerman, hdtBritish)

// The value names are part of the project file format (stored in UTF-8).
KX_ENUM(TGermanStateHolydaysType, gshBadenWürttemberg, gshBayern, gshBayernInclPeaceFestival,
        gshBayernInclAssumptionDay, gshBayernInclPeaceFestivalAndAssumptionDay, gshBerlin, gshBrandenburg,
        gshBremen, gshHamburg, gshHessen, gshMecklenburgVorpommern, gshNiedersachsen, gshNordrheinWestfalen,
        gshRheinlandPfalz, gshSaarland, gshSachsen, gshSachsenInclCorpusChristi, gshSachsenAnhalt,
        gshSchleswigHolstein, gshThüringen, gshThüringenInclCorpusChristi)

// "Norther" without the final "n" is the stored name.
KX_ENUM(TBritishStateHolydaysType, gbhEnglandAndWales, gbhNortherIreland, gbhScotland)

inline constexpr int GermanStateCount = 21;
inline constexpr int BritishAreaCount = 3;

// The display texts of the state selector and the area selector.
const QString& GermanStateDisplayText(TGermanStateHolydaysType State);
const QString& BritishAreaDisplayText(TBritishStateHolydaysType Area);
QStringList GermanStateDisplayTexts();
QStringList BritishAreaDisplayTexts();

// Easter Sunday of a Gregorian year (anonymous Gregorian algorithm). Any year from 1
// on is computed by the same arithmetic; the calendars are meant for 1600 .. 3999.
TDateTime EasterSunday(int Year);

// Only the date part of Date counts; Name is written only when the result is true.
bool DateIsDanishHolyday(TDateTime Date, QString& Name);
bool DateIsGermanHolyday(TDateTime Date, TGermanStateHolydaysType State, QString& Name);
bool DateIsBritishHolyday(TDateTime Date, TBritishStateHolydaysType Area, QString& Name);

// Every holiday from StartDate on, day by day while the next day is before EndDate
// (StartDate itself is always tested). Dates is cleared, Names appended to.
void HolyDaysInPeriod(TDateTime StartDate, TDateTime EndDate, THolyDaysType Kind, TGermanStateHolydaysType State,
                      TBritishStateHolydaysType Area, std::vector<TDateTime>& Dates, QStringList& Names);

}  // namespace kx
