/*
 * Builds the rows that a formula field's function list shows for the economy, and hooks those rows
 * and the matching formula symbols to the kinds of formula field. AddEconomyListSections runs the
 * helpers in the order in which their rows appear. They append to one shared Rows object and read
 * names from the calculation objects through global getters at the time of the call, so nothing is
 * kept between calls. A getter that returns null leaves its names out. RegisterEconomyFunctionList
 * only stores callbacks; the lists and symbols are produced when those callbacks run.
 */
#include "economy/EconomyFunctionList.h"

#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "formula/FunctionList.h"
#include "formula/KXArtExpression.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// Used both as the second argument of component headings and as a line of its own in the
// introduction, so a change of wording shows in both places.
const QString NameOfComponent = QStringLiteral("Name of Component");

// Each symbol with the name of its own series (the ids of both lists pair them).
void SymbolsWithNames(TFunctionListRows& Rows, const TObjectStringList& Symbols, const TObjectStringList& Names)
{
    // The heading is written without looking at the list, so a caller has to test that there are
    // symbols first, or an empty section appears.
    Rows.Header(QStringLiteral("External conditions"));
    for (int32_t i = 0; i < Symbols.Count(); ++i) {
        // The two lists are matched by id and not by position, so they may be sorted differently.
        // With a symbol's id at position 2 of Names, Names.Strings[2] becomes its text; an id that
        // is not found gives -1 and an empty text, and the symbol is still listed.
        const int32_t at = int32_t(Names.Objects.indexOf(Symbols.Objects[i]));
        Rows.Entry(Symbols.Strings[i] + QStringLiteral("(_)"), QString(), at >= 0 ? Names.Strings[at] : QString(), true);
    }
}

void ExternalConditions(TFunctionListRows& Rows)
{
    const TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    TObjectStringList symbols, names;
    ext->WeatherSymbols(symbols);
    ext->WeatherNames(names);
    // Weather series and indexes are tested separately, so a project with only one of the two gets
    // just that section.
    if (symbols.Count() > 0) SymbolsWithNames(Rows, symbols, names);
    TObjectStringList indexSymbols, indexNames;
    ext->IndexSymbols(indexSymbols);
    ext->IndexNames(indexNames);
    if (indexSymbols.Count() > 0) SymbolsWithNames(Rows, indexSymbols, indexNames);
}

void Components(TFunctionListRows& Rows, const QString& Header, const QStringList& Names)
{
    // Returning before the heading keeps a project without such components free of an empty
    // section; AddEconomyListSections relies on this and passes its lists unchecked.
    if (Names.isEmpty()) return;
    Rows.Header(Header, NameOfComponent);
    for (const QString& n : Names) Rows.Entry(n);
}

// Fuels only supplies a resource name for the sample call; the rows themselves depend on the
// transmission lines and the sites.
void Transmissions(TFunctionListRows& Rows, const QStringList& Fuels)
{
    const TTransmissionCalc* lines = GetTransmissionCalc();
    if (!lines || lines->GetDataCount() == 0) return;
    Rows.Header(QStringLiteral("TRANSMISSION"), NameOfComponent);
    const TSitesDataCalc* sites = GetSitesDataCalc();
    // A missing sites object counts as zero sites. That skips the loop and fails the test for two
    // sites below, so sites is not dereferenced while null.
    const int32_t siteCount = sites ? sites->SiteCount() : 0;
    for (int32_t i = 0; i < siteCount; ++i) Rows.Entry(sites->SiteName(i), QString(), QStringLiteral("(SITE)"));
    // A sample with real names needs a resource and two different sites. With first resource Gas
    // and sites A and B it reads Transmission(Gas;A;B); otherwise the row shows the uppercase
    // placeholders that the introduction tells the user to substitute. The three-argument arg
    // replaces all markers in one pass, so a percent sign with a digit inside a name is left
    // alone.
    if (siteCount >= 2 && !Fuels.isEmpty())
        Rows.Entry(QStringLiteral("Eg. \"Transmission(%1;%2;%3)\"").arg(Fuels.first(), sites->SiteName(0), sites->SiteName(1)),
                   QString(), QStringLiteral("Transmission"));
    else
        Rows.Entry(QStringLiteral("Transmission(%1;%2;%3)")
                       .arg(QStringLiteral("Resource").toUpper(), QStringLiteral("From site").toUpper(),
                            QStringLiteral("To site").toUpper()),
                   QString(), QStringLiteral("Transmission"));
    // The pump work function is offered only when at least one line is of the hydraulic type.
    if (lines->GetDataCountByTransType(ttHydraulic) > 0)
        Rows.Entry(QStringLiteral("WorkOfPumps(TRANSMISSION)"), QString(), QStringLiteral("Work of pumps"));
}

