/*
 * Cross-checks the calculated energy figures and returns a readable line for each balance that
 * does not close. For each year it goes through the carriers, first comparing the two sides of the
 * annual tables, then the sums of the monthly figures, and afterwards through the stores with an
 * inlet and an outlet. The annual lists are fetched with the functions the report itself uses, so
 * a break here is one a reader of the report could find by adding up rows. Differences are allowed
 * up to a relative tolerance, widened for carriers by what their stores can hold.
 */
#include "reports/results/ReportBalanceCheck.h"

#include <algorithm>
#include <cmath>

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "reports/results/EnergyBalanceLists.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "timeseries/ExtCondCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

double Sum(const TEnergyRecList& L)
{
    double s = 0;
    for (const TEnergyRec& r : L) s += r.Energy;
    return s;
}

// The capacity of the stores on the carrier's node at the site (-1: all): what their
// content may have changed by unseen.
double NodeStoreSlack(TStorageDataCalc* Stores, uint32_t FuelId, int32_t Site)
{
    if (!Stores) return 0;
    // Stores with their own inlet and outlet add nothing, as their flows are checked one by one
    // further down. For the rest the larger of the two capacities counts: a start capacity of 100
    // and a maximum of 120 give 120.
    double slack = 0;
    for (TStStorageFuelData* g : Stores->GetStoresForFuel(FuelId, Site))
        if (!g->UsesInletOutlet()) slack += std::max(g->getStartCapacity(), g->GetMaxCapacity());
    return slack;
}

QString Mwh(double V) { return QString::number(V, 'f', 3); }

}  // namespace

