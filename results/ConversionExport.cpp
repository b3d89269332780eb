/*
 * Writes the energy flows of the calculated project as a text table, one column per flow and one
 * row per time interval, for a file, the clipboard or a string list. Run checks that the
 * alternative is calculated, lets Lines make the text and sends it to its destination. Each
 * TConversionColumn carries functions that fetch its figures, so the row loops need not know about
 * units, markets or storages. Those functions hold raw pointers and indexes into the project's
 * data and are good only while that data stands, so Lines rebuilds the columns on each call.
 */
#include "results/ConversionExport.h"
#include "platform/files/FileNames.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>

#include "document/ConversionUnits.h"
#include "document/KVBaseData.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "foundation/GridClock.h"
#include "foundation/KXAppContext.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"
#include "results/FuelImbalance.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/RejectionData.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// Bit n stands for month n, the first month of a quarter. Month 13 is January of the next year, so
// that counting on from October to December needs no wrap-around.
constexpr uint32_t kConvExportQuarterMask = 0x2490;  // months 4, 7, 10 and 13
constexpr double kConvExportTimeTolerance = 1e-9;    // days; far below a second

const QString kConvExportNaN = QStringLiteral("NaN");
const QString kConvExportAllSites = QStringLiteral("All sites");

// Dividing by Factor turns a mean power into the energy of the interval when Factor is 1 / hours:
// a mean of 2 over a day with factor 1/24 gives 48. Factor 1 leaves the mean as it is. A missing
// or empty series counts as 0, so callers need not test for one.
double ConvExportMean(const TTimeValue* Ts, TDateTime T0, TDateTime T1, double Factor)
{
    if (!Ts || Ts->Count() == 0) return 0;
    return Ts->MeanValue(T0, T1) / Factor;
}

}  // namespace

// Counts the months from ADate's month to the start of the next quarter. February tries month 3,
// then finds month 4 and gives 2; January gives 3 and December 1, through month 13. The loop finds
// a quarter start for each month from 1 to 12.
int32_t MonthsToQuarterEnd(TDateTime ADate)
{
    const int32_t m = MonthOf(ADate);
    for (int32_t n = 1; n <= 3; ++n)
        if (kConvExportQuarterMask & (1u << (m + n))) return n;
    return 3;
}

// Tells whether AOffset months after ADate's month a new quarter starts. From February, offset 1
// is month 3 and false, offset 2 is month 4 and true. Offset 0 is false even in a month that
// starts a quarter, so a caller counting up from 0 gets at least one month; offsets above 11 are
// true, which ends such a count in any case. The test against 31 keeps the shift within the 32
// bits of the mask.
bool QuarterBoundaryReached(int32_t AOffset, TDateTime ADate)
{
    if (AOffset > 11) return true;
    if (AOffset <= 0) return false;
    const int32_t m = MonthOf(ADate) + AOffset;
    return m <= 31 && (kConvExportQuarterMask & (1u << m)) != 0;
}

TConversionExportOptions TConversionExportOptions::FromConfig(const TExportConfig& AConfig,
                                                              const TFormatSettings& AFormat)
{
    TConversionExportOptions o;
    o.Format = AFormat;
    // A null DecimalChar in the configuration means none was chosen, and the format's own
    // separator is used.
    o.DecimalChar = AConfig.DecimalChar.isNull() ? AFormat.DecimalSeparator : AConfig.DecimalChar;
    o.Separator = AConfig.DataListSeparator;
    o.Resolution = AConfig.DataResolution;
    o.DataUnit = AConfig.DataUnit;
    o.Destination = AConfig.DataDestination;
    o.FileName = AConfig.ExportFileSaveName;
    o.ProjectFile = KXAppContext().CurrentFile();
    return o;
}

// FOptions has taken over the contents of AOptions, so the body reads FOptions and not the
// moved-from parameter. The thousand separator is cleared so that a figure such as 12345.6 carries
// no grouping character that could be taken for a separator of the list. The clock is called as
// kx::Now() because the member Now hides the function of that name.
TConversionExport::TConversionExport(TConversionExportOptions AOptions) : FOptions(std::move(AOptions))
{
    FFormat = FOptions.Format;
    FFormat.DecimalSeparator = FOptions.DecimalChar;
    FFormat.ThousandSeparator = QChar();
    Now = [] { return kx::Now(); };
}

QString TConversionExport::Label(const QString& AText) const
{
    // No language file carries these texts yet, so both forms are the English text.
    return AText;
}

// Scales first, then rounds to four decimals, so the precision holds for the unit shown:
// 0.01234567 with scale 1000 becomes 12.3457. A tiny negative such as -0.00001 rounds to minus
// zero and is replaced by plain 0. NaN and infinity pass through unchanged to FloatToStrF.
QString TConversionExport::ValueText(double AValue, double AScale) const
{
    double v = std::round(AValue * AScale * 1e4) / 1e4;
    if (v == 0 || !std::isfinite(v)) v = std::isfinite(v) ? 0.0 : v;  // no "-0"
    return FloatToStrF(v, ffGeneral, 15, 0, FFormat);
}