void Markets(TFunctionListRows& Rows)
{
    const TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    // A missing object gives a count of 0, so the return below also serves as the null check for
    // the uses of markets in the loop.
    const int32_t n = markets ? markets->GetMarketCount(mmtWholesale) : 0;
    if (n == 0) return;
    Rows.Header(QStringLiteral("MARKET PERIOD"));
    for (int32_t i = 0; i < n; ++i) {
        const TPriorityPeriods* m = markets->GetData(mmtWholesale, i);
        // An empty slot is skipped without renumbering: i stays the index among the wholesale
        // markets, which PriorityNames is called with as well.
        if (!m) continue;
        Rows.Entry(m->GetDataName(), QString(), QStringLiteral("(MARKET)"));
        // Only markets with a fixed tariff list their periods; any other market contributes its
        // name alone.
        if (!IsFixedTariffMarket(m->MarketType())) continue;
        // Declared inside the loop so that each market starts with an empty list and no period of
        // the previous market can be repeated.
        QStringList periods;
        markets->PriorityNames(periods, i);
        for (const QString& p : periods) Rows.Entry(p, QString(), QStringLiteral("(PERIOD)"));
    }
}

void KeyFinancialFigures(TFunctionListRows& Rows)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // An unset currency, like a missing economy object, shows the placeholder: the unit is
    // [<Currency>/year], or [EUR/year] when the currency is EUR.
    const QString currency = eco ? eco->GetCurrency() : QString();
    const QString unit = QStringLiteral("[") + (currency.isEmpty() ? QStringLiteral("<Currency>") : currency) +
                         QStringLiteral("/year]");
    Rows.Header(QStringLiteral("Key financial figures"));
    Rows.Entry(QStringLiteral("Revenues"), unit, QStringLiteral("Revenues"));
    Rows.Entry(QStringLiteral("OperationExpenditures"), unit, QStringLiteral("Operation expenditures"));
    Rows.Entry(QStringLiteral("Result"), unit, QStringLiteral("Result"));
    TProjectIDCalc* pid = GetProjectIDCalc();
    // The account rows need the budget module. The data is tested before BudgetModuleSelected is
    // asked, and this order must stay, since the condition stops at the first part that is true.
    if (!pid || !pid->GetData() || !pid->BudgetModuleSelected()) return;
    // The first text of a pair is the name listed for use in a formula, the second its
    // description. They can differ, as in FixedAssets and Fixed assets, so rewording a description
    // must not touch the name.
    const std::pair<const char*, const char*> accounts[] = {
        {"Depreciations", "Depreciations"},
        {"FinancialExpenditures", "Financial expenditures"},
        {"ExtraordinaryIncome", "Extraordinary income"},
        {"Tax", "Tax"},
        {"FixedAssets", "Fixed assets"},
        {"CashAccount", "CashAccount"},
        {"OtherCurrentAssets", "Other current assets"},
        {"OwnersCapital", "Owners capital"},
        {"TransferredResult", "Transferred result"},
        {"Reserves", "Reserves"},
        {"ShortTermLiabilities", "ShortTerm liabilities"},
        {"LongTermLiabilities", "LongTerm liabilities"},
    };
    // QLatin1String reads the bytes as Latin-1, so texts added to the table have to stay within
    // that character set. The Tax pair gives the name Tax with the description "Tax (Accounts
    // only)".
    for (const auto& [name, text] : accounts)
        Rows.Entry(QLatin1String(name), unit, QLatin1String(text) + QStringLiteral(" (Accounts only)"));
}

