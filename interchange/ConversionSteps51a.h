// The steps for data saved up to version 5.1.274 that build the carrier model of today:
// an electricity carrier per wholesale market with power curves of energy types, the
// general storage class, and the units of measure of the fuels.
#pragma once

namespace kx {

struct TVersionConversion;

void PerMarketElectricityCarriers(TVersionConversion& C);
void GeneralStorageClass(TVersionConversion& C);
void FuelUnitsOfMeasure(TVersionConversion& C);
void FuelReportAndGraphUnits(TVersionConversion& C);
void OutputFuelOfWeatherUnits(TVersionConversion& C);

}  // namespace kx