// An unknown fuel gives 1, which leaves the figure unscaled while its unit cell reads NaN.
double TConversionExport::ScaleOf(uint32_t AFuelId) const
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TFuels* f = fuels ? fuels->GetDataUID(AFuelId) : nullptr;
    return f ? f->GetGraphUnitScaleFactor() : 1.0;
}

// Depends on FEnergy, which has to be settled before any column is made: the fuel's graph unit is
// an energy unit and is turned into the matching power unit when power is exported.
QString TConversionExport::UnitCellText(uint32_t AFuelId) const
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TFuels* f = fuels ? fuels->GetDataUID(AFuelId) : nullptr;
    if (!f) return kConvExportNaN;
    QString unit = f->GetGraphUnitStr();
    if (!FEnergy) unit = PowerUnitOfEnergyUnit(unit);
    return TKVBaseReportForm::AddSquareBracket(unit);
}

// Fills two header cells in one call: the resource name is returned and the unit goes into AUnit.
// Both read NaN for an unknown fuel, so the column stays in the table and remains recognisable.
QString TConversionExport::CarrierColumnText(uint32_t AFuelId, QString& AUnit) const
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TFuels* f = fuels ? fuels->GetDataUID(AFuelId) : nullptr;
    AUnit = f ? UnitCellText(AFuelId) : kConvExportNaN;
    return f ? f->GetDataName() : kConvExportNaN;
}

// Makes the header cells and the scale; the caller adds the functions that fetch the figures. The
// site and the fuel are found by dynamic_cast, so any data item can be passed, and a null item
// gives an empty name and the site text for all sites. An item that knows its own fuel overrides
// AFuelId.
TConversionColumn TConversionExport::ItemColumn(const TKVBaseData* AItem, const QString& ACategory,
                                                uint32_t AFuelId) const
{
    TConversionColumn c;
    c.Site = kConvExportAllSites;
    // An item whose site id names no site (a project without sites) belongs to all.
    if (const auto* sb = dynamic_cast<const ISiteBasedData*>(AItem))
        if (TSitesDataCalc* sites = GetSitesDataCalc())
            if (sites->UidToData(sb->GetSiteID())) c.Site = sites->UidToSiteName(sb->GetSiteID());
    c.Name = AItem ? AItem->GetDataName() : QString();
    c.Category = ACategory;
    if (const auto* et = dynamic_cast<const TEnergyTypeUnitData*>(AItem)) AFuelId = et->FuelId();
    c.Resource = CarrierColumnText(AFuelId, c.Unit);
    c.Scale = ScaleOf(AFuelId);
    return c;
}

// Built on first use and then kept. The reference is to the member itself, so a later rebuild
// changes what the caller sees.
const std::vector<TConversionColumn>& TConversionExport::Columns()
{
    if (!FColumnsBuilt) BuildColumns();
    return FColumns;
}

void TConversionExport::BuildColumns()
{
    FColumns.clear();
    // Columns() can be called without Lines, so the choice of unit is made here too, ahead of the
    // Add methods whose UnitCellText reads it.
    FEnergy = FOptions.DataUnit == dEnergy || FOptions.Resolution > rQuarter;
    // The order of these calls is the order of the columns in the export; moving one shifts the
    // columns for whoever reads the table by position.
    AddUnitColumns();
    AddRejectionColumns();
    AddMissingColumns(true);
    AddMissingColumns(false);
    AddStorageLossColumns();
    AddDemandColumns();
    AddMarketColumns();
    AddTransmissionColumns();
    AddInletOutletColumns();
    AddStorageContentColumns();
    FColumnsBuilt = true;
}

void TConversionExport::AddUnitColumns()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!units || !fuels) return;
    for (int32_t p = 0; p < units->ProductionUnitCount(); ++p) {
        const TEnergyPlant* unit = units->GetProdUnit(p);
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            const QString name = fuels->FuelName(f);
            const uint32_t id = fuels->GetData(f)->UniqueID();
            // Input and output are tested apart, so a unit that both takes and delivers the same
            // fuel gets two columns. The functions capture by value because they run later, from
            // Lines, when p, f and name are gone. Annual and Monthly take a year or month index
            // counted from the start of the calculation, Series a year index.
            if (units->CanUseThisInputEnergyType(p, name)) {
                TConversionColumn c = ItemColumn(unit, Label("Input"), id);
                c.Annual = [units, p, f](int32_t y) { return units->GetAFuelConsumption2(y, p, f, fctAll); };
                c.Monthly = [units, p, f](int32_t m) { return units->GetMFuelConsumption2(m, p, f, fctAll); };
                c.Series = [units, p, name](int32_t y) { return units->AGetPowerInputTimeSeries2(p, name, y); };
                FColumns.push_back(std::move(c));
            }
            if (units->CanUseThisOutputEnergyType(p, name)) {
                TConversionColumn c = ItemColumn(unit, Label("Output"), id);
                c.Annual = [units, p, f](int32_t y) { return units->GetAFuelProduction2(y, p, f, fctAll); };
                c.Monthly = [units, p, f](int32_t m) { return units->GetMFuelProduction2(m, p, f, fctAll); };
                c.Series = [units, p, name](int32_t y) { return units->AGetPowerOutputTimeSeries2(p, name, y); };
                FColumns.push_back(std::move(c));
            }
        }
    }
}

