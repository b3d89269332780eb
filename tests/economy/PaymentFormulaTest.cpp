// The selection formulas built from a payment's choices, the tariff period a formula
// names and the payment delay codes.
#include "economy/PaymentFormula.h"

#include "economy/EconomyFunctionList.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Facts shared by each table row: two electricity markets and one gas market. Calorific and
// MarketFuel are not set here, because the loop over the cases sets them for each row.
TPaymentFormulaFacts Markets()
{
    TPaymentFormulaFacts f;
    // Each pair is a market name followed by its carrier. A unit row knows only its resource, so
    // the CO2 factor's market is found through the carrier: resource Gas leads to GasMarket,
    // giving CO2FactorImport(GasMarket). No pair has the carrier Heat, which is why the Heat
    // import row expects no factor.
    f.WholesaleMarkets = {{QStringLiteral("Spot"), QStringLiteral("Electricity")},
                          {QStringLiteral("GasMarket"), QStringLiteral("Gas")},
                          {QStringLiteral("Tariff"), QStringLiteral("Electricity")}};
    return f;
}

// One row of the table. Calorific and MarketFuel are copied into the facts, while Selection goes
// to the builder unchanged. An Expected of "typed" means that the builder hands back the text it
// was given instead of composing a formula.
struct TCase {
    const char* Name;
    TPaymentSelection Selection;
    bool Calorific;
    const char* MarketFuel;
    const char* Expected;
};

// Fills in a name for unit, storage, demand, resource and market whatever the concern, so a
// builder that reads the wrong field shows up in the result: a storage row must yield Store, never
// CHP. Period is left alone and set only by the rows that need it.
TPaymentSelection Sel(TPaymentConcernType C, TConversionDetailType D = cdtInput, TAmountTypeDetails Q = atdAmount)
{
    TPaymentSelection s;
    s.Concern = C;
    s.Detail = D;
    s.Quantity = Q;
    s.Unit = QStringLiteral("CHP");
    s.Storage = QStringLiteral("Store");
    s.Demand = QStringLiteral("Town");
    s.Resource = QStringLiteral("Gas");
    s.Market = QStringLiteral("Spot");
    return s;
}

