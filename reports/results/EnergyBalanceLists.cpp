/*
 * Turns the results of a calculation run into the rows of one carrier's balance, for one site or
 * the whole plant. The resolution record goes unchanged through the helpers, which ask the
 * calculation objects for monthly or annual figures and append to the caller's list, so the order
 * of the helper calls is the order of the rows. A calculation object that does not exist makes its
 * helper add nothing. GetEnergyRecList is the one entry that empties the list first; the others
 * append. AddSharesAndTotal has to come last and once, because its total row would count as an
 * ordinary row in a second pass.
 */
#include "reports/results/EnergyBalanceLists.h"

#include "document/KVConnection.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "foundation/QELUtils.h"
#include "results/FuelImbalance.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StorageDataCalc.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Without a calculation object or project data the answer is false, so zero rows stay hidden.
bool ZeroRowsShown()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->UseZeroSumValuesInReports();
}

// The mask keeps the three colour bytes of 0x00BBGGRR and drops whatever the top byte holds. A
// null item gives white, which lets callers pass a missing item without a test.
uint32_t ColorOf(TKVBaseData* AItem)
{
    return AItem ? uint32_t(AItem->GetPrimaryGraphComponents().GetColor()) & 0xFFFFFFu : 0xFFFFFFu;
}

// Energy2, EnergyPct and NetPeak keep their defaults; AddTransmitted sets NetPeak on the finished
// row and AddSharesAndTotal fills in the percentage.
TEnergyRec Row(const QString& AName, double AEnergy, double AMaxPower, uint32_t AColor)
{
    TEnergyRec r;
    r.Name = AName;
    r.Energy = AEnergy;
    r.MaxPower = AMaxPower;
    r.Color = AColor;
    return r;
}

// With zero rows switched on the sign is not looked at, so a negative row is added as well;
// otherwise both zero and negative rows are dropped.
void AddIfPositive(TEnergyRecList& AList, TEnergyRec ARec)
{
    if (ARec.Energy > 0 || ZeroRowsShown()) AList.push_back(std::move(ARec));
}

bool Monthly(const TResolutionRec& ARes) { return ARes._ResPeriod == rpMonth; }

// The year a balance's period lies in.
int32_t YearOfPeriod(const TResolutionRec& ARes)
{
    // Month indexes run on from the first month of the calculation, so month 14 lies in year 14 /
    // 12 = 1. These are years of the calculation, not calendar years.
    return Monthly(ARes) ? ARes._ResPeriodIndex / 12 : ARes._ResPeriodIndex;
}

// An index outside the fuel list gives id 0 instead of failing, and the helpers then look for
// carrier 0.
uint32_t FuelIdOf(const TResolutionRec& ARes)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    return fuels && ARes._FuelNdx >= 0 && ARes._FuelNdx < fuels->FuelCount() ? fuels->NdxToUid(ARes._FuelNdx) : 0;
}

// The all-sites index -1 gives 0, so a caller has to test the index itself before it compares site
// ids.
uint32_t SiteIdOf(int32_t ASiteNdx)
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    return sites && ASiteNdx >= 0 ? sites->SiteNdxToUID(ASiteNdx) : 0;
}

void AddDemands(const TResolutionRec& R, uint32_t AFuelId, TEnergyRecList& L)
{
    TDemandCalc* demands = GetDemandCalc();
    if (!demands) return;
    const uint32_t siteId = SiteIdOf(R._SiteNdx);
    const int32_t i = R._ResPeriodIndex;
    for (int32_t k = 0; k < demands->GetDemandCount(AFuelId); ++k) {
        TDemandData* d = demands->GetData(AFuelId, k);
        // In the all-sites balance siteId is 0 and must not be compared; the test of the index in
        // front of it lets every demand through.
        if (!d || (R._SiteNdx >= 0 && d->GetSiteID() != siteId)) continue;
        const double e = Monthly(R) ? demands->GetMDemand(i, AFuelId, k, -1, R._SiteNdx)
                                    : demands->GetADemand(i, AFuelId, k, -1, R._SiteNdx);
        // Unlike the sums, the peak getters take no site. The filter above has already kept other
        // sites' demands out of a site's balance.
        const double p = Monthly(R) ? demands->GetMDemandPeak(i, AFuelId, k) : demands->GetADemandPeak(i, AFuelId, k);
        L.push_back(Row(d->GetDataName(), e, p, ColorOf(d)));
    }
}

