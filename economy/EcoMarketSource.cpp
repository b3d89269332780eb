/*
 * Presents the wholesale markets of one alternative's TPriorityPeriodsCalc through the
 * IEcoMarketSource interface, and hands the economy its hooks into the markets. EcoMarketSourceOf
 * finds the container in the root data register and returns a cached view of it, which forwards
 * each question to the container and holds no results of its own. InstallEconomyMarketHooks puts
 * that function and several lambdas into the shared service objects. ClearEconomyMarketHooks takes
 * them out again, using two process-wide flags to leave alone the units members that were filled
 * before the install.
 */
#include "economy/EcoMarketSource.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "document/KVMain.h"
#include "document/RootDataRegister.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "platform/rtl/SysUtils.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/UnitsServices.h"

namespace kx {

namespace {

// Every answer takes the index among the wholesale markets and is empty (0, nullptr,
// false) outside them, as the formula functions expect.
class TEcoMarketsOfContainer : public IEcoMarketSource {
public:
    explicit TEcoMarketsOfContainer(const TPriorityPeriodsCalc& Calc) : FCalc(Calc) {}

    int32_t MarketCount() const override { return FCalc.GetMarketCount(mmtWholesale); }
    int32_t UidToIndex(uint32_t MarketID) const override { return FCalc.UidToIndex(MarketID); }
    uint32_t IndexToUid(int32_t Ndx) const override { return FCalc.IndexToUId(Ndx); }
    TKVBaseData* Item(int32_t Ndx) const override { return FCalc.GetData(mmtWholesale, Ndx); }
    // The groups the exchange is kept in: "Export" and "Import" without a period sum
    // them, so a market without tariff periods counts its one group.
    int32_t PeriodCount(int32_t Ndx) const override
    {
        const TPriorityPeriods* m = FCalc.GetData(mmtWholesale, Ndx);
        return m ? m->ResultGroupCount() : 0;
    }
    const TTimeValue* ExchangeSeries(int32_t Ndx, int32_t Period, int32_t Year, bool Export) const override
    {
        // The limits are checked here because this path does not go through Guarded. Valid periods
        // run from 0 to SeriesLevelCount(Ndx) - 1, a limit separate from PeriodCount, and a null
        // result means there is no such series.
        if (!Known(Ndx) || Period < 0 || Period >= FCalc.SeriesLevelCount(Ndx) || Year < 0 ||
            Year >= FCalc.SeriesYearCount())
            return nullptr;
        return Export ? FCalc.GetAExportTimeSeries(Ndx, Period, Year) : FCalc.GetAImportTimeSeries(Ndx, Period, Year);
    }
    double AElec(int32_t Year, int32_t Period, int32_t Ndx, bool Export) const override
    {
        // Export chooses sale, otherwise purchase. The container takes time, period, market here,
        // but market, period, time in the series and peak calls; all are int32_t, so the compiler
        // does not notice swapped arguments.
        return Guarded([&] {
            return Export ? FCalc.GetAElecSale(Year, Period, Ndx) : FCalc.GetAElecPurchase(Year, Period, Ndx);
        });
    }
    double MElec(int32_t Month, int32_t Period, int32_t Ndx, bool Export) const override
    {
        return Guarded([&] {
            return Export ? FCalc.GetMElecSale(Month, Period, Ndx) : FCalc.GetMElecPurchase(Month, Period, Ndx);
        });
    }
    double AElecPeak(int32_t Year, int32_t Period, int32_t Ndx, bool Export) const override
    {
        return Guarded([&] {
            return Export ? FCalc.GetAElecSalePeak(Year, Period, Ndx) : FCalc.GetAElecPurchasePeak(Year, Period, Ndx);
        });
    }
    bool Peak(int32_t Ndx, int32_t Period, int32_t YearOrMonth, bool Annual, bool Export,
              TTimeValueRec& Result) const override
    {
        // On a false return Result keeps what the caller had in it, since it is assigned only
        // after a peak has been found.
        if (!Known(Ndx) || Period < 0) return false;
        if (Annual) {
            const TTimeValueRec r =
                Export ? FCalc.GetAExportPeak(Ndx, Period, YearOrMonth) : FCalc.GetAImportPeak(Ndx, Period, YearOrMonth);
            // Annual peaks mark "no value" with a very low number, so -2147483647 or anything
            // below it is reported as no peak, while an ordinary negative peak such as -5 passes.
            if (r.Value <= -2147483647.0) return false;
            Result = r;
            return true;
        }
        // The monthly getters take a fallback record instead. A NaN is passed in as the fallback,
        // so a NaN coming back means no peak was found, and a genuine peak of 0 is still told
        // apart from a missing one.
        TTimeValueRec none;
        none.Value = NAN;
        const TTimeValueRec r = Export ? FCalc.GetMExportPeak(Ndx, Period, YearOrMonth, none)
                                       : FCalc.GetMImportPeak(Ndx, Period, YearOrMonth, none);
        if (std::isnan(r.Value)) return false;
        Result = r;
        return true;
    }
    uint32_t FuelId(int32_t Ndx) const override
    {
        const TPriorityPeriods* m = FCalc.GetData(mmtWholesale, Ndx);
        return m ? m->FuelId() : 0u;
    }
    uint32_t SiteID(int32_t Ndx) const override
    {
        const TPriorityPeriods* m = FCalc.GetData(mmtWholesale, Ndx);
        return m ? m->GetSiteID() : 0u;
    }
    uint32_t ExternID(int32_t Ndx) const override
    {
        const TPriorityPeriods* m = FCalc.GetData(mmtWholesale, Ndx);
        return m ? m->ExternID() : 0u;
    }
    const TTimeValue* CO2Series(int32_t Ndx, int32_t Year, bool Import) const override
    {
        const TPriorityPeriods* m = FCalc.GetData(mmtWholesale, Ndx);
        if (!m) return nullptr;
        return Import ? m->GetACO2ImportTV(Year) : m->GetACO2ExportTV(Year);
    }

private:
    // Valid indexes run from 0 to MarketCount() - 1, so with no markets every index is refused.
    bool Known(int32_t Ndx) const { return Ndx >= 0 && Ndx < MarketCount(); }
    // A month, year or element the results were not sized for reads 0.
    template <class F>
    static double Guarded(F&& Read)
    {
        // Only ERangeError becomes 0; any other exception passes on to the caller.
        try {
            return Read();
        } catch (const ERangeError&) {
            return 0;
        }
    }

