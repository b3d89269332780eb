/*
 * Converts priorities and priority formulas between their stored form and the texts of the table
 * cells, with kNoPriority normally standing behind an empty cell.
 */
#include "strategy/StrategyValues.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <cmath>

namespace kx {

bool IsHighOrLowText(const QString& Text)
{
    const QString t = Text.trimmed();
    return t.compare(kHighText, Qt::CaseInsensitive) == 0 || t.compare(kLowText, Qt::CaseInsensitive) == 0;
}

QString PriorityCellText(double Value, bool NoLimitAsHigh)
{
    if (Value == kNoPriority) return NoLimitAsHigh ? kHighText : QString();
    return FloatToStr(Value);
}

double PriorityFromCell(const QString& Text, bool TariffTexts)
{
    const QString t = Text.trimmed();
    // Without TariffTexts the words "High" and "Low" fail the number test below and come back as
    // kNoPriority.
    if (TariffTexts) {
        if (t.compare(kHighText, Qt::CaseInsensitive) == 0) return kForcedFirst;
        if (t.compare(kLowText, Qt::CaseInsensitive) == 0) return kForcedLast;
    }
    double v = 0;
    if (t.isEmpty() || !TryStrToFloat(t, v)) return kNoPriority;
    return v;
}

QString FormulaForDisplay(const QString& Stored)
{
    QString s = Stored;
    // The tab is replaced before the number test, so the test reads the text with the local mark;
    // with a decimal comma, a stored 1, tab, 5 is shown as "1,5".
    s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
    double v = 0;
    if (TryStrToFloat(s.trimmed(), v) && v == kNoPriority) return QString();
    return s;
}

QString FormulaForStore(const QString& Shown)
{
    if (Shown.trimmed().isEmpty()) return QStringLiteral("2147483647");
    QString s = Shown;
    return s.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

bool PriorityTextInRange(const QString& Text)
{
    double v = 0;
    if (!TryStrToFloat(Text.trimmed(), v)) return true;
    return std::fabs(v) <= 2147483647.0;
}

}  // namespace kx
