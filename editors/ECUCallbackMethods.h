// How the rest of the program adds energy conversion units of a chosen kind: the editor
// form class of a production-unit type, the presets a new unit of a type gets, and the
// entries of the add-unit menu in the order the menu shows them.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TEnergyPlant;
class TKVSubData;

// The class name of the editor form of a production-unit type (empty for the fuel
// consumer, which has no editor of its own).
QString UnitTypeToFormClassName(int32_t Type);

// The new-data callback: the type's presets and, for the general units and the chillers,
// the default energy carriers. Node is the node the creating operation made for Plant.
void SetupNewProductionUnit(TEnergyPlant* Plant, TKVSubData* Node, int32_t Type);
// What a new solar collector starts with: start efficiency, the two loss coefficients
// (W/(m2 K), W/(m2 K2)) and the incidence angle modifier's coefficient (K(50) about 0.94).
inline constexpr double kNewCollectorN0 = 0.8, kNewCollectorA1 = 3.5, kNewCollectorA2 = 0.015,
                        kNewCollectorIamCoefficient = 3.6;

// One entry of the add-unit menu.
struct TAddUnitMenuEntry {
    enum TKind { Separator, Unit, Rejection };
    TKind Kind = Separator;
    int32_t Group = 0;
    QString Caption;
    // The production-unit type (Unit) or the rejection kind (Rejection); 0 for separators.
    int32_t Tag = 0;
};

// The menu's entries: the four group separators always, the unit types 0 to 12 when
// WithUnits, the three rejection kinds when WithRejections; each group lists its
// separator and then its items in the order they were added.
std::vector<TAddUnitMenuEntry> AddUnitMenuEntries(bool WithUnits, bool WithRejections);

}  // namespace kx