    // Held by reference and not owned, so a view may be used only while its container lives.
    const TPriorityPeriodsCalc& FCalc;
};

// True while the NPCCount member in UnitsServices() is the one installed here. The clearing
// function reads it to decide whether that member may be emptied.
bool& NPCCountInstalled()
{
    static bool installed = false;
    return installed;
}
bool& NPCPaymentsInstalled()
{
    static bool installed = false;
    return installed;
}

}  // namespace

const IEcoMarketSource* EcoMarketSourceOf(TKVMain& Alt)
{
    // The cast also yields null when the registered object is of another type, so both cases end
    // as "no markets".
    const auto* calc = dynamic_cast<const TPriorityPeriodsCalc*>(Alt.RootDataRegister().GetFromId(ridPriorityPeriodsCalc));
    if (!calc) return nullptr;
    // One view per container, made on first use (formula set-ups may run on calculation
    // threads); a view only refers to its container.
    static std::mutex lock;
    static std::map<const TPriorityPeriodsCalc*, std::unique_ptr<TEcoMarketsOfContainer>> views;
    std::lock_guard<std::mutex> guard(lock);
    // The map owns the views through unique_ptr, so the returned address stays the same when later
    // containers are added. Callers must not delete it.
    auto& v = views[calc];
    if (!v) v = std::make_unique<TEcoMarketsOfContainer>(*calc);
    return v.get();
}

void InstallEconomyMarketHooks()
{
    TEconomyServices& eco = EconomyServices();
    eco.MarketSource = EcoMarketSourceOf;
    eco.MarketFunctionsToEconomy = [](TKXArtExpression& Expr) {
        if (const TPriorityPeriodsCalc* calc = GetPriorityPeriodsCalc()) calc->SetUpFunctionsToEconomy(Expr);
    };
    // The container's price lines compile the economy's net-production-cost items.
    MarketsCalcServices().PrepareNPCPayment = [](int32_t Ndx, TKXArtExpression& Price, TKXArtExpression& Amount) {
        const TEconomyDataCalc* calc = GetEconomyDataCalc();
        TEconomyData* item = calc ? calc->GetPayment(uint32_t(Ndx), true) : nullptr;
        // Without a calculation or a payment at this index both expressions stay as they were
        // passed in.
        if (!item) return;
        // Both variable lists are created before either formula is compiled. Price is compiled
        // only when the item has its price as a time series formula, whereas Amount is always
        // compiled.
        calc->CreateVariableListExternCond(Price);
        calc->CreateVariableListPayment(Amount);
        Price.SetDataObj(item);
        if (item->PriceAsTS()) Price.Compile(item->PriceAsTSString());
        Amount.Compile(item->PaymentSelectFormular());
    };
    TUnitsServices& us = UnitsServices();
    // A count supplied by someone else is kept. On a second install the member is already filled,
    // so the flag stays true and clearing still works.
    if (!us.NPCCount) {
        us.NPCCount = [] {
            const TEconomyDataCalc* calc = GetEconomyDataCalcInScope();
            return calc ? calc->NPCCount() : 0;
        };
        NPCCountInstalled() = true;
    }
    // CalcNPCPayments alone decides for the pair: when it is empty, both it and BindNPCPayments
    // are set, and one flag covers the two.
    if (!us.CalcNPCPayments) {
        us.CalcNPCPayments = [](std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts,
                                int32_t AMonth, int32_t EvalNo, TEcoCalcType Type, std::vector<double>& Result,
                                TDateTime Dt) { CalcNPCPayments(Prices, Amounts, AMonth, EvalNo, Type, Result, Dt); };
        us.BindNPCPayments = [](std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts,
                                TEcoCalcType Type) { return BindNPCPayments(Prices, Amounts, Type); };
        NPCPaymentsInstalled() = true;
    }
}

void ClearEconomyMarketHooks()
{
    TEconomyServices& eco = EconomyServices();
    eco.MarketSource = {};
    eco.MarketFunctionsToEconomy = {};
    MarketsCalcServices().PrepareNPCPayment = {};
    if (NPCCountInstalled()) UnitsServices().NPCCount = {};
    if (NPCPaymentsInstalled()) {
        UnitsServices().CalcNPCPayments = {};
        UnitsServices().BindNPCPayments = {};
    }
    // Resetting the flags lets a later install start afresh, and keeps a second clear from
    // emptying members that someone else has set in the meantime.
    NPCCountInstalled() = NPCPaymentsInstalled() = false;
}

}  // namespace kx
