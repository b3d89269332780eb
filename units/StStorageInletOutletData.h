// The electricity storages of older project files with an inlet and an outlet of their
// own, connected to an electricity market: the hydro reservoir (pump and turbine, with a
// natural inflow), the battery and the electric-car fleet (whose outflow is the driving
// demand). They are read by class name and replaced by general storages after loading
// (StorageLegacyConversion); until then they answer the storage operations themselves.
#pragma once

#include <array>

#include "sites/StStorageInletOutletInterface.h"
#include "units/StStorageBaseData.h"

namespace kx {

// Only the hydro store below holds such a value. Its field starts as shiuMW, so a store that was
// never given a unit reads its inflow as MW.
KX_ENUM(TStStorageHydroInflowUnit, shiuMW, shiuM3H)

class TStStorageInletOutletData : public TStStorageBaseData, public IStStorageInletOutletData {
    KX_STREAMED_CLASS(TStStorageInletOutletData)
public:
    ~TStStorageInletOutletData() override;

    // References to weather data are held as ids and as symbols inside formula texts, not as
    // pointers. When a series is renumbered or renamed, both have to be followed here, or a
    // formula would go on naming a symbol that no longer exists.
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    // The market is remembered by its id alone, so a renumbered market has to be reported here for
    // FElectricityMarketID to keep pointing at it.
    void HandleElMarketDataIdChange(uint32_t oldUID, uint32_t newUID, const QString&, const QString&) override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    // No minimum content applies to these stores: a limit worked out as capacity * percentage /
    // 100 becomes 0, so a completely empty store is within its bounds.
    double GetMinStorageCapPct() const override { return 0; }
    void InitializeResultArray(int32_t NMonth) override;
    double optiAnnuitizedSpecInvestCost() override;
    double optiAnnuitizedInvestCost() override;

    // Pure, so this class cannot be created by itself; hydro, battery and car fleet each supply a
    // title of their own.
    virtual QString GetStorageGraphTitle() const = 0;
    // A neutral wording that the hydro store replaces, as it does with GetInletPotentialStr; the
    // battery and the car fleet keep both texts.
    virtual QString GetInletBypassedStr() const { return QStringLiteral("Bypassed inlet"); }