// The losses of the stores on the carrier's node; a store with an inlet and an outlet of
// its own loses from what its inlet took, which its charging row already counts.
void AddStorageLoss(const TResolutionRec& R, uint32_t AFuelId, TEnergyRecList& L)
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    // The existence of a store with loss decides about the row, not the amount, so a period
    // without any loss still shows a zero row.
    if (!stores || !stores->AnyStorageLoss(R._SiteNdx, AFuelId, true)) return;
    const double e = Monthly(R) ? stores->GetMStorageLoss(R._ResPeriodIndex, R._SiteNdx, AFuelId, true)
                                : stores->GetAStorageLoss(R._ResPeriodIndex, R._SiteNdx, AFuelId, true);
    // A negative sum is raised to zero, so this row can't reduce the demand side.
    L.push_back(Row(QStringLiteral("Storage loss"), std::max(0.0, e), NoPeakValue, NoOwnColor));
}

void AddTransmissionLosses(const TResolutionRec& R, uint32_t AFuelId, TEnergyRecList& L)
{
    TTransmissionCalc* lines = GetTransmissionCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!lines || !sites) return;
    const int32_t i = R._ResPeriodIndex;
    // A site's balance runs the loop once, for site 3 from 3 to 3. The all-sites balance visits
    // every site as a receiver, so a line that transmits both ways gives two rows, one for each
    // receiving end.
    const int32_t first = R._SiteNdx < 0 ? 0 : R._SiteNdx, last = R._SiteNdx < 0 ? sites->SiteCount() - 1 : R._SiteNdx;
    for (int32_t s = first; s <= last; ++s) {
        const uint32_t siteId = sites->SiteNdxToUID(s);
        for (int32_t t = 0; t < lines->GetDataCount(); ++t) {
            TTransmissionData* D = lines->GetData(t);
            // A loss is booked at the receiving end. A line that only sends from this site is
            // skipped here and turns up in the balance of the other site.
            if (!D->GetLossDefined() || D->FuelId() != AFuelId || !D->GetIsTransmittingTo(siteId)) continue;
            // What arrives at A has travelled from B to A, so the receiver at A takes the BA loss
            // and the receiver at B the AB loss.
            const bool atA = D->SiteA() == siteId;
            const double e = Monthly(R) ? (atA ? lines->GetMLossBA(i, t, AFuelId) : lines->GetMLossAB(i, t, AFuelId))
                                        : (atA ? lines->GetALossBA(i, t, AFuelId) : lines->GetALossAB(i, t, AFuelId));
            L.push_back(Row(QStringLiteral("Loss on transmission from %1").arg(D->GetNameOfFromBasedOnTo(siteId)), e,
                            NoPeakValue, NoOwnColor));
        }
    }
}