void SystemLevel(TFunctionListRows& Rows, bool KeyFigures)
{
    Rows.Header(QStringLiteral("System Level(aggregate of all production units and demands)"));
    Rows.Entry(QStringLiteral("Import(MARKET)"), QString(), QStringLiteral("Imported resource, tariff period is optional"));
    Rows.Entry(QStringLiteral("Export(MARKET)"), QString(), QStringLiteral("Exported resource, tariff period is optional"));
    // The key-figure form ends here: it offers neither the accumulated and peak functions nor the
    // period words that go with them.
    if (KeyFigures) return;
    Rows.Entry(QStringLiteral("ImportAcc(MARKET;PERIOD)"), QString(),
               QStringLiteral("Accumulated imported resource over the year, period is month or allyears"));
    Rows.Entry(QStringLiteral("ExportAcc(MARKET;PERIOD)"), QString(),
               QStringLiteral("Accumulated Exported resource over the year, period is month or allyears"));
    Rows.Entry(QStringLiteral("ImportPeak(MARKET;PERIOD)"), QString(),
               QStringLiteral("Peak imported resource, period is month or annual"));
    Rows.Entry(QStringLiteral("ExportPeak(MARKET;PERIOD)"), QString(),
               QStringLiteral("Peak exported resource, period is month or annual"));
    // These are the words that can stand for PERIOD in the rows above, which is why they are left
    // out together with those functions.
    for (const char* period : {"Annual", "Monthly", "PlanningPeriod"})
        Rows.Entry(QLatin1String(period), QString(), QStringLiteral("PERIOD"));
}

void Rejection(TFunctionListRows& Rows)
{
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    if (!units || units->BlowOffCount() <= 0) return;
    Rows.Header(QStringLiteral("Rejection Unit"));
    if (const TSitesDataCalc* sites = GetSitesDataCalc())
        for (int32_t i = 0; i < sites->SiteCount(); ++i) Rows.Entry(sites->SiteName(i), QString(), QStringLiteral("(SITE)"));
    // Written outside the loop, so this choice is listed even when there is no sites object to
    // give single site names.
    Rows.Entry(QStringLiteral("All Sites"), QString(), QStringLiteral("(SITE)"));
    Rows.Entry(QStringLiteral("Rejection(Resource;SITE)"), QString(), QStringLiteral("Rejection of resource on site "));
}

void ConversionUnitLevel(TFunctionListRows& Rows, bool KeyFigures)
{
    Rows.Header(QStringLiteral("Conversion Unit Level"));
    Rows.Entry(QStringLiteral("Input(CONVERSION UNIT;RESOURCE)"), QString(), QStringLiteral("Input of specified resource"));
    Rows.Entry(QStringLiteral("Output(CONVERSION UNIT;RESOURCE)"), QString(), QStringLiteral("Output of specified resource"));
    const TStorageDataCalc* storages = GetStorageDataCalc();
    // The two storage functions depend on there being an inlet outlet store, and they appear in
    // both forms of the list.
    if (storages && storages->GetNumberOfInletOutletStores(-1) > 0) {
        Rows.Entry(QStringLiteral("InputStorage(STORAGE)"), QString(), QStringLiteral("Input to Inlet Outlet Store"));
        Rows.Entry(QStringLiteral("OutputStorage(STORAGE)"), QString(), QStringLiteral("Output from Inlet Outlet Store"));
    }
    // The form is tested twice in this function because the rows common to both forms lie between
    // the capacity rows and the accumulated ones. Moving a row across either test changes which
    // list shows it.
    if (!KeyFigures) {
        Rows.Entry(QStringLiteral("InputCap(CONVERSION UNIT;RESOURCE)"), QString(),
                   QStringLiteral("Monthly input capacity of specified resource"));
        Rows.Entry(QStringLiteral("OutputCap(CONVERSION UNIT;RESOURCE)"), QString(),
                   QStringLiteral("Monthly output capacity of specified resource"));
    }
    Rows.Entry(QStringLiteral("Turnons(CONVERSION UNIT)"), QStringLiteral("[turnons]"), QStringLiteral("Number of turnons"));
    Rows.Entry(QStringLiteral("Turnoffs(CONVERSION UNIT)"), QStringLiteral("[turnOffs]"), QStringLiteral("Number of turnoffs"));
    Rows.Entry(QStringLiteral("HoursOfOperation(CONVERSION UNIT)"), QStringLiteral("[hours]"), QStringLiteral("Hours of operation"));
    Rows.Entry(QStringLiteral("FullLoadHours(CONVERSION UNIT)"), QStringLiteral("[hours]"), QStringLiteral("Number of full-load hours"));
    if (KeyFigures) return;
    Rows.Entry(QStringLiteral("FullLoadHoursAcc(CONVERSION UNIT)"), QStringLiteral("[hours]"),
               QStringLiteral("Number of full-load hours per year"));
    Rows.Entry(QStringLiteral("FullLoadHoursAccAllYears(CONVERSION UNIT)"), QStringLiteral("[hours]"),
               QStringLiteral("Number of full-load hours in planning period"));
}