void TConversionExport::AddRejectionColumns()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    // With no heat rejection in the project neither the per-site columns nor the electricity
    // columns below are made.
    if (!units || !fuels || !sites || units->BlowOffCount() == 0) return;
    for (int32_t s = 0; s < sites->SiteCount(); ++s) {
        // SiteCount() can be larger than the list of named sites, as in a project without sites;
        // the name is then left empty instead of being read past the list.
        const QString siteName = s < sites->SiteListCount() ? sites->SiteName(s) : QString();
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            const uint32_t id = fuels->GetData(f)->UniqueID();
            // One column stands for all rejection units of a fuel on a site, and pairs without
            // such a unit get none.
            if (units->GetBlowOffSiteCount(id, s) == 0) continue;
            TConversionColumn c;
            c.Site = siteName;
            c.Name = QString(Label("%1 rejection")).arg(fuels->FuelName(f));
            c.Category = Label("Input");
            c.Resource = CarrierColumnText(id, c.Unit);
            c.Scale = ScaleOf(id);
            const int32_t fid = int32_t(id);
            c.Annual = [units, fid, s](int32_t y) { return units->GetABlowOff(fid, y, s); };
            c.Monthly = [units, fid, s](int32_t m) { return units->GetMBlowOff(fid, m, s); };
            c.Series = [units, fid, s](int32_t y) { return units->GetABlowOffTimeseries(fid, y, s); };
            FColumns.push_back(std::move(c));
        }
    }
    // The electricity the heat-rejection units consume, one column per unit.
    for (int32_t r = 0;; ++r) {
        // There is no count to loop to: the loop ends at the first index that has no result object
        // or no unit data behind it.
        TEnergyPlantRes* res = units->GetEnergyPlantRes(r, eptRejection);
        if (!res || !res->InData()) break;
        const TEnergyPlant* unit = res->InData();
        const TRejectionData& rd = unit->RejectionData();
        const int32_t fid = int32_t(rd.FuelID()), eid = int32_t(rd.ElecInputID());
        // A unit whose site is not found is counted under site index 0, because the figures are
        // fetched by site index and a negative one would name no site.
        const int32_t s = std::max(0, sites->UIDToSiteNdx(unit->GetSiteID()));
        TConversionColumn c;
        c.Site = s < sites->SiteListCount() ? sites->SiteName(s) : QString();
        const TFuels* elecFuel = fuels->GetDataUID(rd.ElecInputID());
        c.Name = QString(Label("%1 rejection")).arg(elecFuel ? elecFuel->GetDataName() : QString()) +
                 QLatin1Char(' ') + Label("Elec. consum.").toLower();
        c.Category = Label("Input");
        const TFuels* elec = GetDemandTypeFuel(dtElectricity);
        // The resource cell names the fuel of the electricity demand type, while unit and scale
        // follow the fuel that the unit itself has as its electricity input.
        c.Resource = elec ? elec->GetDataName() : kConvExportNaN;
        c.Unit = elecFuel ? UnitCellText(rd.ElecInputID()) : kConvExportNaN;
        c.Scale = ScaleOf(rd.ElecInputID());
        c.Annual = [units, fid, eid, s](int32_t y) { return units->GetABlowOffEC(fid, eid, y, s); };
        c.Monthly = [units, fid, eid, s](int32_t m) { return units->GetMBlowOffEC(fid, eid, m, s); };
        c.Series = [units, fid, eid, s](int32_t y) { return units->GetABlowOffTimeseriesEC(fid, eid, y, s); };
        FColumns.push_back(std::move(c));
    }
}