TEST(PaymentFormula, EachConcernBuildsItsFormula)
{
    TPaymentSelection period = Sel(pctImport);
    period.Market = QStringLiteral("Tariff");
    period.Period = QStringLiteral("Peak");
    // Copied after Market and Period are set, so it differs from the row above only in the period.
    // The all-periods text must drop the second argument: Import(Tariff) instead of
    // Import(Tariff;Peak).
    TPaymentSelection allPeriods = period;
    allPeriods.Period = QString::fromLatin1(kAllPeriodsText);
    TPaymentSelection noMarket = Sel(pctImport);
    noMarket.Market.clear();
    // The concern alone is not enough for a unit formula; with no detail chosen the typed text is
    // kept.
    TPaymentSelection noDetail = Sel(pctConversionUnit);
    noDetail.DetailChosen = false;
    // The rows also fix which choice wins. With CO2 and Calorific both set, the unit input gets
    // the CO2 factor and no calorific divisor. Hours of operation ignore Calorific, and a demand
    // divides by UnitOfDemand instead of CalorificValue. An empty market still gives Import(),
    // without a suffix even though Calorific is true, as its fuel is empty.
    const TCase cases[] = {
        {"unit input", Sel(pctConversionUnit), false, "", "Input(CHP;Gas)"},
        {"unit input, calorific", Sel(pctConversionUnit), true, "", "Input(CHP;Gas)/CalorificValue(Gas)"},
        {"unit input, CO2", Sel(pctConversionUnit, cdtInput, atdCo2), true, "", "Input(CHP;Gas)*CO2FactorImport(GasMarket)"},
        {"unit output, CO2", Sel(pctConversionUnit, cdtOutPut, atdCo2), false, "", "Output(CHP;Gas)*CO2FactorExport(GasMarket)"},
        {"unit hours", Sel(pctConversionUnit, cdtHoursOfProduction), true, "", "HoursOfOperation(CHP)"},
        {"unit full load", Sel(pctConversionUnit, cdtFullLoadHours), false, "", "FullLoadHours(CHP)"},
        {"unit turn ons", Sel(pctConversionUnit, cdtTurnOns), false, "", "TurnOns(CHP)"},
        {"unit turn offs", Sel(pctConversionUnit, cdtTurnOffs), false, "", "TurnOffs(CHP)"},
        {"unit without quantity", noDetail, false, "", "typed"},
        {"storage in", Sel(pctStorage, cdtInput), false, "", "InputStorage(Store)"},
        {"storage out", Sel(pctStorage, cdtOutPut), false, "", "OutputStorage(Store)"},
        {"storage, unit quantity", Sel(pctStorage, cdtTurnOns), false, "", "typed"},
        {"demand", Sel(pctDemand), true, "", "Demand(Town)/UnitOfDemand(Town)"},
        {"demand, CO2", Sel(pctDemand, cdtInput, atdCo2), false, "", "Demand(Town)"},
        {"fixed", Sel(pctFixed), false, "", "1/12/(TimestepsInMonth)"},
        {"user defined", Sel(pctUserDefined), true, "", "typed"},
        {"import", Sel(pctImport), false, "Electricity", "Import(Spot)"},
        {"export, calorific", Sel(pctExport), true, "Gas", "Export(Spot)/CalorificValue(Gas)"},
        {"import, CO2", Sel(pctImport, cdtOutPut, atdCo2), false, "Electricity", "Import(Spot)*CO2FactorImport(Spot)"},
        {"export, CO2", Sel(pctExport, cdtInput, atdCo2), false, "Electricity", "Export(Spot)*CO2FactorExport(Spot)"},
        {"import, CO2 of a carrier without market", Sel(pctImport, cdtInput, atdCo2), false, "Heat", "Import(Spot)"},
        {"import of a period", period, false, "Electricity", "Import(Tariff;Peak)"},
        {"import of all periods", allPeriods, false, "Electricity", "Import(Tariff)"},
        {"import without market", noMarket, true, "", "Import()"},
    };
    for (const TCase& c : cases) {
        // Built anew for each row, so one row's Calorific or fuel cannot reach the next.
        TPaymentFormulaFacts f = Markets();
        f.Calorific = c.Calorific;
        f.MarketFuel = QString::fromLatin1(c.MarketFuel);
        EXPECT_EQ(BuildPaymentSelectFormula(c.Selection, QStringLiteral("typed"), f), QString::fromLatin1(c.Expected))
            << c.Name;
    }
}

TEST(PaymentFormula, TheLastPeriodNamedInTheFormulaWins)
{
    const QStringList periods{QStringLiteral(" Peak "), QStringLiteral("OffPeak"), QStringLiteral("Night")};
    // "Last" refers to the order of the list, not to the position in the formula. PEAK stands
    // later in the text, but Night comes later in the list and is returned, in the list's
    // spelling. Case does not matter in the match.
    EXPECT_EQ(PeriodNamedInFormula(periods, QStringLiteral("Import(Tariff;night)+Import(Tariff;PEAK)")),
              QStringLiteral("Night"));
    EXPECT_EQ(PeriodNamedInFormula(periods, QStringLiteral("Import(Tariff)")), QString());
    const QStringList names{QStringLiteral("Boiler"), QStringLiteral("CHP"), QStringLiteral("Boil")};
    // Boiler and CHP are both named. CHP is the later of the two in the list, so it is the last,
    // and Boiler is the first, although chp opens the formula. Boil, at the end of the list, must
    // not match inside Boiler, or it would be returned here.
    EXPECT_EQ(LastNameInSelectList(names, QStringLiteral("Input(chp;Gas)+Input(Boiler;Gas)")), QStringLiteral("CHP"));
    EXPECT_EQ(FirstNameInSelectList(names, QStringLiteral("Input(chp;Gas)+Input(Boiler;Gas)")), QStringLiteral("Boiler"));
    // A name that is only part of an element is not named.
    EXPECT_EQ(LastNameInSelectList({QStringLiteral("Boil")}, QStringLiteral("Input(Boiler;Gas)")), QString());
}