// The production units of the balance's site, each as one row of consumption (AInput)
// or production of the carrier. Only exact zeros are left out, and only unless zero
// rows are shown for units that have the carrier at that side.
void AddUnits(const TResolutionRec& R, uint32_t AFuelId, bool AInput, TEnergyRecList& L)
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    if (!units) return;
    const int32_t i = R._ResPeriodIndex, f = R._FuelNdx;
    for (int32_t p = 0; p < units->GetProductionUnitSiteCount(R._SiteNdx); ++p) {
        TEnergyPlantRes* res = units->GetEnergyPlantResSite(p, eptProdUnit, R._SiteNdx);
        TEnergyPlant* unit = res ? res->InData() : nullptr;
        if (!unit) continue;
        // p counts within the balance's site, while the result getters below take the index that
        // belongs to the unit's id. Passing p to them would read another unit's figures as soon as
        // the two numberings differ.
        const int32_t u = units->UIDToNdx(unit->UniqueID());
        double e = 0, peak = 0;
        // A unit without the carrier on this side, or without an index, keeps zero for both
        // values. The carrier is asked by index here and by id in the test that decides about a
        // zero row.
        if (u >= 0 && (AInput ? unit->FuelConsumptionByNdx(f) : unit->FuelProductionByNdx(f))) {
            if (AInput) {
                e = Monthly(R) ? units->GetMFuelConsumption2(i, u, f, fctAll) : units->GetAFuelConsumption2(i, u, f, fctAll);
                peak = Monthly(R) ? units->GetMFuelConsumptionPeak2(i, u, f) : units->GetAFuelConsumptionPeak2(i, u, f);
            } else {
                e = Monthly(R) ? units->GetMFuelProduction2(i, u, f, fctAll) : units->GetAFuelProduction2(i, u, f, fctAll);
                peak = Monthly(R) ? units->GetMFuelProductionPeak(i, u, f) : units->GetAFuelProductionPeak(i, u, f);
            }
        }
        const bool hasCarrier = AInput ? unit->ContainsFuelInput(AFuelId) : unit->ContainsFuelOutput(AFuelId);
        if (e != 0 || (ZeroRowsShown() && hasCarrier)) L.push_back(Row(unit->GetDataName(), e, peak, ColorOf(unit)));
    }
}

void AddRejection(const TResolutionRec& R, uint32_t AFuelId, TEnergyRecList& L)
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // The row appears as soon as the site has a rejection unit for the carrier, also when nothing
    // was rejected in the period.
    if (!units || units->GetBlowOffSiteCount(AFuelId, R._SiteNdx) <= 0) return;
    // The first argument is the carrier's id in signed form, not its index as in the unit getters
    // of AddUnits.
    const double e = Monthly(R) ? units->GetMBlowOff(int32_t(AFuelId), R._ResPeriodIndex, R._SiteNdx)
                                : units->GetABlowOff(int32_t(AFuelId), R._ResPeriodIndex, R._SiteNdx);
    L.push_back(Row(QStringLiteral("Rejection"), e, NoPeakValue, NoOwnColor));
}

// Sales (ASales) or purchases of every wholesale market of the carrier, by tariff period
// when the market names two or more. A site's own balance holds the markets at that site
// (one without a site at the first site, where the calculation exchanges with it): in
// every site's list they counted once for each site, and no site's balance closed.
void AddMarkets(const TResolutionRec& R, uint32_t AFuelId, bool ASales, TEnergyRecList& L)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets) return;
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const int32_t i = R._ResPeriodIndex;
    for (int32_t m = 0; m < markets->GetMarketCount(mmtWholesale); ++m) {
        TPriorityPeriods* data = markets->GetData(mmtWholesale, m);
        if (!data || data->FuelId() != AFuelId) continue;
        if (R._SiteNdx >= 0) {
            // std::max also sends a market whose site id has no valid index to site 0, so its
            // trade still lands in exactly one site's balance.
            const int32_t at = data->GetSiteID() != 0 && sites ? std::max(0, sites->UIDToSiteNdx(data->GetSiteID())) : 0;
            if (at != R._SiteNdx) continue;
        }
        // A market made after the last calculation holds no results.
        const bool hasResults = markets->HasYearResults(m, YearOfPeriod(R));
        const QString word = ASales ? QStringLiteral("Export") : QStringLiteral("Import");
        const int32_t n = data->PeriodNamesCount();
        // p is the tariff period, and -1 asks for the market as a whole. Without results both
        // values stay zero, so the market shows up only when zero rows are wanted.
        auto add = [&](int32_t p, const QString& AName, uint32_t AColor) {
            double e = 0, peak = 0;
            if (hasResults) {
                if (Monthly(R)) {
                    e = ASales ? markets->GetMElecSale(i, p, m) : markets->GetMElecPurchase(i, p, m);
                    peak = ASales ? markets->GetMElecSalePeak(i, p, m) : markets->GetMElecPurchasePeak(i, p, m);
                } else {
                    e = ASales ? markets->GetAElecSale(i, p, m) : markets->GetAElecPurchase(i, p, m);
                    peak = ASales ? markets->GetAElecSalePeak(i, p, m) : markets->GetAElecPurchasePeak(i, p, m);
                }
            }
            AddIfPositive(L, Row(AName, e, peak, AColor));
        };
        // One period name would only repeat the market's total, so it gets a single row. The count
        // of 1 passed to GetShadeColor leaves the market's colour unshaded.
        if (n < 2)
            add(-1, markets->MarketName(m) + " " + word, GetShadeColor(*data, 0, 1));
        else
            for (int32_t p = 0; p < n; ++p)
                add(p, markets->MarketName(m) + " " + data->GetPeriodName(p) + " " + word, GetShadeColor(*data, p, n));
    }
}

