/*
 * Builds the tag and fact lines of a project from its meta information record and compares meta
 * format versions. InstallMetaTextGenerators sets the hook that fills both lists: for each,
 * CollectMetaLines clears out the derived lines and appends fresh ones from CollectMetaTags or
 * CollectMetaStatics. Tags are fixed words or texts taken from the data, while the labels of the
 * facts are translated.
 */
#include "app/MetaTagsCollector.h"

#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/rOziDSolver.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {
QString TrCollector(const char* Text) { return QCoreApplication::translate("MetaTagsCollector", Text); }
}  // namespace

void CollectMetaLines(QStringList* List, TMetaLinesCollector Collector, const TProjMetaInformationData& Data)
{
    if (!List || !Collector) return;
    // Runs from the end so that a removal does not shift the lines still to be checked.
    for (qsizetype i = List->size() - 1; i >= 0; --i) {
        const QString& line = List->at(i);
        if (line.size() > 1 && !line.startsWith(QLatin1Char('#'))) List->removeAt(i);
    }
    List->append(Collector(Data));
}

QStringList CollectMetaTags(const TProjMetaInformationData& Data)
{
    QStringList tags;
    tags << (Data.UsesMILP ? MilpSolverShortName(TKxSolverEngine(Data.Solver), Data.ExtSolverHandle)
                           : QStringLiteral("Analytic"));
    tags << Data.EnergyTypes << Data.StorageTypes << Data.TransmissionTypes;
    if (Data.HydraulicTransmissions) tags << QStringLiteral("Hydraulic Transmissions");
    tags << Data.EnergyConversionUnits << Data.DemandTypes;
    if (Data.FixedPeriods) tags << QStringLiteral("Fixed Periods");
    if (Data.StartUp) tags << QStringLiteral("Start Up");
    if (Data.FuelProduction) tags << QStringLiteral("Fuel Production");
    if (Data.RegionsModule) tags << QStringLiteral("REGION");
    if (Data.MarketsModule) tags << QStringLiteral("MARKETS");
    if (Data.CompareModule) tags << QStringLiteral("COMPARE");
    if (Data.OptimizeModule) tags << QStringLiteral("OPTIMIZE");
    // The module is the open project's, not the record's: a preview of another file
    // still tags what the user works in.
    if (TProjectIDCalc* calc = GetProjectIDCalc())
        if (TProjectID* pid = calc->GetData()) {
            const QString module = pid->ProjMetaInfo().Data.MainModule;
            if (!module.isEmpty()) tags << module;
        }
    return tags;
}

QStringList CollectMetaStatics(const TProjMetaInformationData& Data)
{
    QStringList lines;
    lines << TrCollector("Number of sites: ") + QString::number(Data.NumOfSites);
    lines << TrCollector("Alternatives besides the reference: ") + QString::number(Data.NumOfAlternatives);
    lines << TrCollector("Start of planning period: ") + DateTimeToStr(Data.StartPlanPeriod);
    lines << TrCollector("Language: ") + Data.Language;
    // A ready period text takes precedence over the year count. The number goes in at "%s", so a
    // translation can place it anywhere; 3 years give "Planning period: 3 year(s)" when
    // untranslated.
    if (!Data.PlanningPeriodStr.isEmpty())
        lines << TrCollector("Planning period: ") + Data.PlanningPeriodStr;
    else
        lines << TrCollector("Planning period: %s year(s)").replace(QLatin1String("%s"), QString::number(Data.NumOfYears));
    lines << TrCollector("Calculation Step: ") + QString::number(Data.CalculationStep) + QLatin1Char(' ') + TrCollector("Minutes");
    lines << Data.OptimisationPeriod;
    if (Data.StorageTransfer) lines << TrCollector("Transfer Storage Between Months");
    lines << TrCollector("Measuring units: ") + Data.MeassuringUnits;
    lines << TrCollector("Saved in ") + Data.SaveVersion;
    return lines;
}

std::array<int32_t, 3> ParseMetaVersion(const QString& Text)
{
    std::array<int32_t, 3> v{0, 0, 0};
    // Splitting an empty text would give one empty part, which is no whole number and would raise;
    // the early return makes it 0.0.0 instead.
    if (Text.isEmpty()) return v;
    const QStringList parts = Text.split(QLatin1Char('.'));
    // "1.2" gives 1, 2, 0. The limit of 3 also keeps a fourth part from being converted, so
    // "1.2.3.x" raises nothing.
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i) v[size_t(i)] = StrToInt(parts[i]);
    return v;
}

bool MetaVersionOlderThan(const std::array<int32_t, 3>& Version, const QString& Text)
{
    // Arrays compare number by number from the left, so 1.9.0 is older than 1.10.0, which a
    // comparison of the texts would get wrong.
    return Version < ParseMetaVersion(Text);
}

bool IsMetaVersionOutdated(const TProjMetaInformationData& Data)
{
    try {
        // A record without a version reads as 0.0.0 and is outdated by the comparison itself; the
        // handler is for texts such as "1.x".
        return MetaVersionOlderThan(ParseMetaVersion(Data.MetaVersion), QLatin1String(CurrentMetaVersion));
    } catch (const EConvertError&) {
        return true;
    }
}

void InstallMetaTextGenerators()
{
    // The lambda captures nothing, so it depends on no object's lifetime, and installing it twice
    // has no further effect.
    OnGenerateProjMetaTexts = [](const TProjMetaInformationData& Data, QStringList& Tags, QStringList& Statics) {
        CollectMetaLines(&Tags, &CollectMetaTags, Data);
        CollectMetaLines(&Statics, &CollectMetaStatics, Data);
    };
}

}  // namespace kx
