// Formulas of the older vocabulary rewritten into today's, on names given by hand: the
// rules, their order, and what a second rewrite does.
#include "interchange/FormulaRewriting.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TLegacyFormulaNames Names()
{
    TLegacyFormulaNames n;
    n.Units = {{"Boiler 1", true, 0, false, false},  {"CHP", true, 11, false, false},
               {"CHP2", true, 12, false, false},     {"HP1", true, 0, true, false},
               {"Dead", false, 0, false, false},     {QStringLiteral("Straße"), true, 0, false, false}};
    n.Storages = {"Battery"};
    n.Sites = {"Site 1"};
    n.Fuels = {"Gas"};
    n.Markets = {{"Spot", 11, true, {"Peak load", "Off peak"}}, {"Intraday", 12, true, {}}, {"Grid", 13, false, {}}};
    return n;
}

TEST(FormulaRewriting, TheRulesCarryOlderCallsOverToTodaysFunctions)
{
    struct TCase {
        const char *Old, *New;
    };
    const TCase cases[] = {
        // Units by energy type, the longer symbols first; the unit's name as stored.
        {"HP(Boiler 1)+PHP(Boiler 1)", "Output(Boiler 1;Heat)+Output(Boiler 1;Process Heat)"},
        {"hc(boiler 1)*phc(BOILER 1)", "Input(Boiler 1;Heat)*Input(Boiler 1;Process Heat)"},
        {"CP(CHP)+CoolingProduction(CHP)", "Output(CHP;Cooling)+Output(CHP;Cooling)"},
        {"PHPCap(CHP)+HPCap(CHP)+CPCap(CHP)", "OutputCap(CHP;Process Heat)+OutputCap(CHP;Heat)+OutputCap(CHP;Cooling)"},
        {"PHCCap(CHP)-HCCap(CHP)", "InputCap(CHP;Process Heat)-InputCap(CHP;Heat)"},
        // Electricity: the first wholesale market's carrier is plain, another's is named.
        {"EP(CHP)", "Output(CHP;Electricity)"},
        {"EP(CHP2)+EC(CHP2)", "Output(CHP2;Electricity_Intraday)+Input(CHP2;Electricity_Intraday)"},
        {"EPCap(CHP)/ECCap(CHP2)", "OutputCap(CHP;Electricity)/InputCap(CHP2;Electricity_Intraday)"},
        {"EP(Battery)-EC(Battery)",
         "OutputStorage(Battery)/CalorificValue(Electricity)-InputStorage(Battery)/CalorificValue(Electricity)"},
        {"ElectricCapacity(HP1)+ElectricCapacity(CHP)", "InputCap(HP1;Electricity)+OutputCap(CHP;Electricity)"},
        // Unknown names and units without an operation state stay.
        {"HP(X)+HP(Dead)", "HP(X)+HP(Dead)"},
        // Ignoring case keeps positions: "ß" is one unit, not "SS".
        {"HP(STRAßE)+HP(Boiler 1)", "Output(Straße;Heat)+Output(Boiler 1;Heat)"},
        {"FP(CHP;Gas)+FC(CHP;Gas)+FPCap(CHP;Gas)-FCCap(CHP;Gas)",
         "Output(CHP;Gas)+Input(CHP;Gas)+OutputCap(CHP;Gas)-InputCap(CHP;Gas)"},
        {"HD(Town)+PHD(Works)+ED(Office)+CD(Hall)+PeakElectricDemand(Office)",
         "Demand(Town)+Demand(Works)+Demand(Office)+Demand(Hall)+DemandPeak(Office)"},
        // Fuel imports name the fuel's market.
        {"ImportedFuel(Gas)", "Import(Gas Market)"},
        {"AccImportedFuel(Gas)+APeakImportedFuel(Gas)", "ImportAcc(Gas Market;Annual)+ImportPeak(Gas Market;Annual)"},
        {"PeakImportedFuel(Gas)", "ImportPeak(Gas Market;Monthly)"},
        {"CO2FactorFuel(Gas)", "CO2FactorImport(Gas Market)"},
        {"CO2FactorElMarketImport(Spot)-CO2FactorElMarketExport(Spot)", "CO2FactorImport(Spot)-CO2FactorExport(Spot)"},
        // Market functions: the period argument becomes the period word.
        {"PeakExportedElectricity(Spot;Peak load)", "ExportPeak(Spot;Monthly)"},
        {"AccImportedElectricity(Spot;All Periods)+AccImportedElectricity(Intraday)",
         "ImportAcc(Spot;Annual)+ImportAcc(Intraday;Annual)"},
        {"APeakExportedElectricity(Intraday)*PeakImportedElectricity(Spot;Off peak)",
         "ExportPeak(Intraday;Annual)*ImportPeak(Spot;Monthly)"},
        {"ExportedElectricity(Spot)-ImportedElectricity(Intraday)", "Export(Spot)-Import(Intraday)"},
        {"AccFullLoadHours(CHP)+AccAllYearsFullLoadHours(CHP)+HeatValue(Gas)",
         "FullLoadHoursAcc(CHP)+FullLoadHoursAccAllYears(CHP)+CalorificValue(Gas)"},
        {"MarktWert(CHP;1)", "MarktWert(CHP;Spot;1)"},
        {"FlexPr(Gas;1;2;3)", "FlexPr(Gas;Electricity;1;2;3)"},
        // The site rejections with today's two arguments, carrier first; the process
        // heat's call is not caught by the heat rule.
        {"HeatRejection(Site 1)+ProcHeatRejection(Site 1)+CoolingRejection(Site 1)",
         "Rejection(Heat;Site 1)+Rejection(Process Heat;Site 1)+Rejection(Cooling;Site 1)"},
        // Private-wire calls get the market or the carrier; "ed(" of their names stays.
        {"PrivateWire_EP_Exported(CHP)+PrivateWire_EC_Imported(CHP)",
         "PrivateWire_Exported(CHP;Spot)+PrivateWire_Imported(CHP;Spot)"},
        {"PrivateWire_EP_CoveringOwnDemand(CHP2)+PrivateWire_EC_UsedOwnProduction(Boiler 1)",
         "PrivateWire_CoveringOwnDemand(CHP2;Electricity)+PrivateWire_UsedOwnProduction(Boiler 1;Electricity)"},
        {"PrivateWire_EP_Exported(Boiler 1)", "PrivateWire_Exported(Boiler 1;-1)"},
        {"PrivateWire_EP_Exported(CHP)+PrivateWire_EP_Exported(CHP2)",
         "PrivateWire_Exported(CHP;Spot)+PrivateWire_Exported(CHP2;Intraday)"},
        // Discontinued functions keep their text and get the note, once per name.
        {"KWK2012*2", "KWK2012*2 Function is discontinuned after version 5.0)"},
        {"KWK2012+ManagementPr", "KWK2012+ManagementPr Function is discontinuned after version 5.0) Function is "
                                 "discontinuned after version 5.0)"},
        {"kwk2012", "kwk2012"},
        {"2*month(3)", "2*month(3)"},
    };
    for (const TCase& c : cases) {
        TLegacyFormulaRewriter r(Names());
        EXPECT_EQ(r.RewriteLegacyFormula(QString::fromUtf8(c.Old)), QString::fromUtf8(c.New)) << c.Old;
        EXPECT_FALSE(r.JoinedMarkets) << c.Old;
    }
}