void AddInletOutletStores(const TResolutionRec& R, uint32_t AFuelId, bool ACharging, TEnergyRecList& L)
{
    TStorageDataCalc* stores = GetStorageDataCalc();
    if (!stores) return;
    const int32_t i = R._ResPeriodIndex;
    for (int32_t k = 0; k < stores->GetNumberOfInletOutletStores(R._SiteNdx); ++k) {
        IStStorageInletOutletData* X = stores->GetInletOutletStore(R._SiteNdx, k);
        if (!X || X->GetStoreFuelID() != AFuelId) continue;
        // The store's data item may be missing: the name then comes from the interface, and
        // ColorOf turns the null item into white.
        TKVBaseData* item = X->GetStoreData();
        const QString name = item ? item->GetDataName() : X->GetDataName();
        double e = 0;
        if (ACharging)
            e = Monthly(R) ? X->GetMInput().GetItem(i) : X->GetAInput(i);
        else
            e = Monthly(R) ? X->GetMOutput().GetItem(i) : X->GetAOutput(i);
        // Charging takes energy from the node and belongs to the demand side; discharge gives it
        // back on the supply side. AddDemandSideRecs and AddSupplySideRecs choose through
        // ACharging.
        AddIfPositive(L, Row((ACharging ? QStringLiteral("Charging") : QStringLiteral("Discharge")) + ", " + name, e,
                             NoPeakValue, ColorOf(item)));
    }
}

// Transmission sent from (ASent) or received at the balance's site.
void AddTransmitted(const TResolutionRec& R, uint32_t AFuelId, bool ASent, TEnergyRecList& L)
{
    TTransmissionCalc* lines = GetTransmissionCalc();
    // For the plant as a whole, energy moved between its sites is neither demand nor supply, so
    // the all-sites balance has no such rows. The lines enter it through AddTransmissionLosses
    // alone.
    if (!lines || R._SiteNdx < 0) return;
    const uint32_t siteId = SiteIdOf(R._SiteNdx);
    const int32_t i = R._ResPeriodIndex;
    for (int32_t t = 0; t < lines->GetDataCount(); ++t) {
        TTransmissionData* D = lines->GetData(t);
        if (D->FuelId() != AFuelId) continue;
        if (ASent ? !D->GetIsTransmittingFrom(siteId) : !D->GetIsTransmittingTo(siteId)) continue;
        // Sent from A is A to B; received at A is B to A.
        const bool ab = (D->SiteA() == siteId) == ASent;
        double e = 0, peak = 0;
        if (Monthly(R)) {
            e = ab ? lines->GetMTransmittedAB(i, t, AFuelId) : lines->GetMTransmittedBA(i, t, AFuelId);
            peak = ab ? lines->GetMMaxTransmittedAB(i, t) : lines->GetMMaxTransmittedBA(i, t);
        } else {
            e = ab ? lines->GetATransmittedAB(i, t, AFuelId) : lines->GetATransmittedBA(i, t, AFuelId);
            peak = ab ? lines->GetAMaxTransmittedAB(i, t) : lines->GetAMaxTransmittedBA(i, t);
        }
        const QString name = ASent ? QStringLiteral("Sent to %1").arg(D->GetNameOfToBasedOnFrom(siteId))
                                   : QStringLiteral("Received from %1").arg(D->GetNameOfFromBasedOnTo(siteId));
        L.push_back(Row(name, e, peak, NoOwnColor));
        // The mark goes on the row just appended, so it has to follow the push_back directly.
        // Without it a reader of the row would take the peak as gross, like the energy.
        L.back().NetPeak = true;
    }
}