    // --- the interface ---------------------------------------------------------------------------------
    QString GetInletName() const override;
    QString GetOutletName() const override;
    QString GetInletProducing() const override;
    QString GetOutletConsuming() const override;
    QString GetOutflowStr() const override;
    QString GetInflowStr() const override;
    QString GetInletPotentialStr() const override { return QStringLiteral("Potential inlet"); }
    QString GetMyElecEnergyType() const override;
    // The unit is fixed and does not follow the energy unit of the project settings.
    // TStStorageBatteryData::getStartCapacity answers in the settings' unit, so its result must be
    // converted before it is combined with figures in this one.
    uint16_t euStorageBDUnit() const override { return KXConvType(QStringLiteral("MWh")); }
    bool UsesInletOutlet() const override { return true; }
    void CalcMaxInletAndOutLet() override;
    // Reports 0 for whatever time is asked, so a caller cannot learn from it how much more would
    // fit into the store.
    double GetUnUsedCapacity(TDateTime) override { return 0; }
    void SetAStorageContent(int32_t aYearNdx, TDateTime aDt, double aValue) override;
    // The value is dropped: neither FA nor FM has a kind for losses, so a calculation may report
    // them here without any effect on the results.
    void SetAStorageLoss(int32_t, TDateTime, double) override {}
    // The seven setters that end in Record differ only in the kind they pass along with year
    // index, time and value. The getters further down select their annual, monthly and yearly
    // figures by the same kind, so a setter and its getters must name the same one or the figures
    // appear under the wrong heading.
    void SetAInput(int32_t y, TDateTime dt, double v) override { Record(iovInput, y, dt, v); }
    void SetAOutput(int32_t y, TDateTime dt, double v) override { Record(iovOutput, y, dt, v); }
    void SetAInternalInput(int32_t y, TDateTime dt, double v) override { Record(iovInternalInput, y, dt, v); }
    void SetAInternalOutput(int32_t y, TDateTime dt, double v) override { Record(iovInternalOutput, y, dt, v); }
    void SetAOfferedInlet(int32_t y, TDateTime dt, double v) override { Record(iovOfferedInlet, y, dt, v); }
    void SetAUsedInlet(int32_t y, TDateTime dt, double v) override { Record(iovUsedInlet, y, dt, v); }
    void SetAOutflow(int32_t y, TDateTime dt, double v) override { Record(iovOutFlow, y, dt, v); }
    TChargingRestrictions GetChargingRestrictions() const override { return FChargingRestrictions; }
    void SetChargingRestrictions(TChargingRestrictions Value) override { StoreCalc(FChargingRestrictions, Value); }
    uint32_t GetRestrictionTimeSeries() const override { return FRestrictionTimeSeries; }
    void SetRestrictionTimeSeries(uint32_t Value) override { StoreCalc(FRestrictionTimeSeries, Value); }
    // The function is declared by the interface, while the name itself lives in TKVBaseData, so
    // this override joins the two. The qualified call is needed: without it the function would
    // call itself without end. SetDataName and SetUniqueID follow the same pattern.
    QString GetDataName() const override { return TKVBaseData::GetDataName(); }
    void SetDataName(const QString& Value) override { TKVBaseData::SetDataName(Value); }
    uint32_t GetUniqueID() const override { return UniqueID(); }
    void SetUniqueID(uint32_t Value) override { TKVBaseData::SetUniqueID(Value); }
    uint32_t GetElectricityMarketID() override { return FElectricityMarketID; }
    void SetElectricityMarketID(uint32_t Value) override { StoreCalc(FElectricityMarketID, Value); }
    // Leads a caller that holds only the interface back to the data object. It is the store itself
    // and not a copy, so the pointer is valid only as long as the store exists and must not be
    // deleted as if it were a new object.
    TKVBaseData* GetStoreData() override { return this; }
    uint32_t GetStoreFuelID() const override;
    const std::vector<double>& GetPriorityInlet() const override { return fPriorityInlet; }
    const std::vector<double>& GetPriorityOutlet() const override { return fPriorityOutlet; }
    const std::vector<double>& GetPriorityMaxAllowed() const override { return fPriorityMaxAllowed; }
    // The three priority vectors are replaced by a plain assignment and do not pass through
    // StoreCalc, unlike the input values. The getters hand out references to the fields, so a
    // reference taken earlier shows the new content, while iterators into the old one may no
    // longer be valid.
    void SetPriorityInlet(const std::vector<double>& V) override { fPriorityInlet = V; }
    void SetPriorityOutlet(const std::vector<double>& V) override { fPriorityOutlet = V; }
    void SetPriorityMaxAllowed(const std::vector<double>& V) override { fPriorityMaxAllowed = V; }
    // Cycles are kept by month only. As they have no series per year, the annual figure has a
    // function of its own instead of the one-line call to Annual used for the other kinds.
    double GetACycles(int32_t Y) override;
    double GetACyclesAccumulated(int32_t Y) override;
    // The monthly getters return the stored array itself, so changes made through the reference
    // change the result. The setters fill that same array through Assign and do not put a new one
    // in its place, which keeps references handed out earlier attached to it.
    TDoubleAr& GetMCycles() override { return Monthly(iovCycles); }
    void SetMCycles(const TDoubleAr& V) override { Monthly(iovCycles).Assign(V); }
    double GetAOutput(int32_t Y) override { return Annual(Y, iovOutput); }
    TDoubleAr& GetMOutput() override { return Monthly(iovOutput); }
    void SetMOutput(const TDoubleAr& V) override { Monthly(iovOutput).Assign(V); }
    TDoubleAr& GetMInternalOutput() override { return Monthly(iovInternalOutput); }
    void SetMInternalOutput(const TDoubleAr& V) override { Monthly(iovInternalOutput).Assign(V); }
    TTimeValue* GetAOutputTimeSeries(int32_t Y) override { return YearSeries(iovOutput, Y); }
    void SetAOutputTimeSeries(int32_t Y, TTimeValue* V) override { PutYearSeries(iovOutput, Y, V); }
    TTimeValue* GetAInternalOutputTimeSeries(int32_t Y) override { return YearSeries(iovInternalOutput, Y); }
    void SetAInternalOutputTimeSeries(int32_t Y, TTimeValue* V) override { PutYearSeries(iovInternalOutput, Y, V); }
    double GetAOutflow(int32_t Y) override { return Annual(Y, iovOutFlow); }
    double GetOutFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear) override;
    uint32_t GetOutflowTimeSeries() const override { return FOutflowTimeSeries; }
    void SetOutflowTimeSeries(uint32_t Value) override { StoreCalc(FOutflowTimeSeries, Value); }
    TDoubleAr& GetMOutflow() override { return Monthly(iovOutFlow); }
    void SetMOutflow(const TDoubleAr& V) override { Monthly(iovOutFlow).Assign(V); }
    TTimeValue* GetAOutflowTimeSeries(int32_t Y) override { return YearSeries(iovOutFlow, Y); }
    void SetAOutflowTimeSeries(int32_t Y, TTimeValue* V) override { PutYearSeries(iovOutFlow, Y, V); }
    double GetAInput(int32_t Y) override { return Annual(Y, iovInput); }
    TDoubleAr& GetMInput() override { return Monthly(iovInput); }
    void SetMInput(const TDoubleAr& V) override { Monthly(iovInput).Assign(V); }
    TDoubleAr& GetMInternalInput() override { return Monthly(iovInternalInput); }
    void SetMInternalInput(const TDoubleAr& V) override { Monthly(iovInternalInput).Assign(V); }
    TTimeValue* GetAInputTimeSeries(int32_t Y) override { return YearSeries(iovInput, Y); }
    void SetAInputTimeSeries(int32_t Y, TTimeValue* V) override { PutYearSeries(iovInput, Y, V); }
    TTimeValue* GetAInternalInputTimeSeries(int32_t Y) override { return YearSeries(iovInternalInput, Y); }
    void SetAInternalInputTimeSeries(int32_t Y, TTimeValue* V) override { PutYearSeries(iovInternalInput, Y, V); }
    double GetInFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear) override;
    uint32_t GetInflowTimeSeries() const override { return FInflowTimeSeries; }
    void SetInflowTimeSeries(uint32_t Value) override { StoreCalc(FInflowTimeSeries, Value); }
    // There is no setter for this value; it starts at 0 and reads so until a member of the class
    // has worked it out. It is separate from the capacity formula and from the public
    // InletCapacity.
    double GetMaxInletCalculated() const override { return FMaxInletCalculated; }
    double GetInletCapacityInProjectUnits() const override;
    double GetInletEfficiency() const override { return FInletEfficiency; }
    void SetInletEfficiency(double Value) override { StoreCalc(FInletEfficiency, Value); }
    QString GetInletCapacityEx() const override { return FInletCapacityEx; }
    void SetInletCapacityEx(const QString& Value) override { StoreCalc(FInletCapacityEx, Value); }
    double GetAUsedInlet(int32_t Y) override { return Annual(Y, iovUsedInlet); }
    double GetAOfferedInlet(int32_t Y) override { return Annual(Y, iovOfferedInlet); }
    TTimeValue* GetAOfferedInletTimeSeries(int32_t Y) override { return YearSeries(iovOfferedInlet, Y); }
    void SetAOfferedInletTimeSeries(int32_t Y, TTimeValue* V) override { PutYearSeries(iovOfferedInlet, Y, V); }
    TTimeValue* GetAUsedInletTimeSeries(int32_t Y) override { return YearSeries(iovUsedInlet, Y); }
    void SetAUsedInletTimeSeries(int32_t Y, TTimeValue* V) override { PutYearSeries(iovUsedInlet, Y, V); }
    TDoubleAr& GetMOfferedInlet() override { return Monthly(iovOfferedInlet); }
    void SetMOfferedInlet(const TDoubleAr& V) override { Monthly(iovOfferedInlet).Assign(V); }
    TDoubleAr& GetMUsedInlet() override { return Monthly(iovUsedInlet); }
    void SetMUsedInlet(const TDoubleAr& V) override { Monthly(iovUsedInlet).Assign(V); }
    double GetOutletCapacityInProjectUnits() const override;
    double GetOutletEfficiency() const override { return FOutletEfficiency; }
    void SetOutletEfficiency(double Value) override { StoreCalc(FOutletEfficiency, Value); }
    QString GetOutletCapacityEx() const override { return FOutletCapacityEx; }
    void SetOutletCapacityEx(const QString& Value) override { StoreCalc(FOutletCapacityEx, Value); }

    double EvaluateInletOutletFunction(const QString& EvalStr, TDateTime DT);
    bool EvaluateInletOutletFunctionOK(const QString& EvalStr);
    bool TestFormulaOK(const QString& Str, bool ASilent);
    double GetMaxOutletCalculated() const { return FMaxOutletCalculated; }

    // Plain numbers that stand beside the formula texts FInletCapacityEx and FOutletCapacityEx.
    // Setting a text does not refresh the number, and writing the number neither changes the text
    // nor passes through StoreCalc, so whoever changes one has to see to the other.
    double InletCapacity = 0, OutletCapacity = 0;

