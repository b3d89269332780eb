/*
 * Writes the rows offered in the function lists of formula fields and registers the symbols that
 * go with such fields. RegisterUnitsFunctionList ties the two together: its sections call the
 * row-writing functions above it, its setups pass the expression on to the calculation classes.
 * Where the choice depends on the item, both sides use the same tests, UsesInletOutlet and
 * WithLossVariables, and these must stay in step. The row writers look the calculation objects up
 * at each call, so a missing object merely leaves its rows out.
 */
#include "units/UnitsFunctionList.h"

#include "formula/FunctionList.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageBaseData.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// The storage of a loss formula; null without one (the heat-store part of a unit).
const TStStorageBaseData* StorageOf(TPersistent* Item) { return dynamic_cast<const TStStorageBaseData*>(Item); }

bool UsesInletOutlet(TPersistent* Item)
{
    // The cast gives null both for a null item and for one of another class, so either answers
    // false.
    const auto* io = dynamic_cast<const IStStorageInletOutletData*>(Item);
    return io && io->UsesInletOutlet();
}

// Without a storage there are no storage variables to offer.
bool WithLossVariables(TPersistent* Item)
{
    // A user-defined storage is treated like no storage at all: it gets the loss variables neither
    // in the list nor in the formula test.
    const TStStorageBaseData* s = StorageOf(Item);
    return s && !s->UserDefinedStorage();
}

}  // namespace

// A section without names gets no header either, while the note about UNIT is written in any case.
void AddUnitListSections(TFunctionListRows& Rows)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TDemandCalc* demands = GetDemandCalc();
    // Filled over all carriers only to learn whether the header is needed. A filled list also
    // proves that demands is not null, so the loop below uses it without asking again.
    TObjectStringList all;
    if (demands) demands->DemandNames(all);
    if (all.Count() > 0 && fuels) {
        Rows.Header(QStringLiteral("Demand functions"));
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            TObjectStringList symbols, names;
            demands->DemandSymbols(fuels->FuelUID(f), symbols);
            demands->DemandNames(fuels->FuelUID(f), names);
            // Symbols and names run in parallel. A symbol HD is listed as "HD(_)", and value(i)
            // gives an empty name, not a read past the end, should the names be fewer.
            for (int32_t i = 0; i < symbols.Count(); ++i)
                Rows.Entry(symbols.Strings[i] + QStringLiteral("(_)"), names.Strings.value(i));
        }
    }
    TObjectStringList fuelNames;
    if (fuels) fuels->FuelNames(fuelNames);
    if (fuelNames.Count() > 0) {
        Rows.Header(QStringLiteral("RESOURCE"), QStringLiteral("Name of Component"));
        for (const QString& n : fuelNames.Strings) Rows.Entry(n);
    }
    Rows.Line(QStringLiteral("(note: UNIT = name of unit in tree-structure. if UNIT=0 then functions"
                             "       returns sum of all units already calculated in actual time-step)"));
    TObjectStringList units;
    if (const TEnergyPlantCalc* plants = GetEnergyPlantCalc()) plants->EnergyPlantNames(units, -1);
    if (units.Count() > 0) {
        Rows.Header(QStringLiteral("CONVERSION UNIT"), QStringLiteral("Name of Component"));
        for (const QString& n : units.Strings) Rows.Entry(n);
    }
}

// Used for two kinds of field: flInletOutlet, and flStorageContent when the item uses an inlet and
// outlet.
void AddCyclesSection(TFunctionListRows& Rows)
{
    Rows.Header(QStringLiteral("Cycles"));
    Rows.Entry(QStringLiteral("Cycles"), QString(), QStringLiteral("Counting the number of cycles equivalent to a full discharge"));
}

// The counterpart of the cycles for flStorageContent: an item is shown one section or the other.
void AddStorageContentSection(TFunctionListRows& Rows)
{
    Rows.Header(QStringLiteral("Storage"));
    Rows.Entry(QStringLiteral("MinContent(_)"), QString(), QStringLiteral("Minimum storage content"));
    Rows.Entry(QStringLiteral("FullContent(_)"), QString(), QStringLiteral("Full storage content"));
}

