/*
 * Turns the time series of one carrier for a year and a site, or all sites, into a chart of
 * duration curves, where values run from highest to lowest over accumulated time. Draw lays out a
 * grid of instants, samples the series on it, stacks the productions, and then appends the demand
 * and the curves compared with it. Grid, FScale and the step length are builder state that the
 * sampling helpers rely on, so they give nothing useful before Draw has filled the grid. The order
 * of appending matters: the missing production must follow the productions it stacks on, and the
 * demand must be in the chart before the later curves switch on its legend entry.
 */
#include "results/DurationCurves.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "results/FuelImbalance.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kLime = 0x00FF00;

// Falls back to 60 minutes without a project and never returns less than 1, because Draw divides
// by the step.
int32_t CalcStepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() ? std::max(1, pid->GetData()->CalcPeriodLengthMinutes()) : 60;
}

// The lines' year series; nullptr for a line without result slots for the year.
bool HasYear(const TTransmissionData& T, int32_t Y)
{
    // Guards the year lookups of a line: a negative year or one past its slots counts as no data.
    return Y >= 0 && Y < T.YearSlots();
}

// A missing series counts as zero, so callers can collect line series without testing them.
double At(const TTimeValue* TV, TDateTime T)
{
    return TV ? TV->Value(T) : 0.0;
}

}  // namespace

// Values is taken by copy because it is sorted here. X holds the start of each record: values 2,
// 5, 3 with AHours 0.5 give Y 5, 3, 2 at X 0, 0.5, 1.
void DurationCurveOf(std::vector<double> Values, double AHours, std::vector<double>& X, std::vector<double>& Y)
{
    // Every record lasts the same, so the order among equal values does not show.
    std::sort(Values.begin(), Values.end(), std::greater<double>());
    // X must be filled before the move below, since it takes its length from Values.
    X.resize(Values.size());
    for (size_t k = 0; k < Values.size(); ++k) X[k] = double(k) * AHours;
    Y = std::move(Values);
}

// Fills the first UnitCount entries with the unit index to draw at that position. The array is
// grown when too short and never shrunk; with no units it is left untouched.
void SortEUafterProdTime(std::vector<int32_t>& GraphSortAr, int32_t UnitCount, int32_t GraphType)
{
    if (UnitCount <= 0) return;
    if (GraphSortAr.size() < size_t(UnitCount) + 1) GraphSortAr.resize(size_t(UnitCount) + 1, 0);
    // The entries stay as they are for this type; Draw writes them itself while it adds the
    // series.
    if (GraphType == dgInputDataOrder) return;
    // Every key is the same, so a stable sort leaves the units in their input order.
    std::vector<std::pair<double, int32_t>> recs;
    for (int32_t i = 0; i < UnitCount; ++i) recs.emplace_back(0.0, i);
    std::stable_sort(recs.begin(), recs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int32_t k = 0; k < UnitCount; ++k) GraphSortAr[size_t(k)] = recs[size_t(k)].second;
}

// Gives the last point at or before X, and needs Xs in ascending order. With Xs 0, 1, 2 an X of
// 1.5 gives 1. An X before the first point gives 0, one past the end gives the last index, and an
// empty Xs also gives 0, so the caller has to check for that before indexing.
int32_t PointIndexAtX(const std::vector<double>& Xs, double X)
{
    for (size_t k = 1; k < Xs.size(); ++k)
        if (Xs[k] > X) return int32_t(k) - 1;
    return Xs.empty() ? 0 : int32_t(Xs.size()) - 1;
}

// Tries the default colours 0 to 18 in order and returns 0 when all of them are taken.
uint32_t FirstFreeSeriesColor(const std::vector<uint32_t>& Used)
{
    for (int32_t p = 0; p <= 18; ++p) {
        const uint32_t c = DefaultSeriesColor(p);
        if (std::find(Used.begin(), Used.end(), c) == Used.end()) return c;
    }
    return 0;
}

QString DurationCurveHeader(uint32_t AFuelId)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    return Format("Duration curve for %s demand", {fuels ? fuels->UidToDataName(AFuelId) : QString()});
}