protected:
    TStStorageInletOutletData();
    // FM holds unique pointers, which rules out the copy constructor the compiler would otherwise
    // supply. Copying a store therefore goes through AssignTo, and a field added to the class has
    // to be added there as well or it is lost in the copy.
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FInletCapacityEx;
    // Efficiencies are percentages: 95 stands for a factor of 0.95, so they must be divided by 100
    // before they are multiplied with an energy.
    double FInletEfficiency = 95, FOutletEfficiency = 95;
    QString FOutletCapacityEx;
    uint32_t FElectricityMarketID = 0, FInflowTimeSeries = 0, FOutflowTimeSeries = 0;
    TChargingRestrictions FChargingRestrictions = crNone;
    uint32_t FRestrictionTimeSeries = 0;
    // Per kind iovInput .. iovOutFlow one series per year; iovInput .. iovCycles monthly.
    std::array<TStorageYearSeries, 7> FA;
    double FMaxInletCalculated = 0, FMaxOutletCalculated = 0;
    // The numeric value of the kind is the index here and in FA. FA is one slot shorter because
    // iovCycles has no yearly series, so that kind has to stay last, at index 7. Inserting a kind
    // means enlarging both arrays.
    std::array<std::unique_ptr<TDoubleAr>, 8> FM;
    std::vector<double> fPriorityInlet, fPriorityOutlet, fPriorityMaxAllowed;

    // Dereferences the slot without a test, so the array for the kind must have been created
    // before a monthly getter or setter is called.
    TDoubleAr& Monthly(TInletOutletValue K) { return *FM[size_t(K)]; }
    double Annual(int32_t Y, TInletOutletValue K);
    TTimeValue* YearSeries(TInletOutletValue K, int32_t Y) const;
    void PutYearSeries(TInletOutletValue K, int32_t Y, TTimeValue* V);
    void Record(TInletOutletValue K, int32_t Y, TDateTime Dt, double V);
    // Takes the id of the series as an argument, so one averaging over dt to dt1 can serve both
    // the inflow and the outflow series.
    double FlowMean(uint32_t SeriesId, TDateTime dt, TDateTime dt1, int32_t lYear);
};

