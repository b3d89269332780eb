// The result layer between the storage base and the general storage: the inputs a
// general storage shares with the inlet/outlet storages (capacity, inlet and outlet
// formulas, losses, tank geometry, temperatures, units, series ids) and the results in
// one holder of ten kinds, each a monthly array and a series per calculation year. The
// monthly results travel with the item in the project file (key "ResultValues").
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "sites/StStorageInletOutletInterface.h"
#include "units/StStorageBaseData.h"

namespace kx {

// Result accessors forward to one TResultValues: the calls named A... take the index of a
// calculation year, those named M... hand over the month array of the whole calculation.
// TStStorageBaseData makes it a stored item, and the interface lets code written for the
// inlet/outlet storages work on it unchanged. Most inputs are set through StoreCalc; the results
// bypass it.
class TStStorageFuelResultData : public TStStorageBaseData, public IStStorageInletOutletData {
    KX_STREAMED_CLASS(TStStorageFuelResultData)
public:
    // The results of one storage: per kind a monthly array (index = month of the
    // calculation) and one series per calculation year (nullptr until the year's first
    // value). The holder owns the year series except those of the content and the loss,
    // which the storage base owns.
    class TResultValues {
    public:
        // GetMonthly dereferences its slot without a check, so construction has to leave an array
        // behind for each kind, before a calculation has sized anything.
        TResultValues();
        ~TResultValues();
        // FSeries holds plain pointers that this holder partly owns. A member-wise copy would
        // leave two holders owning the same series, and both would delete them.
        TResultValues(const TResultValues&) = delete;
        TResultValues& operator=(const TResultValues&) = delete;

        // The enum value is the index into FMonthly and FSeries, so a kind added to
        // TInletOutletValue needs kInletOutletValueCount to grow with it, or the index runs past
        // both arrays. The reference leads to the live array: writing through it changes the
        // stored results.
        TDoubleAr& GetMonthly(TInletOutletValue valueType) { return *FMonthly[size_t(valueType)]; }
        void SetMonthly(TInletOutletValue valueType, const TDoubleAr& value) { GetMonthly(valueType).Assign(value); }
        // The twelve months of calculation year yearIdx (months past the end count 0).
        double GetAnnual(int32_t yearIdx, TInletOutletValue valueType);
        // Inserts (aDt, aValue) into the year's series, made when missing.
        void SetAnnual(TInletOutletValue valueType, int32_t aYearNdx, TDateTime aDt, double aValue);
        // Hands out the slots as they are: entries can be nullptr, and the reading of outside
        // series in place of inside ones set by ReadInsideAsOutside does not apply here.
        // GetAnnualAsTS is the call that takes it into account. The reference goes stale in
        // content when the arrays are initialized again.
        const std::vector<TTimeValue*>& GetAsTS(TInletOutletValue valueType) const
        {
            return FSeries[size_t(valueType)];
        }
        // ERangeError outside the year slots.
        TTimeValue* GetAnnualAsTS(int32_t yearIdx, TInletOutletValue valueType) const;
        // For a kind that OwnsSeries accepts, the series belongs to the holder once it is put in,
        // so the caller must not delete it or put it in a second slot. For content and loss the
        // pointer is borrowed from the storage base.
        void SetAnnualWithTS(int32_t yearIdx, TInletOutletValue valueType, TTimeValue* value);
        // NumMonth zeros per kind; (NumMonth - 1) div 12 + 1 empty year slots.
        void InitializeDataArrays(int32_t NumMonth);
        // Decides who deletes a series: true for iovInput, so the holder does; false for
        // iovStorageLoss, so the holder must leave the pointer alone. Code that frees or replaces
        // a series has to ask this first, or the base is left with a dangling pointer.
        static bool OwnsSeries(TInletOutletValue valueType)
        {
            return valueType != iovStorageContent && valueType != iovStorageLoss;
        }
        // A store without inlet and outlet units takes in and gives back inside what it
        // takes in and gives back outside: until the next InitializeDataArrays a year
        // without inside series of its own reads the outside ones (a 15-minute year of
        // one is 280 KB).
        // Set by the collation (once a run: every period asks), read by any reader.
        void ReadInsideAsOutside()
        {
            // Loading before storing means that repeated calls after the first just read, so
            // threads working on periods do not keep taking the cache line from each other.
            // Relaxed order is enough for the flag itself, but it publishes no other data: a
            // reader that sees true may not conclude that series written by another thread are
            // visible.
            if (!FInsideIsOutside.load(std::memory_order_relaxed)) FInsideIsOutside.store(true, std::memory_order_relaxed);
        }