// An empty result means no break was found, but also comes back when the fuel or calculation data
// is absent.
QStringList ReportBalanceBreaks(double RelTol)
{
    QStringList breaks;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!fuels || !ext) return breaks;
    TSitesDataCalc* sites = GetSitesDataCalc();
    TStorageDataCalc* stores = GetStorageDataCalc();
    // The floor of 1 MWh keeps tiny totals from being held to a near-zero limit. With RelTol 0.001
    // a total of 5000 allows 5 MWh, and a total of 0.2 still allows 0.001.
    auto tolerance = [RelTol](double Total) { return RelTol * std::max(1.0, std::abs(Total)); };
    const int32_t years = std::max(0, ext->YearsInCalculation());
    for (int32_t y = 0; y < years; ++y) {
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            const uint32_t id = fuels->NdxToUid(f);
            const QString carrier = fuels->FuelName(f);
            // The tables the annual report draws for the carrier.
            int32_t first = -1, last = -1;
            // Both ends are inclusive. If they stay at -1 the loop runs once, with -1 standing for
            // all sites together.
            AnnualTableSites(id, first, last);
            bool supplied = false;
            for (int32_t s = first; s <= last; ++s) {
                TResolutionRec r;
                r._ResPeriod = rpYear;
                r._ResPeriodIndex = y;
                r._SiteNdx = s;
                r._FuelNdx = f;
                TEnergyRecList demand, supply;
                // One request record serves both lists, so _Concerns has to be set before each
                // call; year, site and carrier stay the same.
                r._Concerns = ccDemands_consumptions;
                GetEnergyRecList(r, demand);
                r._Concerns = ccProductions_import;
                GetEnergyRecList(r, supply);
                // A fuel that is only bought (no row supplies it) has one side alone.
                if (supply.empty()) continue;
                supplied = true;
                // Here in is the demand side and out the supply side, and the message prints them
                // in that order.
                const double in = Sum(demand), out = Sum(supply);
                const double slack = NodeStoreSlack(stores, id, s);
                // With RelTol 0.001, sides of 10000 and 9950 MWh differ by 50 against a tolerance
                // of 10: store slack of 30 gives a break, slack of 45 does not.
                if (std::abs(in - out) > tolerance(std::max(in, out)) + slack)
                    breaks << QStringLiteral("year %1, %2%3: the annual report's consumption %4 MWh against its "
                                             "production %5 MWh")
                                  .arg(y + 1)
                                  .arg(carrier,
                                       s >= 0 && sites ? QStringLiteral(" at ") + sites->SiteName(s) : QString(),
                                       Mwh(in), Mwh(out));
            }
            // Set by any one site's table; a carrier without supply rows at all sites would fail
            // the monthly comparison for lack of a second side.
            if (!supplied) continue;
            // The monthly report's Resources row over the year's months, with the energy
            // the calculation could not place.
            const int32_t m0 = ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * y));
            double consumption = 0, production = 0;
            for (int32_t m = m0; m < m0 + 12; ++m) {
                consumption += fuels->GetMFuelConsumption(m, f);
                production += fuels->GetMFuelProduction(m, f);
            }
            TResolutionRec r;
            r._ResPeriodIndex = y;
            r._FuelNdx = f;
            TEnergyRecList missingIn, missingOut;
            AddMissingConsumptionRec(r, missingIn);
            AddMissingProductionRec(r, missingOut);
            const double in = consumption + Sum(missingIn), out = production + Sum(missingOut);
            // The monthly sums are not split by site, hence the slack of the stores at all sites.
            if (std::abs(in - out) > tolerance(std::max(in, out)) + NodeStoreSlack(stores, id, -1))
                breaks << QStringLiteral("year %1, %2: the Resources row's consumption %3 MWh (missing consumption "
                                         "included) against its production %4 MWh (missing production included)")
                              .arg(y + 1)
                              .arg(carrier, Mwh(in), Mwh(out));
        }
        // Every store with an inlet and an outlet of its own.
        if (!stores) continue;
        for (int32_t k = 0; k < stores->GetNumberOfInletOutletStores(-1); ++k) {
            IStStorageInletOutletData* X = stores->GetInletOutletStore(-1, k);
            if (!X) continue;
            // Null when the store data is of another type. The name then comes from the interface,
            // the standing loss is taken as 0 and the comparison with the content series is
            // skipped.
            auto* item = dynamic_cast<TStStorageFuelData*>(X->GetStoreData());
            const QString name = item ? item->GetDataName() : X->GetDataName();
            const TInletOutletStoreFlows flows = InletOutletStoreYear(*X, y);
            const double tol = tolerance(flows.Charging);
            // Stays 0 for a store that does not include losses, so the lower limit on losses below
            // then asks nothing of it.
            const double standing = item && item->IncludeLoss() ? item->GetAStorageLoss(y) : 0;
            // A reservoir's or a tank's capacity comes from its head or volume, not the
            // capacity formula.
            const double capacity =
                item ? std::max({item->getStartCapacity(), item->GetMaxCapacity(), item->StorageCapacity(0, false)})
                     : 0;
            auto say = [&](const QString& What) {
                // The texts go into one arg call, which replaces all the markers in a single pass;
                // a percent sign with a digit in a store's name is therefore left alone.
                breaks << QStringLiteral("year %1, store %2: %3 (charging %4, discharging %5, outflow %6, inflow %7, "
                                         "change in content %8, losses %9 MWh)")
                              .arg(y + 1)
                              .arg(name, What, Mwh(flows.Charging), Mwh(flows.Discharging), Mwh(flows.Outflow),
                                   Mwh(flows.Inflow), Mwh(flows.Change), Mwh(flows.Losses));
            };
            // Charging 100, discharging 80, losses 5, outflow 10 and inflow 2 must leave a change
            // of 7, since 100 - 80 - 5 - 10 + 2 = 7.
            if (std::abs(flows.Charging - flows.Discharging - flows.Losses - flows.Outflow + flows.Inflow -
                         flows.Change) > tol)
                say(QStringLiteral("charging - discharging - losses - outflow + inflow is not the change in content"));
            // The rows' change against the content itself: at the year's first step and
            // after its last (a flow left out of the rows shows here, whatever the losses).
            if (const TTimeValue* content = item ? item->GetAStorageContentTimeSeries(y) : nullptr;
                content && content->Count() > 0) {
                const TDateTime from = IncMonth(ext->CalcStartTime(), 12 * y);
                // Capped at the calculation's end, so a last year that is cut short is read at its
                // real end and not beyond the series.
                const TDateTime to = std::min(IncMonth(ext->CalcStartTime(), 12 * (y + 1)), ext->CalcEndTime());
                const double moved = content->Value(to) - content->Value(from);
                // The larger of charging and inflow sets the scale, because a store filled mainly
                // by inflow may have hardly any charging to measure against.
                if (std::abs(flows.Change - moved) > tolerance(std::max(flows.Charging, flows.Inflow)))
                    say(QStringLiteral("the content moved by ") + Mwh(moved) +
                        QStringLiteral(" MWh, not by the change in content"));
            }
            // Losses may exceed the standing loss but not fall below it by more than the
            // tolerance: with a standing loss of 50 and a tolerance of 1, 48 is reported and 49.5
            // passes.
            if (flows.Losses < standing - tol) say(QStringLiteral("the losses are below its standing loss ") + Mwh(standing));
            if (std::abs(flows.Change) > capacity + tol)
                say(QStringLiteral("the content changed by more than its capacity ") + Mwh(capacity));
        }
    }
    return breaks;
}

}  // namespace kx
