// The operation of an energy conversion unit: its operation state (technology,
// priorities, dependencies, fuel lists, control flags, load-change limits) with the
// power curve, whose points give the power of nine fixed columns and one entry per
// energy carrier (an input and an output cell each), and the unit's periods out of
// operation. All are collection items streamed inside their owner's collection.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <cstdint>
#include <memory>

#include "document/ConversionUnits.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "foundation/DynamicArrays.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"
#include "sites/ECUsDatatypes.h"
#include "sites/SitesServices.h"

namespace kx {

KX_ENUM(TPowerValue, pvFuel, pvFuelProd, pvHeatProd, pvProcHeatProd, pvElProd, pvElCon, pvCoolProd, pvHeatCon,
        pvProcHeatCon)
KX_ENUM(TPowerCurveType, pctLinear, pctNonLinear)
KX_ENUM(TLoadChangeRestrictionType, pLoadLineTime, pTimestep)

// The kind of every entry the program creates.
inline const QString kEnergyTypeFuel = QStringLiteral("Fuel");

// Bits of TOperState::ControlFlags.
inline constexpr int32_t kCtrlAllowedToStore = 1;  // older, moved into the per-fuel lists
inline constexpr int32_t kCtrlProdToOwnElDemand = 4;
inline constexpr int32_t kCtrlPartialLoad = 8;
inline constexpr int32_t kCtrlChronoProd = 16;
inline constexpr int32_t kCtrlOperFromStart = 32;
inline constexpr int32_t kCtrlReverseChrono = 64;
inline constexpr int32_t kCtrlAllowedToTransmit = 128;  // older, as bit 1

// A stored cell that can be used: a formula text other than "0" (whatever UseEX says,
// an empty text counts only with a number above 0), or a number above 0.
bool PowerCellCanBeUsed(const QString& StoredEx, double Value);

// One cell of an energy-type entry: a number or a formula, with its unit text.
class TPowerCurveElement : public TPersistent, public IPowerCurveUnitElement {
    KX_STREAMED_CLASS(TPowerCurveElement)
public:
    TPowerCurveElement() = default;
    TPowerCurveElement(const TPowerCurveElement&) = delete;
    TPowerCurveElement& operator=(const TPowerCurveElement&) = delete;

    QString puAsString() const override { return FpuAsString; }
    void SetpuAsString(const QString& Value) override;
    bool UseEX() const { return FUseEX; }
    void SetUseEX(bool Value);
    double Value() const { return FValue; }
    void SetValue(double Value);
    // The formula when UseEX, else the number in the program's number format.
    QString GetValueEx() const;
    // The stored text as it is, whatever UseEX says.
    const QString& StoredValueEx() const { return FValueEx; }
    void SetValueEx(const QString& Value);
    bool UsepuAsString() const { return FUsepuAsString; }
    void SetUsepuAsString(bool Value) override;
    int32_t ColWidth() const { return FColWidth; }
    void SetColWidth(int32_t Value) { FColWidth = Value; }
    int32_t pcIndex() const { return FpcIndex; }
    void SetpcIndex(int32_t Value) { FpcIndex = Value; }
    bool isInput() const { return FisInput; }
    void SetisInput(bool Value) { FisInput = Value; }
    bool LChanged() const { return FLChanged; }
    void SetLChanged(bool Value) { FLChanged = Value; }

    TConvType GetpuPowerUnit() const { return KXConvType(FpuAsString); }
    // Cached by TPowerCurve::UpDateGetpuUnits.
    TConvType puPowerUnit = CIllegalConvType;
    // Values of the formula per calculation step (a diagnostic).
    QHash<int32_t, double> PowerValueDic;
    // The compiled formula, created and freed by the units' calculation object.
    std::unique_ptr<TKXArtExpression> PCElemExpr;

protected:
    // Unit text, flags, number and formula; not widths, index, flags or the expression.
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FpuAsString;
    bool FUseEX = false;
    double FValue = 0;
    QString FValueEx = QStringLiteral("0");
    bool FLChanged = false;
    int32_t FColWidth = 0;
    int32_t FpcIndex = 0;
    bool FisInput = false;
    bool FUsepuAsString = true;
};

// One energy carrier of a power-curve point: its input and output cell and the
// carrier's monthly results of the unit.
class TenergyType : public TPersistent {
    KX_STREAMED_CLASS(TenergyType)
public:
    TenergyType();
    TenergyType(const TenergyType&) = delete;
    TenergyType& operator=(const TenergyType&) = delete;

