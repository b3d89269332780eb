/*
 * Works out how non-availability times are shown and stored, whether a minimum operation period
 * divides a day, and step texts in minutes. The occurrence texts are the base of the display
 * formats, because a text's position in the list serves as its repeat pattern.
 */
#include "editors/UnitEditorRules.h"

#include <cmath>

namespace kx {

const QStringList& NonAvailOccurrenceTexts()
{
    static const QStringList texts = {QStringLiteral("Once"), QStringLiteral("Yearly"), QStringLiteral("Monthly"),
                                      QStringLiteral("Weekly"), QStringLiteral("Daily")};
    return texts;
}

QString NonAvailDisplayFormat(const QString& Occurrence)
{
    // An unknown text gives -1 and falls to the default together with "Once".
    switch (NonAvailOccurrenceTexts().indexOf(Occurrence)) {
        case rpEveryYear: return QStringLiteral("dd-mm hh:mm");
        case rpMonthly: return QStringLiteral("dd hh:mm");
        case rpWeekly: return QStringLiteral("ddd hh:mm");
        case rpDaily: return QStringLiteral("hh:mm");
        default: return QStringLiteral("dd-mm-yy hh:mm");
    }
}

int32_t NonAvailDayNumber(TDateTime X)
{
    // In 2024, 1 March is day 61 and becomes 60, the number that 29 February has as well.
    const int32_t d = DayOfTheYear(X);
    return IsLeapYear(YearOf(X)) && MonthOf(X) > 2 ? d - 1 : d;
}

namespace {
TDateTime EndInYear(int Year, TDateTime End)
{
    uint16_t y, m, d, h, n, s, ms;
    DecodeDateTime(End, y, m, d, h, n, s, ms);
    // A leap day has no place in other years: the last day of February stands for it.
    if (m == 2 && d == 29 && !IsLeapYear(Year)) d = 28;
    return EncodeDateTime(Year, m, d, h, n, 0, 0);
}
}  // namespace

TDateTime RebuildRepeatedPeriodEnd(TDateTime Start, TDateTime End)
{
    const int year = YearOf(Start);
    TDateTime rebuilt = EndInYear(year, End);
    const int32_t ds = NonAvailDayNumber(Start), de = NonAvailDayNumber(End);
    // A start on 20 December 2023 with an end on 5 January gives 5 January 2024. On equal days the
    // clock time decides. The second try starts from End again, so a 29 February cut to the 28th
    // returns if the next year is a leap year.
    if ((ds == de && Start > rebuilt) || de < ds) rebuilt = EndInYear(year + 1, End);
    return rebuilt;
}

bool FixedPeriodsMinimumFits(double MinimumOperatingSteps, int32_t StepMinutes)
{
    const int64_t n = int64_t(std::llround(MinimumOperatingSteps));
    const int64_t minutes = n * int64_t(StepMinutes);
    // Three steps of 60 minutes make 180, which divides 1440; seven make 420 and leave 180. The
    // test for 0 must come first, as it guards the modulo.
    return minutes != 0 && 1440 % minutes == 0;
}

QString MinutesWord(const QString& LanguageCode)
{
    const QString w = QStringLiteral("Minutes");
    return LanguageCode.compare(QLatin1String("deu"), Qt::CaseInsensitive) == 0 ? w : w.toLower();
}

QString StepMinutesText(const QString& Prefix, int32_t StepMinutes, const QString& LanguageCode)
{
    return QString(Prefix).replace(QLatin1String("%d"), QString::number(StepMinutes)) + MinutesWord(LanguageCode);
}

}  // namespace kx