// FScale keeps its initial value when the carrier is not found.
TDurationCurveBuilder::TDurationCurveBuilder(TDurationCurveRequest ARequest) : R(ARequest)
{
    FStepMinutes = CalcStepMinutes();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (TFuels* f = fuels ? fuels->GetDataUID(R.FuelId) : nullptr) FScale = f->GetGraphUnitScaleFactor();
}

double TDurationCurveBuilder::StepHours() const
{
    return FStepMinutes / 60.0;
}

// The result has the grid's length even without a series, all zeros then, so that the columns in
// Draw can be read row by row with one index.
std::vector<double> TDurationCurveBuilder::Sample(const TTimeValue* TV, double Scale) const
{
    std::vector<double> v(Grid.size(), 0.0);
    if (TV)
        for (size_t i = 0; i < Grid.size(); ++i) v[i] = TV->Value(Grid[i]) * Scale;
    return v;
}

// X and Y of S are overwritten from Values; the caller sets the title, kind and colour beforehand.
void TDurationCurveBuilder::AddCurve(TDurationCurveChart& C, std::vector<double> Values, TDurationSeries S)
{
    DurationCurveOf(std::move(Values), StepHours(), S.X, S.Y);
    C.Series.push_back(std::move(S));
}

// Adds up, for each grid instant, the demand, the storage losses, the units' consumption and, on
// request, the transmission figures. The series are looked up once before the grid loop, and the
// scale is applied to the finished sum.
std::vector<double> TDurationCurveBuilder::ConsumptionsAndLosses(bool WithTransmissions) const
{
    TDemandCalc* demands = GetDemandCalc();
    TStorageDataCalc* stores = GetStorageDataCalc();
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    std::vector<const TTimeValue*> losses;
    if (stores) {
        // SiteNdx -1 stands for all sites, so the storage losses are then gathered site by site.
        if (R.SiteNdx == -1) {
            for (int32_t s = 0; sites && s < sites->SiteCount(); ++s)
                if (const TTimeValue* l = stores->GetALossTimeSeries(s, R.FuelId, true, R.YearNdx)) losses.push_back(l);
        } else if (const TTimeValue* l = stores->GetALossTimeSeries(R.SiteNdx, R.FuelId, true, R.YearNdx))
            losses.push_back(l);
    }
    std::vector<const TTimeValue*> consumed;
    for (int32_t j = 0; plants && j < plants->GetProductionUnitSiteCount(R.SiteNdx); ++j)
        if (TEnergyPlantRes* res = plants->GetEnergyPlantResSite(j, eptProdUnit, R.SiteNdx))
            if (res->InData())
                if (const TTimeValue* c = res->InData()->AEnergyTypeConsumptionTimeSeries(R.YearNdx, R.FuelId))
                    consumed.push_back(c);
    std::vector<const TTimeValue*> lines;
    if (WithTransmissions && trans)
        for (int32_t i = 0; i < trans->GetDataCount(); ++i) {
            const TTransmissionData* T = trans->GetData(i);
            if (!T || T->FuelId() != R.FuelId) continue;
            if (!HasYear(*T, R.YearNdx)) continue;
            // Seen from one site, what it sends out counts in full, plus the losses on lines
            // towards it. Over all sites a transfer stays inside the total, so just the losses in
            // both directions are added.
            if (R.SiteId != 0) {
                if (T->GetIsTransmittingFrom(R.SiteId)) lines.push_back(T->GetATransmittedTimeSeriesFrom(R.YearNdx, R.SiteId));
                if (T->GetIsTransmittingTo(R.SiteId)) lines.push_back(T->GetALossTimeSeriesTo(R.YearNdx, R.SiteId));
            } else {
                lines.push_back(T->GetALossTimeSeriesAB(R.YearNdx));
                lines.push_back(T->GetALossTimeSeriesBA(R.YearNdx));
            }
        }
    std::vector<double> v(Grid.size(), 0.0);
    for (size_t i = 0; i < Grid.size(); ++i) {
        const TDateTime t = Grid[i];
        double sum = demands ? demands->DemandInBasePU(R.FuelId, -1, t, R.SiteId, 0) : 0;
        for (const TTimeValue* l : losses) sum += l->Value(t);
        for (const TTimeValue* c : consumed) sum += c->Value(t);
        for (const TTimeValue* l : lines) sum += At(l, t);
        v[i] = sum * FScale;
    }
    return v;
}