    const QString& eName() const { return FeName; }
    void SeteName(const QString& Value);
    const QString& eType() const { return FeType; }
    void SeteType(const QString& Value);
    const QString& puAsString() const { return FpuAsString; }
    void SetpuAsString(const QString& Value) { FpuAsString = Value; }
    bool LChanged() const { return FLChanged; }
    void SetLChanged(bool Value) { FLChanged = Value; }
    bool IsFuel() const { return FeType == kEnergyTypeFuel; }

    TPowerCurveElement& Input() { return FInput; }
    const TPowerCurveElement& Input() const { return FInput; }
    TPowerCurveElement& Output() { return FOutput; }
    const TPowerCurveElement& Output() const { return FOutput; }
    TDoubleAr& MProd() { return FMProd; }
    TDoubleAr& MCons() { return FMCons; }
    TDoubleAr& MProdPeak() { return FMProdPeak; }
    TDoubleAr& MConsPeak() { return FMConsPeak; }
    TDoubleAr& MProdCap() { return FMProdCap; }
    TDoubleAr& MConsCap() { return FMConsCap; }

    // Written by the maximum scan of the power curves.
    TTimeValueRec MaxProdRec;
    TTimeValueRec MaxConsRec;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FeName;
    QString FeType;
    bool FLChanged = false;
    TPowerCurveElement FInput;
    TDoubleAr FMProdCap{1}, FMProdPeak{1}, FMProd{1};
    TPowerCurveElement FOutput;
    QString FpuAsString;
    TDoubleAr FMConsPeak{1}, FMCons{1}, FMConsCap{1};
};

class TEnergyTypesColl : public TCollectionOf<TenergyType> {
public:
    TenergyType& GetItems(int32_t Index) { return Items(Index); }
    // The first entry of exactly that name, or nullptr.
    TenergyType* getItemByTypeName(const QString& Name);
    // The input (output) cell of the last entry of exactly that name, or nullptr.
    TPowerCurveElement* getInputelementByType(const QString& Name);
    TPowerCurveElement* getOutputelementByType(const QString& Name);
    // Some entry of that name (letter case ignored) has a usable input (output) cell.
    bool CanUseThisInputType(const QString& Name) const;
    bool CanUseThisOutputType(const QString& Name) const;
    int32_t InputElemCount() const { return Count(); }
    int32_t OuputElemCount() const { return Count(); }
};

// One load point of a power curve.
class TPowerCurve : public TPersistent {
    KX_STREAMED_CLASS(TPowerCurve)
public:
    // Unit texts from the settings' power units.
    TPowerCurve();
    TPowerCurve(const TPowerCurve&) = delete;
    TPowerCurve& operator=(const TPowerCurve&) = delete;

    // The number, formula and use flag of a column.
    float ColumnValue(TPowerValue PV) const;
    void SetColumnValue(TPowerValue PV, float Value);
    const QString& ColumnEx(TPowerValue PV) const;
    void SetColumnEx(TPowerValue PV, const QString& Value);
    bool UseFunctionInPowerCurve(TPowerValue PV) const;
    void SetUseFunction(TPowerValue PV, bool Value);
    const QString& ColumnUnit(TPowerValue PV) const;
    int32_t ColumnWidth(TPowerValue PV) const { return Col(PV).Width; }
    void SetColumnUnit(TPowerValue PV, const QString& Value);
    TConvType ColumnConvType(TPowerValue PV) const { return KXConvType(ColumnUnit(PV)); }
    // The enumerated power unit older files stored for a column (before unit texts).
    TPowerUnit LegacyColumnUnit(TPowerValue PV) const { return Col(PV).LegacyUnit; }
    void SetLegacyColumnUnit(TPowerValue PV, TPowerUnit Value) { Col(PV).LegacyUnit = Value; }
    // The compiled expression of a fixed column (the two fuel columns have none).
    TKXArtExpression* ColumnExpr(TPowerValue PV) const;
    void SetColumnExpr(TPowerValue PV, std::unique_ptr<TKXArtExpression> Expr);
    std::unique_ptr<TKXArtExpression>& ColumnExprSlot(TPowerValue PV) { return Col(PV).Expr; }
    void FreeExpressions();

