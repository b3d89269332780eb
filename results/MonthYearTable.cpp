/*
 * Builds a text table of demands, conversion units, heat rejection, storage losses, transmissions
 * and energy consumption with one column per month or year, and sends it to the clipboard or a
 * file. CopyMonthYearValues asks MonthYearTableLines for the lines. That function reads the
 * calculation objects section by section and lets one TMonthYearTableWriter turn each pair of
 * month and year getters into a line. The writer's list, separator and period count are shared by
 * all sections, so every value line has as many cells as the heading line. The results must have
 * been calculated beforehand, since nothing here starts a calculation.
 */
#include "results/MonthYearTable.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <functional>

#include "document/Setting.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// CopyMonthYearValues recognises the refusal by a non-empty error text, so this must not become
// empty.
const QString kMonthYearMoreMarkets = QStringLiteral("Not supported with more markets");

// Collects the lines of one table. It keeps a reference to the options, not a copy, so they must
// outlive the writer. Title lines and blank lines go straight into Lines; value lines go through
// ValueLine.
class TMonthYearTableWriter {
public:
    // FileName alone decides the separator, Destination has no say. For tab-separated clipboard
    // text the caller must leave FileName empty.
    TMonthYearTableWriter(const TMonthYearTableOptions& O, int32_t APeriods)
        : FOptions(O), FSep(O.FileName.isEmpty() ? QStringLiteral("\t") : QStringLiteral(";")), FPeriods(APeriods)
    {
    }
    // A first cell, then one value per period, each followed by the separator.
    void ValueLine(const QString& AFirst, const std::function<double(int32_t)>& AMonth,
                   const std::function<double(int32_t)>& AYear)
    {
        // Of the two getters only the one matching the resolution is called, with k counting from
        // 0. The separator also follows the last cell: an empty first cell and the values 1, 2.25
        // and 3 in a file table with a decimal point give a line that starts with a separator,
        // holds three one-decimal cells and ends with a separator.
        QString line = AFirst + FSep;
        const bool months = FOptions.Resolution == rTSMonth;
        for (int32_t k = 0; k < FPeriods; ++k)
            line += Format(QStringLiteral("%.1f"), {months ? AMonth(k) : AYear(k)}, FOptions.Format) + FSep;
        Lines << line;
    }
    QStringList Lines;
    const TMonthYearTableOptions& FOptions;
    // Read by the table builder too, for the heading line and the line that holds only a
    // separator.
    const QString FSep;
    const int32_t FPeriods;
};

}  // namespace