// Writes no heading of its own: its rows continue the section written last, the conversion units,
// so it has to be called directly after ConversionUnitLevel.
void PrivateWire(TFunctionListRows& Rows)
{
    Rows.Entry(QStringLiteral("PrivateWire_CoveringOwnDemand(CONVERSION UNIT;RESOURCE)"), QString(),
               QStringLiteral("Output used for covering own demand"));
    Rows.Entry(QStringLiteral("PrivateWire_Exported(CONVERSION UNIT;MARKET)"), QString(), QStringLiteral("Output exported to market"));
    Rows.Entry(QStringLiteral("PrivateWire_UsedOwnProduction(CONVERSION UNIT;RESOURCE)"), QString(),
               QStringLiteral("Input using own production"));
    Rows.Entry(QStringLiteral("PrivateWire_Imported(CONVERSION UNIT;MARKET)"), QString(), QStringLiteral("Input imported from market"));
}

void DemandAndConversion(TFunctionListRows& Rows)
{
    Rows.Header(QStringLiteral("Demand functions"));
    Rows.Entry(QStringLiteral("Demand(DEMAND)"), QString(), QStringLiteral("Demand by single demand"));
    Rows.Entry(QStringLiteral("Demand(RESOURCE)"), QString(), QStringLiteral("Demand by Resource"));
    Rows.Entry(QStringLiteral("DemandPeak(DEMAND)"), QString(), QStringLiteral("Peak demand"));
    Rows.Header(QStringLiteral("Measuring unit conversion"));
    Rows.Entry(QStringLiteral("CalorificValue(RESOURCE)"), QString(), QStringLiteral("Calorific value conversion factor"));
    Rows.Entry(QStringLiteral("CO2FactorImport(MARKET)"), QString(), QStringLiteral("Emission unit factor for import"));
    Rows.Entry(QStringLiteral("CO2FactorExport(MARKET)"), QString(), QStringLiteral("Replaced CO2 emission factor for export"));
}

void OtherFunctions(TFunctionListRows& Rows, bool KeyFigures)
{
    // The time series, index and month functions belong to the payment and environment form only,
    // while the two rows after this block are listed in both forms.
    if (!KeyFigures) {
        Rows.Header(QStringLiteral("Other functions"));
        Rows.Entry(QStringLiteral("TSMean(TIMESERIESNAME)"), QStringLiteral("[meanvalue/month]"),
                   QStringLiteral("Monthly mean value of time series"));
        Rows.Entry(QStringLiteral("MonthMeanOffset(TIMESERIESNAME,Offset)"), QStringLiteral("[meanvalue/month]"),
                   QStringLiteral("Monthly mean of time series, Offset = 0: same month, Offset = -1: last month"));
        Rows.Entry(QStringLiteral("Index(INDEXNAME)"), QStringLiteral("[meanvalue/month]"),
                   QStringLiteral("Monthly value of specified index"));
        Rows.Entry(QStringLiteral("IfMonth(MONTHNO)"), QString(),
                   QStringLiteral("True if MONTHNO is equal to month of year. MONTHNO (1=January etc.)"));
    }
    Rows.Entry(QStringLiteral("FlexPr(RESOURCE;Electricity RESOURCE; KK value; correction factor;estimated annual "
                              "electricity production)"),
               QString(), QStringLiteral("Flexibilitätsprämie nach EEG"));
    Rows.Entry(QStringLiteral("QI(value1;value2;CONVERSION UNIT;...CONVERSION UNIT)"), QString(),
               QStringLiteral("Quality Index (UK). If only called with the two value parameters then all production "
                              "units are included"));
}

}  // namespace