    bool MinState() const { return FMinState; }
    void SetMinState(bool Value);
    const QString& LoadChgMaxUp() const { return FLoadChgMaxUp; }
    void SetLoadChgMaxUp(const QString& Value);
    const QString& LoadChgMaxDown() const { return FLoadChgMaxDown; }
    void SetLoadChgMaxDown(const QString& Value);
    float MaxHeatProdDt() const { return FMaxHeatProdDt; }
    void SetMaxHeatProdDt(float Value) { FMaxHeatProdDt = Value; }
    bool LChanged() const { return FLChanged; }
    void SetLChanged(bool Value) { FLChanged = Value; }

    TEnergyTypesColl& energyTypes() { return FenergyTypes; }
    const TEnergyTypesColl& energyTypes() const { return FenergyTypes; }
    void SetenergyTypes(const TEnergyTypesColl& Value) { FenergyTypes.Assign(Value); }

    // Lookups in the fuel dictionaries (exact names; filled by the unit's
    // UpdateEnergyTypeFuelDic).
    bool CanUseThisInputType(const QString& eNameType) const { return energyTypeFuelInputDic.contains(eNameType); }
    bool CanUseThisOutputType(const QString& eNameType) const { return energyTypeFuelOutputDic.contains(eNameType); }
    bool HasPowerValueOtherThanZero(const QString& aEnergyTypeName, TInPutOutPutType aIOType) const;
    static QString PowerCurveAsText(TPowerValue PV, bool AReturnAsLowerCase);
    QString GetUsedFunctionInPowerValue(TPowerValue PV) const { return ColumnEx(PV); }
    // The value of a cell at DT (1.0 stands for MaxHeatProdDt).
    double GetPowerValue(const TPowerCurveElement& APowerCurveElement, TDateTime DT, TKXArtExpression* AExpr,
                         const TPersistent* ACaller = nullptr) const;
    // Renames a symbol in every formula in use (the ids pass through unused).
    void HandleDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSymbol, const QString& NewSymbol);
    // Refreshes the cached conversion types of the columns and the fuel cells.
    void UpDateGetpuUnits();
    std::array<TConvType, 9> puCached{};  // by TPowerValue

    QHash<QString, int32_t> energyTypeFuelInputDic;
    QHash<QString, int32_t> energyTypeFuelOutputDic;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    struct TColumn {
        float Number = 0;
        QString Ex;
        bool Use = false;
        QString Unit;
        int32_t Width = 0;
        TPowerUnit LegacyUnit = pukW;
        std::unique_ptr<TKXArtExpression> Expr;
    };
    std::array<TColumn, 9> FCols;
    bool FLChanged = true;
    bool FMinState = false;
    float FLegacyEff = 0;
    QString FLoadChgMaxUp = QStringLiteral("0");
    QString FLoadChgMaxDown = QStringLiteral("0");
    float FMaxHeatProdDt = 0;
    TEnergyTypesColl FenergyTypes;

    TColumn& Col(TPowerValue PV) { return FCols[size_t(PV)]; }
    const TColumn& Col(TPowerValue PV) const { return FCols[size_t(PV)]; }
};

class TPowerCurveColl : public TCollectionOf<TPowerCurve> {
public:
    TPowerCurve& GetItems(int32_t Index) { return Items(Index); }
};

class TNonOperTimes : public TPersistent {
    KX_STREAMED_CLASS(TNonOperTimes)
public:
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    bool Planned = false;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TNonOperTimesColl : public TCollectionOf<TNonOperTimes> {
public:
    TNonOperTimes& GetItems(int32_t Index) { return Items(Index); }
};

// The operation state of a unit (a production unit has exactly one, at index 0).
class TOperState : public TPersistent {
    KX_STREAMED_CLASS(TOperState)
public:
    TOperState();
    TOperState(const TOperState&) = delete;
    TOperState& operator=(const TOperState&) = delete;