// The two cases are named from the other side: demand that is not met is shown as missing
// production, and production that finds no use as missing consumption. AMissingDemand true gives
// the first.
void TConversionExport::AddMissingColumns(bool AMissingDemand)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->GetData(f)->UniqueID();
        // Decided over every year: an imbalance that first appears in a later year keeps
        // its column.
        if (!(AMissingDemand ? HasMissingDemand(id) : HasMissingProduction(id))) continue;
        TConversionColumn c;
        c.Site = kConvExportAllSites;
        const QString carrier = fuels->FuelName(f);
        if (AMissingDemand) {
            c.Name = QString(Label("Missing %1 production")).arg(carrier);
            c.Category = Label("Missing production");
        } else {
            c.Name = QString(Label("Missing %1 consumption")).arg(carrier);
            // This text differs from the other destinations by its capital C, so a reader of the
            // string list that compares category texts has to expect that spelling.
            c.Category = FOptions.Destination == ddSL ? QStringLiteral("Missing Consumption")
                                                      : Label("Missing consumption");
        }
        c.Resource = carrier;
        c.Unit = UnitCellText(id);
        c.Scale = ScaleOf(id);
        auto series = [id, AMissingDemand](int32_t y) -> const TTimeValue* {
            return AMissingDemand ? GetMissingDemand(id, y, -1) : GetMissingProduction(id, y, -1);
        };
        c.Series = series;
        // The year's figure is the total of the same series that the fine resolutions use, and 0
        // in a year without one. The lambda series is copied into Annual, so it outlives this loop
        // pass.
        c.Annual = [series](int32_t y) {
            const TTimeValue* ts = series(y);
            return ts ? ts->Total() : 0.0;
        };
        c.Monthly = [id, AMissingDemand](int32_t m) {
            return AMissingDemand ? GetMonthMissingDemand(id, m, -1) : GetMonthMissingProduction(id, m, -1);
        };
        FColumns.push_back(std::move(c));
    }
}

void TConversionExport::AddStorageLossColumns()
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!stores || !fuels || !sites) return;
    for (int32_t s = 0; s < sites->SiteCount(); ++s)
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            const uint32_t id = fuels->GetData(f)->UniqueID();
            // One column sums up the storages with loss of one fuel on one site, which is why its
            // name is a general text and not that of a storage.
            if (stores->GetStorageWithLossCount(s, id) <= 0) continue;
            TConversionColumn c;
            c.Site = s < sites->SiteListCount() ? sites->SiteName(s) : QString();
            c.Name = Label("Storages");
            c.Category = Label("Loss");
            c.Resource = CarrierColumnText(id, c.Unit);
            c.Scale = ScaleOf(id);
            c.Annual = [stores, s, id](int32_t y) { return stores->GetAStorageLoss(y, s, id, false); };
            c.Monthly = [stores, s, id](int32_t m) { return stores->GetMStorageLoss(m, s, id, false); };
            c.Series = [stores, s, id](int32_t y) { return stores->GetALossTimeSeries(s, id, true, y); };
            FColumns.push_back(std::move(c));
        }
}

void TConversionExport::AddDemandColumns()
{
    TDemandCalc* demands = GetDemandCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!demands || !fuels) return;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->GetData(f)->UniqueID();
        // k counts the demands within one fuel, not in the whole project, so the figures need the
        // fuel id and k together.
        for (int32_t k = 0; k < demands->GetDemandCount(id); ++k) {
            TDemandData* d = demands->GetData(id, k);
            TConversionColumn c = ItemColumn(d, Label("Demand"), id);
            c.Annual = [demands, id, k](int32_t y) { return demands->GetADemand(y, id, k, -1, -1); };
            c.Monthly = [demands, id, k](int32_t m) { return demands->GetMDemand(m, id, k, -1, -1); };
            // The series comes from the demand item itself and not through the index, hence the
            // test for a missing item.
            c.Series = [d](int32_t y) -> const TTimeValue* { return d ? d->GetACalcDemandData(y) : nullptr; };
            FColumns.push_back(std::move(c));
        }
    }
}

void TConversionExport::AddMarketColumns()
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!markets || !ext) return;
    // At least one year is looked at, even when the calculation reports no year slots.
    const int32_t years = std::max(1, ext->YearSlotsInCalculation());
    const uint32_t elec = DemandTypeToFuelId(dtElectricity);
    TDemandCalc* demands = GetDemandCalc();
    const bool elecDemand = demands && demands->GetDemandCount(elec) > 0;
    for (int32_t m = 0; m < markets->GetMarketCount(mmtWholesale); ++m) {
        // Decided over every year: a market that starts trading later keeps its columns.
        bool sale = false, purchase = elecDemand;
        for (int32_t y = 0; y < years; ++y) {
            sale = sale || markets->GetAElecSale(y, -1, m) > 0;
            purchase = purchase || markets->GetAElecPurchase(y, -1, m) > 0;
        }
        const TPriorityPeriods* data = markets->GetData(mmtWholesale, m);
        const uint32_t carrier = data ? data->FuelId() : elec;
        // This helper captures by reference because it is called before the loop pass ends. The
        // functions it stores in the column run later and so capture markets, m and AExport by
        // value; a reference to m there would dangle.
        auto add = [&](bool AExport) {
            TConversionColumn c;
            c.Site = kConvExportAllSites;
            c.Name = markets->MarketName(m);
            c.Category = AExport ? QStringLiteral("Export") : QStringLiteral("Import");
            c.Resource = CarrierColumnText(carrier, c.Unit);
            c.Scale = ScaleOf(carrier);
            if (AExport) {
                c.Annual = [markets, m](int32_t y) { return markets->GetAElecSale(y, -1, m); };
                c.Monthly = [markets, m](int32_t mo) { return markets->GetMElecSale(mo, -1, m); };
            } else {
                c.Annual = [markets, m](int32_t y) { return markets->GetAElecPurchase(y, -1, m); };
                c.Monthly = [markets, m](int32_t mo) { return markets->GetMElecPurchase(mo, -1, m); };
            }
            // A market's trade is spread over its priority groups, one series each. IntervalFigure
            // adds up the means of the whole list, so the column shows the market's sum.
            c.SeriesList = [markets, m, AExport](int32_t y) {
                std::vector<const TTimeValue*> r;
                for (int32_t g = 0; g < markets->PriorityGroupCount(m); ++g)
                    r.push_back(AExport ? markets->GetAExportTimeSeries(m, g, y) : markets->GetAImportTimeSeries(m, g, y));
                return r;
            };
            FColumns.push_back(std::move(c));
        };
        if (sale) add(true);
        if (purchase) add(false);
    }
}