    private:
        // Held by pointer, filled once per kind; GetMonthly relies on none of them being null.
        std::array<std::unique_ptr<TDoubleAr>, kInletOutletValueCount> FMonthly;
        // Plain pointers because ownership differs by kind: a unique_ptr would also delete the
        // content and loss series of the storage base. The year slots follow from the month count:
        // 12 months give (12 - 1) div 12 + 1 = 1 slot, 13 give 2 and 24 still 2.
        std::array<std::vector<TTimeValue*>, kInletOutletValueCount> FSeries;
        std::atomic<bool> FInsideIsOutside{false};
        // Returns the slot by reference so that a caller can replace the pointer in place, for
        // example when a year gets its first value.
        TTimeValue*& Slot(int32_t yearIdx, TInletOutletValue valueType);
        void FreeSeries(TInletOutletValue valueType);
    };

    ~TStStorageFuelResultData() override;

    void DefineProperties(TFiler& Filer) override;
    TStatus GetStatus() override;
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    // The monthly losses live in the holder although the yearly loss series belong to the base, so
    // the base reaches them through this override.
    TDoubleAr& GetMStorageLoss() override { return FResultValues->GetMonthly(iovStorageLoss); }
    void InitializeResultArray(int32_t NMonth) override;
    TResultValues& ResultValues() { return *FResultValues; }