// The names cross over: production that nobody took fills up the demand side as missing
// consumption, and uncovered demand fills up the supply side as missing production. With this row
// the two sides can reach the same sum.
void AddMissing(const TResolutionRec& R, bool ADemandSide, TEnergyRecList& L)
{
    const uint32_t id = FuelIdOf(R);
    double e = 0;
    if (Monthly(R)) {
        e = ADemandSide ? GetMonthMissingProduction(id, R._ResPeriodIndex, R._SiteNdx)
                        : GetMonthMissingDemand(id, R._ResPeriodIndex, R._SiteNdx);
    } else {
        // The annual getters hand out a time series, which may be null and then counts as zero;
        // the monthly ones return the sum itself.
        const TTimeValue* ts = ADemandSide ? GetMissingProduction(id, R._ResPeriodIndex, R._SiteNdx)
                                           : GetMissingDemand(id, R._ResPeriodIndex, R._SiteNdx);
        e = ts ? ts->Total() : 0;
    }
    AddIfPositive(L, Row(ADemandSide ? QStringLiteral("Missing consumption") : QStringLiteral("Missing production"), e,
                         NoPeakValue, ADemandSide ? MissingConsumptionColor : MissingProductionColor));
}

}  // namespace

// Appends without clearing. The id and ARes._FuelNdx must name the same carrier, since AddUnits
// uses both; taking the id from the index here ensures that.
void AddDemandSideRecs(const TResolutionRec& ARes, TEnergyRecList& AList)
{
    const uint32_t id = FuelIdOf(ARes);
    AddDemands(ARes, id, AList);
    AddStorageLoss(ARes, id, AList);
    AddTransmissionLosses(ARes, id, AList);
    AddUnits(ARes, id, true, AList);
    AddRejection(ARes, id, AList);
    AddMarkets(ARes, id, true, AList);
    AddInletOutletStores(ARes, id, true, AList);
    AddTransmitted(ARes, id, true, AList);
}

void AddSupplySideRecs(const TResolutionRec& ARes, TEnergyRecList& AList)
{
    const uint32_t id = FuelIdOf(ARes);
    AddUnits(ARes, id, false, AList);
    AddMarkets(ARes, id, false, AList);
    AddInletOutletStores(ARes, id, false, AList);
    AddTransmitted(ARes, id, false, AList);
}

void AddMissingConsumptionRec(const TResolutionRec& ARes, TEnergyRecList& AList) { AddMissing(ARes, true, AList); }

void AddMissingProductionRec(const TResolutionRec& ARes, TEnergyRecList& AList) { AddMissing(ARes, false, AList); }

void AddCO2UnitRecs(const TResolutionRec& ARes, TEnergyRecList& AList)
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    if (!units) return;
    // The period index is read as a year whatever _ResPeriod says, so callers must pass a yearly
    // record. The site is not looked at either.
    const int32_t y = ARes._ResPeriodIndex, f = ARes._FuelNdx;
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
        TEnergyPlant* unit = units->GetProdUnit(u);
        if (!unit) continue;
        double e = 0;
        // Consumption is tested first, so a unit that both consumes and produces the carrier is
        // listed once, with its emission.
        if (unit->FuelConsumptionByNdx(f))
            e = units->GetACO2Prod(y, u);
        else if (unit->FuelProductionByNdx(f))
            e = -units->GetACO2Consum(y, u);
        else
            continue;
        AList.push_back(Row(units->EnergyPlantName(u), e, NoPeakValue, ColorOf(unit)));
    }
}