// The reservoir is described by numbers, a height difference and a maximum, where the battery and
// the car fleet use a capacity formula. Both numbers start at 0 and have to be set before the
// store can describe a real reservoir.
class TStStorageHydroData : public TStStorageInletOutletData {
    KX_STREAMED_CLASS(TStStorageHydroData)
public:
    TStStorageHydroData();
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    double StorageCapacity(TDateTime Time, bool AIncludeNonAvailability) override;
    // The names of the energy, the pump and the turbine are built from the data name on each call,
    // so they follow a renaming. A store called Lake gives "Lake _Water", "Lake _Water_Pump" and
    // "Lake _Water_Turbine". The blank before the underscore is part of the text and matters
    // wherever names are compared.
    QString GetEnergyTypeStr() const override { return GetDataName() + QStringLiteral(" _Water"); }
    QString GetStorageGraphTitle() const override;
    QString GetInletName() const override { return GetDataName() + QStringLiteral(" _Water_Pump"); }
    QString GetOutletName() const override { return GetDataName() + QStringLiteral(" _Water_Turbine"); }
    QString GetInflowStr() const override;
    QString GetInletPotentialStr() const override;
    QString GetInletBypassedStr() const override;
    // The inflow has a choice of unit here, FInflowUnit, which the base class does not know, hence
    // an override for the inflow alone; the outflow stays with the base.
    double GetInFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear) override;

    double HeightDiff() const { return FHeightDiff; }
    void SetHeightDiff(double V) { StoreCalc(FHeightDiff, V); }
    int32_t WaterReservoirMax() const { return FWaterReservoirMax; }
    // Takes whole numbers only: a fractional argument such as 1500.7 is cut to 1500 on the way in.
    void SetWaterReservoirMax(int32_t V) { StoreCalc(FWaterReservoirMax, V); }
    TStStorageHydroInflowUnit InflowUnit() const { return FInflowUnit; }
    void SetInflowUnit(TStStorageHydroInflowUnit V) { StoreCalc(FInflowUnit, V); }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    double FHeightDiff = 0;
    int32_t FWaterReservoirMax = 0;
    TStStorageHydroInflowUnit FInflowUnit = shiuMW;
};