    // --- the interface, as far as this layer answers it --------------------------------------------
    QString GetEnergyTypeStr() const override;
    QString GetInletProducing() const override;
    QString GetOutletConsuming() const override;
    QString GetInflowStr() const override;
    QString GetInletPotentialStr() const override;
    QString GetOutflowStr() const override;
    // Content and loss are the two kinds for which OwnsSeries is false. Their series have to stay
    // known to the storage base as well, so do not turn these two into plain forwards like the
    // setters below without keeping that link.
    void SetAStorageContent(int32_t aYearNdx, TDateTime aDt, double aValue) override;
    void SetAStorageLoss(int32_t aYearNdx, TDateTime aDt, double aValue) override;
    // This and the setters below record one value at a time; the year's series comes into being
    // with its first value, so a year without values stays nullptr and readers must expect that.
    void SetAInput(int32_t y, TDateTime dt, double v) override { FResultValues->SetAnnual(iovInput, y, dt, v); }
    void SetAOutput(int32_t y, TDateTime dt, double v) override { FResultValues->SetAnnual(iovOutput, y, dt, v); }
    void SetAInternalInput(int32_t y, TDateTime dt, double v) override
    {
        FResultValues->SetAnnual(iovInternalInput, y, dt, v);
    }
    void SetAInternalOutput(int32_t y, TDateTime dt, double v) override
    {
        FResultValues->SetAnnual(iovInternalOutput, y, dt, v);
    }
    void SetAOfferedInlet(int32_t y, TDateTime dt, double v) override
    {
        FResultValues->SetAnnual(iovOfferedInlet, y, dt, v);
    }
    void SetAUsedInlet(int32_t y, TDateTime dt, double v) override { FResultValues->SetAnnual(iovUsedInlet, y, dt, v); }
    void SetAOutflow(int32_t y, TDateTime dt, double v) override { FResultValues->SetAnnual(iovOutFlow, y, dt, v); }
    TChargingRestrictions GetChargingRestrictions() const override { return FChargingRestrictions; }
    // StoreCalc gets the field and the new value, so a change made through the setter can be
    // noticed there. Assigning the field directly would bypass that.
    void SetChargingRestrictions(TChargingRestrictions Value) override { StoreCalc(FChargingRestrictions, Value); }
    uint32_t GetRestrictionTimeSeries() const override { return FRestrictionTimeSeries; }
    void SetRestrictionTimeSeries(uint32_t Value) override { StoreCalc(FRestrictionTimeSeries, Value); }
    // The qualified name matters: it calls the implementation of TKVBaseData directly. An
    // unqualified GetDataName() would dispatch back to this override and recurse without end. The
    // same holds for the two setters below that name TKVBaseData.
    QString GetDataName() const override { return TKVBaseData::GetDataName(); }
    void SetDataName(const QString& Value) override { TKVBaseData::SetDataName(Value); }
    uint32_t GetUniqueID() const override { return UniqueID(); }
    void SetUniqueID(uint32_t Value) override { TKVBaseData::SetUniqueID(Value); }
    // The stored market; when none, the first wholesale market (stored from then on).
    uint32_t GetElectricityMarketID() override;
    void SetElectricityMarketID(uint32_t Value) override { StoreCalc(FElectricityMarketID, Value); }
    TKVBaseData* GetStoreData() override { return this; }
    // The fuel is the one stored with the item, so unlike an inlet/outlet storage, which answers
    // with the fuel of electricity, this store can hold other fuels.
    uint32_t GetStoreFuelID() const override { return FuelId(); }
    TFuels* GetStoredFuelData() const;
    const std::vector<double>& GetPriorityInlet() const override { return fPriorityInlet; }
    const std::vector<double>& GetPriorityOutlet() const override { return fPriorityOutlet; }
    const std::vector<double>& GetPriorityMaxAllowed() const override { return fPriorityMaxAllowed; }
    // The three priority lists are copied by plain assignment and do not pass through StoreCalc.
    // Nothing here checks that their lengths match.
    void SetPriorityInlet(const std::vector<double>& V) override { fPriorityInlet = V; }
    void SetPriorityOutlet(const std::vector<double>& V) override { fPriorityOutlet = V; }
    void SetPriorityMaxAllowed(const std::vector<double>& V) override { fPriorityMaxAllowed = V; }
    double GetACycles(int32_t Y) override { return FResultValues->GetAnnual(Y, iovCycles); }
    double GetACyclesAccumulated(int32_t Y) override;
    // Returns the live array of the holder, not a copy; SetMCycles in contrast goes through Assign
    // and leaves the array object in place, so references taken earlier still point to it.
    TDoubleAr& GetMCycles() override { return FResultValues->GetMonthly(iovCycles); }
    void SetMCycles(const TDoubleAr& V) override { FResultValues->SetMonthly(iovCycles, V); }
    double GetAOutput(int32_t Y) override { return FResultValues->GetAnnual(Y, iovOutput); }
    TDoubleAr& GetMOutput() override { return FResultValues->GetMonthly(iovOutput); }
    void SetMOutput(const TDoubleAr& V) override { FResultValues->SetMonthly(iovOutput, V); }
    TDoubleAr& GetMInternalOutput() override { return FResultValues->GetMonthly(iovInternalOutput); }
    void SetMInternalOutput(const TDoubleAr& V) override { FResultValues->SetMonthly(iovInternalOutput, V); }
    // nullptr for a year that has no value yet, ERangeError for a year outside the slots; callers
    // have to handle both.
    TTimeValue* GetAOutputTimeSeries(int32_t Y) override { return FResultValues->GetAnnualAsTS(Y, iovOutput); }
    // Passes V on to the holder, which owns output series: give it a series made with new and do
    // not delete it afterwards.
    void SetAOutputTimeSeries(int32_t Y, TTimeValue* V) override { FResultValues->SetAnnualWithTS(Y, iovOutput, V); }
    // After ReadInsideAsOutside this can return the very series that GetAOutputTimeSeries returns.
    // Treat the result as read-only in that case, and never put it back with
    // SetAInternalOutputTimeSeries: two slots would then own one object.
    TTimeValue* GetAInternalOutputTimeSeries(int32_t Y) override
    {
        return FResultValues->GetAnnualAsTS(Y, iovInternalOutput);
    }
    void SetAInternalOutputTimeSeries(int32_t Y, TTimeValue* V) override
    {
        FResultValues->SetAnnualWithTS(Y, iovInternalOutput, V);
    }
    double GetAOutflow(int32_t Y) override { return FResultValues->GetAnnual(Y, iovOutFlow); }
    // An input, namely the id of the series chosen for the outflow. GetAOutflowTimeSeries below is
    // the calculated result of one year; the similar names are easily mixed up.
    uint32_t GetOutflowTimeSeries() const override { return FOutflowTimeSeries; }
    void SetOutflowTimeSeries(uint32_t Value) override { StoreCalc(FOutflowTimeSeries, Value); }
    TDoubleAr& GetMOutflow() override { return FResultValues->GetMonthly(iovOutFlow); }
    void SetMOutflow(const TDoubleAr& V) override { FResultValues->SetMonthly(iovOutFlow, V); }
    TTimeValue* GetAOutflowTimeSeries(int32_t Y) override { return FResultValues->GetAnnualAsTS(Y, iovOutFlow); }
    void SetAOutflowTimeSeries(int32_t Y, TTimeValue* V) override { FResultValues->SetAnnualWithTS(Y, iovOutFlow, V); }
    double GetAInput(int32_t Y) override { return FResultValues->GetAnnual(Y, iovInput); }
    TDoubleAr& GetMInput() override { return FResultValues->GetMonthly(iovInput); }
    void SetMInput(const TDoubleAr& V) override { FResultValues->SetMonthly(iovInput, V); }
    TDoubleAr& GetMInternalInput() override { return FResultValues->GetMonthly(iovInternalInput); }
    void SetMInternalInput(const TDoubleAr& V) override { FResultValues->SetMonthly(iovInternalInput, V); }
    TTimeValue* GetAInputTimeSeries(int32_t Y) override { return FResultValues->GetAnnualAsTS(Y, iovInput); }
    void SetAInputTimeSeries(int32_t Y, TTimeValue* V) override { FResultValues->SetAnnualWithTS(Y, iovInput, V); }
    // The same sharing as with the internal output: the pointer may be the one of the outside
    // input.
    TTimeValue* GetAInternalInputTimeSeries(int32_t Y) override
    {
        return FResultValues->GetAnnualAsTS(Y, iovInternalInput);
    }
    void SetAInternalInputTimeSeries(int32_t Y, TTimeValue* V) override
    {
        FResultValues->SetAnnualWithTS(Y, iovInternalInput, V);
    }
    uint32_t GetInflowTimeSeries() const override { return FInflowTimeSeries; }
    void SetInflowTimeSeries(uint32_t Value) override { StoreCalc(FInflowTimeSeries, Value); }
    // Reads a protected field that has no setter here and stays 0 until a derived class fills it,
    // so it means something only after that calculation step.
    double GetMaxInletCalculated() const override { return FMaxInletCalculated; }
    QString GetInletName() const override;
    double GetInletEfficiency() const override { return FInletEfficiency; }
    void SetInletEfficiency(double Value) override { StoreCalc(FInletEfficiency, Value); }
    // The formula text. The number InletCapacity is a separate public field, and setting one does
    // not update the other here.
    QString GetInletCapacityEx() const override { return FInletCapacityEx; }
    void SetInletCapacityEx(const QString& Value) override { StoreCalc(FInletCapacityEx, Value); }
    double GetAUsedInlet(int32_t Y) override { return FResultValues->GetAnnual(Y, iovUsedInlet); }
    double GetAOfferedInlet(int32_t Y) override { return FResultValues->GetAnnual(Y, iovOfferedInlet); }
    TTimeValue* GetAOfferedInletTimeSeries(int32_t Y) override
    {
        return FResultValues->GetAnnualAsTS(Y, iovOfferedInlet);
    }
    void SetAOfferedInletTimeSeries(int32_t Y, TTimeValue* V) override
    {
        FResultValues->SetAnnualWithTS(Y, iovOfferedInlet, V);
    }
    TTimeValue* GetAUsedInletTimeSeries(int32_t Y) override { return FResultValues->GetAnnualAsTS(Y, iovUsedInlet); }
    void SetAUsedInletTimeSeries(int32_t Y, TTimeValue* V) override
    {
        FResultValues->SetAnnualWithTS(Y, iovUsedInlet, V);
    }
    TDoubleAr& GetMOfferedInlet() override { return FResultValues->GetMonthly(iovOfferedInlet); }
    void SetMOfferedInlet(const TDoubleAr& V) override { FResultValues->SetMonthly(iovOfferedInlet, V); }
    TDoubleAr& GetMUsedInlet() override { return FResultValues->GetMonthly(iovUsedInlet); }
    void SetMUsedInlet(const TDoubleAr& V) override { FResultValues->SetMonthly(iovUsedInlet, V); }
    QString GetOutletName() const override;
    double GetOutletEfficiency() const override { return FOutletEfficiency; }
    void SetOutletEfficiency(double Value) override { StoreCalc(FOutletEfficiency, Value); }
    QString GetOutletCapacityEx() const override { return FOutletCapacityEx; }
    void SetOutletCapacityEx(const QString& Value) override { StoreCalc(FOutletCapacityEx, Value); }
    double GetAStorageLoss(int32_t Y) { return FResultValues->GetAnnual(Y, iovStorageLoss); }
    double AStorageContent(int32_t Y) { return FResultValues->GetAnnual(Y, iovStorageContent); }
    TDoubleAr& MStorageContent() { return FResultValues->GetMonthly(iovStorageContent); }

