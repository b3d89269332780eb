// The external conditions' parts of the lists of functions and of the formula symbols of
// formula fields: the series with their symbols, the functions of time-series functions.
#include "timeseries/ExtCondFunctionList.h"

#include "document/Setting.h"
#include "formula/FunctionList.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

// Fetches the calculation object on each call, so the rows follow the series as they stand when a
// list is built. Without that object the section adds nothing.
void AddExternalConditionsSection(TFunctionListRows& Rows)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    TObjectStringList symbols;
    ext->WeatherSymbols(symbols);
    // The collected symbols serve only for this count: with none, the method returns before the
    // header, so no heading stands without rows.
    if (symbols.Count() == 0) return;
    Rows.Header(QStringLiteral("External conditions"));
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        const TExtCondWeather* w = ext->GetWeather(i);
        // A series without a symbol cannot be named in a formula.
        if (!w || w->Symbol().isEmpty()) continue;
        // SetupFormularsWeather2 registers each symbol as a function of one argument, hence the
        // call form: a series with symbol T is listed as "T(_)".
        Rows.Entry(w->Symbol() + QStringLiteral("(_)"), w->WeatherUnit(), w->GetDataName(), true);
    }
}

// These rows are display text only. Names and argument counts have to agree with what
// LocalSetupFormularsWeather2 registers, or users are offered a call that the formula check
// refuses.
void AddTimeSeriesFunctionsSection(TFunctionListRows& Rows)
{
    Rows.Header(QStringLiteral("Intervals (Creating prognosis)"));
    Rows.Entry(QStringLiteral("Intervals(TIMESERIESNAME;Number of groups;Extreme hours %])"), QString(),
               QStringLiteral("Function for creating artificial prognosis"));
    Rows.Entry(QStringLiteral("TSMean(TIMESERIESNAME;Start time;End time)"), QString(),
               QStringLiteral("Function returning mean value in specified period. Eg.TSMean(T;_-1;_)"));
    Rows.Entry(QStringLiteral("TSMin(TIMESERIESNAME;Start time;End time)"), QString(),
               QStringLiteral("Function returning min value in specified period. Eg.TSMin(T;_-1;_)"));
    Rows.Entry(QStringLiteral("TSMax(TIMESERIESNAME;Start time;End time)"), QString(),
               QStringLiteral("Function returning max value in specified period. Eg.TSMax(T;_-1;_)"));
    // TSSum and everything after it are listed only for the language "deu", in either case. The
    // registration does not look at the language, so formulas using these names evaluate under
    // other settings too.
    if (TSettings::LanguageExt().compare(QLatin1String("deu"), Qt::CaseInsensitive) != 0) return;
    Rows.Entry(QStringLiteral("TSSum(TIMESERIESNAME;Start time;End time)"), QString(),
               QStringLiteral("Function returning sum value in specified period. Eg.TSSum(T;_-1;_)"));
    Rows.Header(QStringLiteral("German cost function Kraft-Wärme-Kopplungsgesetz (KWKG)"));
    // A negative first argument gives 0, otherwise the second minus the third, not below 0:
    // (50;80;60) gives 20, (50;60;80) gives 0 and (-1;80;60) gives 0.
    Rows.Entry(QStringLiteral("MarktPr(SpotPreis;AnzulWert;Marktwert)"), QString(),
               QStringLiteral("Function to create a ‘Marktprämie’ time series after German EEG law. Inputs are the "
                              "spot market time series, the subsidy value in €/MWh and the time series for the "
                              "reference market value (monthly/yearly to be found in the online database)"));
    // Doubles as the template for all three years: the loop replaces the exact words "KWKG 2017",
    // so rewording them here would leave the same year in every row.
    const QString kwkg = QStringLiteral(
        "Function that determines the CHP premium according to KWKG 2017. Inputs are the plant capacity in MW, the "
        "spot market time series and the underlying case of electricity use: Einspeisung (1), Eigenversorgung (2), "
        "Contracting (3) or CostIntensiveIndustry (4). You can choose to input the phrases or the numbers.");
    // Each year needs a function of that name in LocalSetupFormularsWeather2.
    for (const char* year : {"2017", "2020", "2023"}) {
        QString text = kwkg;
        text.replace(QStringLiteral("KWKG 2017"), QStringLiteral("KWKG ") + QLatin1String(year));
        Rows.Entry(QStringLiteral("KWKG%1(KapMW;SpotPreis;KWKGOption)").arg(QLatin1String(year)), QString(), text);
    }
    // The four names are constants for the last KWKG argument, so Contracting and 3 are
    // equivalent. A value other than 1 to 4 yields a surcharge of 0.
    Rows.Entry(QStringLiteral("EinSpeisung"), QString(), QStringLiteral("KWKGOPTION=1"));
    Rows.Entry(QStringLiteral("EigenVersorgung"), QString(), QStringLiteral("KWKGOPTION=2"));
    Rows.Entry(QStringLiteral("Contracting"), QString(), QStringLiteral("KWKGOPTION=3"));
    Rows.Entry(QStringLiteral("CostIntensiveIndustry"), QString(), QStringLiteral("KWKGOPTION=4"));
}

// Rows and symbols are registered separately: a listed name becomes usable in a formula only
// through a symbol setup for that kind.
void RegisterExtCondFunctionList()
{
    // Every kind with the generic section of the series (the economy's kinds and the
    // taxation have their own).
    for (TFlFrom kind : {FlTSFunc, FLEUnit, FLTransCapacity, FLTransLoss, FlTemperature, FlStorageLoss,
                         FlStrategyPrio, FlStrategyMaxa, FlHeatPump, flFuels, flInletOutlet, flMarket, flSolar,
                         flPVLosses, flStorageContent, flAddLineWizard})
        AddFunctionListSection(kind, kExternalConditionsOrder,
                               [](TFunctionListRows& Rows, TPersistent*) { AddExternalConditionsSection(Rows); });
    for (TFlFrom kind : {FlTSFunc, flAddLineWizard})
        AddFunctionListSection(kind, kExternalConditionsOrder + 10,
                               [](TFunctionListRows& Rows, TPersistent*) { AddTimeSeriesFunctionsSection(Rows); });

    // The object is looked up when a formula is set up, not at registration, so it need not exist
    // yet; while it is absent, no symbols are added.
    auto weather = [](TKXArtExpression& Expr, TPersistent*) {
        if (TExtCondCalc* c = GetExtCondCalc()) c->SetupFormularsWeather2(Expr);
    };
    for (TFlFrom kind : {FLEUnit, flInletOutlet, flStorageContent}) AddFormulaSymbolSetup(kind, 10, weather);
    AddFormulaSymbolSetup(FlTSFunc, 20, [](TKXArtExpression& Expr, TPersistent*) {
        if (TExtCondCalc* c = GetExtCondCalc()) c->LocalSetupFormularsWeather2(Expr);
    });
}

}  // namespace kx