// Adds a capacity formula to the base. Because its text can name weather symbols, the battery has
// its own versions of the functions that rename symbols, list references and answer whether a
// symbol is used.
class TStStorageBatteryData : public TStStorageInletOutletData {
    KX_STREAMED_CLASS(TStStorageBatteryData)
public:
    TStStorageBatteryData();
    TStatus GetStatus() override;
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    double StorageCapacity(TDateTime Time, bool AIncludeNonAvailability) override;
    bool SymbolUsed(const QString& S) const override;
    QString GetEnergyTypeStr() const override { return GetDataName() + QStringLiteral(" _BatteryFluid"); }
    QString GetStorageGraphTitle() const override;
    // The capacity formula at the calculation start, in the settings' energy unit.
    double getStartCapacity();

    const QString& MaxBatteryCapacityEx() const { return FMaxBatteryCapacityEx; }
    void SetMaxBatteryCapacityEx(const QString& V) { StoreCalc(FMaxBatteryCapacityEx, V); }
    // The number belonging to FMaxBatteryCapacityEx; SetMaxBatteryCapacityEx stores the text only
    // and leaves this value as it was.
    double MaxBatteryCapacity = 0;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FMaxBatteryCapacityEx;
};

class TStStorageECarsData : public TStStorageInletOutletData {
    KX_STREAMED_CLASS(TStStorageECarsData)
public:
    TStStorageECarsData();
    TStatus GetStatus() override;
    // FECarsCapacityEX is unknown to the base class, so a renamed weather symbol in it has to be
    // handled at this level.
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    double StorageCapacity(TDateTime Time, bool AIncludeNonAvailability) override;
    QString GetEnergyTypeStr() const override { return GetDataName() + QStringLiteral(" _ECarsEnergy"); }
    QString GetStorageGraphTitle() const override;
    QString GetOutflowStr() const override;
    // The capacity formula at the calculation start, as evaluated.
    double getStartCapacity();

    const QString& ECarsCapacityEX() const { return FECarsCapacityEX; }
    void SetECarsCapacityEX(const QString& V) { StoreCalc(FECarsCapacityEX, V); }
    // Not refreshed by SetECarsCapacityEX, which stores only the text; a changed formula has to be
    // evaluated to obtain a current number.
    double ECarsCapacity = 0;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FECarsCapacityEX;
};

}  // namespace kx