    // --- the stored inputs --------------------------------------------------------------------------
    const QString& MaxCapacityEx() const { return FMaxCapacityEx; }
    void SetMaxCapacityEx(const QString& Value) { StoreCalc(FMaxCapacityEx, Value); }
    bool UseCharging() const { return FUseCharging; }
    void SetUseCharging(bool Value) { StoreCalc(FUseCharging, Value); }
    // Plain public fields: writing to them does not pass through StoreCalc as the setters around
    // them do.
    double InletCapacity = 0, OutletCapacity = 0;
    const QString& FormularFullStorage() const { return FFormularFullStorage; }
    void SetFormularFullStorage(const QString& Value) { StoreCalc(FFormularFullStorage, Value); }
    const QString& FormularEmptyStorage() const { return FFormularEmptyStorage; }
    void SetFormularEmptyStorage(const QString& Value) { StoreCalc(FFormularEmptyStorage, Value); }
    double StorageVolume() const { return FStorageVolume; }
    void SetStorageVolume(double Value) { StoreCalc(FStorageVolume, Value); }
    float StorageHeight() const { return FStorageHeight; }
    void SetStorageHeight(float Value) { StoreCalc(FStorageHeight, Value); }
    float InsulationThichness() const { return FInsulationThichness; }
    void SetInsulationThichness(float Value) { StoreCalc(FInsulationThichness, Value); }
    float ThermalConductivity() const { return FThermalConductivity; }
    void SetThermalConductivity(float Value) { StoreCalc(FThermalConductivity, Value); }
    uint32_t AmbientTemperatureWeather() const { return FAmbientTemperatureWeather; }
    // The series id, the fixed temperature and the flag choosing between them are stored apart, so
    // switching the flag loses neither of the two values.
    void SetAmbientTemperatureWeather(uint32_t Value) { StoreCalc(FAmbientTemperatureWeather, Value); }
    float AmbientTemperature() const { return FAmbientTemperature; }
    void SetAmbientTemperature(float Value) { StoreCalc(FAmbientTemperature, Value); }
    bool UseAmbientTemperatureWeather() const { return FUseAmbientTemperatureWeather; }
    void SetUseAmbientTemperatureWeather(bool Value) { StoreCalc(FUseAmbientTemperatureWeather, Value); }
    // No flag is stored: an empty formula is the off state. The text "0" is not empty and
    // therefore counts as used, so clearing the text is the way to switch it off.
    bool UseTempTopEx() const { return !FTempTopEx.isEmpty(); }
    const QString& TempTopEx() const { return FTempTopEx; }
    void SetTempTopEx(const QString& Value) { StoreCalc(FTempTopEx, Value); }
    bool UseTempBottomEx() const { return !FTempBottomEx.isEmpty(); }
    const QString& TempBottomEx() const { return FTempBottomEx; }
    void SetTempBottomEx(const QString& Value) { StoreCalc(FTempBottomEx, Value); }
    const QString& HeightUnitStr() const { return FHeightUnitStr; }
    // Replaces the unit text alone; the height number beside it is not converted here. The same
    // goes for the other unit texts below.
    void SetHeightUnitStr(const QString& Value) { StoreCalc(FHeightUnitStr, Value); }
    const QString& InsulationThichnessUnitStr() const { return FInsulationThichnessUnitStr; }
    void SetInsulationThichnessUnitStr(const QString& Value) { StoreCalc(FInsulationThichnessUnitStr, Value); }
    const QString& ConductivityUnitStr() const { return FConductivityUnitStr; }
    void SetConductivityUnitStr(const QString& Value) { StoreCalc(FConductivityUnitStr, Value); }
    const QString& TempUnitStr() const { return FTempUnitStr; }
    void SetTempUnitStr(const QString& Value) { StoreCalc(FTempUnitStr, Value); }
    const QString& VolumeUnitStr() const { return FVolumeUnitStr; }
    void SetVolumeUnitStr(const QString& Value) { StoreCalc(FVolumeUnitStr, Value); }
    double HeightDiff() const { return fHeightDiff; }
    void SetHeightDiff(double Value) { StoreCalc(fHeightDiff, Value); }
    TStStorageInflowUnit InflowUnit() const { return FInflowUnit; }
    void SetInflowUnit(TStStorageInflowUnit Value) { StoreCalc(FInflowUnit, Value); }
    // The stored fields behind the virtual getters (the general storage filters them).
    TChargingRestrictions StoredChargingRestrictions() const { return FChargingRestrictions; }
    // These are not virtual, so they return the field even where a derived class overrides the
    // getter. Such an override can call them without ending up in itself.
    uint32_t StoredRestrictionTimeSeries() const { return FRestrictionTimeSeries; }
    uint32_t StoredOutflowTimeSeries() const { return FOutflowTimeSeries; }
    uint32_t StoredInflowTimeSeries() const { return FInflowTimeSeries; }

protected:
    // Protected, so the layer comes into being only as part of a derived storage. It has to create
    // FResultValues, because the accessors use it at once.
    TStStorageFuelResultData();
    void AssignTo(TPersistent& Dest) const override;