// Made for a loop from First to Last inclusive: three sites with a line give 0 to 2, and a carrier
// without lines and rejection gives -1 to -1, one pass with the all-sites index.
void AnnualTableSites(uint32_t AFuelId, int32_t& First, int32_t& Last)
{
    TTransmissionCalc* lines = GetTransmissionCalc();
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    const bool perSite =
        (lines && lines->GetDataCountByType(AFuelId) > 0) || (units && units->GetBlowOffCountByType(AFuelId) > 0);
    First = perSite ? 0 : -1;
    Last = perSite && sites ? sites->SiteCount() - 1 : -1;
}

void AddSharesAndTotal(TEnergyRecList& AList)
{
    if (AList.empty()) return;
    double s1 = 0, s2 = 0;
    for (const TEnergyRec& r : AList) {
        // Negative rows count as zero in the base of the shares, so the positive rows add up to
        // 100 %. Rows of 30, 10 and -5 have the base 40 and get 75, 25 and 0 %.
        s1 += std::max(r.Energy, 0.0);
        s2 += std::max(r.Energy2, 0.0);
    }
    double shares = 0;
    // With nothing positive in either column the shares stay 0 and no division takes place. Past
    // this test, s1 or s2 is greater than zero, and Energy2 supplies the shares only when Energy
    // has no positive row.
    if (!(std::abs(s1) < 1e-12 && std::abs(s2) < 1e-12))
        for (TEnergyRec& r : AList) {
            if (s1 > 0)
                r.EnergyPct = r.Energy > 0 ? r.Energy / s1 * 100 : 0;
            else
                r.EnergyPct = r.Energy2 > 0 ? r.Energy2 / s2 * 100 : 0;
            shares += r.EnergyPct;
        }
    // The total is kept apart until both loops are done, so it never adds itself. It includes the
    // negative rows, so 30, 10 and -5 give 35 beside a share of 100 %.
    TEnergyRec total;
    total.Name = QStringLiteral("Total");
    for (const TEnergyRec& r : AList) {
        total.Energy += r.Energy;
        total.Energy2 += r.Energy2;
    }
    total.EnergyPct = shares;
    total.MaxPower = NoPeakValue;
    AList.push_back(total);
}

void GetEnergyRecList(const TResolutionRec& ARes, TEnergyRecList& AList)
{
    AList.clear();
    if (ARes._Concerns == ccDemands_consumptions) {
        AddDemandSideRecs(ARes, AList);
        AddMissingConsumptionRec(ARes, AList);
    } else {
        AddSupplySideRecs(ARes, AList);
        AddMissingProductionRec(ARes, AList);
    }
}

uint32_t ShadeColorOf(uint32_t AColor, int32_t Index, int32_t Count)
{
    const uint32_t c = AColor & 0xFFFFFFu;
    if (Count < 2) return c;
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Weighted brightness from 0 to 255. Pure red, 0x0000FF, gives 255 * 299 / 1000 = 76 and is
    // drawn towards white; pure white gives 255 and is drawn towards black.
    const uint32_t light = (r * 299 + g * 587 + b * 114) / 1000;
    const uint32_t target = light <= 153 ? 0xFFFFFFu : 0u;
    // The clamp keeps a wrong index within the range, and the early return for fewer than two
    // periods prevents a division by zero. Three periods get the weights 0, 75 and 150, so the
    // first one keeps the market's own colour.
    const int32_t w = std::clamp(Index, 0, Count - 1) * 150 / (Count - 1);
    return BlendColors(c, target, w);
}

uint32_t GetShadeColor(TPriorityPeriods& AMarket, int32_t Index, int32_t Count)
{
    return ShadeColorOf(ColorOf(&AMarket), Index, Count);
}

}  // namespace kx
