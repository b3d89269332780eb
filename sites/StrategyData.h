// The operation strategy of an alternative (one item at data level 700): how the plants
// are operated, how far the optimisation looks ahead, island operation, and how the
// bidding prices of the units are obtained; and its calculation-side object (id 700),
// which tells the calculation run whether it runs in monthly periods and whether the
// project is in island operation.
#pragma once

#include <atomic>
#include <functional>

#include "document/KVBaseData.h"
#include "document/RootDataRegister.h"
#include "sites/DemandTypes.h"  // TEEGUmlageType, declared with the demands
#include "sites/GraphSettingData.h"

namespace kx {

class TKVMain;

KX_ENUM(TStrategyMode, smMinimizeNPC, smUserDefined)
KX_ENUM(TIslandOperMode, iomPure, iomNeededExchange, iomNone)
KX_ENUM(TBiddingType, btCalculated, btFixed, btPriceIndependent)
KX_ENUM(TEEGType, eegTo100kW, eegPrivateWire, eegProdWithinCompany)

class TStrategyData;

// Installed by the operation-strategy editor (when still empty): called with the item
// before and after a form copies its data into it.
extern std::function<void(TStrategyData&)> OnStrategyPreSetData;
extern std::function<void(TStrategyData&)> OnStrategyPostSetData;

class TStrategyData : public TKVBaseData {
    KX_STREAMED_CLASS(TStrategyData)
public:
    TStrategyData() = default;

    int32_t OptiDaysAhead() const { return FOptiDaysAhead; }
    void SetOptiDaysAhead(int32_t Value);
    bool GraphModified = false;
    TIslandOperMode IslandOperMode() const { return FIslandOperMode; }
    void SetIslandOperMode(TIslandOperMode Value);
    TBiddingType OtherBiddingPriceMethod() const { return FOtherBiddingPriceMethod; }
    void SetOtherBiddingPriceMethod(TBiddingType Value);
    TBiddingType SpotBiddingPriceMethod() const { return FSpotBiddingPriceMethod; }
    void SetSpotBiddingPriceMethod(TBiddingType Value);
    const TGraphSettingData& SavedGraphSettingData() const { return FSavedGraphSettingData; }
    void SetSavedGraphSettingData(const TGraphSettingData& Value) { FSavedGraphSettingData.Assign(Value); }
    TStrategyMode StrategyMode() const { return FStrategyMode; }
    void SetStrategyMode(TStrategyMode Value);
    TEEGType EEGType() const { return FEEGType; }
    void SetEEGType(TEEGType Value);

    // Always the text "Operation strategy".
    QString GetDataName() const override;
    // Hidden in the ribbon user interface.
    bool IsVisible() const override;
    void PreSetData() override;
    void PostSetData() override;
    // Renames the series symbol in the priority functions of the production units.
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    // With the market module, the bidding-price formulas of the units on each market
    // kind whose price is not calculated must compile; the first that does not names
    // its unit.
    TStatus GetStatus() override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    friend class TStrategyDataCalc;
    bool IsEEGTypeStored() const;

    int32_t FOptiDaysAhead = 7;
    TIslandOperMode FIslandOperMode = iomNone;
    TStrategyMode FStrategyMode = smMinimizeNPC;
    TBiddingType FOtherBiddingPriceMethod = btCalculated, FSpotBiddingPriceMethod = btCalculated;
    TGraphSettingData FSavedGraphSettingData;
    TEEGType FEEGType = eegTo100kW;
};

class TStrategyDataCalc : public TRootBaseData {
public:
    TStrategyDataCalc() : TRootBaseData(ridStrategyDataCalc) {}

    // The strategy item of the alternative (level-0 item of base id 700), or nullptr.
    TStrategyData* GetData();
    // Monthly calculation periods: no market module, not one year at once, and the
    // optimisation period is a month.
    bool CalcMonthly();
    // The strategy asks for island operation, or the project has no wholesale market.
    bool IsIslandOperation();
    // In a calculation window (CalcBegin > 0) a project without electricity demand
    // falls back from island operation to none.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;

private:
    TKVMain* Owner();
    std::atomic<TKVMain*> FOwner{nullptr};
};

// The object under id 700 of the current alternative, or nullptr.
TStrategyDataCalc* GetStrategyDataCalc();

}  // namespace kx
