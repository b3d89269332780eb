// The driver's ordered list. A step that is still to build has no action: its entry
// holds its place and its run rule. Adding a step is filling in its action.
#include "interchange/ConversionSteps.h"
#include "interchange/ConversionSteps50990.h"
#include "interchange/ConversionSteps51a.h"
#include "interchange/ConversionSteps51b.h"
#include "interchange/DiagramConversion.h"

namespace kx {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The sequence is that of the rows, not of the version numbers: 5.1.058 stands before
// 5.1.044 and 5.1.052. A new row therefore goes where its action has to run, and sorting the table
// by version would change the sequence.
const std::vector<TConversionStep>& ConversionSteps()
{
    // A row's version is the last saved version it applies to, that version included; a fourth
    // value is the version after which a range begins. Data saved by 5.1.082 falls under
    // ButtonRectangles, data saved by 5.1.100 only under WiderButtonRectangles.
    // EnvironmentFactorsPerFuel stands twice in the same way: 5.1.237 falls under its first row,
    // 5.1.240 under its second, and no saved version under both. The limit of the first row and
    // the start of the second must stay equal, or some versions would match neither row or both.
    static const std::vector<TConversionStep> steps = {
        {"4.4.191", false, &MoveInvestmentsToMonthStart},
        {"4.4.203", false, &SetDataProviderClass},
        {"4.4.268", false, &ExtendShortCalcPeriod},
        {"4.4.314", false, &RenamePrivateWireSymbols},
        {"4.4.321", false, &ReplacePriorityWords},
        {"4.4.359", false, &SortWindConversionTables},
        {"4.4.999", false, &RenewPaymentUniqueIds},
        {"4.5.41", false, &FillEmptyPriorities},
        {"4.5.170", false, &RenameTaxFunctions},
        {"4.5.200", false, &TidyWeatherDependence},
        {"4.5.226", false, &TakeFirstPointPowerUnits},
        {"4.5.241", false, &StorageCapacitiesAsTexts},
        {"4.5.256", false, &SetTimeSeriesDataTypes},
        {"4.5.340", false, &EnablePrivateWireOperation},
        {"4.6.9", false, &HeatPumpFormulas},
        {"4.6.44", false, &ElectricCarsAndMarketNames},
        {"4.6.313", false, &ConstantEnvironmentIndexes},
        {"4.6.525", false, &BlowOffToRejection},
        {"4.6.700", true, &UnitsOfMeasureAsTexts},
        {"4.6.768", false, &PrioritiesAsReals},
        {"4.7.20", false, &WindSolarTextsAndTransmissionMarkets},
        {"4.7.217", false, &CO2UnitsAndMarketFactors},
        {"4.7.282", false, &NoDotsInSeriesNames},
        {"4.7.293", false, &BoilerSubstitutionInTrading},
        {"4.8.17", true, &SeveralFuelsPerUnit},
        {"4.8.69", false, &StorageContentsAndDuplicateIds},
        {"4.8.101", false, &UseNonAvailabilityPeriods},
        {"4.8.120", false, &EmptyPowerCurveTexts},
        {"4.8.301", false, &SeriesFunctionConversionTypes},
        {"4.8.461", false, &ProductionHistoryMapLists},
        {"4.9.1", false, &PaymentElectricityFunctions},
        {"4.9.178", false, &SingleOutputOfSolarAndHeatPumps},
        {"4.9.272", false, &FuelOutputsOfUnits},
        {"4.9.333", false, &WindFuelInputAndIncomeGraphic},
        {"4.9.352", false, &InletOutletCapacityTexts},
        {"4.9.401", false, &EnergyTypesOfSolarAndHeatPumps},
        {"4.9.412", false, &SeriesPrognosisIds},
        {"5.0.070", false, &ProjectDescriptionTexts},
        {"5.0.112", false, &IconsFromDataMark},
        {"5.0.182", false, &VectorDiagramComponents},
        {"5.0.198", false, &SeriesNamesInFunctions},
        {"5.0.215", false, &PoundsAndStorageLossFormulas},
        {"5.0.253", false, &SeriesColoursOnActiveList},
        {"5.0.278", false, &BuiltInProductionFunctions},
        {"5.0.285", false, &ProjectIdentFromReference},
        {"5.0.332", false, &RenumberLegacyIcons},
        {"5.0.350", false, &RestrictionPlanPeriods},
        {"5.0.357", false, &SiteHydraulicDataOfThreeCarriers},
        {"5.0.380", false, &RestrictionsSpanningPeriod},
        {"5.0.990", false, &EconomyFormulasToNewLanguage},
        {"5.0.991", false, &RenameFunctionWordClashes},
        {"5.1.000", false, &BuiltInEnergyCarriers},
        {"5.1.011", false, &RenameEnergyTypeClashes},
        {"5.1.012", false, &HydraulicDataPerCarrier},
        {"5.1.027", false, &DemandTempCorrelation},
        {"5.1.030", false, &PerMarketElectricityCarriers},
        {"5.1.034", false, &GeneralStorageClass},
        {"5.1.058", false, &FuelUnitsOfMeasure},
        {"5.1.044", false, &FuelSuppliesToMarkets},
        {"5.1.052", false, &SingleTariffPeriodNames},
        {"5.1.081", false, &ColoursTransmissionsAndFuels},
        {"5.1.082", false, &ButtonRectangles},
        {"5.1.156", false, &PermissionsPerOutputFuel},
        {"5.1.160", false, &FuelReportAndGraphUnits},
        {"5.1.193", false, &FuelConsumersToDemands},
        {"5.1.211", false, &MarketsOfDeletedSites},
        {"5.1.237", false, &EnvironmentFactorsPerFuel},
        // Ranges: data saved after the first version, up to the second.
        {"5.1.262", false, &WiderButtonRectangles, "5.1.082"},
        // The step 5.1.237 again; its own rule (saved <= 5.1.237) never holds here.
        {"5.1.262", false, &EnvironmentFactorsPerFuel, "5.1.237"},
        {"5.1.274", false, &OutputFuelOfWeatherUnits},
        {"5.1.297", false, &BusBarConnectionIndexes},
    };
    return steps;
}

// SingleItemComponent has no row in ConversionSteps(), so a walk over that list does not reach it.
// The entry has the same form as a row there, with 5.1.252 as its version and the flag set, as for
// 4.6.700 and 4.8.17.
const TConversionStep& FinalPassStep()
{
    static const TConversionStep step{"5.1.252", true, &SingleItemComponent};
    return step;
}

// By its version this step would stand between 4.5.41 and 4.5.170, but it is kept out of the list.
// As a row there it would unify the ids before the later steps had done their work, among them
// StorageContentsAndDuplicateIds of 4.8.69.
const TConversionStep& UnifyIdsStep()
{
    static const TConversionStep step{"4.5.110", false, &UnifyCategoryUniqueIDs};
    return step;
}

}  // namespace kx