TEST(PaymentFormula, DelayCodesRoundTripThroughTheList)
{
    // The codes are not consecutive, so a code cannot serve as a list position; it has to pass
    // through PaymentDelayIndex first.
    const int32_t codes[] = {0, 1, 2, 3, 6, 999};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(PaymentDelayCode(PaymentDelayIndex(codes[i])), codes[i]);
        EXPECT_EQ(PaymentDelayTexts().at(PaymentDelayIndex(codes[i])), PaymentDelayText(codes[i]));
    }
    EXPECT_EQ(PaymentDelayTexts().at(PaymentDelayIndex(6)), QStringLiteral("6 months"));
    EXPECT_EQ(PaymentDelayTexts().at(PaymentDelayIndex(999)), QStringLiteral("Not paid"));
    // Codes without an entry, such as 12 and 4, fall back to position 0. PaymentDelayText does not
    // share that fallback: for 4 it returns an empty text, not the first entry's.
    EXPECT_EQ(PaymentDelayIndex(12), 0);
    EXPECT_EQ(PaymentDelayIndex(4), 0);
    EXPECT_EQ(PaymentDelayText(4), QString());
    // Positions that match no entry, including a negative one, give code 0.
    EXPECT_EQ(PaymentDelayCode(6), 0);
    EXPECT_EQ(PaymentDelayCode(-1), 0);
}

// What a formula prices, in the words of the payment formula's list of functions: the
// example's two-unit input, an import with its calorific suffix, nested calls, and words
// for no call; and whether a formula prices what its concern says.
TEST(PaymentFormula, ThePricedQuantityIsToldInTheFunctionListsWords)
{
    // The descriptions come from these rows, so they must be filled before the first call of
    // PricedQuantityText.
    TFunctionListRows rows;
    AddEconomyListSections(rows, false);
    const struct {
        const char* Formula;
        // An empty string demands that no words come back, as for a bare number or an unknown
        // function. A null pointer asks only for a check of how the text begins.
        const char* Words;
    } cases[] = {
        {"Input(Heat pump;Electric boiler;Electricity)",
         "Input of specified resource (Heat pump; Electric boiler; Electricity)"},
        {"import( Spot ; Night )", "Imported resource, tariff period is optional (Spot; Night)"},
        {"Output(CHP;Heat)+Export(Spot)", "Output of specified resource (CHP; Heat); Exported resource, tariff period "
                                          "is optional (Spot)"},
        {"2*Input(CHP;Gas)/CalorificValue(Gas)", nullptr},
        {"1000", ""},
        {"Unknown(x)", ""},
    };
    for (const auto& c : cases) {
        const QString words = PricedQuantityText(QString::fromUtf8(c.Formula), rows);
        // Tests the pointer, not the text: "" is not null and so is compared exactly. The prefix
        // in the other branch ends in "; ", so it passes only if the nested CalorificValue call
        // adds something after the input's words.
        if (c.Words)
            EXPECT_EQ(words, QString::fromUtf8(c.Words)) << c.Formula;
        else
            EXPECT_TRUE(words.startsWith(QStringLiteral("Input of specified resource (CHP; Gas); "))) << words.toStdString();
    }


    // What the formula prices against what the concern says.
    const struct {
        TPaymentConcernType Concern;
        const char* Formula;
        // True where the formula's calls fit the concern. Factors do not count against it: an
        // import times CO2FactorExport(Spot) still prices an import. A unit accepts TurnOns and
        // Output together but not InputStorage, a fixed payment rejects Demand, and a user defined
        // one accepts even a mix of Input and Export.
        bool Says;
    } concerns[] = {
        {pctImport, "Input(Heat pump;Electric boiler;Electricity)", false},
        {pctImport, "Import(Tariff;Night)+Import(Tariff;Peak)", true},
        {pctImport, "import(Spot)/CalorificValue(Gas)*CO2FactorExport(Spot)", true},
        {pctExport, "Import(Spot)", false},
        {pctConversionUnit, "TurnOns(CHP)+Output(CHP;Heat)", true},
        {pctConversionUnit, "InputStorage(Store)", false},
        {pctStorage, "OutputStorage(Store)", true},
        {pctDemand, "Demand(Town)/UnitOfDemand(Town)", true},
        {pctFixed, "1/12/(TimestepsInMonth)", true},
        {pctFixed, "Demand(Town)", false},
        {pctUserDefined, "Input(CHP;Gas)+Export(Spot)", true},
    };
    for (const auto& c : concerns) {
        const QString f = QString::fromUtf8(c.Formula);
        EXPECT_EQ(FormulaPricesItsConcern(c.Concern, f), c.Says) << c.Formula;
        // Shown under its own concern where that describes it, else as the user's.
        EXPECT_EQ(ShownPaymentConcern(c.Concern, f), c.Says ? c.Concern : pctUserDefined) << c.Formula;
    }
}

}  // namespace
}  // namespace kx
