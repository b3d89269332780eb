/*
 * Turns the fields of a finished calculation log into three lists of semicolon-separated lines: a
 * general block, a table of optimisation periods and the warning sections. Numbers and dates first
 * pass through small formatting helpers, then nearly every line goes through the joiner, which
 * quotes fields that would otherwise shift the columns. The splitter is its exact counterpart and
 * gives back the fields as they went in. Separately, one process-wide pointer names the current
 * log, so that code without access to the calculation object can find it.
 */
#include "calcrun/KXCalculationLog.h"

#include "platform/rtl/NumFormat.h"

#include <atomic>
#include <cmath>

namespace kx {

namespace {

// Holds only an address and owns nothing. The atomic makes swapping the pointer sound between
// threads, but does not protect the fields of the log behind it.
std::atomic<TCalculationLog*> GCurrentCalcLog{nullptr};

QString CalcLogMonth(TDateTime D) { return FormatDateTime(QStringLiteral("mm-yyyy"), D); }

// The end month is that of EndDate itself, without stepping back a day: a period from 1 January
// 2024 to midnight on 1 February 2024 reads "01-2024 - 02-2024" with the separator " - ".
QString CalcLogPeriod(const TMilpRec& R, const QString& Sep)
{
    return CalcLogMonth(R.StartDate) + Sep + CalcLogMonth(R.EndDate);
}

// Fixed notation with separators; past Precision integer digits exponent notation.
QString CalcLogNumber(double V, int Precision, int Decimals)
{
    return FloatToStrF(V, ffNumber, Precision, Decimals);
}

// Rounded half to even first, so 1500.5 gives 1,500 (not the away-from-zero 1,501 that
// the number conversion itself would give).
QString CalcLogWhole(double V, int Precision)
{
    // std::nearbyint follows the current floating-point rounding mode, half to even by default, so
    // 1501.5 gives 1,502 while 1500.5 gives 1,500. NaN and infinities skip the rounding and reach
    // the conversion unchanged.
    return CalcLogNumber(std::isfinite(V) ? std::nearbyint(V) : V, Precision, 0);
}

// True is written as -1, the way Delphi's BoolToStr does by default, although the units row above
// the column says true/false.
QString CalcLogBool(bool B) { return B ? QStringLiteral("-1") : QStringLiteral("0"); }

}  // namespace

QString JoinCalcLogFields(const QStringList& Fields)
{
    QString Line;
    for (qsizetype I = 0; I < Fields.size(); ++I) {
        if (I > 0)
            Line += QLatin1Char(';');
        const QString& F = Fields[I];
        // A double quote forces quoting even without a separator, because SplitCalcLogLine would
        // take a bare quote at the start of a field for an opening one.
        if (F.contains(QLatin1Char(';')) || F.contains(QLatin1Char('"')) || F.contains(QLatin1Char('\n'))
            || F.contains(QLatin1Char('\r'))) {
            QString Q = F;
            // Inner quotes are doubled before the outer pair is added; the other way round the
            // outer pair would be doubled as well. The field 6" pipe becomes "6"" pipe".
            Q.replace(QLatin1String("\""), QLatin1String("\"\""));
            Line += QLatin1Char('"') + Q + QLatin1Char('"');
        } else {
            Line += F;
        }
    }
    return Line;
}

// Walks the line once with two states, inside and outside quotes. For "a;b";c the first semicolon
// is read inside quotes and kept, the second ends the field, and the result is a;b and c. An empty
// line gives one empty field, and a trailing semicolon gives an empty last field.
QStringList SplitCalcLogLine(const QString& Line)
{
    QStringList Fields;
    QString Cur;
    bool Quoted = false;
    bool AtFieldStart = true;
    for (qsizetype I = 0; I < Line.size(); ++I) {
        const QChar C = Line[I];
        if (Quoted) {
            if (C == QLatin1Char('"')) {
                if (I + 1 < Line.size() && Line[I + 1] == QLatin1Char('"')) {
                    Cur += C;
                    // Skips the second quote of a doubled pair; otherwise the next round would
                    // take it for the closing quote.
                    ++I;
                } else {
                    Quoted = false;
                }
            } else {
                Cur += C;
            }
        } else if (C == QLatin1Char(';')) {
            Fields << Cur;
            Cur.clear();
            AtFieldStart = true;
            // Leaves the loop body before AtFieldStart is cleared below, so that the character
            // after the separator still counts as the first of its field.
            continue;
        } else if (C == QLatin1Char('"') && AtFieldStart) {
            // A quote opens quoting only as the first character of a field; in 5"x it is ordinary
            // text.
            Quoted = true;
        } else {
            Cur += C;
        }
        AtFieldStart = false;
    }
    Fields << Cur;
    return Fields;
}

TCalculationLog* CurrentCalculationLog() { return GCurrentCalcLog.load(); }
void SetCurrentCalculationLog(TCalculationLog* Log) { GCurrentCalcLog.store(Log); }

void TCalculationLog::GenerateExportLogAsStringlist()
{
    const auto Add = [](QStringList& To, const QStringList& Fields) { To << JoinCalcLogFields(Fields); };

    ExportLogSLGeneral.clear();
    Add(ExportLogSLGeneral, {QStringLiteral("Calculation date-time:"), DateTimeToStr(FCalcTimeStamp)});
    Add(ExportLogSLGeneral, {QStringLiteral("Kalorimax Version:"), FKalorimaxVersion});
    // A run by priority uses no solver: the line names its method instead.
    Add(ExportLogSLGeneral,
        {QStringLiteral("Solver:"), UsesMilpSolver ? FSolverName + QLatin1Char(' ') + FSolverVersion
                                                   : QStringLiteral("None (Analytic method, dispatch by priority)")});
    // Dividing by 1000.0 keeps the fraction of the integer milliseconds: 12345 is shown as 12.3
    // Seconds.
    Add(ExportLogSLGeneral, {QStringLiteral("Total calculation time:"),
                             CalcLogNumber(FTotalCalcTimeMilliS / 1000.0, 10, 1) + QStringLiteral(" Seconds")});
    Add(ExportLogSLGeneral,
        {QStringLiteral("Total result:"), CalcLogWhole(FTotalResult, 15) + QLatin1Char(' ') + FCurrency});
    // Only a solver has an objective: a run by priority would show its 0.
    if (UsesMilpSolver) Add(ExportLogSLGeneral, {QStringLiteral("Total objective:"), CalcLogWhole(FTotalObjective, 15)});
    // The objective's terms are the strategy's payments: beside them in the result, and
    // by how much the two differ (extra days and payments outside the strategy are in
    // one of them only).
    if (UsesMilpSolver && std::isfinite(StrategyResult)) {
        // With a total objective of 1200, 150 of it on extra days and no separate money figure,
        // Like is 1050. Against a strategy result of 1000 the line ends in "higher by" 50 and
        // 5.0000 %.
        const double Like = ObjectiveOfResultDays(), Difference = Like - StrategyResult;
        QString Text = CalcLogWhole(StrategyResult, 15).trimmed() + QLatin1Char(' ') + FCurrency +
                       QStringLiteral(" in the result for the payments of the operation strategy, the objective ");
        // The parts of the total objective that are not the result's money.
        QStringList apart;
        if (ObjectiveOfExtraDays != 0)
            apart << CalcLogWhole(ObjectiveOfExtraDays, 15).trimmed() + QStringLiteral(" of it on the periods' extra days");
        if (ObjectiveOfStandIns != 0)
            apart << CalcLogWhole(ObjectiveOfStandIns, 15).trimmed() +
                         QStringLiteral(" the penalty on energy not met, which is no money");
        // With both parts present their joint holds a semicolon, so the joiner exports the whole
        // text as one quoted field.
        if (!apart.isEmpty())
            Text += QStringLiteral("over the same days ") + CalcLogWhole(Like, 15).trimmed() + QStringLiteral(" (") +
                    apart.join(QStringLiteral("; ")) + QStringLiteral(") ");
        Text += (Difference < 0 ? QStringLiteral("lower by ") : QStringLiteral("higher by ")) +
                CalcLogWhole(std::abs(Difference), 15).trimmed();
        // The percentage is relative to the strategy result, so a result of zero leaves it out
        // instead of dividing by zero.
        if (StrategyResult != 0)
            Text += QStringLiteral(" (") + CalcLogNumber(100 * std::abs(Difference / StrategyResult), 8, 4).trimmed() +
                    QStringLiteral(" %)");
        Add(ExportLogSLGeneral, {QStringLiteral("Objective and result:"), Text});
    }
    ExportLogSLGeneral << QString();

    const QString Dash = QStringLiteral(" - ");
    ExportLogSLMilp.clear();
    // A run by priority has no optimisation periods: no table of them.
    if (UsesMilpSolver) {
        ExportLogSLMilp << QString(211, QLatin1Char('-'));
        QStringList Heading{QStringLiteral("Optimization period")};
        QStringList Units{QString()};
        // The same flag decides on this column in the heading, the units and every row below. All
        // three tests must agree, or the figures slide under the wrong headings.
        if (AnyStoppedOnTimeLimit) {
            Heading << QStringLiteral("Stopped on time limit");
            Units << QStringLiteral("true/false");
        }
        Heading << QStringLiteral("Gap") << QStringLiteral("Calc time") << QStringLiteral("Preprocess")
                << QStringLiteral("PostProcess") << QStringLiteral("Objective");
        Units << QStringLiteral("%") << QStringLiteral("Seconds") << QStringLiteral("Seconds") << QStringLiteral("Seconds");
        Add(ExportLogSLMilp, Heading);
        Add(ExportLogSLMilp, Units);
        for (const TMilpRec& R : FMilpCalcInfoList) {
            QStringList Row{CalcLogPeriod(R, Dash)};
            if (AnyStoppedOnTimeLimit)
                Row << CalcLogBool(R.StoppedOnTimeLimit);
            Row << FloatToStrF(R.Gap, ffFixed, 8, 4) << CalcLogNumber(R.CalcTimeSeconds, 8, 1)
                << CalcLogNumber(R.PreProcessSeconds, 8, 1) << CalcLogNumber(R.PostProcessSeconds, 8, 1)
                << CalcLogNumber(R.TotalObjective, 8, 1);
            Add(ExportLogSLMilp, Row);
        }
    }

    // Unlike the other two lists, this one is not cleared here, so it must be empty when the call
    // starts or the sections are added after the old ones.
    QStringList& W = ExportLogSLWarnings;
    const auto Section = [&W](const char* Heading) {
        W << QString();
        W << JoinCalcLogFields({QString::fromUtf8(Heading)});
    };
    // The Any flags are taken as they were set and not derived from the records: a record's
    // warning under a flag that is false is not printed.
    if (AnyStoppedOnTimeLimit) {
        Section("WARNING: Stopped on time limit");
        for (const TMilpRec& R : FMilpCalcInfoList)
            if (!R.WarnStoppedOnTimeLimit.isEmpty())
                Add(W, {CalcLogPeriod(R, Dash), R.WarnStoppedOnTimeLimit});
    }
    if (AnyWarnMissDemand) {
        Section("WARNING: Demands not met");
        for (const TMilpRec& R : FMilpCalcInfoList)
            for (size_t I = 0; I < R.WarnMissDemand.size(); ++I) {
                const TMissDemandItem& D = R.WarnMissDemand[I];
                // The period stands only on the first row of its group; later rows begin with an
                // empty field so that the carriers stay in one column. A demand without a site
                // gives a row of two fields.
                QStringList Row{I == 0 ? CalcLogPeriod(R, Dash) : QString(), D.Carrier};
                if (!D.Site.isEmpty())
                    Row << D.Site;
                Add(W, Row);
            }
    }
    if (AnyWarnProdNotPos) {
        Section("WARNING: Productions not possible");
        for (const TMilpRec& R : FMilpCalcInfoList)
            for (qsizetype I = 0; I < R.WarnProdNotPos.size(); ++I)
                Add(W, {I == 0 ? CalcLogPeriod(R, Dash) : QString(), R.WarnProdNotPos[I]});
    }
    if (!FTimeStepWarnings.isEmpty()) {
        Section("WARNING: The following items has a resolution that doesn't match the calculation step:");
        // One row per offending item: two names separated by a line feed become two rows, each
        // with a leading dash.
        for (const QString& Piece : FTimeStepWarnings.split(QLatin1Char('\n')))
            Add(W, {QLatin1Char('-') + Piece});
        W << QString();
    }
    if (AnyWarnStorageContent) {
        Section("WARNING: Wanted storage content not met");
        for (const TMilpRec& R : FMilpCalcInfoList) {
            if (R.WarnStorageContentNotMet.empty())
                continue;
            // One row per period with each storage in a field of its own, so the row grows with
            // the number of storages, unlike the demand section, which adds rows.
            QStringList Row{CalcLogPeriod(R, QStringLiteral("-"))};
            for (const TStorageContentItem& S : R.WarnStorageContentNotMet)
                Row << S.Storage;
            Add(W, Row);
        }
    }
    if (!SimulMarketWarnings.empty()) {
        Section("WARNING: Simultaneous market import and export");
        for (const TSimulMarketWarning& M : SimulMarketWarnings)
            Add(W, {QLatin1Char('-') + Format(QStringLiteral("%s: %d time step(s), first on %s"),
                                               {M.MarketName, M.Steps, DateTimeToStr(M.FirstDt)})});
        Add(W, {QStringLiteral("Consider enabling 'Prevent simultaneous market import-export' on the market")});
    }
}

}  // namespace kx