    TProductionUnitType ProductionUnitType() const { return FProductionUnitType; }
    void SetProductionUnitType(TProductionUnitType Value);
    TPowerCurveColl& PowerCurve() { return FPowerCurve; }
    const TPowerCurveColl& PowerCurve() const { return FPowerCurve; }
    void SetPowerCurve(const TPowerCurveColl& Value) { FPowerCurve.Assign(Value); }
    TPowerCurveType PowerCurveType() const { return FPowerCurveType; }
    void SetPowerCurveType(TPowerCurveType Value) { FPowerCurveType = Value; }
    int32_t ControlFlags() const { return FControlFlags; }
    void SetControlFlags(int32_t Value);
    bool EnableFormulars() const { return FEnableFormulars; }
    void SetEnableFormulars(bool Value);
    const QString& PriorityFunc() const { return FPriorityFunc; }
    void SetPriorityFunc(const QString& Value);
    const QString& MaxAllowedFunc() const { return FMaxAllowedFunc; }
    void SetMaxAllowedFunc(const QString& Value);
    uint32_t OperOnlyNoProdID() const { return FOperOnlyNoProdID; }
    void SetOperOnlyNoProdID(uint32_t Value);
    uint32_t OperOnlyProdID() const { return FOperOnlyProdID; }
    void SetOperOnlyProdID(uint32_t Value);
    bool OperationDep() const { return FOperationDep; }
    void SetOperationDep(bool Value);
    const QString& LoadChgMaxRampUp() const { return FLoadChgMaxRampUp; }
    void SetLoadChgMaxRampUp(const QString& Value);
    const QString& LoadChgMaxRampDown() const { return FLoadChgMaxRampDown; }
    void SetLoadChgMaxRampDown(const QString& Value);
    const QString& LoadChgEnergyType() const { return FLoadChgEnergyType; }
    void SetLoadChgEnergyType(const QString& Value);
    const QString& SingleEnergyOutputType() const { return FSingleEnergyOutputType; }
    void SetSingleEnergyOutputType(const QString& Value);
    bool LoadChangeRestrictionChecked() const { return FLoadChangeRestrictionChecked; }
    void SetLoadChangeRestrictionChecked(bool Value) { FLoadChangeRestrictionChecked = Value; }
    TLoadChangeRestrictionType LoadChangeRestriction() const { return FLoadChangeRestriction; }
    void SetLoadChangeRestriction(TLoadChangeRestrictionType Value) { FLoadChangeRestriction = Value; }
    bool PrioritizeEmptyStorage() const { return FPrioritizeEmptyStorage; }
    void SetPrioritizeEmptyStorage(bool Value) { FPrioritizeEmptyStorage = Value; }
    const QString& Fuel() const { return FFuel; }
    void SetFuel(const QString& Value) { FFuel = Value; }
    uint32_t FuelID() const { return FFuelID; }
    uint32_t FuelOutPutID() const { return FFuelOutPutID; }

    TLongintAr& PPDepControlFlags() { return FPPDepControlFlags; }
    TLongWordAr& AllowedToStoreFuelIDs() { return FAllowedToStoreFuelIDs; }
    TLongWordAr& AllowedToTransmitFuelIDs() { return FAllowedToTransmitFuelIDs; }
    TLongintAr& Priorities() { return FPriorities; }
    TLongWordAr& FuelInputIDs() { return FFuelInputIDs; }
    const TLongWordAr& FuelInputIDs() const { return FFuelInputIDs; }
    TLongWordAr& FuelOutputIDs() { return FFuelOutputIDs; }
    const TLongWordAr& FuelOutputIDs() const { return FFuelOutputIDs; }
    TLongintAr& MaxAllowedPrioAr() { return FMaxAllowedPrioAr; }
    TLongintAr& OperOnlyProdIDs() { return FOperOnlyProdIDs; }
    const TLongintAr& OperOnlyProdIDs() const { return FOperOnlyProdIDs; }
    TLongintAr& OperOnlyNoProdIDs() { return FOperOnlyNoProdIDs; }
    const TLongintAr& OperOnlyNoProdIDs() const { return FOperOnlyNoProdIDs; }
    TDoubleAr& PrioritiesNew() { return FPrioritiesNew; }
    TDoubleAr& MaxAllowedPrioNew() { return FMaxAllowedPrioNew; }
    TLongintAr& PrioritiesMonthAr(int32_t Month) { return *FPrioritiesMonthAr.at(size_t(Month)); }