void TConversionExport::AddTransmissionColumns()
{
    TTransmissionCalc* lines = GetTransmissionCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!lines || !sites) return;
    for (int32_t t = 0; t < lines->GetDataCount(); ++t) {
        TTransmissionData* d = lines->GetData(t);
        const uint32_t id = d->FuelId();
        const QString a = sites->UidToSiteName(d->SiteA()), b = sites->UidToSiteName(d->SiteB());
        const bool ab = d->SiteACanTransmitToB(), ba = d->SiteBCanTransmitToA();
        // Fills the cells common to a line's three possible columns. It captures d and id by
        // reference and is used only within this loop pass.
        auto column = [&](const QString& ASite, const QString& ACategory) {
            TConversionColumn c;
            c.Site = ASite;
            c.Name = d->GetDataName();
            c.Category = ACategory;
            c.Resource = d->GetEnergyTypeName();
            c.Unit = UnitCellText(id);
            c.Scale = ScaleOf(id);
            return c;
        };
        // Each direction the line allows has its own column. For a line from North to South the
        // site cell reads "Transmission from North" and the category "Sent to South"; the other
        // direction swaps the two names.
        if (ab) {
            TConversionColumn c = column(QString(Label("Transmission from %1")).arg(a), QString(Label("Sent to %1")).arg(b));
            c.Annual = [lines, t, id](int32_t y) { return lines->GetATransmittedAB(y, t, id); };
            c.Monthly = [lines, t, id](int32_t m) { return lines->GetMTransmittedAB(m, t, id); };
            c.Series = [d](int32_t y) -> const TTimeValue* { return d->GetATransmittedTimeSeriesAB(y); };
            FColumns.push_back(std::move(c));
        }
        if (ba) {
            TConversionColumn c = column(QString(Label("Transmission from %1")).arg(b), QString(Label("Sent to %1")).arg(a));
            c.Annual = [lines, t, id](int32_t y) { return lines->GetATransmittedBA(y, t, id); };
            c.Monthly = [lines, t, id](int32_t m) { return lines->GetMTransmittedBA(m, t, id); };
            c.Series = [d](int32_t y) -> const TTimeValue* { return d->GetATransmittedTimeSeriesBA(y); };
            FColumns.push_back(std::move(c));
        }
        if (d->GetLossDefined()) {
            TConversionColumn c = column(Label("Transmission"), Label("Loss"));
            // The loss column covers the whole line. A direction the line does not allow adds 0
            // here and its figure is not asked for.
            c.Annual = [lines, t, id, ab, ba](int32_t y) {
                return (ab ? lines->GetALossAB(y, t, id) : 0.0) + (ba ? lines->GetALossBA(y, t, id) : 0.0);
            };
            c.Monthly = [lines, t, id, ab, ba](int32_t m) {
                return (ab ? lines->GetMLossAB(m, t, id) : 0.0) + (ba ? lines->GetMLossBA(m, t, id) : 0.0);
            };
            // Both directions go into the list whether allowed or not; a null or empty series adds
            // 0 to the sum.
            c.SeriesList = [d](int32_t y) {
                return std::vector<const TTimeValue*>{d->GetALossTimeSeriesAB(y), d->GetALossTimeSeriesBA(y)};
            };
            FColumns.push_back(std::move(c));
        }
    }
}

