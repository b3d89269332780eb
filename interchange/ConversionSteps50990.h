// The steps for data saved up to version 5.1.027: formulas in the 5.0.990 language,
// names that clash with new formula words, and the built-in energy carriers.
#pragma once

namespace kx {

struct TVersionConversion;

void EconomyFormulasToNewLanguage(TVersionConversion& C);
void RenameFunctionWordClashes(TVersionConversion& C);
void BuiltInEnergyCarriers(TVersionConversion& C);
void RenameEnergyTypeClashes(TVersionConversion& C);
void HydraulicDataPerCarrier(TVersionConversion& C);
void DemandTempCorrelation(TVersionConversion& C);

}  // namespace kx
