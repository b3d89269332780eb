// The heat-pump part of an energy conversion unit: the design point (COP and the
// temperatures on both sides, electrical and heat capacities) and four temperature
// formulas that give the actual temperatures. The COP at a time is the Carnot COP of
// the logarithmic-mean temperatures times the design efficiency (design COP over the
// design point's Carnot COP); the heat pump stops when its source gets too cold.
#pragma once

#include <QtCore/QString>
#include <memory>

#include "formula/KXArtExpression.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TKVBaseData;

class THeatPumpData : public TPersistent {
    KX_STREAMED_CLASS(THeatPumpData)
public:
    explicit THeatPumpData(TKVBaseData* DataOwner = nullptr);
    ~THeatPumpData() override;

    double MaxHeatCapacity() const { return FMaxHeatCapacity; }
    void SetMaxHeatCapacity(double Value);
    // The description of the temperature unit of every temperature ("Celsius").
    const QString& TemperatureUnitStr() const { return FTemperatureUnitStr; }
    void SetTemperatureUnitStr(const QString& Value);
    double CooledFrom() const { return FCooledFrom; }
    void SetCooledFrom(double Value);
    const QString& CooledFromExprStr() const { return FCooledFromExprStr; }
    void SetCooledFromExprStr(const QString& Value);
    double COP() const { return FCOP; }
    void SetCOP(double Value);
    double ElectricalCapacity() const { return FElectricalCapacity; }
    void SetElectricalCapacity(double Value);
    double HeatedFrom() const { return FHeatedFrom; }
    void SetHeatedFrom(double Value);
    double HeatedTo() const { return FHeatedTo; }
    void SetHeatedTo(double Value);
    double CooledTo() const { return FCooledTo; }
    void SetCooledTo(double Value);
    const QString& CooledToExprStr() const { return FCooledToExprStr; }
    void SetCooledToExprStr(const QString& Value);
    // The source inlet temperature at or below which the heat pump stops.
    double CutOffWhenCooled() const { return FCutOffWhenCooled; }
    void SetCutOffWhenCooled(double Value);
    const QString& HeatedFromExprStr() const { return FHeatedFromExprStr; }
    void SetHeatedFromExprStr(const QString& Value);
    const QString& HeatedToExprStr() const { return FHeatedToExprStr; }
    void SetHeatedToExprStr(const QString& Value);
    // Electrical capacity at minimum load; 0 = none.
    double MinElecCapacity() const { return FMinElecCapacity; }
    void SetMinElecCapacity(double Value);
    const QString& EnergyType() const { return FEnergyType; }
    void SetEnergyType(const QString& Value) { FEnergyType = Value; }

    bool Lchanged() const { return FLchanged; }
    void SetLchanged(bool Value) { FLchanged = Value; }
    TKVBaseData* DataOwner() const { return FDataOwner; }
    void SetDataOwner(TKVBaseData* Value) { FDataOwner = Value; }
    // Of the last CalcValues.
    double HPEffDesign() const { return FHPEffDesign; }
    bool IsCutOff() const { return FIsCutOff; }

    // Frees the four formula objects.
    void Clear();
    // New formula objects with the external-condition symbols, the formulas compiled
    // (heated from, heated to, cooled from, cooled to); false at the first that does
    // not compile. Must run before CalcValues or ElConsumption.
    bool UpdateHeatPumpExpressions();
    // The COP (ACOPFlag) or the heat capacity at Adt, at full load (APCNdx 0) or
    // minimum load (any other index). Raises when the formulas are not compiled.
    double CalcValues(TDateTime Adt, int32_t APCNdx, bool ACOPFlag, TKXArtExpression* AArtExpr = nullptr);
    // The electrical consumption at full (0) or minimum (1) load.
    double ElConsumption(TDateTime adt, int32_t PCNdx, TKXArtExpression* AArtExpr = nullptr);
    // The formula check with the external-condition symbols.
    static bool TestFormulaOK(const QString& Str, bool ASilent);
    // 1 with the first faulty formula (or a minimum above the capacity) in the owner's
    // error list, else 0.
    int32_t GetStatus();
    // Renames the series symbol in the four formulas (not a change of the inputs).
    void HandleDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol, const QString& newSymbol);

protected:
    // The owner, the design point, the formulas, the cut-off, the minimum and the energy
    // type; not the temperature unit. Another class raises the assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    double ToKelvin(double Value);
    void SetUpFactor();

    double FCooledFrom = 0;
    QString FCooledFromExprStr;
    double FCOP = 0;
    double FElectricalCapacity = 0;
    double FHeatedFrom = 0;
    bool FLchanged = false;
    double FHeatedTo = 0, FCooledTo = 0;
    QString FCooledToExprStr;
    double FCutOffWhenCooled = 0;
    QString FHeatedFromExprStr, FHeatedToExprStr;
    TKVBaseData* FDataOwner = nullptr;
    double FHPEffDesign = 0;
    bool FIsCutOff = false;
    double FMaxHeatCapacity = 0, FMinElecCapacity = 0;
    QString FTemperatureUnitStr;
    TConvType FHeatConvUnit = 0, FElecConcUnit = 0;
    QString FEnergyType;
    double FElecToHeatEUConvFactor = 1;
    std::unique_ptr<TKXArtExpression> CooledFromExpr, CooledToExpr, HeatedFromExpr, HeatedToExpr;
    // Looked up from TemperatureUnitStr on first use (again after a change of it).
    TConvType TempConvUnit = 0;
};

}  // namespace kx