void TConversionExport::AddInletOutletColumns()
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!stores || !sites) return;
    for (int32_t s = 0; s < sites->SiteCount(); ++s)
        for (int32_t k = 0; k < stores->GetNumberOfInletOutletStores(s); ++k) {
            IStStorageInletOutletData* st = stores->GetInletOutletStore(s, k);
            if (!st) continue;
            for (bool inlet : {true, false}) {
                // Fuel id 0 is only a filler: ItemColumn takes the fuel from the store's data when
                // that is an energy type unit.
                TConversionColumn c = ItemColumn(st->GetStoreData(), Label(inlet ? "Storage inlet" : "Storage outlet"), 0);
                // These columns have no Annual or Monthly function. The kind makes valueCells take
                // the figure from the series at every resolution, where a flow column would show 0
                // for years and months.
                c.Kind = TConversionColumn::ckSeries;
                c.Series = [st, inlet](int32_t y) -> const TTimeValue* {
                    return inlet ? st->GetAInputTimeSeries(y) : st->GetAOutputTimeSeries(y);
                };
                FColumns.push_back(std::move(c));
            }
        }
}

void TConversionExport::AddStorageContentColumns()
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!stores || !fuels) return;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->GetData(f)->UniqueID();
        for (TStStorageFuelData* st : stores->GetStoresForFuel(id, -1)) {
            TConversionColumn c = ItemColumn(st, Label("Storage content"), id);
            // A content is a level and not a flow, so it must be neither averaged nor summed; the
            // kind sends it to the branch of IntervalFigure that reads a single value.
            c.Kind = TConversionColumn::ckContent;
            c.Series = [st](int32_t y) -> const TTimeValue* { return st->GetAStorageContentTimeSeries(y); };
            FColumns.push_back(std::move(c));
        }
    }
}

// Gives one cell from the time series of AYear. A storage content is read at T1, the end of the
// interval, and AFactor does not touch it. A column with a SeriesList gets the sum of the means of
// its series, any other column the mean of its single series. Columns without data give 0.
double TConversionExport::IntervalFigure(const TConversionColumn& C, int32_t AYear, TDateTime T0, TDateTime T1,
                                         double AFactor) const
{
    if (C.Kind == TConversionColumn::ckContent) {
        const TTimeValue* ts = C.Series ? C.Series(AYear) : nullptr;
        return ts && ts->Count() > 0 ? ts->Value(T1) : 0;
    }
    if (C.SeriesList) {
        double sum = 0;
        for (const TTimeValue* ts : C.SeriesList(AYear)) sum += ConvExportMean(ts, T0, T1, AFactor);
        return sum;
    }
    return ConvExportMean(C.Series ? C.Series(AYear) : nullptr, T0, T1, AFactor);
}

