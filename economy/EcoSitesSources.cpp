/*
 * Gives the economy calculations read-only views of an alternative's fuels, sites and transmission
 * lines. Each view class wraps one calculation object by reference and turns unknown ids or
 * indexes into neutral answers. ViewOf finds the object in the alternative's root data register
 * and makes its view on first demand. InstallEconomySiteHooks registers the site and transmission
 * lookups with the economy services, and ClearEconomySiteHooks takes them out again.
 */
#include "economy/EcoSitesSources.h"

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/RootDataRegister.h"
#include "economy/EcoStepLookups.h"
#include "economy/EconomyServices.h"
#include "platform/rtl/SysUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace kx {

namespace {

class TEcoFuelsOfSites : public IEcoFuelSource {
public:
    explicit TEcoFuelsOfSites(const TFuelDataCalc& Calc) : FCalc(Calc) {}

    std::vector<uint32_t> FuelIds() const override
    {
        std::vector<uint32_t> r;
        for (int32_t i = 0; i < FCalc.FuelCount(); ++i) r.push_back(FCalc.NdxToUid(i));
        return r;
    }
    TKVBaseData* Item(uint32_t Fuel) const override { return FCalc.GetDataUID(Fuel); }
    double FacPowerToEnergy(uint32_t Fuel) const override
    {
        // Asked for every carrier a payment formula reads at every step: within a step
        // look-up scope the first answer counts again (a failed conversion, 0, is asked
        // anew, so it is reported every time as before).
        struct TBound {
            uint64_t Epoch = 0, Generation = 0;
            const TFuelDataCalc* Calc = nullptr;
            uint32_t Fuel = 0;
            double Factor = 0;
        };
        thread_local std::array<TBound, 8> bound;
        thread_local size_t next = 0;
        // Epoch 0 means that no look-up scope is open, and then nothing is read from or written to
        // the stored answers. The empty entries also have epoch 0, so they can never match inside
        // a scope.
        const uint64_t epoch = TEcoStepLookupScope::Epoch();
        const uint64_t generation = epoch ? ConversionRegistryGeneration() : 0;
        if (epoch)
            for (const TBound& b : bound)
                if (b.Epoch == epoch && b.Calc == &FCalc && b.Fuel == Fuel && b.Generation == generation) return b.Factor;
        const TFuels* f = FCalc.GetDataUID(Fuel);
        const double factor = f ? f->getFacPowerToEnergy() : 0.0;
        // A 0 for an unknown fuel is kept, as there was no conversion that could fail; a 0 from an
        // existing fuel is not.
        if (epoch && (factor != 0 || !f)) {
            bound[next] = TBound{epoch, generation, &FCalc, Fuel, factor};
            // Entries are replaced in turn: the ninth stored answer takes the place of the first.
            next = (next + 1) % bound.size();
        }
        return factor;
    }
    double CalorificValue(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->ThermalValueInSettingUnit() : 0.0;
    }
    double EnergyUnitScaleFactor(uint32_t Fuel, const QString& UnitText) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        // An unknown fuel gives 1, which leaves a multiplied amount unchanged, while the energy
        // and calorific values above give 0.
        return f ? f->GetEnergyUnitScaleFactor(UnitText) : 1.0;
    }
    QString EnergyUnit(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->GeteuFuelEnergyStr() : QString();
    }
    QString ReportEnergyUnit(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->GeteuReportUnitStr() : QString();
    }
    QString UnitName(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->GetUnitName() : QString();
    }
    QString FuelUnit(uint32_t Fuel) const override
    {
        const int32_t ndx = FCalc.UIDToNdx(Fuel);
        return ndx >= 0 ? FCalc.FuelUnit(ndx) : QString();
    }

private:
    const TFuelDataCalc& FCalc;
};

class TEcoSitesOfSites : public IEcoSiteSource {
public:
    explicit TEcoSitesOfSites(const TSitesDataCalc& Calc) : FCalc(Calc) {}

    // At least 1: without sites everything sits at the one implicit site 0.
    int32_t SiteCount() const override { return FCalc.SiteCount(); }
    int32_t UIDToSiteNdx(uint32_t SiteID) const override { return FCalc.UIDToSiteNdx(SiteID); }

private:
    const TSitesDataCalc& FCalc;
};

class TEcoTransmissionsOfSites : public IEcoTransmissionSource {
public:
    explicit TEcoTransmissionsOfSites(const TTransmissionCalc& Calc) : FCalc(Calc) {}