// The names cross over: missing demand is drawn as missing production, and
// AddMissingConsumptionCurve does the reverse. Nothing is added when the series is absent or its
// total is not above zero.
void TDurationCurveBuilder::AddMissingProductionCurve(TDurationCurveChart& C)
{
    const TTimeValue* miss = GetMissingDemand(R.FuelId, R.YearNdx, R.SiteNdx);
    if (!miss || !(miss->Total() > 0)) return;
    TDurationSeries s;
    s.Kind = TDurationSeries::dsArea;
    // Draw recognises this series by its title and kind when it stacks it, so the text must stay
    // the same in both places.
    s.Title = QStringLiteral("Missing production");
    s.HasColor = true;
    s.Color = kMagenta;
    AddCurve(C, Sample(miss, 1), std::move(s));
}

// Decides from yearly totals whether the curve has anything to show before the grid is sampled.
// Draw calls it once without and once with the transmissions.
void TDurationCurveBuilder::AddConsumptionsAndLossesCurve(TDurationCurveChart& C, bool WithTransmissions)
{
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    TStorageDataCalc* stores = GetStorageDataCalc();
    TDemandCalc* demands = GetDemandCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    bool draw = false;
    if (!WithTransmissions) {
        const double used = (plants ? plants->AEnergyTypeConsumption(R.YearNdx, -1, R.SiteNdx, -1, R.FuelId) : 0) +
                            (stores ? stores->GetAStorageLoss(R.YearNdx, R.SiteNdx, R.FuelId, true) : 0);
        // A site with a demand gets the curve even when nothing is consumed or lost there.
        draw = used > 0 || (demands && demands->GetDemandSiteCount(R.SiteNdx, R.FuelId) >= 1);
    } else if (trans) {
        // The test mirrors what ConsumptionsAndLosses adds: losses alone for all sites, sent
        // energy plus incoming losses for one site.
        draw = R.SiteNdx == -1 ? trans->GetALoss(R.YearNdx, 0, 0, R.FuelId) > 0
                               : trans->GetATransmitted(R.YearNdx, R.SiteId, 0, R.FuelId) +
                                         trans->GetALoss(R.YearNdx, 0, R.SiteId, R.FuelId) >
                                     0;
    }
    if (!draw) return;
    TDurationSeries s;
    s.Title = WithTransmissions ? (R.SiteNdx == -1 ? QStringLiteral("Consumptions, losses and transmission losses on all sites")
                                                   : QStringLiteral("Transmissions, consumptions and losses on site"))
                                : (R.SiteNdx == -1 ? QStringLiteral("Consumptions and losses on all sites")
                                                   : QStringLiteral("Consumptions and losses on site"));
    AddCurve(C, ConsumptionsAndLosses(WithTransmissions), std::move(s));
    // The demand gets its legend entry once there is another curve to tell it from. This needs
    // DemandNdx to be set already, and appending does not shift that index.
    if (C.DemandNdx >= 0) C.Series[size_t(C.DemandNdx)].InLegend = true;
}

void TDurationCurveBuilder::AddMissingConsumptionCurve(TDurationCurveChart& C)
{
    const TTimeValue* miss = GetMissingProduction(R.FuelId, R.YearNdx, R.SiteNdx);
    if (!miss || !(miss->Total() > 0)) return;
    TDurationSeries s;
    s.Title = QStringLiteral("Missing consumption");
    s.HasColor = true;
    s.Color = kLime;
    AddCurve(C, Sample(miss, 1), std::move(s));
    if (C.DemandNdx >= 0) C.Series[size_t(C.DemandNdx)].InLegend = true;
}

