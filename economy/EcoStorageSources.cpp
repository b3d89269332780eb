/*
 * Gives the economy's formula functions a view of an alternative's storages object.
 * EcoStorageSourceOf finds that object in the root data register and hands out the one view made
 * for it. The view holds only a reference, so every query goes to the storages object by id or
 * index at the moment of asking. What an item can answer about flows and efficiencies depends on
 * whether it offers the inlet and outlet interface.
 */
#include "economy/EcoStorageSources.h"

#include <map>
#include <memory>
#include <mutex>

#include "document/KVMain.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

class TEcoStoragesView : public IEcoStorageSource {
public:
    explicit TEcoStoragesView(const TStorageDataCalc& Calc) : FCalc(Calc) {}

    std::vector<TKVBaseData*> Items() const override
    {
        std::vector<TKVBaseData*> l;
        for (int32_t i = 0; i < FCalc.GetDataCount(); ++i) l.push_back(FCalc.GetData(i));
        return l;
    }
    bool Storage(uint32_t StorageID, uint32_t& Fuel, bool& IsFuelStorage) const override
    {
        const TStStorageBaseData* s = FCalc.GetDataFromId(StorageID);
        if (!s) return false;
        // The item's class alone decides IsFuelStorage, while Fuel comes from the inlet and outlet
        // interface where there is one and from FuelId otherwise. Both outputs stay untouched when
        // the id is unknown.
        IsFuelStorage = dynamic_cast<const TStStorageFuelData*>(s) != nullptr;
        const auto* io = dynamic_cast<const IStStorageInletOutletData*>(s);
        Fuel = io ? io->GetStoreFuelID() : s->FuelId();
        return true;
    }
    const TTimeValue* FlowSeries(uint32_t StorageID, int32_t Year, bool Input) const override
    {
        auto* io = dynamic_cast<IStStorageInletOutletData*>(FCalc.GetDataFromId(StorageID));
        if (!io) return nullptr;
        try {
            return Input ? io->GetAInputTimeSeries(Year) : io->GetAOutputTimeSeries(Year);
        } catch (const ERangeError&) {
            return nullptr;  // a year without results
        }
    }
    double InletEfficiency(uint32_t StorageID) const override
    {
        // A cast of a null pointer gives null, so an unknown id and a storage without inlet and
        // outlet data both end in 0.
        const auto* io = dynamic_cast<const IStStorageInletOutletData*>(FCalc.GetDataFromId(StorageID));
        return io ? io->GetInletEfficiency() : 0.0;
    }
    double OutletEfficiency(uint32_t StorageID) const override
    {
        const auto* io = dynamic_cast<const IStStorageInletOutletData*>(FCalc.GetDataFromId(StorageID));
        return io ? io->GetOutletEfficiency() : 0.0;
    }

private:
    const TStorageDataCalc& FCalc;
};

}  // namespace

const IEcoStorageSource* EcoStorageSourceOf(TKVMain& Alt)
{
    const auto* calc = dynamic_cast<const TStorageDataCalc*>(Alt.RootDataRegister().GetFromId(ridStorageDataCalc));
    if (!calc) return nullptr;
    // One view per storages object, made on first demand (formula set-ups may run on
    // calculation threads); a view only refers to its object.
    static std::mutex lock;
    static std::map<const TStorageDataCalc*, std::unique_ptr<TEcoStoragesView>> views;
    std::lock_guard<std::mutex> guard(lock);
    auto& v = views[calc];
    if (!v) v = std::make_unique<TEcoStoragesView>(*calc);
    return v.get();
}

}  // namespace kx