QStringList TConversionExport::Lines(TDateTime AStartDt, TDateTime AEndDt)
{
    const QString sep(FOptions.Separator);
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime calcStart = ext ? ext->CalcStartTime() : 0;
    const TDateTime calcEnd = ext ? ext->CalcEndTime() : 0;
    // A start of 0 asks for the whole calculation period, and AEndDt is then ignored too.
    const TDateTime start = AStartDt != 0 ? AStartDt : calcStart;
    const TDateTime end = AStartDt != 0 ? AEndDt : calcEnd;
    const TDateTime firstDay = std::floor(start);
    // The day loop runs over whole days, so an end within a day is rounded up and an end at
    // midnight is kept: 10.5 becomes 11 and 10.0 stays 10. The rows past the real end are skipped
    // in the loop.
    const TDateTime endDay = std::floor(end) == end ? end : std::floor(end) + 1;
    const TResolution res = FOptions.Resolution;

    // For energy, factor is the number of intervals per hour, by which ConvExportMean divides the
    // mean power: 1/24 for a day, 1 for an hour, 4 for a quarter of an hour. A calculation step of
    // 30 minutes gives 60 / 30 = 2. For power it stays 1 and the mean itself is shown.
    double factor = 1;
    FEnergy = true;
    if (res <= rQuarter) {
        if (FOptions.DataUnit == dPower)
            FEnergy = false;
        else if (res == rDay)
            factor = 1.0 / 24;
        else if (res == rStep) {
            TProjectIDCalc* pid = GetProjectIDCalc();
            const int32_t minutes = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
            // The max keeps a step length of 0 from causing a division by zero.
            factor = 60.0 / std::max(1, minutes);
        } else if (res == rQuarter)
            factor = 4;
    }
    // Forces a rebuild: the project's data or the unit may have changed since the last call, and
    // old columns would still point at the old data.
    FColumnsBuilt = false;
    const std::vector<TConversionColumn>& cols = Columns();

    QStringList out;
    QString head = QFileInfo(FOptions.ProjectFile).fileName();
    // The alternative's name is added only when there is more than one to tell apart.
    if (KVMainList().Count() > 1 && CurrentKVMain()) head += sep + CurrentKVMain()->GetAltName();
    out << head;
    // The clock is read once, so the date and the time shown belong to the same moment even around
    // midnight.
    const TDateTime now = Now();
    out << Label("Export energy conversion") + sep + DateToStr(now, FFormat) + sep +
               FormatDateTime(FFormat.ShortTimeFormat, now, FFormat);
    // The rows' times are the grid's: the project zone's standard time all year.
    const QString clock = QStringLiteral(" (%1)").arg(GridClockName(ext ? ext->TimeZoneInfo() : TTZI()));
    out << QStringLiteral("Start") + clock + sep + QStringLiteral("End") + clock;
    const QString labels[5] = {Label("Site:"), Label("Name:"), Label("Category:"), Label("Resource:"),
                               Label("Unit:")};
    for (int32_t r = 0; r < 5; ++r) {
        // The label is followed by one empty cell, because each column adds its own separator in
        // front: "Site:;;A;B". This lines the cells up with the data rows, which begin with two
        // cells, the start and the end.
        QString row = labels[r] + sep;
        for (const TConversionColumn& c : cols) {
            const QString* cell[5] = {&c.Site, &c.Name, &c.Category, &c.Resource, &c.Unit};
            row += sep + *cell[r];
        }
        out << row;
    }

    // Picks the source of each figure. Flows take the calculated yearly or monthly sums where the
    // resolution is a year, a quarter-year or a month; a quarter-year adds up its months. Finer
    // resolutions, and the columns of another kind at any resolution, are worked out from the time
    // series between t0 and t1.
    auto valueCells = [&](QString& row, int32_t year, int32_t month, int32_t months, TDateTime t0, TDateTime t1,
                          double f) {
        for (const TConversionColumn& c : cols) {
            double v = 0;
            if (c.Kind != TConversionColumn::ckFlow || res > rMonth)
                v = IntervalFigure(c, year, t0, t1, f);
            else if (res == rYear)
                v = c.Annual ? c.Annual(year) : 0;
            else if (res == rMonth)
                v = c.Monthly ? c.Monthly(month) : 0;
            else
                for (int32_t j = 0; j < months; ++j) v += c.Monthly ? c.Monthly(month + j) : 0;
            row += sep + ValueText(v, c.Scale);
        }
    };

    // The comparisons rest on the order of TResolution: year, quarter-year and month have to come
    // no later than rMonth, and the finer ones from rDay to rQuarter. These long rows cover the
    // whole calculation period; AStartDt and AEndDt limit only the rows of the second branch.
    if (res <= rMonth && ext) {
        TDateTime t0 = StartOfTheMonth(calcStart);
        int32_t month = 0;
        do {
            // n is the length of the row in months. With a calculation from February, the
            // quarter-year rows are 2, 3, 3 and so on months long, so that from the second row on
            // they start with a calendar quarter. The month index moves on by the same n: 0, 2, 5.
            int32_t n = res == rYear ? 12 : res == rMonth ? 1 : MonthsToQuarterEnd(t0);
            const TDateTime t1 = IncMonth(t0, n);
            const int32_t year = ext->YearNdx(t0);
            double f = factor;
            if (FEnergy) {
                // Months differ in length, so the factor is worked out for each row: January has
                // 744 hours, and dividing the mean by 1/744 gives the month's energy. Only columns
                // read from a series use it.
                const double hours = (t1 - t0) * 24;
                if (hours > 0) f = 1 / hours;
            }
            // The last quarter can reach past the calculation, so the date shown is cut at its
            // end. t1 itself stays whole, because the next row starts from it.
            const TDateTime shownEnd = res == rQuarterYear ? std::min(t1, calcEnd) : t1;
            QString row = DateToStr(t0, FFormat) + sep + DateToStr(shownEnd, FFormat);
            int32_t quarterMonths = 0;
            if (res == rQuarterYear)
                while (!QuarterBoundaryReached(quarterMonths, t0)) ++quarterMonths;
            valueCells(row, year, month, quarterMonths, t0, t1, f);
            out << row;
            t0 = t1;
            // Tested at the end, so at least one row is written.
            month += n;
        } while (t0 < calcEnd);
    } else if (res >= rDay && res <= rQuarter && ext) {
        // s is the number of rows per day: 1 for days, 24 for hours, 96 for quarters of an hour.
        int32_t s = 1;
        if (res == rHour) s = 24;
        if (res == rQuarter) s = 96;
        if (res == rStep) s = int32_t(std::lround(factor * 24));
        const QString& tf = FFormat.ShortTimeFormat;
        for (TDateTime d = firstDay; d < endDay; d += 1) {
            const QString dayText = DateToStr(d, FFormat);
            const QString nextDayText = DateToStr(d + 1, FFormat);
            for (int32_t k = 0; k < s; ++k) {
                // Both ends are worked out from the day and k, not by adding up a step, so
                // rounding errors do not grow over the day. The last interval ends exactly on the
                // next day.
                const TDateTime t0 = d + double(k) / s;
                const TDateTime t1 = k + 1 == s ? d + 1 : d + double(k + 1) / s;
                // Drops the intervals that are not wholly inside the period. With a start of 10.5
                // and hourly rows, day 10 begins with k = 12. The tolerance keeps an interval
                // whose end differs from the limit only by the rounding of a fraction such as
                // 1/24.
                if (t0 < start - kConvExportTimeTolerance || t1 > end + kConvExportTimeTolerance) continue;
                // The end of the day's last interval is written as 00:00 of the next day, not as
                // 24:00 of the same one.
                QString row = dayText + QLatin1Char(' ') + FormatDateTime(tf, double(k) / s, FFormat) + sep +
                              (k + 1 == s ? nextDayText : dayText) + QLatin1Char(' ') +
                              FormatDateTime(tf, k + 1 == s ? 0.0 : double(k + 1) / s, FFormat);
                // The month and the month count are 0 because at these resolutions each figure
                // comes from a series.
                valueCells(row, ext->YearNdx(t0), 0, 0, t0, t1, factor);
                out << row;
            }
        }
    }
    return out;
}

