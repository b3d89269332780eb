// The markets container's results: monthly values and peaks in the market items, their
// sums over tariff elements, markets, months and carriers, and the series per year the
// container owns. Every result is addressed by the index among the wholesale markets.
#include <algorithm>

#include "document/KVMain.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "units/PriorityPeriodsCalc.h"

namespace kx {

namespace {

using TMarketMatField = TDoubleMat& (TPriorityPeriods::*)();
using TMarketArField = TDoubleAr& (TPriorityPeriods::*)();
using TMarketPeakField = TTimeValueArofAr& (TPriorityPeriods::*)();

// Tests both indexes before the unchecked accessor is reached, so an index outside the matrix
// raises ERangeError. Negative values are tested on the signed numbers, ahead of the casts to
// unsigned.
double MarketMatAt(TDoubleMat& A, int32_t M, int32_t P)
{
    if (M < 0 || P < 0 || uint32_t(M) >= A.Rows() || uint32_t(P) >= A.Cols()) throw ERangeError();
    return A.GetItemNoCheck(uint32_t(M), uint32_t(P));
}

// Writing has the same limits as MarketMatAt: the matrix does not grow here, so it must have been
// sized for the month and group beforehand.
void MarketMatPut(TDoubleMat& A, int32_t M, int32_t P, double Value)
{
    if (M < 0 || P < 0 || uint32_t(M) >= A.Rows() || uint32_t(P) >= A.Cols()) throw ERangeError();
    A.SetItemNoCheck(uint32_t(M), uint32_t(P), Value);
}

// The groups a market's results are kept in (group 0 for a market without elements).
int32_t MarketResultGroups(const TPriorityPeriods& M) { return M.ResultGroupCount(); }

}  // namespace

// --- sizing ------------------------------------------------------------------------------------

void TPriorityPeriodsCalc::ClearTimeSeries()
{
    // Clearing the outer vectors drops the market, level and year dimensions along with the series
    // they hold. Until InitializeResultArrays sizes them again, Get3 and Set3 raise ERangeError
    // for every index and SeriesLevelCount gives 0.
    for (TSeries3* a : {&FAElecMarketDownwardRegulationTimeSeries, &FAElecMarketExportLongTimeSeries,
                        &FAElecMarketExportShortTimeSeries, &FAElecMarketExportTimeSeries,
                        &FAElecMarketExportTradedTimeSeries, &FAElecMarketImportLongTimeSeries,
                        &FAElecMarketImportShortTimeSeries, &FAElecMarketImportTimeSeries,
                        &FAElecMarketImportTradedTimeSeries, &FAElecMarketUpwardRegulationTimeSeries})
        a->clear();
    for (TSeries2* a : {&FACO2ElecMarketExpTS, &FACO2ElecMarketImpTS, &FAEEGElecStorageProdTS}) a->clear();
    FAElecMarketPriorityValueTS.clear();
    FSeriesYears = 0;
}

// Prepares the container for a run of NMonth months: the old series are dropped, the internal data
// is updated, the series arrays are sized by market, level and year, and then each market item
// sizes its own results. The order matters, because ClearTimeSeries also resets FSeriesYears,
// which is set again further down.
void TPriorityPeriodsCalc::InitializeResultArrays(int32_t NMonth)
{
    ClearTimeSeries();
    TKVMain* alt = Owner();
    auto* ext = alt ? dynamic_cast<TExtCondCalc*>(alt->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
    const TDateTime start = ext ? ext->CalcStartTime() : 0;
    // The range handed over is the twelve months from the calculation start, whatever NMonth is.
    // Without a start both ends are 0, so that IncMonth is not applied to an empty date.
    UpdateInternalData(start, start != 0 ? IncMonth(start, 12) : 0);

    const int32_t markets = GetMarketCount(mmtWholesale);
    // Started years count in full: 12 months give 11 / 12 + 1 = 1 year, 13 months give 12 / 12 + 1
    // = 2. The test for NMonth > 0 is needed because 0 months would otherwise give -1 / 12 + 1 =
    // 1.
    const int32_t years = NMonth > 0 ? (NMonth - 1) / 12 + 1 : 0;
    FSeriesYears = years;
    for (TSeries3* a : {&FAElecMarketDownwardRegulationTimeSeries, &FAElecMarketExportLongTimeSeries,
                        &FAElecMarketExportShortTimeSeries, &FAElecMarketExportTimeSeries,
                        &FAElecMarketExportTradedTimeSeries, &FAElecMarketImportLongTimeSeries,
                        &FAElecMarketImportShortTimeSeries, &FAElecMarketImportTimeSeries,
                        &FAElecMarketImportTradedTimeSeries, &FAElecMarketUpwardRegulationTimeSeries}) {
        a->resize(size_t(markets));
        for (int32_t i = 0; i < markets; ++i) {
            auto& levels = (*a)[size_t(i)];
            // There is one level more than the market has period names, so a market without names
            // still gets a level. With 3 names the valid levels are 0 to 3.
            levels.resize(size_t(Wholesale(i).PeriodNamesCount() + 1));
            for (TSeriesByYear& y : levels) y.resize(size_t(years));
        }
    }
    // These series have no level dimension: they are addressed by market and year alone, through
    // Get2 and Set2.
    for (TSeries2* a : {&FACO2ElecMarketExpTS, &FACO2ElecMarketImpTS, &FAEEGElecStorageProdTS}) {
        a->resize(size_t(markets));
        for (TSeriesByYear& y : *a) y.resize(size_t(years));
    }
    FAElecMarketPriorityValueTS.resize(size_t(markets));
    // The loop runs over all market items in FData, while the series above are sized for the
    // wholesale markets only.
    for (TPriorityPeriods* m : FData) m->InitializeResultArrays(NMonth);
}

void TPriorityPeriodsCalc::InitializeResultTimeSeries(int32_t NMonth)
{
    for (TPriorityPeriods* m : FData) m->InitializeResultTimeSeries(NMonth);
}

// One item that is not fully calculated makes the whole container answer false, which makes
// ReadMonth fold the months of every market. With no items the answer is true.
bool TPriorityPeriodsCalc::FullPeriodCalculated() const
{
    for (const TPriorityPeriods* m : FData)
        if (!m->FullPeriodCalculated) return false;
    return true;
}

// Sets the flag on all items together, so that ReadMonth, which asks for all of them, changes its
// month mapping at once for the whole container.
void TPriorityPeriodsCalc::SetFullPeriodCalculated(bool Value)
{
    for (TPriorityPeriods* m : FData) m->FullPeriodCalculated = Value;
}

// Maps a requested month to the stored row. Month 14 reads row 2 while some item is not fully
// calculated, and row 14 afterwards. A negative month stays negative under the remainder, so the
// range checks of the callers still catch it. The setters do not use this mapping.
int32_t TPriorityPeriodsCalc::ReadMonth(int32_t M) const
{
    // Results of one year stand for every year until the full period is calculated.
    return FullPeriodCalculated() ? M : M % 12;
}

// --- months x tariff elements ------------------------------------------------------------------------

namespace {

// How a negative tariff element reads: the sum of the market's elements (and, for a
// negative market too, of every wholesale market), the sum for -1 only, or the largest
// of 0 and the elements' values for -1 only.
enum class TMarketSumRule { AllMarkets, Minus1Sum, Minus1Max };

}  // namespace

namespace {

// Common reader behind the month and tariff element getters. F selects the matrix in the market
// item, Rule says how a negative P is read, and M must already have passed through ReadMonth. A
// market item that is not found raises ERangeError instead of reading as 0.
double MatValueOf(const TPriorityPeriodsCalc& C, TMarketMatField F, TMarketSumRule Rule, int32_t M, int32_t P,
                  int32_t AMarketNdx)
{
    if (P >= 0) {
        TPriorityPeriods* m = C.GetData(mmtWholesale, AMarketNdx);
        if (!m) throw ERangeError();
        return MarketMatAt((m->*F)(), M, P);
    }
    // Only the AllMarkets rule accepts negative elements other than -1; under the two Minus1 rules
    // an element of -2 is an error.
    if (Rule != TMarketSumRule::AllMarkets && P != -1) throw ERangeError();
    // Reduces one market's month to a single number over its result groups. Starting at 0 matters
    // for Minus1Max: group values 3 and 7 give 7, but -3 and -7 give 0. Under the other rules the
    // same pairs give 10 and -10.
    auto market = [&](int32_t Ndx) {
        TPriorityPeriods* m = C.GetData(mmtWholesale, Ndx);
        if (!m) throw ERangeError();
        TDoubleMat& a = (m->*F)();
        const int32_t groups = MarketResultGroups(*m);
        double r = 0;
        for (int32_t j = 0; j < groups; ++j) {
            const double v = MarketMatAt(a, M, j);
            r = Rule == TMarketSumRule::Minus1Max ? std::max(r, v) : r + v;
        }
        return r;
    };
    // The sum over all wholesale markets needs both indexes negative, as a P of 0 or more has
    // returned above. With no wholesale markets the sum is 0 and nothing is raised.
    if (Rule == TMarketSumRule::AllMarkets && AMarketNdx < 0) {
        double r = 0;
        const int32_t n = C.GetMarketCount(mmtWholesale);
        for (int32_t i = 0; i < n; ++i) r += market(i);
        return r;
    }
    return market(AMarketNdx);
}

}  // namespace

// With PrioPer and AMarketNdx both -1 this is the month's total over all wholesale markets; with
// only PrioPer at -1 it is the total of one market. GetMElecSale follows the same rule.
double TPriorityPeriodsCalc::GetMElecPurchase(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecPurchase, TMarketSumRule::AllMarkets, ReadMonth(M), PrioPer,
                      AMarketNdx);
}
double TPriorityPeriodsCalc::GetMElecSale(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecSale, TMarketSumRule::AllMarkets, ReadMonth(M), PrioPer,
                      AMarketNdx);
}
// Peaks of different tariff elements are not added: element -1 gives the largest of them, and 0 if
// none is positive. A negative market index is not expanded to all markets here.
double TPriorityPeriodsCalc::GetMElecPurchasePeak(int32_t M, int32_t Prio, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecPurchasePeak, TMarketSumRule::Minus1Max, ReadMonth(M), Prio,
                      AMarketNdx);
}
double TPriorityPeriodsCalc::GetMElecSalePeak(int32_t M, int32_t Prio, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecSalePeak, TMarketSumRule::Minus1Max, ReadMonth(M), Prio,
                      AMarketNdx);
}
// From here on the getters of this group use Minus1Sum: element -1 adds up one market's groups,
// but a negative market index does not stand for all markets as it does in GetMElecPurchase.
double TPriorityPeriodsCalc::GetMElecPurchaseLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecPurchaseLong, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