    // Working values of a derived class rather than stored inputs, hence protected and without
    // setters.
    double FMaxInletCalculated = 0, fMaxOutletCalculated = 0;

private:
    QString FMaxCapacityEx;
    double FStorageVolume = 0;
    float FStorageHeight = 0, FInsulationThichness = 300, FThermalConductivity = 0.037f;
    QString FTempTopEx, FTempBottomEx;
    uint32_t FAmbientTemperatureWeather = 0;
    float FAmbientTemperature = 20;
    bool FUseAmbientTemperatureWeather = false;
    QString FHeightUnitStr, FInsulationThichnessUnitStr, FConductivityUnitStr, FTempUnitStr, FVolumeUnitStr;
    double fHeightDiff = 0;
    TStStorageInflowUnit FInflowUnit = siuMW;
    bool FUseCharging = false;
    QString FInletCapacityEx;
    double FInletEfficiency = 0;
    QString FOutletCapacityEx;
    double FOutletEfficiency = 0;
    std::vector<double> fPriorityInlet, fPriorityOutlet, fPriorityMaxAllowed;
    uint32_t FElectricityMarketID = 0;
    QString FFormularFullStorage, FFormularEmptyStorage;
    uint32_t FInflowTimeSeries = 0, FOutflowTimeSeries = 0;
    TChargingRestrictions FChargingRestrictions = crNone;
    uint32_t FRestrictionTimeSeries = 0;
    // The inline accessors dereference this without a null check. It must exist from construction
    // to destruction and must not be released in between, not even for a store without results.
    std::unique_ptr<TResultValues> FResultValues;

    // The pair must stay in step: what the writer puts out has to be read back in the same order
    // and number, or the reader loses its place in the project file.
    void WriteResultValues(TWriter& W);
    void ReadResultValues(TReader& R);
};

// The unique id of the first wholesale market of electricity below the current
// alternative's markets node (690), 0 without one: a resource's own market (gas) is a
// wholesale market too, but no store's electricity market.
uint32_t StorageFirstWholesaleMarketID();
// The energy-type name of a market (empty without markets).
QString StorageMarketEnergyType(uint32_t MarketId);

}  // namespace kx