// Entries with "(_)" are called as functions, the others are plain variables. The symbols
// themselves are registered by TStorageDataCalc::AddVariablesToLossFormula, so a change of name
// has to be made in both places.
void AddHeatStorageLossSection(TFunctionListRows& Rows)
{
    Rows.Header(QStringLiteral("Heat Storage Variables and Functions"));
    Rows.Entry(QStringLiteral("V"), QString(), QStringLiteral("Heat Storage Volume"));
    Rows.Entry(QStringLiteral("Tt(_)"), QString(), QStringLiteral("Function to get the temperature at the top of the heat storage"));
    Rows.Entry(QStringLiteral("Tb(_)"), QString(), QStringLiteral("Function to get the temperature at the bottom of the heat storage"));
    Rows.Entry(QStringLiteral("h"), QString(), QStringLiteral("Heat Storage Height"));
    Rows.Entry(QStringLiteral("s"), QString(), QStringLiteral("Heat Storage Insulation Thickness"));
    Rows.Entry(QStringLiteral("Lambda"), QString(), QStringLiteral("Heat Storage Thermal Conductivity"));
    Rows.Entry(QStringLiteral("Ta(_)"), QString(), QStringLiteral("Function to get the ambient temperature that the storage is located in"));
}

void RegisterUnitsFunctionList()
{
    // Ten past the external conditions puts these sections behind theirs.
    constexpr int Own = kExternalConditionsOrder + 10;
    AddFunctionListSection(FLEUnit, Own, [](TFunctionListRows& Rows, TPersistent*) { AddUnitListSections(Rows); });
    // The item arrives with each call, so the choice follows the field being edited and not the
    // moment of registration.
    AddFunctionListSection(FlStorageLoss, Own, [](TFunctionListRows& Rows, TPersistent* Item) {
        if (WithLossVariables(Item)) AddHeatStorageLossSection(Rows);
    });
    AddFunctionListSection(flInletOutlet, Own, [](TFunctionListRows& Rows, TPersistent*) { AddCyclesSection(Rows); });
    AddFunctionListSection(flStorageContent, Own, [](TFunctionListRows& Rows, TPersistent* Item) {
        // An item that is null or no inlet and outlet storage falls to the content variables.
        if (UsesInletOutlet(Item))
            AddCyclesSection(Rows);
        else
            AddStorageContentSection(Rows);
    });

    // One setup serves two kinds, at order 40 for the unit fields and 30 for the strategy
    // priorities. It needs no item.
    auto powerCurve = [](TKXArtExpression& Expr, TPersistent*) { TEnergyPlantCalc::SetUpFunctionsToPowerCurve(Expr); };
    AddFormulaSymbolSetup(FLEUnit, 40, powerCurve);
    AddFormulaSymbolSetup(FlStrategyPrio, 30, powerCurve);
    // Asks the same as the section of this kind above: without loss variables the expression gets
    // nothing here.
    AddFormulaSymbolSetup(FlStorageLoss, 20, [](TKXArtExpression& Expr, TPersistent* Item) {
        if (WithLossVariables(Item)) TStorageDataCalc::AddVariablesToLossFormula(Expr);
    });
    AddFormulaSymbolSetup(flInletOutlet, 20,
                          [](TKXArtExpression& Expr, TPersistent*) { TStorageDataCalc::SetUpFunctionsIncludeCycles(Expr); });
    // This kind, like FlStrategyPrio, gets symbols here but no section of the list.
    AddFormulaSymbolSetup(flPVLosses, 20,
                          [](TKXArtExpression& Expr, TPersistent*) { TEnergyPlantCalc::SetUpFunctionsToSolarLosses(Expr); });
    // The content variables are registered for every item and the cycles come on top, whereas the
    // list shows only one of the two sections.
    AddFormulaSymbolSetup(flStorageContent, 20, [](TKXArtExpression& Expr, TPersistent* Item) {
        TStorageDataCalc::AddVariablesStorageContentFormula(Expr);
        if (UsesInletOutlet(Item)) TStorageDataCalc::SetUpFunctionsIncludeCycles(Expr);
    });
}

}  // namespace kx