    int32_t Count() const override { return FCalc.GetDataCount(); }
    TEcoTransmissionFacts Facts(int32_t Ndx) const override
    {
        TEcoTransmissionFacts r;
        const TTransmissionData* t = Line(Ndx);
        if (!t) {
            // Both directions are closed explicitly, so a line that does not exist is never taken
            // as able to transmit.
            r.CanAToB = r.CanBToA = false;
            return r;
        }
        r.ID = t->UniqueID();
        r.Fuel = t->FuelId();
        r.SiteA = t->SiteA();
        r.SiteB = t->SiteB();
        r.CanAToB = t->SiteACanTransmitToB();
        r.CanBToA = t->SiteBCanTransmitToA();
        r.Hydraulic = t->TransType() == ttHydraulic;
        return r;
    }
    const TTimeValue* Transmitted(int32_t Ndx, bool AToB, int32_t Year) const override
    {
        const TTransmissionData* t = Line(Ndx);
        if (!t) return nullptr;
        return YearSeries([&] { return AToB ? t->GetATransmittedTimeSeriesAB(Year) : t->GetATransmittedTimeSeriesBA(Year); });
    }
    const TTimeValue* WorkOfPumps(int32_t Ndx, int32_t Year) const override
    {
        const TTransmissionData* t = Line(Ndx);
        return t ? YearSeries([&] { return t->GetAWorkOfPumpsTimeSeries(Year); }) : nullptr;
    }

private:
    const TTransmissionData* Line(int32_t Ndx) const
    {
        // Checks the index for every method of the view, so a negative or too large one gives null
        // instead of reaching the calculation object.
        return Ndx >= 0 && Ndx < FCalc.GetDataCount() ? FCalc.GetData(Ndx) : nullptr;
    }
    // A year the results were not sized for has no series.
    template <class F>
    static const TTimeValue* YearSeries(F&& Read)
    {
        // Only the range error is turned into null; any other exception goes on to the caller.
        try {
            return Read();
        } catch (const ERangeError&) {
            return nullptr;
        }
    }

    const TTransmissionCalc& FCalc;
};

// One view per calculation object, made on first demand (formula set-ups may run on
// calculation threads); a view only refers to its object.
template <class TView, class TCalc>
const TView* ViewOf(TKVMain& Alt, TRootDataId Id)
{
    // The cast gives null when nothing is registered under the id or the object has another type,
    // and the caller then gets no source.
    const auto* calc = dynamic_cast<const TCalc*>(Alt.RootDataRegister().GetFromId(Id));
    if (!calc) return nullptr;
    // Each pair of view and calculation class has its own lock and map. Entries are not removed
    // here, so a returned pointer stays valid, but it may only be used while its calculation
    // object lives.
    static std::mutex lock;
    static std::map<const TCalc*, std::unique_ptr<TView>> views;
    std::lock_guard<std::mutex> guard(lock);
    auto& v = views[calc];
    if (!v) v = std::make_unique<TView>(*calc);
    return v.get();
}

}  // namespace

const IEcoFuelSource* EcoFuelSourceOf(TKVMain& Alt)
{
    return ViewOf<TEcoFuelsOfSites, TFuelDataCalc>(Alt, ridFuelDataCalc);
}

const IEcoSiteSource* EcoSiteSourceOf(TKVMain& Alt)
{
    return ViewOf<TEcoSitesOfSites, TSitesDataCalc>(Alt, ridSitesDataCalc);
}

const IEcoTransmissionSource* EcoTransmissionSourceOf(TKVMain& Alt)
{
    return ViewOf<TEcoTransmissionsOfSites, TTransmissionCalc>(Alt, ridTransmissionCalc);
}

void InstallEconomySiteHooks()
{
    TEconomyServices& eco = EconomyServices();
    eco.SiteSource = EcoSiteSourceOf;
    eco.TransmissionSource = EcoTransmissionSourceOf;
    // The calculation object is looked up when the hook is called, not when it is installed.
    // Without one the expression is left as it is.
    eco.SiteFunctionsToEconomy = [](TKXArtExpression& Expr) {
        if (const TSitesDataCalc* calc = GetSitesDataCalc()) calc->SetUpFunctionsToEconomy(Expr);
    };
    eco.TransmissionFunctionsToEconomy = [](TKXArtExpression& Expr) {
        if (const TTransmissionCalc* calc = GetTransmissionCalc()) calc->SetUpFunctionsToEconomy(Expr);
    };
}

// Empties the same four hooks that InstallEconomySiteHooks sets; a hook added there has to be
// emptied here too.
void ClearEconomySiteHooks()
{
    TEconomyServices& eco = EconomyServices();
    eco.SiteSource = {};
    eco.TransmissionSource = {};
    eco.SiteFunctionsToEconomy = {};
    eco.TransmissionFunctionsToEconomy = {};
}

}  // namespace kx