double TPriorityPeriodsCalc::GetMElecPurchaseShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecPurchaseShort, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

double TPriorityPeriodsCalc::GetMElecPurchaseTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecPurchaseTraded, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

double TPriorityPeriodsCalc::GetMElecSaleLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecSaleLong, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

double TPriorityPeriodsCalc::GetMElecSaleShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecSaleShort, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

double TPriorityPeriodsCalc::GetMElecSaleTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecSaleTraded, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

double TPriorityPeriodsCalc::GetMElecUpwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecUpwardRegulation, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

double TPriorityPeriodsCalc::GetMElecDownwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx) const
{
    return MatValueOf(*this, &TPriorityPeriods::MElecDownWardRegulation, TMarketSumRule::Minus1Sum, ReadMonth(M), PrioPer, AMarketNdx);
}

// The setters take the month as the stored row itself, without ReadMonth. While results are folded
// to one year, a value written to month 14 would need a row 14 and would not be what the getter
// returns for month 14, which reads row 2. Negative elements, which the getters accept as sums,
// raise ERangeError here.
void TPriorityPeriodsCalc::SetMElecPurchase(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecPurchase(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecSale(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecSale(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecPurchasePeak(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecPurchasePeak(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecSalePeak(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecSalePeak(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecPurchaseLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecPurchaseLong(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecPurchaseShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecPurchaseShort(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecPurchaseTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecPurchaseTraded(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecSaleLong(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecSaleLong(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecSaleShort(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecSaleShort(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecSaleTraded(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecSaleTraded(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecUpwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecUpwardRegulation(), M, PrioPer, Value);
}

void TPriorityPeriodsCalc::SetMElecDownwardRegulation(int32_t M, int32_t PrioPer, int32_t AMarketNdx, double Value)
{
    MarketMatPut(Wholesale(AMarketNdx).MElecDownWardRegulation(), M, PrioPer, Value);
}

// --- months ----------------------------------------------------------------------------------------

namespace {

// 0 for market -1 and for any read out of range.
double MarketArOrZero(const TPriorityPeriodsCalc& C, TMarketArField F, int32_t M, int32_t AMarketNdx)
{
    // Market -1 is answered before any lookup, so these monthly values have no total over the
    // markets: asking for -1 gives 0, not a sum.
    if (AMarketNdx == -1) return 0;
    TPriorityPeriods* m = C.GetData(mmtWholesale, AMarketNdx);
    if (!m) return 0;
    const TDoubleAr& a = (m->*F)();
    return M >= 0 && M < a.Count() ? a.GetItem(M) : 0.0;
}

// Stricter than MarketArOrZero: a month outside the array raises ERangeError, so a value that
// cannot be stored is not lost silently, while the same month reads as 0.
void MarketArPut(TPriorityPeriods& Market, TMarketArField F, int32_t M, double Value)
{
    TDoubleAr& a = (Market.*F)();
    if (M < 0 || M >= a.Count()) throw ERangeError();
    a.SetItem(M, Value);
}

}  // namespace

double TPriorityPeriodsCalc::GetMElDelivXPOPTimeS(int32_t M, int32_t AMarketNdx) const
{
    return MarketArOrZero(*this, &TPriorityPeriods::MElDelivXPOPTimeS, ReadMonth(M), AMarketNdx);
}
void TPriorityPeriodsCalc::SetMElDelivXPOPTimeS(int32_t M, int32_t AMarketNdx, double Value)
{
    MarketArPut(Wholesale(AMarketNdx), &TPriorityPeriods::MElDelivXPOPTimeS, M, Value);
}
double TPriorityPeriodsCalc::GetMElReceiXPOPTimeS(int32_t M, int32_t AMarketNdx) const
{
    return MarketArOrZero(*this, &TPriorityPeriods::MElReceiXPOPTimeS, ReadMonth(M), AMarketNdx);
}
void TPriorityPeriodsCalc::SetMElReceiXPOPTimeS(int32_t M, int32_t AMarketNdx, double Value)
{
    MarketArPut(Wholesale(AMarketNdx), &TPriorityPeriods::MElReceiXPOPTimeS, M, Value);
}
double TPriorityPeriodsCalc::GetMElPurchasedXSpotPrice(int32_t M, int32_t AMarketNdx) const
{
    return MarketArOrZero(*this, &TPriorityPeriods::MElPurchasedXSpotTimeS, ReadMonth(M), AMarketNdx);
}
void TPriorityPeriodsCalc::SetMElPurchasedXSpotPrice(int32_t M, int32_t AMarketNdx, double Value)
{
    MarketArPut(Wholesale(AMarketNdx), &TPriorityPeriods::MElPurchasedXSpotTimeS, M, Value);
}
double TPriorityPeriodsCalc::GetMElSoldXSpotPrice(int32_t M, int32_t AMarketNdx) const
{
    return MarketArOrZero(*this, &TPriorityPeriods::MElSoldXSpotTimeS, ReadMonth(M), AMarketNdx);
}
void TPriorityPeriodsCalc::SetMElSoldXSpotPrice(int32_t M, int32_t AMarketNdx, double Value)
{
    MarketArPut(Wholesale(AMarketNdx), &TPriorityPeriods::MElSoldXSpotTimeS, M, Value);
}
double TPriorityPeriodsCalc::GetMCO2ImportedElec(int32_t M, int32_t AMarketNdx) const
{
    return MarketArOrZero(*this, &TPriorityPeriods::MCO2Imported, ReadMonth(M), AMarketNdx);
}
void TPriorityPeriodsCalc::SetMCO2ImportedElec(int32_t M, int32_t AMarketNdx, double Value)
{
    MarketArPut(Wholesale(AMarketNdx), &TPriorityPeriods::MCO2Imported, M, Value);
}
double TPriorityPeriodsCalc::GetMCO2ExportedElec(int32_t M, int32_t AMarketNdx) const
{
    return MarketArOrZero(*this, &TPriorityPeriods::MCO2Exported, ReadMonth(M), AMarketNdx);
}
void TPriorityPeriodsCalc::SetMCO2ExportedElec(int32_t M, int32_t AMarketNdx, double Value)
{
    MarketArPut(Wholesale(AMarketNdx), &TPriorityPeriods::MCO2Exported, M, Value);
}
// Differs from the getters above in that a month out of range raises ERangeError instead of
// reading as 0. The market is also taken through Wholesale, without the special case for -1.
double TPriorityPeriodsCalc::GetMEEGElecStorageProd(int32_t M, int32_t AMarketNdx) const
{
    const TDoubleAr& a = Wholesale(AMarketNdx).MEEGElecStorage();
    const int32_t m = ReadMonth(M);
    if (m < 0 || m >= a.Count()) throw ERangeError();
    return a.GetItem(m);
}
void TPriorityPeriodsCalc::SetMEEGElecStorageProd(int32_t M, int32_t AMarketNdx, double Value)
{
    MarketArPut(Wholesale(AMarketNdx), &TPriorityPeriods::MEEGElecStorage, M, Value);
}

// --- monthly peaks -----------------------------------------------------------------------------------

namespace {

// Storage is by month first and by level second, the reverse of the parameter order. Whatever is
// missing on the way, be it the market, the month or the level, gives back Default, which lets the
// annual peak search pass in its best value so far.
TTimeValueRec MarketPeakOr(const TPriorityPeriodsCalc& C, TMarketPeakField F, int32_t AMarketNdx, int32_t APrioLevel,
                           int32_t aMonth, const TTimeValueRec& Default)
{
    if (AMarketNdx == -1) return Default;
    TPriorityPeriods* m = C.GetData(mmtWholesale, AMarketNdx);
    if (!m) return Default;
    const TTimeValueArofAr& a = (m->*F)();
    if (aMonth < 0 || size_t(aMonth) >= a.size()) return Default;
    const TTimeValueAr& month = a[size_t(aMonth)];
    if (APrioLevel < 0 || size_t(APrioLevel) >= month.size()) return Default;
    return month[size_t(APrioLevel)];
}

// Both the month and the level must exist already, otherwise ERangeError is raised. The record is
// copied field by field, so a field that is to be stored as well has to be added to the three
// assignments below.
void MarketPeakPut(TPriorityPeriods& Market, TMarketPeakField F, int32_t APrioLevel, int32_t aMonth,
                   const TTimeValueRec& Value)
{
    TTimeValueArofAr& a = (Market.*F)();
    if (aMonth < 0 || size_t(aMonth) >= a.size()) throw ERangeError();
    TTimeValueAr& month = a[size_t(aMonth)];
    if (APrioLevel < 0 || size_t(APrioLevel) >= month.size()) throw ERangeError();
    TTimeValueRec& r = month[size_t(APrioLevel)];
    r.Time = Value.Time;
    r.Value = Value.Value;
    r.Tags = Value.Tags;
}

}  // namespace

TTimeValueRec TPriorityPeriodsCalc::GetMImportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth,
                                                   const TTimeValueRec& Default) const
{
    return MarketPeakOr(*this, &TPriorityPeriods::MImportPeak, AMarketNdx, APrioLevel, ReadMonth(aMonth), Default);
}
TTimeValueRec TPriorityPeriodsCalc::GetMExportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth,
                                                   const TTimeValueRec& Default) const
{
    return MarketPeakOr(*this, &TPriorityPeriods::MExportPeak, AMarketNdx, APrioLevel, ReadMonth(aMonth), Default);
}
void TPriorityPeriodsCalc::SetMImportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth,
                                          const TTimeValueRec& Value)
{
    MarketPeakPut(Wholesale(AMarketNdx), &TPriorityPeriods::MImportPeak, APrioLevel, aMonth, Value);
}
void TPriorityPeriodsCalc::SetMExportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aMonth,
                                          const TTimeValueRec& Value)
{
    MarketPeakPut(Wholesale(AMarketNdx), &TPriorityPeriods::MExportPeak, APrioLevel, aMonth, Value);
}

// --- by carrier, annual --------------------------------------------------------------------------------

double TPriorityPeriodsCalc::GetMImportByEnergyType(int32_t M, uint32_t aFuelId) const
{
    // The month is passed on as given, because GetMElecPurchase maps it through ReadMonth itself;
    // mapping it here too would be redundant. Element -1 takes the whole of each matching market,
    // and a carrier without a wholesale market gives 0.
    double r = 0;
    const int32_t n = GetMarketCount(mmtWholesale);
    for (int32_t i = 0; i < n; ++i)
        if (Wholesale(i).FuelId() == aFuelId) r += GetMElecPurchase(M, -1, i);
    return r;
}

double TPriorityPeriodsCalc::GetMExportByEnergyType(int32_t M, uint32_t aFuelId) const
{
    double r = 0;
    const int32_t n = GetMarketCount(mmtWholesale);
    for (int32_t i = 0; i < n; ++i)
        if (Wholesale(i).FuelId() == aFuelId) r += GetMElecSale(M, -1, i);
    return r;
}

// Index of the first month of result year Y, counted from the calculation start: the date 12 * Y
// months after the start is turned into an index by the external conditions. Without them or
// without a start, the years simply follow each other, so year 2 begins at month 24.
int32_t TPriorityPeriodsCalc::FirstMonthOfYear(int32_t Y) const
{
    TKVMain* alt = Owner();
    auto* ext = alt ? dynamic_cast<TExtCondCalc*>(alt->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
    const TDateTime start = ext ? ext->CalcStartTime() : 0;
    if (!ext || start == 0) return 12 * Y;
    return ext->MonthNdx(IncMonth(start, 12 * Y));
}

// Gives the end of the year as an exclusive index, at most twelve months after its first. The year
// ends early where no market item has a row for the next month, so the annual getters do not ask
// for months beyond the longest stored result.
int32_t TPriorityPeriodsCalc::EndMonthOfYear(int32_t Y) const
{
    const int32_t first = FirstMonthOfYear(Y);
    // The largest row count of all items decides, taken from the sale matrices alone. A market
    // with fewer rows can therefore be asked for a month it does not have, and the getter's own
    // range handling applies.
    uint32_t rows = 0;
    for (TPriorityPeriods* m : FData) rows = std::max(rows, m->MElecSale().Rows());
    // With 9 rows and a year starting at month 12, folded months 12 to 20 read rows 0 to 8 and
    // month 21 would read row 9, so the end is 21. Once the full period is calculated, month 12
    // itself lies beyond the 9 rows and the year is empty, with its end equal to its first month.
    int32_t end = first;
    while (end < first + 12 && ReadMonth(end) >= 0 && uint32_t(ReadMonth(end)) < rows) ++end;
    return end;
}

// Adds the months from the first to the exclusive end, so a short year gives the sum of what it
// has. PrioPer and AMarketNdx keep the meaning they have in GetMElecPurchase, including -1 for
// both as the total.
double TPriorityPeriodsCalc::GetAElecPurchase(int32_t Y, int32_t PrioPer, int32_t AMarketNdx) const
{
    // Without wholesale markets the answer is 0 for whatever market index is asked for, before the
    // monthly getter can raise ERangeError for a missing market.
    if (GetMarketCount(mmtWholesale) == 0) return 0;
    const int32_t first = FirstMonthOfYear(Y);
    double r = 0;
    for (int32_t M = first, end = EndMonthOfYear(Y); M < end; ++M) r += GetMElecPurchase(M, PrioPer, AMarketNdx);
    return r;
}

// Tells whether the annual getters have something to read for this market and year.
bool TPriorityPeriodsCalc::HasYearResults(int32_t AMarketNdx, int32_t Y) const
{
    // Every month the year was calculated in: a planning period shorter than the year
    // holds fewer than twelve (its annual report showed no exchange at all).
    TPriorityPeriods* m = GetData(mmtWholesale, AMarketNdx);
    if (!m || Y < 0) return false;
    // The end comes from the longest item, so this market's own matrices are tested as well, at
    // the row that the year's last month maps to. Both sale and purchase must hold that row.
    const int32_t end = EndMonthOfYear(Y);
    if (end <= FirstMonthOfYear(Y)) return false;
    const int32_t last = ReadMonth(end - 1);
    return last >= 0 && uint32_t(last) < m->MElecSale().Rows() && uint32_t(last) < m->MElecPurchase().Rows();
}

double TPriorityPeriodsCalc::GetAElecSale(int32_t Y, int32_t PrioPer, int32_t AMarketNdx) const
{
    if (GetMarketCount(mmtWholesale) == 0) return 0;
    const int32_t first = FirstMonthOfYear(Y);
    double r = 0;
    for (int32_t M = first, end = EndMonthOfYear(Y); M < end; ++M) r += GetMElecSale(M, PrioPer, AMarketNdx);
    return r;
}

// The year's peak is the largest monthly peak, not a sum, and starts at 0 like the monthly
// reduction. Months peaking at 4, 9 and 6 give 9.
double TPriorityPeriodsCalc::GetAElecPurchasePeak(int32_t Y, int32_t Prio, int32_t AMarketNdx) const
{
    if (GetMarketCount(mmtWholesale) == 0) return 0;
    const int32_t first = FirstMonthOfYear(Y);
    double r = 0;
    for (int32_t M = first, end = EndMonthOfYear(Y); M < end; ++M) r = std::max(r, GetMElecPurchasePeak(M, Prio, AMarketNdx));
    return r;
}

double TPriorityPeriodsCalc::GetAElecSalePeak(int32_t Y, int32_t Prio, int32_t AMarketNdx) const
{
    if (GetMarketCount(mmtWholesale) == 0) return 0;
    const int32_t first = FirstMonthOfYear(Y);
    double r = 0;
    for (int32_t M = first, end = EndMonthOfYear(Y); M < end; ++M) r = std::max(r, GetMElecSalePeak(M, Prio, AMarketNdx));
    return r;
}

namespace {

// Every market of the carrier, whatever its main kind, at the month indexes themselves.
double MarketCarrierYear(const TPriorityPeriodsCalc& C, TMarketMatField F, int32_t First, int32_t End,
                         uint32_t aFuelID)
{
    // Works on the matrices directly and bypasses ReadMonth. Since End may have been found with
    // folded months, the row test in the loop is what keeps M inside the matrix: with 12 rows
    // stored, a year starting at month 12 adds nothing here, whereas GetAElecPurchase would read
    // rows 0 to 11 again.
    double r = 0;
    const int32_t n = C.MarketFuelCount(aFuelID);
    for (int32_t k = 0; k < n; ++k) {
        TPriorityPeriods* m = C.FuelMarketData(aFuelID, k);
        TDoubleMat& a = (m->*F)();
        const int32_t groups = MarketResultGroups(*m);
        for (int32_t M = First; M < End && uint32_t(M) < a.Rows(); ++M)
            for (int32_t j = 0; j < groups; ++j) r += a.GetItem(uint32_t(M), uint32_t(j));
    }
    return r;
}

}  // namespace

// Unlike GetAElecPurchase, this selects markets by carrier through MarketFuelCount, so it is not
// restricted to the wholesale ones, and it adds up all result groups.
double TPriorityPeriodsCalc::GetAPurchase(int32_t Y, uint32_t aFuelID) const
{
    return MarketCarrierYear(*this, &TPriorityPeriods::MElecPurchase, FirstMonthOfYear(Y), EndMonthOfYear(Y), aFuelID);
}

double TPriorityPeriodsCalc::GetASale(int32_t Y, uint32_t aFuelID) const
{
    return MarketCarrierYear(*this, &TPriorityPeriods::MElecSale, FirstMonthOfYear(Y), EndMonthOfYear(Y), aFuelID);
}

// The months are bounded by the sale matrices, while GetMEEGElecStorageProd raises ERangeError
// beyond its own array. The storage array must therefore cover every month that EndMonthOfYear
// counts.
double TPriorityPeriodsCalc::GetAEEGElecStorageProd(int32_t Y, int32_t AMarketNdx) const
{
    const int32_t first = FirstMonthOfYear(Y);
    double r = 0;
    for (int32_t M = first, end = EndMonthOfYear(Y); M < end; ++M) r += GetMEEGElecStorageProd(M, AMarketNdx);
    return r;
}

// For market -1 the result is 0, because each monthly value is 0 then. A total over the markets
// has to be added up by the caller, market by market.
double TPriorityPeriodsCalc::GetACO2ImportedElec(int32_t Y, int32_t AMarketNdx) const
{
    const int32_t first = FirstMonthOfYear(Y);
    double r = 0;
    for (int32_t M = first, end = EndMonthOfYear(Y); M < end; ++M) r += GetMCO2ImportedElec(M, AMarketNdx);
    return r;
}

double TPriorityPeriodsCalc::GetACO2ExportedElec(int32_t Y, int32_t AMarketNdx) const
{
    const int32_t first = FirstMonthOfYear(Y);
    double r = 0;
    for (int32_t M = first, end = EndMonthOfYear(Y); M < end; ++M) r += GetMCO2ExportedElec(M, AMarketNdx);
    return r;
}

// Returns the whole record of the year's highest import peak, so its time and tags belong to the
// value. Level -1 searches all groups of the market, another level only itself.
TTimeValueRec TPriorityPeriodsCalc::GetAImportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aYear) const
{
    TTimeValueRec r;
    // The start value lies far below any ordinary peak, so negative peaks can win too, unlike in
    // GetAElecPurchasePeak. It also marks the empty case: a caller that gets it back knows that no
    // peak was found.
    r.Value = -2147483647.0;
    if (GetMarketCount(mmtWholesale) == 0) return r;
    const int32_t first = FirstMonthOfYear(aYear);
    const int32_t groups = PriorityGroupCount(AMarketNdx);
    for (int32_t M = first, end = EndMonthOfYear(aYear); M < end; ++M)
        for (int32_t j = APrioLevel == -1 ? 0 : APrioLevel; j < (APrioLevel == -1 ? groups : APrioLevel + 1); ++j) {
            // The best record so far is passed as the default, so a month or level that is not
            // stored returns it and changes nothing.
            const TTimeValueRec v = GetMImportPeak(AMarketNdx, j, M, r);
            // Of equal peaks the later one wins: 5 in month 2 and 5 in month 7 return the record
            // of month 7. Within one month the higher level wins in the same way.
            if (v.Value >= r.Value) r = v;
        }
    return r;
}

// The search runs as in GetAImportPeak, over the export peaks, with the same empty value and the
// same choice among equal peaks.
TTimeValueRec TPriorityPeriodsCalc::GetAExportPeak(int32_t AMarketNdx, int32_t APrioLevel, int32_t aYear) const
{
    TTimeValueRec r;
    r.Value = -2147483647.0;
    if (GetMarketCount(mmtWholesale) == 0) return r;
    const int32_t first = FirstMonthOfYear(aYear);
    const int32_t groups = PriorityGroupCount(AMarketNdx);
    for (int32_t M = first, end = EndMonthOfYear(aYear); M < end; ++M)
        for (int32_t j = APrioLevel == -1 ? 0 : APrioLevel; j < (APrioLevel == -1 ? groups : APrioLevel + 1); ++j) {
            const TTimeValueRec v = GetMExportPeak(AMarketNdx, j, M, r);
            if (v.Value >= r.Value) r = v;
        }
    return r;
}

// --- series per year -------------------------------------------------------------------------------------

TTimeValue* TPriorityPeriodsCalc::Get3(const TSeries3& A, int32_t M, int32_t P, int32_t Y)
{
    // In the series arrays the first index is the wholesale market, not a month, followed by the
    // level and the year. Each dimension is tested before the next is opened, since markets can
    // differ in their number of levels.
    if (M < 0 || size_t(M) >= A.size()) throw ERangeError();
    const auto& levels = A[size_t(M)];
    if (P < 0 || size_t(P) >= levels.size()) throw ERangeError();
    const TSeriesByYear& years = levels[size_t(P)];
    if (Y < 0 || size_t(Y) >= years.size()) throw ERangeError();
    // Hands out a plain pointer while the container keeps the series. Callers must not delete it,
    // nor use it after the entry is replaced or ClearTimeSeries has run. An entry that was sized
    // but not yet filled holds no series.
    return years[size_t(Y)].get();
}

// Takes over the series passed in and replaces the one at that place. The arrays are not extended,
// so InitializeResultArrays must have sized them for the market, level and year first.
void TPriorityPeriodsCalc::Set3(TSeries3& A, int32_t M, int32_t P, int32_t Y, TSeriesPtr Value)
{
    if (M < 0 || size_t(M) >= A.size()) throw ERangeError();
    auto& levels = A[size_t(M)];
    if (P < 0 || size_t(P) >= levels.size()) throw ERangeError();
    TSeriesByYear& years = levels[size_t(P)];
    if (Y < 0 || size_t(Y) >= years.size()) throw ERangeError();
    years[size_t(Y)] = std::move(Value);
}

// The counterpart of Get3 for the arrays without levels, with the same rules for range and
// ownership.
TTimeValue* TPriorityPeriodsCalc::Get2(const TSeries2& A, int32_t M, int32_t Y)
{
    if (M < 0 || size_t(M) >= A.size()) throw ERangeError();
    const TSeriesByYear& years = A[size_t(M)];
    if (Y < 0 || size_t(Y) >= years.size()) throw ERangeError();
    return years[size_t(Y)].get();
}

void TPriorityPeriodsCalc::Set2(TSeries2& A, int32_t M, int32_t Y, TSeriesPtr Value)
{
    if (M < 0 || size_t(M) >= A.size()) throw ERangeError();
    TSeriesByYear& years = A[size_t(M)];
    if (Y < 0 || size_t(Y) >= years.size()) throw ERangeError();
    // The move hands the series to the container; what the entry held before is given up, and
    // pointers obtained earlier from Get2 for this place must no longer be used.
    years[size_t(Y)] = std::move(Value);
}

// The import series stands for all the three-dimensional arrays, which InitializeResultArrays
// gives the same shape: the market's number of period names plus 1. An unknown market, or arrays
// that are cleared, give 0, so a loop over the levels simply does not run.
int32_t TPriorityPeriodsCalc::SeriesLevelCount(int32_t AMarketNdx) const
{
    if (AMarketNdx < 0 || size_t(AMarketNdx) >= FAElecMarketImportTimeSeries.size()) return 0;
    return int32_t(FAElecMarketImportTimeSeries[size_t(AMarketNdx)].size());
}

}  // namespace kx
