// What the heat-pump and electrolyser parts ask of the energy conversion unit that owns
// them (its first operation state and power curve). The unit item implements the
// interface next to TKVBaseData; a part reaches it from its owner reference by
// dynamic_cast, so a part without such an owner works on its own inputs alone.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <vector>

namespace kx {

// One energy-type entry of a generated power-curve row: a carrier ("Fuel" entry named
// by the carrier's data name) with one formula cell, on the input or the output side.
struct TGeneratedPowerCurveEntry {
    QString FuelName;
    bool Input = true;
    // The cell's formula in its stored form (TAB as decimal mark); UseEX is on.
    QString ValueEx;
    // The cell's unit text and whether the cell uses it (UsepuAsString).
    QString Unit;
    bool UseUnit = true;
    // The unit text is the row's own electricity-consumption unit (puElConAsStr),
    // which only the unit knows; Unit is then empty.
    bool UnitIsRowElConUnit = false;
};

struct TGeneratedPowerCurveRow {
    std::vector<TGeneratedPowerCurveEntry> Entries;
};

// The rows of the first operation state and its lists of input and output carriers.
struct TGeneratedPowerCurve {
    std::vector<TGeneratedPowerCurveRow> Rows;
    std::vector<uint32_t> FuelInputIDs;
    std::vector<uint32_t> FuelOutputIDs;
};

class IUnitPartOwner {
public:
    virtual ~IUnitPartOwner() = default;

    // The heat-production and electricity-consumption unit texts (puHeatProdAsStr,
    // puElConAsStr) of the first power-curve point of the first operation state;
    // false when the unit has no such point.
    virtual bool FirstPowerCurveUnitTexts(QString& HeatProdUnit, QString& ElConUnit) const = 0;

    // Frees every power-curve row of the first operation state (last first) and puts
    // the given rows and carrier lists in their place.
    virtual void ReplaceFirstStatePowerCurve(const TGeneratedPowerCurve& Curve) = 0;
    // Refreshes the unit's tables from energy-type names to carriers and the power
    // units of every power curve (before the cells are read as values).
    virtual void RefreshPowerCurveUnits() = 0;
    // The number of power-curve rows of the first operation state.
    virtual int32_t FirstStatePowerCurveCount() const = 0;
    // The row has a compiled formula of electricity consumption.
    virtual bool PowerCurveHasElConFormula(int32_t Row) const = 0;
    // The value of the row's input (or output) cell of the energy type of that name
    // (the last entry of the name); 0 when the row has none.
    virtual double PowerCurveCellValue(int32_t Row, const QString& EnergyTypeName, bool Input) const = 0;
};

}  // namespace kx
