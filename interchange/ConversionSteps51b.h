// The steps for data saved up to version 5.1.237 that turn fuel supplies into fuel
// markets, give units their permissions per fuel, make fuel consumers demands and give
// environment methods their factors per fuel.
#pragma once

namespace kx {

struct TVersionConversion;

// 5.1.044: a user fuel with a supply of its own gets a fuel market (and a supply series).
void FuelSuppliesToMarkets(TVersionConversion& C);
// 5.1.052: wholesale markets other than fixed tariffs keep one tariff period name.
void SingleTariffPeriodNames(TVersionConversion& C);
// 5.1.156: storage and transmission permissions per output fuel.
void PermissionsPerOutputFuel(TVersionConversion& C);
// 5.1.193: fuel consumers become demands of their fuel, their payments follow.
void FuelConsumersToDemands(TVersionConversion& C);
// 5.1.237 (and the range entry after it, which its own rule leaves without effect):
// covered units and factors per fuel of the environment methods.
void EnvironmentFactorsPerFuel(TVersionConversion& C);

}  // namespace kx