// A file name from the options is used as it stands. Otherwise the folder and the base name come
// from the project's dump path, with the extension replaced: "D:\out\plan.txt" gives
// "D:/out/plan.csv". A path that names no file gets the project file's base name with date and
// time added, so exports made in different minutes get different names.
QString TConversionExport::FileName(TDateTime ANow) const
{
    if (!FOptions.FileName.isEmpty()) return FOptions.FileName;
    QString dump;
    if (TProjectIDCalc* pid = GetProjectIDCalc())
        if (pid->GetData()) dump = pid->GetData()->CSVDumpPath();
    dump.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = dump.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? dump.left(slash) + QLatin1Char('/') : QString();
    QString name = QFileInfo(dump.mid(slash + 1)).completeBaseName();
    if (name.isEmpty())
        name = QFileInfo(FOptions.ProjectFile).completeBaseName() + FormatDateTime("-dd_mm_yy-hh_nn", ANow, FFormat);
    return folder + name + QStringLiteral(".csv");
}

bool TConversionExport::Run(TDateTime AStartDt, TDateTime AEndDt, QStringList* SL)
{
    // Without a good calculation the result arrays do not cover the project's items: the
    // export would stop on the first of them with a range error.
    if (TKVMain* alt = CurrentKVMain(); alt && alt->CalcDataChanged()) {
        const QString text = QStringLiteral("The alternative \"%1\" is not calculated. Calculate it before exporting "
                                            "its energy conversion.")
                                 .arg(alt->GetAltName());
        if (FOptions.Destination == ddSL) {
            // The list is emptied so that the caller does not take the rows of an earlier export
            // for new ones. No message is shown here; the return value of false tells the caller.
            if (SL) SL->clear();
        } else {
            axsShowMessage(text);
        }
        return false;
    }
    QStringList lines = Lines(AStartDt, AEndDt);
    switch (FOptions.Destination) {
        case ddSL:
            // A null SL is allowed; the lines are then dropped.
            if (SL) *SL = std::move(lines);
            return true;
        case ddClipboard:
            // join puts line ends between the lines only, while the file below also gets one after
            // its last line.
            SetClipboardText(lines.join(QStringLiteral("\r\n")));
            return true;
        case ddFile: {
            const QString fn = FileName(Now());
            // Tested before anything is written, so a file held open by another program leads to a
            // message and false.
            if (FileInUseOrProtected(fn)) {
                axsShowMessage(QStringLiteral("The file is either used by another user or it is write protected"));
                return false;
            }
            QByteArray bytes;
            // The file is written in code page 1252, one byte per character, and with CR LF line
            // ends whatever the platform.
            for (const QString& l : lines) bytes += StringToCodePage(TCodePage::cp1252, l) + "\r\n";
            WriteWholeFile(fn, bytes);
            // A name the program chose itself: the user is told where the file went (a
            // command-file run goes on unattended).
            if (FOptions.FileName.isEmpty() && !(Settings() && Settings()->XMLModCMD()))
                axsShowMessage(QStringLiteral("The energy conversion was exported to \"%1\".")
                                   .arg(QDir::toNativeSeparators(QFileInfo(fn).absoluteFilePath())));
            return true;
        }
    }
    return true;
}

// Runs the export into SL with fixed formats, so the text does not depend on the user's date, time
// and decimal settings: 1.5 appears as "1,5" between semicolons. Only the choice of energy or
// power comes from the user's export configuration. Despite the name, ARes decides the length of
// the rows.
void ExtractInternalHourlyValues(QStringList& SL, TResolution ARes, const QString& AProjectFile)
{
    TConversionExportOptions o;
    o.Format = FormatSettings();
    o.Format.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    o.Format.ShortTimeFormat = QStringLiteral("hh:nn");
    o.DecimalChar = QLatin1Char(',');
    o.Separator = QLatin1Char(';');
    o.Resolution = ARes;
    o.Destination = ddSL;
    o.ProjectFile = AProjectFile;
    o.DataUnit = ExportConfig().DataUnit;
    TConversionExport e(std::move(o));
    SL.clear();
    // The two zeros ask for the whole calculation period. When the alternative is not calculated,
    // SL stays empty.
    e.Run(0, 0, &SL);
}

}  // namespace kx