QStringList MonthYearTableLines(const TMonthYearTableOptions& AOptions, QString* AError)
{
    // The market check comes before anything is read, so a refused project yields no partial
    // table. Without a markets object the table is still built, just without lines per priority
    // group.
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (markets && markets->GetMarketCount(mmtWholesale) >= 2) {
        if (AError) *AError = kMonthYearMoreMarkets;
        return {};
    }
    TExtCondCalc* ext = GetExtCondCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // AError stays untouched here; it is set in the market case alone.
    if (!ext || !fuels) return {};
    const TDateTime start = ext->CalcStartTime();
    const int32_t months = ext->MonthsInCalculationNew();
    const int32_t y1 = YearOf(start), y2 = YearOf(ext->CalcEndTime());
    const bool perMonth = AOptions.Resolution == rTSMonth;
    // The end year is not counted as a column: y1 = 2024 and y2 = 2027 give three columns, 2024 to
    // 2026. The lower bound of 0 keeps the count from going negative.
    const int32_t periods = perMonth ? months : std::max(0, y2 - y1);
    TMonthYearTableWriter w(AOptions, periods);
    const QString& S = w.FSep;
    QStringList& L = w.Lines;

    // The project's name without its extension, whatever its length.
    L << QFileInfo(AOptions.ProjectFile).completeBaseName();
    const QString mmyyyy = QStringLiteral("mm-yyyy");
    // The last month shown is the start plus months - 1: twelve months from 01-2024 end at
    // 12-2024.
    if (perMonth)
        L << "Calculated period: " + FormatDateTime(mmyyyy, start, AOptions.Format) + " - " +
                 FormatDateTime(mmyyyy, IncMonth(start, months - 1), AOptions.Format);
    else
        L << QStringLiteral("Calculated period: %1 - %2").arg(y1).arg(y2);
    L << S;
    // Starts with an empty cell, because the first cell of each value line holds its label.
    QString heads = S;
    for (int32_t k = 0; k < periods; ++k)
        heads += (perMonth ? FormatDateTime(mmyyyy, IncMonth(start, k), AOptions.Format) : QString::number(y1 + k)) + S;
    L << heads << QString();

    // Demands.
    if (TDemandCalc* demands = GetDemandCalc()) {
        const uint32_t elec = DemandTypeToFuelId(dtElectricity);
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            const uint32_t id = fuels->NdxToUid(f);
            // Energy types without demands get neither title nor lines.
            if (demands->GetDemandCount(id) == 0) continue;
            const TFuels* fuel = fuels->GetData(f);
            L << fuels->FuelName(f) + " demand[" + fuel->GeteuFuelEnergyStr() + "]";
            // The getters capture k's surroundings by reference. That holds because ValueLine
            // calls them before it returns; a writer that stored them would read loop variables
            // that are gone.
            w.ValueLine(QString(), [&](int32_t k) { return demands->GetMDemand(k, id, -1, -1, -1); },
                        [&](int32_t k) { return demands->GetADemand(k, id, -1, -1, -1); });
            // Two or more wholesale markets have already been refused, so a count above 0 means
            // exactly one and index 0 is that market. A single priority group gets no line of its
            // own; with three groups, three named lines follow the electricity line.
            if (id == elec && markets && markets->GetMarketCount(mmtWholesale) > 0 &&
                markets->PriorityGroupCount(0) > 1)
                for (int32_t g = 0; g < markets->PriorityGroupCount(0); ++g)
                    w.ValueLine(markets->PriorityName(0, g), [&](int32_t k) { return demands->GetMDemand(k, id, -1, g, -1); },
                                [&](int32_t k) { return demands->GetADemand(k, id, -1, g, -1); });
            L << QString();
        }
    }

    // Energy conversion units: a pair of lines per energy type of the project.
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // Nothing is filtered here: each unit gets a title and two value lines for each energy type,
    // also where all values are zero. Two units and five energy types make 2 x 5 x 3 = 30 lines,
    // with no blank line between them.
    if (units)
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
            for (int32_t l = 0; l < fuels->FuelCount(); ++l) {
                const TFuels* fuel = fuels->GetData(l);
                L << "Energy unit: " + units->EnergyPlantName(u);
                w.ValueLine("consum. [" + fuel->GetUnitName() + "]",
                            [&](int32_t k) { return units->GetMFuelConsumptionFuelUnit2(k, u, -1, l); },
                            [&](int32_t k) { return units->GetAFuelConsumptionFuelUnit2(k, u, -1, l); });
                w.ValueLine("consum.[" + fuel->GeteuFuelEnergyStr() + "]",
                            [&](int32_t k) { return units->GetMFuelConsumption2(k, u, l, fctEnergy); },
                            [&](int32_t k) { return units->GetAFuelConsumption2(k, u, l, fctEnergy); });
            }

    // Heat rejection: a row is kept when any year of the table has a value.
    TSitesDataCalc* sites = GetSitesDataCalc();
    // The filter below looks at year slots even when the columns are months, so it needs its own
    // count and not periods. At least slot 0 is examined.
    const int32_t years = std::max(1, ext->YearSlotsInCalculation());
    if (units && sites && units->BlowOffCount() > 0)
        for (int32_t s = 0; s < sites->SiteCount(); ++s)
            for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
                const int32_t id = int32_t(fuels->NdxToUid(f));
                bool any = false;
                for (int32_t y = 0; y < years && !any; ++y) any = units->GetABlowOff(id, y, s) > 0;
                if (!any) continue;
                L << fuels->FuelName(f) + " rejection";
                w.ValueLine("[" + fuels->GetData(f)->GeteuFuelEnergyStr() + "]",
                            [&](int32_t k) { return units->GetMBlowOff(id, k, s); },
                            [&](int32_t k) { return units->GetABlowOff(id, k, s); });
                L << QString();
            }

    // Storage losses of heat, process heat and cooling per site.
    TStorageDataCalc* stores = GetStorageDataCalc();
    TSettings* settings = Settings();
    if (stores && sites && settings) {
        // The order of the entries is the order of the blocks in the table. Id selects the stores
        // and their losses, Type the unit text, so the two must belong together in each entry.
        const struct {
            TDemandType Type;
            uint32_t Id;
            const char* Title;
        } passes[] = {{dtHeat, 100, "Heat Storage Loss (total for site)"},
                      {dtProcHeat, 101, "Heat Storage Loss (total for site)"},
                      {dtCooling, 102, "Cold Store Loss (total for site)"}};
        for (const auto& p : passes)
            for (int32_t s = 0; s < sites->SiteCount(); ++s) {
                if (stores->GetStorageWithLossCount(s, p.Id) <= 0) continue;
                L << QString::fromLatin1(p.Title);
                // SiteCount can exceed the list that GetSiteData reads from; a site beyond that
                // list gets an empty name and its values are still written.
                const QString siteName = s < sites->SiteListCount() ? sites->GetSiteData(s)->GetDataName() : QString();
                const uint32_t id = p.Id;
                w.ValueLine(siteName + settings->GetEnergyUnitStrByDemandType(p.Type, "]"),
                            [&](int32_t k) { return stores->GetMStorageLoss(k, s, id, false); },
                            [&](int32_t k) { return stores->GetAStorageLoss(k, s, id, false); });
                L << QString();
            }
    }

    // Transmissions.
    TTransmissionCalc* lines = GetTransmissionCalc();
    // Without settings there is no unit text, and this section is left out as a whole, like the
    // storage losses.
    if (lines && sites && settings) {
        const QString V = settings->GetEnergyUnitFuelStr("]");
        for (int32_t h = 0; h < lines->GetDataCount(); ++h) {
            TTransmissionData* d = lines->GetData(h);
            const uint32_t id = d->FuelId();
            const QString a = sites->UidToSiteName(d->SiteA()), b = sites->UidToSiteName(d->SiteB());
            L << d->GetEnergyTypeName() + " " + QStringLiteral("Transmission between %1 and %2").arg(a, b);
            // A line appears only for a direction in which the transmission can send. Month values
            // come from the transmission's own arrays, year values from the calculation object,
            // which needs the index h and the energy type as well.
            if (d->SiteACanTransmitToB())
                w.ValueLine("Sent to " + b + V, [&](int32_t k) { return d->MTransmittedAB().GetItem(k); },
                            [&](int32_t k) { return lines->GetATransmittedAB(k, h, id); });
            if (d->SiteBCanTransmitToA())
                w.ValueLine("Sent to " + a + V, [&](int32_t k) { return d->MTransmittedBA().GetItem(k); },
                            [&](int32_t k) { return lines->GetATransmittedBA(k, h, id); });
            // Losses of both directions are added into one line.
            if (d->GetLossDefined())
                w.ValueLine("Transmission Losses" + V,
                            [&](int32_t k) { return d->MLossAB().GetItem(k) + d->MLossBA().GetItem(k); },
                            [&](int32_t k) { return lines->GetALossAB(k, h, id) + lines->GetALossBA(k, h, id); });
            L << QString();
        }
    }

    // Energy types.
    const QString V = settings ? settings->GetEnergyUnitFuelStr("]") : QString();
    for (int32_t h = 0; h < fuels->FuelCount(); ++h) {
        const TFuels* fuel = fuels->GetData(h);
        L << "Consumption: " + fuels->FuelName(h);
        w.ValueLine("Consumption [" + fuels->FuelUnit(h) + "]",
                    [&](int32_t k) { return fuels->GetMFuelConsumptionFuelUnit(k, h); },
                    [&](int32_t k) { return fuels->GetAFuelConsumptionFuelUnit(k, h); });
        // The energy and peak lines need a heat value; without one the line in fuel units stands
        // alone.
        if (fuel->GetHeatValueChecked()) {
            w.ValueLine("Consumption" + V, [&](int32_t k) { return fuels->GetMFuelConsumption(k, h); },
                        [&](int32_t k) { return fuels->GetAFuelConsumption(k, h); });
            w.ValueLine("Peak[" + fuel->puFuelEnergyStr() + "]",
                        [&](int32_t k) { return fuels->GetMFuelConsumptionPeak(k, h); },
                        [&](int32_t k) { return fuels->GetAFuelConsumptionPeak(k, h); });
        }
    }
    L << QString();
    return L;
}

// An error text ends the call before the clipboard or the file is touched, so earlier content
// survives a refusal.
bool CopyMonthYearValues(const TMonthYearTableOptions& AOptions)
{
    QString error;
    const QStringList lines = MonthYearTableLines(AOptions, &error);
    if (!error.isEmpty()) {
        axsShowMessage(error);
        return false;
    }
    if (AOptions.Destination == ddClipboard) {
        SetClipboardText(lines.join(QStringLiteral("\r\n")));
        return true;
    }
    // In the file each line ends with CR LF, the last one too, while the clipboard text has them
    // between lines only. Characters are converted to code page 1252 line by line.
    QByteArray bytes;
    for (const QString& l : lines) bytes += StringToCodePage(TCodePage::cp1252, l) + "\r\n";
    WriteWholeFile(AOptions.FileName, bytes);
    return true;
}

}  // namespace kx
