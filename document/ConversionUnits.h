// The process-wide table of conversion units: families (energy, power,
// temperature, ...) with their units, each with a key, a factor or a pair of
// functions towards the family's base unit, a long name and a display symbol.
// Values shown in a chosen unit are converted through it; the settings resolve
// their unit strings to unit ids here.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

namespace kx {

using TConvFamily = uint16_t;
using TConvType = uint16_t;
// Id 0 is never given to a family or unit.
constexpr TConvFamily CIllegalConvFamily = 0;
constexpr TConvType CIllegalConvType = 0;

// Units of different families, or unknown units.
class EConversionError : public Exception {
public:
    using Exception::Exception;
};

// --- the conversion registry ---------------------------------------------------
TConvFamily RegisterConversionFamily(const QString& Description);
// One unit equals Factor base units.
TConvType RegisterConversionType(TConvFamily Family, const QString& Description, double Factor);
using TConversionProc = double (*)(double);
TConvType RegisterConversionType(TConvFamily Family, const QString& Description, TConversionProc ToCommon,
                                 TConversionProc FromCommon);
// Removes the family and its units (their ids are not reused).
void UnregisterConversionFamily(TConvFamily Family);
// The unit of that description, letter case ignored.
bool DescriptionToConvType(const QString& Description, TConvType& Type);
bool DescriptionToConvFamily(const QString& Description, TConvFamily& Family);
QString ConvTypeToDescription(TConvType Type);
TConvFamily ConvTypeToFamily(TConvType Type);
// Value from unit From to unit To; EConversionError for units of different
// families or unknown ids.
double Convert(double Value, TConvType From, TConvType To);
// The units of a family in registration order.
std::vector<TConvType> GetConvTypes(TConvFamily Family);
// Rises with every registration and unregistration: a cache of answers computed from
// the registry holds while it is unchanged.
uint64_t ConversionRegistryGeneration();
// The counter ConversionRegistryGeneration reads, for a caller that reads it at every
// step (the registry lives as long as the program).
const std::atomic<uint64_t>& ConversionRegistryGenerationCounter();

// --- the program's table ---------------------------------------------------------
// The program's families and units, registered once (first call) in table order.
struct TKXConvUnits {
    TConvFamily cbEnergy, cbPower, cbConductivity, cbVelocity, cbPressure, cbPressureGradient, cbTemperature, cbArea,
        cbDistance, cbVolume, cbMass;
};
const TKXConvUnits& InitKXConvUnits();
// The unit id of a key ("MWh"), letter case ignored; CIllegalConvType when unknown.
TConvType KXConvType(const QString& Key);

// Value converted between unit ids; on failure the message "Conversion error: <from>
// <to>" is shown and Default is returned.
double ConvertOrDefault(double Value, TConvType FromUnit, TConvType ToUnit, double Default);
// "kWh" -> "kW", ... (keys compared exactly); empty for other keys.
QString PowerUnitOfEnergyUnit(const QString& EnergyKey);
// The long name of a key (or of the symbols "°F" and "kg"); unknown keys show a message
// and give an empty text.
QString UnitDescriptionText(const QString& Key);
// The symbol of a key, decorated: "[" or "]" -> " [sym]", "(" or ")" -> " (sym)",
// anything else -> the bare symbol.
QString UnitDisplayText(const QString& Key, const QString& Brackets);

// The unit selection lists of the shared data module, in table order.
struct TUnitListItem {
    QString Text;
    QString ObjectKey;  // the unit key where the text is a symbol; empty otherwise
};
struct TUnitSelectionList {
    QString Name;  // "cboEnergyRep", ...
    std::vector<TUnitListItem> Items;
};
const std::vector<TUnitSelectionList>& UnitSelectionLists();
const TUnitSelectionList* FindUnitSelectionList(const QString& Name);

}  // namespace kx