TDurationCurveChart TDurationCurveBuilder::Draw()
{
    TDurationCurveChart C;
    C.Title1 = DurationCurveHeader(R.FuelId);
    C.Title2 = QStringLiteral("(") + DateToStr(R.CBegin) + QStringLiteral("  to  ") + DateToStr(R.CEnd) +
               QStringLiteral(")");
    Grid.clear();
    // One day with a 60 minute step gives 1 * 1440 / 60 = 24 instants, the last one a step before
    // CEnd. Rounding absorbs the small errors of date arithmetic.
    const int64_t n = Round((R.CEnd - R.CBegin) * 1440.0 / FStepMinutes);
    // Each instant is computed from CBegin rather than from the one before, so rounding errors do
    // not build up.
    for (int64_t i = 0; i < n; ++i) Grid.push_back(R.CBegin + double(i) * FStepMinutes / 1440.0);

    // The range test depends on the order of the enum's values.
    if (R.GraphType >= dgOperationTimeOrder && R.GraphType <= dgProductions) {
        // One column of the stacked chart: a unit's production or the energy received over a line.
        struct TWork {
            std::vector<double> V;
            QString Title;
            TEnergyPlant* Unit = nullptr;
            bool HasSeries = false;
        };
        std::vector<TWork> units, received;
        double sum = 0;
        if (TTransmissionCalc* trans = GetTransmissionCalc()) {
            TSitesDataCalc* sites = GetSitesDataCalc();
            // For all sites this is 0, which skips the loop below: received energy is shown for a
            // single site.
            const uint32_t to = R.SiteNdx >= 0 && sites ? sites->SiteNdxToUID(R.SiteNdx) : 0;
            for (int32_t i = 0; to != 0 && i < trans->GetDataCount(); ++i) {
                const TTransmissionData* T = trans->GetData(i);
                if (!T || T->FuelId() != R.FuelId || !T->GetIsTransmittingTo(to)) continue;
                TWork w;
                w.V = Sample(HasYear(*T, R.YearNdx) ? T->GetATransmittedTimeSeriesTo(R.YearNdx, R.SiteId) : nullptr, 1);
                w.Title = Format("Received from %s", {T->GetNameOfFromBasedOnTo(R.SiteId)});
                // Adds up the peaks, not the energy; the sum just serves to tell below whether
                // there is anything to stack.
                sum += w.V.empty() ? 0 : *std::max_element(w.V.begin(), w.V.end());
                received.push_back(std::move(w));
            }
        }
        TEnergyPlantCalc* plants = GetEnergyPlantCalc();
        const int32_t unitCount = plants ? plants->GetProductionUnitSiteCount(R.SiteNdx) : 0;
        // A unit without data or series still gets a column of zeros, so that column j remains
        // unit j for GraphSortAr.
        for (int32_t j = 0; j < unitCount; ++j) {
            TWork w;
            TEnergyPlantRes* res = plants->GetEnergyPlantResSite(j, eptProdUnit, R.SiteNdx);
            w.Unit = res ? res->InData() : nullptr;
            const TTimeValue* prod = w.Unit ? w.Unit->AEnergyTypeProductionTimeSeries(R.YearNdx, R.FuelId) : nullptr;
            w.HasSeries = prod != nullptr;
            w.V = Sample(prod, FScale);
            w.Title = w.Unit ? w.Unit->GetDataName() : QString();
            sum += w.V.empty() ? 0 : *std::max_element(w.V.begin(), w.V.end());
            units.push_back(std::move(w));
        }
        if (sum != 0) {
            SortEUafterProdTime(GraphSortAr, unitCount, R.GraphType);
            std::vector<TWork*> work;
            // These pointers go into units and received, so neither vector may grow from here on.
            for (TWork& w : units) work.push_back(&w);
            for (TWork& w : received) work.push_back(&w);
            if (GraphSortAr.size() < work.size()) GraphSortAr.resize(work.size(), 0);
            // Received lines keep their place behind the units: with 3 units and 2 lines, entries
            // 3 and 4 hold 3 and 4.
            for (size_t k = size_t(unitCount); k < work.size(); ++k) GraphSortAr[k] = int32_t(k);
            // Here the columns are sorted independently, so a row no longer belongs to one
            // instant. For dgProductions they stay in time order and whole rows are sorted
            // instead.
            if (R.GraphType == dgOperationTimeOrder || R.GraphType == dgInputDataOrder)
                for (TWork* w : work) {
                    // Each unit's own duration curve, in single precision as the matrix holds it.
                    for (double& v : w->V) v = double(float(v));
                    std::sort(w->V.begin(), w->V.end(), std::greater<double>());
                }
            // Rows: one per grid instant; columns: the working series, then their total.
            std::vector<std::vector<float>> rows(Grid.size(), std::vector<float>(work.size(), 0.0f));
            std::vector<double> total(Grid.size(), 0.0);
            for (size_t i = 0; i < Grid.size(); ++i)
                for (size_t c = 0; c < work.size(); ++c) {
                    rows[i][c] = float(work[c]->V[i]);
                    total[i] += rows[i][c];
                }
            std::vector<size_t> order(Grid.size());
            std::iota(order.begin(), order.end(), 0);
            // Sorts row numbers, not rows: totals 5, 9, 7 give the order 1, 2, 0. Units thus stay
            // aligned at the same instant, and equal totals keep their time order.
            if (R.GraphType == dgProductions)
                std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return total[a] > total[b]; });
            // Colours in use: every production unit of the project, then each transmission.
            std::vector<uint32_t> used;
            for (int32_t j = 0; plants && j < plants->ProductionUnitCount(); ++j)
                if (TEnergyPlantRes* res = plants->GetEnergyPlantRes(j, eptProdUnit))
                    if (res->InData()) used.push_back(uint32_t(res->InData()->GetPrimaryGraphComponents().GetColor()));
            // Running height of the stack at each position, carried from one series to the next.
            std::vector<double> top(Grid.size(), 0.0);
            for (size_t n2 = 0; n2 < work.size(); ++n2) {
                if (R.GraphType == dgInputDataOrder) GraphSortAr[n2] = int32_t(n2);
                // An index outside the columns, negative ones included through the cast, falls
                // back to the position itself.
                const size_t col = size_t(GraphSortAr[n2]) < work.size() ? size_t(GraphSortAr[n2]) : n2;
                const TWork& w = *work[col];
                TDurationSeries s;
                s.Kind = TDurationSeries::dsArea;
                s.Title = w.Title;
                s.HasColor = true;
                if (col < size_t(unitCount)) {
                    s.Color = w.Unit ? uint32_t(w.Unit->GetPrimaryGraphComponents().GetColor()) : 0;
                    s.Active = w.HasSeries;
                } else {
                    s.Color = FirstFreeSeriesColor(used);
                    // Marks the colour as taken so that the next line gets a different one while
                    // free ones remain.
                    used.push_back(s.Color);
                }
                for (size_t k = 0; k < order.size(); ++k) {
                    const double v = rows[order[k]][col];
                    s.X.push_back(double(k) * StepHours());
                    s.Y.push_back(v);
                    // With 4 from the first series and 3 from the second at the same position, Top
                    // is 4 and then 7.
                    top[k] += v;
                    s.Top.push_back(top[k]);
                }
                C.Series.push_back(std::move(s));
            }
        }
        AddMissingProductionCurve(C);
        // The missing production stacks on the productions.
        if (!C.Series.empty() && C.Series.back().Kind == TDurationSeries::dsArea &&
            C.Series.back().Title == QLatin1String("Missing production")) {
            TDurationSeries& m = C.Series.back();
            m.Top = m.Y;
            if (C.Series.size() > 1) {
                const TDurationSeries& below = C.Series[C.Series.size() - 2];
                // A missing production of 2 above a stack of 7 gets Top 9. Without productions Top
                // is simply its own Y.
                for (size_t k = 0; k < m.Top.size() && k < below.Top.size(); ++k) m.Top[k] += below.Top[k];
            }
        }
    }

    // The demand, for every graph type.
    TDurationSeries d;
    d.Title = QStringLiteral("Demand only");
    d.HasColor = true;
    d.Color = 0;
    d.InLegend = false;
    if (TDemandCalc* demands = GetDemandCalc()) {
        TTimeValueAr dc;
        demands->DurationCurve(R.FuelId, R.CBegin, R.CEnd, dc, R.SiteId);
        double x = 0;
        // The demand comes as a finished duration curve, independent of the grid. X is the start
        // of each record and r.Time its length: lengths 3 and 2 give X 0 and 3.
        for (const TTimeValueRec& r : dc) {
            d.X.push_back(x);
            d.Y.push_back(r.Value * FScale);
            x += r.Time;
        }
    }
    // Taken just before the append, so it is the demand's position. The series is added even when
    // empty, which keeps the index valid.
    C.DemandNdx = int32_t(C.Series.size());
    C.Series.push_back(std::move(d));
    if (R.GraphType >= dgOperationTimeOrder && R.GraphType <= dgProductions) {
        AddConsumptionsAndLossesCurve(C, false);
        AddConsumptionsAndLossesCurve(C, true);
        AddMissingConsumptionCurve(C);
    }
    return C;
}

}  // namespace kx
