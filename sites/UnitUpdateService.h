// The unit update service: when an energy carrier's unit changes (its user unit is
// renamed, or it switches between a user unit and a built-in energy unit), the marked
// unit texts of the items bound to the carrier (KXPropertyAttributes.h) and the power
// units of the power-curve cells that burn or produce it follow. One process-wide
// instance, made at start-up; the fuel item reaches it through the two entry points.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>

namespace kx {

class IPowerCurveUnitElement;
class TKVBaseData;
struct TStoredUnitState;

class TUnitUpdateService {
public:
    // Every item of the fuel: its marked texts that equal OldUnit (energy) or OldUnit
    // + "/h" (power), ignoring letter case, take the user unit; every power-curve cell
    // whose unit is exactly OldUnit + "/h" takes the user unit + "/h".
    void UpdateUserDefinedUnits(uint32_t FuelId, const QString& OldUnit);
    // The fuel (in its edited state) now uses a user unit: every marked text of its
    // items becomes the user unit (power: + "/h"), and every cell's power unit too (the
    // cell then stops using its own text); now a built-in unit: the texts that name
    // the old user unit become the fuel's energy and power units, and so do the cells
    // (which then use their text). Ends with an information message.
    void SwitchBetweenUnitTypes(uint32_t FuelId, const TStoredUnitState& AStoredUnitState);
    // Rewrites the marked properties of one item through their setters: with Match
    // only texts that name OldUnit, without it every text that differs.
    void UpdateUnitStringsOfData(TKVBaseData* Data, const QString& OldUnit, const QString& NewUnit,
                                 const QString& NewPowerUnit, bool Match) const;
    // The items bound to the fuel in the current alternative, in this order: demands,
    // transmissions, wholesale markets, storages (each category in tree order).
    void ForEachDataOfFuel(uint32_t FuelId, const std::function<void(TKVBaseData*)>& Callback) const;
    void ForEachPowerCurveElementOfFuel(uint32_t FuelId,
                                        const std::function<void(IPowerCurveUnitElement&)>& Callback) const;
};

// The process-wide service; nullptr outside the unit's life (start-up to the end).
TUnitUpdateService* UnitUpdateService();
void CreateUnitUpdateService();
void FreeUnitUpdateService();

// The fuel's entry points: nothing unless the current alternative's fuels object knows
// the fuel (and, for the first, the fuel has a user unit name).
void UpdateUserDefinedUnitsOfFuel(uint32_t FuelId, const QString& OldUnit);
void SwitchBetweenUnitTypesOfFuel(uint32_t FuelId, const TStoredUnitState& AStoredUnitState);

}  // namespace kx