TEST(FormulaRewriting, AllMarketsBecomeASumOverTheWholesaleMarkets)
{
    TLegacyFormulaRewriter r(Names());
    EXPECT_EQ(r.RewriteLegacyFormula("ExportedElectricity(All Markets;All Periods)"), "Export(Spot)+Export(Intraday)");
    EXPECT_TRUE(r.JoinedMarkets);
    r.JoinedMarkets = false;
    // Inside a longer formula with several markets the call stays for the user to
    // choose.
    EXPECT_EQ(r.RewriteLegacyFormula("2*ImportedElectricity(All Markets;All Periods)"), "2*Import(All Markets)");
    EXPECT_FALSE(r.JoinedMarkets);

    TLegacyFormulaNames one = Names();
    one.Markets.resize(1);
    TLegacyFormulaRewriter single(one);
    EXPECT_EQ(single.RewriteLegacyFormula("ImportedElectricity(All Markets;All Periods)"), "Import(Spot)");
    EXPECT_FALSE(single.JoinedMarkets);
    EXPECT_EQ(single.RewriteLegacyFormula("2*ImportedElectricity(All Markets;All Periods)"), "2*Import(Spot)");

    // Without a wholesale market nothing names a market: the formula is not emptied.
    TLegacyFormulaNames none = Names();
    none.Markets = {{"Grid", 13, false, {}}};
    TLegacyFormulaRewriter noMarket(none);
    EXPECT_EQ(noMarket.RewriteLegacyFormula("ExportedElectricity(All Markets;All Periods)"), "Export(All Markets)");
    EXPECT_FALSE(noMarket.JoinedMarkets);
}

TEST(FormulaRewriting, ASecondRewriteOnlyRepeatsTheArgumentsItInserts)
{
    TLegacyFormulaRewriter r(Names());
    const QString old = "HP(Boiler 1)+MarktWert(CHP;1)+ImportedFuel(Gas)+KWK2012";
    const QString once = r.RewriteLegacyFormula(old);
    EXPECT_EQ(once, "Output(Boiler 1;Heat)+MarktWert(CHP;Spot;1)+Import(Gas Market)+KWK2012 Function is "
                    "discontinuned after version 5.0)");
    EXPECT_EQ(r.RewriteLegacyFormula(once), "Output(Boiler 1;Heat)+MarktWert(CHP;Spot;Spot;1)+Import(Gas Market)+"
                                            "KWK2012 Function is discontinuned after version 5.0) Function is "
                                            "discontinuned after version 5.0)");
    const QString plain = r.RewriteLegacyFormula("EP(CHP2)+HD(Town)+PeakImportedFuel(Gas)");
    EXPECT_EQ(r.RewriteLegacyFormula(plain), plain);
}

TEST(FormulaRewriting, ReplacingIgnoresCaseAndNeverSearchesWhatItInserted)
{
    EXPECT_EQ(ReplaceAllIgnoringCase("aXa xa", "xA", "xaxa"), "axaxa xaxa");
    EXPECT_EQ(ReplaceAllIgnoringCase(QStringLiteral("STRAßE straße"), QStringLiteral("straße"), "S"), "S S");
    EXPECT_EQ(ReplaceAllIgnoringCase("abc", "", "x"), "abc");
    EXPECT_TRUE(ContainsIgnoringCase(QStringLiteral("Output(STRAßE;Heat)"), QStringLiteral("straße;heat")));
}

}  // namespace
}  // namespace kx