void AddEconomyListSections(TFunctionListRows& Rows, bool KeyFigures)
{
    Rows.Line(QStringLiteral("In the functions you shall substitute words in UPPERCASE letters with the names"));
    Rows.Line(NameOfComponent);
    // External conditions and the key financial figures exclude each other: a list has the one or
    // the other, depending on KeyFigures.
    if (!KeyFigures) ExternalConditions(Rows);
    // The lists start empty and stay so when their calculation object is missing, which makes
    // Components write nothing for them.
    TObjectStringList units, storages, fuels;
    if (const TEnergyPlantCalc* u = GetEnergyPlantCalc()) u->EnergyPlantNames(units, -1);
    Components(Rows, QStringLiteral("CONVERSION UNIT"), units.Strings);
    if (const TStorageDataCalc* s = GetStorageDataCalc()) s->StorageInletOutletNamesWithObject(storages);
    Components(Rows, QStringLiteral("STORAGE"), storages.Strings);
    // Kept in a variable of its own because the demand section needs the object again; the names
    // collected in fuels are also used for the transmission sample.
    const TFuelDataCalc* fuelCalc = GetFuelDataCalc();
    if (fuelCalc) fuelCalc->FuelNames(fuels);
    Components(Rows, QStringLiteral("RESOURCE"), fuels.Strings);
    if (const TDemandCalc* demands = GetDemandCalc(); demands && fuelCalc) {
        // Collected only to learn whether there is any demand at all, so that the heading is
        // written once and not for an empty section.
        TObjectStringList all;
        demands->DemandNames(all);
        if (all.Count() > 0) {
            Rows.Header(QStringLiteral("DEMAND"), NameOfComponent);
            // Demands are asked for resource by resource because each row names the resource it
            // belongs to. A demand House under the resource Heat gives the row House with the text
            // "Resource: Heat"; a resource without demands adds nothing.
            for (int32_t f = 0; f < fuelCalc->FuelCount(); ++f) {
                TObjectStringList names;
                demands->DemandNames(fuelCalc->FuelUID(f), names);
                for (const QString& n : names.Strings)
                    Rows.Entry(n, QString(), QStringLiteral("Resource: ") + fuelCalc->FuelName(f));
            }
        }
    }
    Transmissions(Rows, fuels.Strings);
    Markets(Rows);
    if (KeyFigures) KeyFinancialFigures(Rows);
    SystemLevel(Rows, KeyFigures);
    Rejection(Rows);
    ConversionUnitLevel(Rows, KeyFigures);
    PrivateWire(Rows);
    DemandAndConversion(Rows);
    OtherFunctions(Rows, KeyFigures);
}

void RegisterEconomyFunctionList()
{
    // Defined relative to the order of the external conditions, so the economy's part moves along
    // if that constant changes.
    constexpr int Own = kExternalConditionsOrder + 10;
    // Payment and environment formulas share the full form of the list; the flag is fixed inside
    // the callback, because the callback's own parameters do not tell which form is wanted.
    for (TFlFrom kind : {FlEco, flEnvMethods})
        AddFunctionListSection(kind, Own, [](TFunctionListRows& Rows, TPersistent*) { AddEconomyListSections(Rows, false); });
    AddFunctionListSection(FlKeyFigures, Own,
                           [](TFunctionListRows& Rows, TPersistent*) { AddEconomyListSections(Rows, true); });

    // The callbacks capture nothing and fetch the economy object on every run. They therefore work
    // with the object present at that moment, and leave the expression as it is when there is
    // none.
    auto payment = [](TKXArtExpression& Expr, TPersistent*) {
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CreateVariableListPayment(Expr);
    };
    auto externCond = [](TKXArtExpression& Expr, TPersistent*) {
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CreateVariableListExternCond(Expr);
    };
    // These three kinds get the payment symbols, while the kinds in the next loop get the
    // external-condition symbols only.
    for (TFlFrom kind : {FlEco, FlKeyFigures, flEnvMethods}) AddFormulaSymbolSetup(kind, 10, payment);
    for (TFlFrom kind : {FlTSFunc, FLTransCapacity, FLTransLoss, FlTemperature, FlHeatPump, flFuels, flMarket, flSolar,
                         FlStorageLoss, FlStrategyPrio, FlStrategyMaxa, flPVLosses})
        AddFormulaSymbolSetup(kind, 10, externCond);
    // The units' formulas run their payments' symbols in the data expression.
    AddFormulaSymbolSetup(FLEUnit, 50, [](TKXArtExpression& Expr, TPersistent*) {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        // The symbols go into the nested data expression and not into Expr itself, so an
        // expression without one is left unchanged.
        if (eco && Expr.DataExpr()) eco->CreateVariableListExternCond(*Expr.DataExpr());
    });
    AddFormulaSymbolSetup(FlTax, 10, [](TKXArtExpression& Expr, TPersistent*) {
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->SetUPTaxation(Expr);
    });
    // This kind already has the payment set-up with order 10; the environment functions are a
    // second set-up with order 20.
    AddFormulaSymbolSetup(flEnvMethods, 20, [](TKXArtExpression& Expr, TPersistent*) {
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->SetUPEnvironmentMethodfunctions(Expr);
    });
}

}  // namespace kx