    bool GetOperChanged() const { return FOperChanged; }
    void SetOperChanged(bool Value) { FOperChanged = Value; }

    bool GetAllowedStorage(uint32_t aFuelID) const;
    bool GetAllowedTransmit(uint32_t aFuelID) const;
    void SetAllowedStorage(uint32_t aFuelID, bool Value);
    void SetAllowedTransmit(uint32_t aFuelID, bool Value);
    void RemoveFuelInputID(uint32_t AFuelID);
    void RemoveFuelOutputID(uint32_t AFuelID);
    bool TryGetSingleFuelOutput(QString& FuelName) const;
    bool AnyPowercurvesWithFormula(TPowerValue APV) const;
    bool AnyPowercurvesWithOutFormula(TPowerValue APV) const;
    bool AnyPowercurvesWithTimeSeries() const;
    // Whether a formula names a function of the productions already planned
    // (TEnergyPlantCalc::PlannedProductionFunctions).
    bool AnyPowercurvesWithPaP() const;
    // Whether a formula text of a point names one of Functions (without regard to case).
    bool AnyPowercurvesNaming(const QStringList& Functions) const;
    bool DoUseOrProduceCO2() const;
    // The dependency walk from lID over the units whose production this one needs.
    bool MutualDependencyErrorCheck(uint32_t lID) const;

    // An expression slot of the calculation (not owned).
    TKXArtExpression* AExpr = nullptr;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TProductionUnitType FProductionUnitType = puCHP;
    TPowerCurveColl FPowerCurve;
    TPowerCurveType FPowerCurveType = pctLinear;
    int32_t FControlFlags = kCtrlPartialLoad;
    TLongintAr FPPDepControlFlags{1};
    TLongWordAr FAllowedToStoreFuelIDs{1};
    TLongWordAr FAllowedToTransmitFuelIDs{1};
    TLongintAr FPriorities{1};
    bool FOperChanged = false;
    uint32_t FFuelID = 0, FOperOnlyNoProdID = 0, FOperOnlyProdID = 0;
    bool FEnableFormulars = false;
    bool FOperationDep = false;
    QString FFuel;
    QString FDumStr;
    int32_t FDumInt = 0;
    bool FDumBool = false;
    double FDumFloat = 0;
    TDoubleAr FDumAr{1};
    TLongWordAr FFuelInputIDs{1};
    uint32_t FFuelOutPutID = 0;
    TLongWordAr FFuelOutputIDs{1};
    TLongintAr FMaxAllowedPrioAr{1};
    std::array<std::unique_ptr<TLongintAr>, 12> FPrioritiesMonthAr;
    QString FPriorityFunc = QStringLiteral("0");
    QString FMaxAllowedFunc = QStringLiteral("0");
    bool FPrioritizeEmptyStorage = true;
    TLongintAr FOperOnlyProdIDs{1}, FOperOnlyNoProdIDs{1};
    TDoubleAr FPrioritiesNew{1};
    TDoubleAr FMaxAllowedPrioNew{1};
    bool FLoadChangeRestrictionChecked = false;
    TLoadChangeRestrictionType FLoadChangeRestriction = pLoadLineTime;
    QString FLoadChgMaxRampUp, FLoadChgMaxRampDown, FLoadChgEnergyType, FSingleEnergyOutputType;
};

class TOperStateColl : public TCollectionOf<TOperState> {
public:
    TOperState& GetItems(int32_t Index) { return Items(Index); }
};

// An id list holds an id when some element is not 0.
bool IdListHoldsId(const TLongWordAr& L);
bool IdListHoldsId(const TLongintAr& L);

void RegisterPowerCurveClasses();

}  // namespace kx
