// Environment methods: the formula builders with and without CHP units, the Carnot
// factor, the primary energy saving, the factors, the result arrays, setters, copies
// and the formula check.
#include "document/KXSetup.h"
#include "document/Setting.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/axsDialogs.h"
#include "tests/economy/EconomyFixture.h"

#include <QtCore/QHash>

#include <cmath>

namespace kx::test {
namespace {

// Carriers, units and demands of a small district heating plant.
enum : uint32_t { Gas = 1, Oil = 2, El = 3, ElOut = 4, Heat = 100, Cool = 102 };
// Carriers, units and demands use separate number ranges. An ID passed to the wrong lookup then
// finds no name, and the expected formula text does not match.
enum : uint32_t { Boiler = 10, HeatPump = 11, ChpA = 12, ChpB = 13 };
// Gone has no entry in the demand lookup below and plays the part of a demand that was deleted
// while a method still refers to it.
enum : uint32_t { District = 50, Cooling = 51, Gone = 99 };

class EnvironmentMethods : public EconomyFixture {
protected:
    // The base fixture is set up first, then the lookups by which the formula builders turn IDs
    // into names, outputs and demands are replaced by this small plant.
    void SetUp() override
    {
        EconomyFixture::SetUp();
        TEconomyServices& s = EconomyServices();
        const QHash<uint32_t, QString> units{{Boiler, "Boiler 1"}, {HeatPump, "HP"}, {ChpA, "CHP A"}, {ChpB, "CHP B"}};
        const QHash<uint32_t, QString> fuels{{Gas, "Gas"}, {Oil, "Oil"}, {El, "El"}, {ElOut, "ElOut"},
                                             {Heat, "Heat"}, {Cool, "Cool"}};
        // The table is captured by value because it is a local of SetUp, while the function is
        // called later from the tests. A reference would dangle.
        s.UnitDataName = [units](uint32_t u) { return units.value(u); };
        s.FuelDataName = [fuels](uint32_t f) { return fuels.value(f); };
        // The two CHP units deliver heat and electricity, the others heat alone. The builders use
        // this list to find which outputs serve a covered demand.
        s.OutputFuelsFromUID = [](uint32_t u) -> std::vector<uint32_t> {
            if (u == ChpA || u == ChpB) return {Heat, ElOut};
            return {Heat};
        };
        // The comma operator fills both output parameters and then returns true. For an unknown
        // demand the function returns false and leaves them untouched.
        s.DemandFromUID = [](uint32_t d, QString& name, uint32_t& fuel) {
            if (d == District) return name = "District", fuel = Heat, true;
            if (d == Cooling) return name = "Cooling", fuel = Cool, true;
            return false;
        };
    }

    // Adds one unit to the collection with its fuel inputs, electricity inputs and electricity
    // outputs, in that order. An entry in the last list is what can make the unit a CHP unit for
    // the builders.
    static void Cover(TECUEnvironUnitColl& c, uint32_t Unit, std::vector<uint32_t> Fuels, std::vector<uint32_t> ElIn = {},
                      std::vector<uint32_t> ElOutIds = {})
    {
        TECUEnvironUnit& e = c.Add();
        e.ECUUID = Unit;
        SetIdList(e.FuelInputArr, Fuels);
        SetIdList(e.ElecInputArr, ElIn);
        SetIdList(e.ElecOutputArr, ElOutIds);
    }
    // Puts kind, demands and units into the method and then builds its formula text. Method must
    // point to an item before the call. The settings stay in the method afterwards, so each call
    // replaces those of the previous one.
    QString Formula(TEnvirMethods Kind, const std::vector<uint32_t>& Demands,
                    const std::function<void(TECUEnvironUnitColl&)>& Units)
    {
        TEnvirMethodsData& m = *Method;
        m.SetEnvirMethod(Kind);
        m.SetHeatAndCoolDemandIDs(Demands);
        TECUEnvironUnitColl c;
        // The cases without units pass an empty function, and calling an empty std::function would
        // throw.
        if (Units) Units(c);
        m.SetECUEnvironIDs(c);
        return BuildEnvirMethodFormula(Kind, m);
    }

    // Refers to the item that a test has added and is not deleted here.
    TEnvirMethodsData* Method = nullptr;
};

TEST_F(EnvironmentMethods, FormulaBuildersWithAndWithoutCHP)
{
    Method = &AddMethod("Method");
    // The expected texts are put together from these blocks: one term per unit and carrier, made
    // of the input times the carrier's import factor.
    const QString boilerGas = "Input(Boiler 1;Gas)*CO2factorImport(Gas)";
    const QString hpEl = "Input(HP;El)*CO2factorImport(El)";
    const QString chpAIn = "Input(CHP A;Gas)*CO2factorImport(Gas)+Input(CHP A;Oil)*CO2factorImport(Oil)";
    const QString chpBIn = "Input(CHP B;Gas)*CO2factorImport(Gas)";
    // The share of a CHP unit's fuel that is charged to heat: heat weighted with the Carnot
    // factor, over electricity plus that weighted heat. With heat 60, electricity 28 and CF 0.2 it
    // is 12 / (28 + 12) = 0.3.
    const QString carnotA = "((Output(CHP A;Heat))*CF)/(Output(CHP A;ElOut)+(Output(CHP A;Heat))*CF)";
    const QString carnotB = "((Output(CHP B;Heat))*CF)/(Output(CHP B;ElOut)+(Output(CHP B;Heat))*CF)";
    auto boiler = [](TECUEnvironUnitColl& c) { Cover(c, Boiler, {Gas}); };
    auto boilerAndPump = [](TECUEnvironUnitColl& c) {
        Cover(c, Boiler, {Gas});
        Cover(c, HeatPump, {}, {El});
    };
    // ChpA has two fuels and ChpB one, so the same set of units shows both the bracketed sum and
    // the single term without brackets.
    auto withChps = [](TECUEnvironUnitColl& c) {
        Cover(c, Boiler, {Gas});
        Cover(c, ChpA, {Gas, Oil}, {}, {ElOut});
        Cover(c, ChpB, {Gas}, {}, {ElOut});
    };
    struct TCase {
        const char* Name;
        TEnvirMethods Kind;
        std::vector<uint32_t> Demands;
        std::function<void(TECUEnvironUnitColl&)> Units;
        QString Expected;
    } cases[] = {
        {"credit, nothing covered", enmCo2Credit, {}, {}, "max(0;()/())"},
        {"carnot, nothing covered", enmCO2Carnot, {}, {}, "()/()"},
        {"credit, boiler and heat pump", enmCo2Credit, {District}, boilerAndPump,
         "max(0;(" + boilerGas + "+" + hpEl + ")/(Demand(District)))"},
        // Without a CHP unit the numerator closes without a dangling "+".
        {"carnot, boiler only", enmCO2Carnot, {District}, boiler, "(" + boilerGas + ")/(Demand(District))"},
        {"reference, boiler and heat pump", enmCO2reference, {District, Cooling}, boilerAndPump,
         "(" + boilerGas + "+" + hpEl + ")/(Demand(District)+Demand(Cooling))"},
        // Both CHP credits are subtracted.
        {"credit, two CHP units", enmCo2Credit, {District}, withChps,
         "max(0;(" + boilerGas + "+" + chpAIn + "+" + chpBIn +
             "-(Output(CHP A;ElOut)*CO2factorExport(ElOut)+Output(CHP B;ElOut)*CO2factorExport(ElOut)))/"
             "(Demand(District)))"},
        // Each CHP unit's own inputs, bracketed when several, times its own factor.
        {"carnot, two CHP units", enmCO2Carnot, {District}, withChps,
         "(" + boilerGas + "+(" + chpAIn + ")*(" + carnotA + ")+" + chpBIn + "*(" + carnotB + "))/(Demand(District))"},
        {"reference, one CHP unit", enmCO2reference, {District},
         [](TECUEnvironUnitColl& c) { Cover(c, ChpB, {Gas}, {}, {ElOut}); },
         "(" + chpBIn + "*((1-PES(CHP B))*(etaTh(CHP B)/etathRef)))/(Demand(District))"},
        // Without a covered heat demand a CHP unit delivers nothing covered: a boiler.
        {"carnot, CHP without its demand", enmCO2Carnot, {Cooling},
         [](TECUEnvironUnitColl& c) { Cover(c, ChpB, {Gas}, {}, {ElOut}); }, "(" + chpBIn + ")/(Demand(Cooling))"},
        // A first entry 0 means no fuel inputs: the unit is passed over.
        {"credit, empty lists", enmCo2Credit, {District},
         [](TECUEnvironUnitColl& c) {
             Cover(c, Boiler, {0, Gas});
             Cover(c, HeatPump, {}, {El});
         },
         "max(0;(" + hpEl + ")/(Demand(District)))"},
        // A CHP credit without other inputs still counts against the inputs.
        {"credit, only a credit", enmCo2Credit, {District},
         [](TECUEnvironUnitColl& c) { Cover(c, ChpB, {}, {}, {ElOut}); },
         "max(0;(-Output(CHP B;ElOut)*CO2factorExport(ElOut))/(Demand(District)))"},
        // A CHP unit without fuel inputs has nothing to share out: it adds no term.
        {"carnot, CHP without fuel inputs", enmCO2Carnot, {District},
         [](TECUEnvironUnitColl& c) {
             Cover(c, Boiler, {Gas});
             Cover(c, ChpB, {}, {}, {ElOut});
         },
         "(" + boilerGas + ")/(Demand(District))"},
        {"PEF kind", enmPEFCarnot, {District}, boiler,
         "(Input(Boiler 1;Gas)*PEFfactorImport(Gas))/(Demand(District))"},
        // A deleted demand leaves its separator only where another follows.
        {"deleted demand first", enmCO2Carnot, {Gone, District}, boiler, "(" + boilerGas + ")/(Demand(District))"},
    };
    // EXPECT with the case name lets the remaining cases run after a failure and tells which one
    // failed.
    for (const TCase& c : cases) EXPECT_EQ(Formula(c.Kind, c.Demands, c.Units), c.Expected) << c.Name;

    // The loop has left the settings of its last case in the method. This call restores the two
    // CHP units before the lists are read.
    Formula(enmCO2Carnot, {District}, withChps);
    EXPECT_EQ(Method->CHPList(), (std::vector<uint32_t>{ChpA, ChpB}));
    // HeatPump is not covered in this set of units and therefore does not appear in the list.
    EXPECT_EQ(Method->BoilerList(), (std::vector<uint32_t>{Boiler}));
    // ChpA also delivers ElOut, but only outputs that a selected demand asks for are listed, and
    // District asks for Heat.
    EXPECT_EQ(Method->FuelOutputIDs(ChpA), (std::vector<uint32_t>{Heat}));
    Method->SetHeatAndCoolDemandIDs({District, District});
    EXPECT_EQ(Method->FuelOutputIDs(ChpA), (std::vector<uint32_t>{Heat, Heat}));  // once per demand
    EXPECT_EQ(Method->DemandedFuelIDs(), (std::vector<uint32_t>{Heat, Heat}));
    // An ID that no covered unit has gives an empty list, not an error.
    EXPECT_TRUE(Method->FuelInputIDs(777).empty());
}

TEST_F(EnvironmentMethods, CarnotFactorInThreeTemperatureUnits)
{
    // The Carnot factor reads its temperature unit from the global settings, so they must exist
    // before it is calculated.
    SetSettings(std::make_unique<TKXSettings>());
    TEnvirMethodsData m;
    // The first three cases are the same temperatures in different units. The logarithmic mean of
    // 363.15 K and 323.15 K is 40 / ln(363.15 / 323.15), about 342.76 K, and the factor is 1 -
    // 283.15 / 342.76, about 0.1739.
    struct TCase {
        const char* Unit;
        double Inlet, Outlet, Ambient, Expected;
    } cases[] = {
        {"Celsius", 90, 50, 10, 0.173914402970058},
        {"Fahrenheit", 194, 122, 50, 0.173914402970058},
        {"Kelvin", 363.15, 323.15, 283.15, 0.173914402970058},
        // Equal system temperatures: their logarithmic mean is that temperature.
        {"Celsius", 80, 80, 10, 1 - 283.15 / 353.15},
    };
    for (const TCase& c : cases) {
        Settings()->tuTemperatureStr = QString::fromLatin1(c.Unit);
        m.SetInletTemp(c.Inlet);
        m.SetOutletTemp(c.Outlet);
        m.SetAmbientTemp(c.Ambient);
        EXPECT_NEAR(m.CalcCarnotFactor(), c.Expected, 1e-12) << c.Unit << " " << c.Inlet;
    }
    // A unit that is no temperature: the event log says so (no box: the factor is
    // evaluated by the calculation's formulas).
    Settings()->tuTemperatureStr = QStringLiteral("Meters");
    // Earlier dialog requests are dropped, so that the empty list checked below speaks for this
    // one calculation.
    THeadlessDialogs::Clear();
    // The event log is shared and may already hold lines, so the test looks for growth and not for
    // a fixed number.
    const int before = KXEventMessagelog().LinesCount();
    m.CalcCarnotFactor();
    // Must be an ASSERT: last() on an empty list is not allowed, and the next check would read an
    // older line if nothing had been added.
    ASSERT_GT(KXEventMessagelog().LinesCount(), before);
    EXPECT_TRUE(KXEventMessagelog().Lines().last().contains("Conversion error: Meters Kelvin"))
        << KXEventMessagelog().Lines().last().toStdString();
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    // The settings are global and are removed again, so that they do not reach the tests that
    // follow.
    SetSettings(nullptr);
}

TEST_F(EnvironmentMethods, PrimaryEnergySavingFromTheFirstPowerPoint)
{
    // Supplies the power point that the saving is calculated from, and returns false for a unit it
    // does not know, which here is HeatPump.
    EconomyServices().UnitFirstPowerPoint = [](uint32_t u, TUnitPowerPoint& p) {
        if (u == ChpA) p = {false, 100, 45, 5, 35};
        else if (u == ChpB) p = {true, 100, 45, 5, 35};
        else if (u == Boiler) p = {false, 100, 60, 0, 10};
        else return false;
        return true;
    };
    TEnvirMethodsData m;
    m.SetRefCHPth(90);
    m.SetRefCHPel(50);
    // The two heat figures count together: (45 + 5) / 90 + 35 / 50 = 1.2556, and 1 - 1 / 1.2556 =
    // 0.2035.
    EXPECT_NEAR(m.CalcPESFactorNoFormula(ChpA), 0.20353982300884954, 1e-12);
    EXPECT_EQ(m.CalcPESFactorNoFormula(ChpB), 0);      // the curve comes from formulas
    // Here 60 / 90 + 10 / 50 = 0.8667 would give a saving of about -0.15. A negative saving is
    // returned as 0.
    EXPECT_EQ(m.CalcPESFactorNoFormula(Boiler), 0);    // below the references: no saving
    EXPECT_EQ(m.CalcPESFactorNoFormula(HeatPump), 0);  // no such unit
}

TEST_F(EnvironmentMethods, FactorsResultArraysTextsAndCopies)
{
    TEnvirMethodsData m;
    TEnvironFactorCollection f;
    TEnvironFactor& a = f.Add();
    // Gas gets two entries on purpose. The lookup must stop at the first one and return 202, not
    // 999.
    a.FuelID = Gas;
    a.ImportFactor = 202;
    a.ExportFactor = 1;
    TEnvironFactor& b = f.Add();
    b.FuelID = Gas;
    b.ImportFactor = 999;
    TEnvironFactor& c = f.Add();
    c.FuelID = El;
    c.ImportIndex = 5;
    c.ExportFactor = 410;
    m.SetEnvironFactors(f);
    EXPECT_EQ(m.GetPEForCO2Factor(Gas, true), 202);  // the first entry of the carrier
    EXPECT_EQ(m.GetPEForCO2Factor(Gas, false), 1);
    EXPECT_EQ(m.GetPEForCO2Factor(El, false), 410);
    // A carrier without an entry has the factor 0, so its term in a formula adds nothing.
    EXPECT_EQ(m.GetPEForCO2Factor(Oil, true), 0);

    m.MonthlyPaymentInit(24);
    EXPECT_EQ(m.MKeyValue().Count(), 24);
    EXPECT_EQ(m.AKeyValue().Count(), 3);
    // A month beyond two full years does not add a yearly entry: 25 / 12 is 2 in whole numbers,
    // and one more makes 3, the same as for 24 months.
    m.MonthlyPaymentInit(25);
    EXPECT_EQ(m.AKeyValue().Count(), 3);
    m.MonthlyPaymentInit(0);  // the arrays keep one zero entry
    EXPECT_EQ(m.MKeyValue().Count(), 1);
    EXPECT_EQ(m.AKeyValue().Count(), 1);
    // Index 0 can still be read after sizing for no months at all.
    EXPECT_EQ(m.MKeyValue()[0], 0);

    TEnvirMethodsData copy;
    copy.Assign(m);
    // The duplicate entry for Gas is copied too. Assign does not merge entries of the same
    // carrier, so the lookup by first entry gives the same result in the copy.
    ASSERT_EQ(copy.EnvironFactors().Count(), 3);
    EXPECT_EQ(copy.EnvironFactors()[2].FuelID, El);
    EXPECT_EQ(copy.EnvironFactors()[2].ImportIndex, 5u);

    struct TText {
        TEnvirMethods Kind;
        const char *Short, *Unit, *Name;
    } texts[] = {{enmCO2Carnot, "CO2", "[kg/MWh]", "CO2 calculation Carnot method"},
                 {enmPEFCarnot, "PEF", "[-/MWh]", "PEF calculation Carnot method"},
                 {enmCO2reference, "CO2", "[kg/MWh]", "CO2 calculation Reference method"},
                 {enmPEFreference, "PEF", "[-/MWh]", "PEF calculation Reference method"},
                 {enmCo2Credit, "CO2", "[kg/MWh]", "CO2 calculation Credit method"},
                 {enmPEFCredit, "PEF", "[-/MWh]", "PEF calculation Credit method"}};
    for (const TText& t : texts) {
        EXPECT_EQ(EnvirMethodKindText(t.Kind), t.Short);
        EXPECT_EQ(EnvirMethodUnitText(t.Kind), t.Unit);
        EXPECT_EQ(EnvirMethodName(t.Kind), t.Name);
        // Checks that the method derives its short text from its current kind and does not keep
        // the text of the previous one.
        m.SetEnvirMethod(t.Kind);
        EXPECT_EQ(m.CO2orPEFStr(), t.Short);
    }
}

TEST_F(EnvironmentMethods, SettersMarkTheFlagOrTheCalculationAndACopyWithoutChangesMarksNothing)
{
    TEnvirMethodsData& m = AddMethod("Method");
    TECUEnvironUnitColl units;
    Cover(units, ChpA, {Gas, Oil}, {}, {ElOut});
    m.SetECUEnvironIDs(units);
    // Setting the units has marked the method. Both flags are reset here, so each later check sees
    // the effect of a single setter.
    m.SetCalcChanged(false);
    m.SetChanged(false);
    const TDateTime stamp = m.ModifiedTime();
    m.SetInletTemp(80);
    EXPECT_TRUE(m.GetChanged());
    EXPECT_EQ(m.ModifiedTime(), stamp);  // the flag only, no new time stamp
    // The changed flag and the calculation flag are separate: a new inlet temperature sets the
    // first and leaves the second alone.
    EXPECT_FALSE(m.GetCalcChanged());
    m.SetChanged(false);
    // NaN compares unequal to every number, itself included, so it must still count as a change
    // from 80.
    m.SetInletTemp(std::nan(""));
    EXPECT_TRUE(m.GetChanged());

    // The editor's copy, handed back unchanged, marks nothing.
    TECUEnvironUnitColl same;
    // The copy has equal content but is a separate object, so the setter has to compare the
    // contents and not the addresses.
    same.Assign(m.ECUEnvironIDs());
    m.SetECUEnvironIDs(same);
    EXPECT_FALSE(m.GetCalcChanged());
    // A changed carrier list marks the calculation.
    SetIdList(same[0].FuelInputArr, {Gas});
    m.SetECUEnvironIDs(same);
    EXPECT_TRUE(m.GetCalcChanged());
    EXPECT_EQ(m.FuelInputIDs(ChpA), (std::vector<uint32_t>{Gas}));

    m.SetCalcChanged(false);
    TEnvironFactorCollection factors;
    factors.Add().FuelID = Gas;
    m.SetEnvironFactors(factors);
    EXPECT_TRUE(m.GetCalcChanged());
    m.SetCalcChanged(false);
    factors[0].ImportFactor = std::nan("");
    m.SetEnvironFactors(factors);
    // The stored entry held a number and the new one is NaN, which counts as a change even though
    // NaN cannot be compared in the usual way.
    EXPECT_TRUE(m.GetCalcChanged());
    m.SetCalcChanged(false);
    m.SetEnvironFactors(factors);  // NaN against NaN: the same
    EXPECT_FALSE(m.GetCalcChanged());
}

TEST_F(EnvironmentMethods, FormulaCheckUsesThePaymentSymbolsAndTheMethodFunctions)
{
    TEnvirMethodsData& m = AddMethod("Method");
    // The names are found whatever their case: the builder writes etathRef, and Etathref is
    // accepted here as well.
    m.SetenvMethodFormula(QStringLiteral("CF*Demand(1)+PES(1)*Etathref"));
    EXPECT_EQ(m.GetStatus(), stOk);
    m.SetenvMethodFormula(QStringLiteral("Unknown(1)"));
    EXPECT_EQ(m.GetStatus(), stError);
    // The message carries the item's name, the formula and the parser's own text, in that order.
    EXPECT_EQ(m.ErrorList().last(), "Method: Error in formula \"Unknown(1)\": Unknown identifier 'Unknown'");
}

TEST_F(EnvironmentMethods, EnvironmentPaymentTestsItsSelectionFormulaByConcern)
{
    auto& env = *static_cast<TEnvironmentdata*>(AddChild(*Main->SubDataById(750), "TEnvironmentdata", "CO2 tax").BaseData());
    env.SetPaymentType(ptEnvironment);
    env.SetPaymentConcern(pcFixed);
    // An operator without its right operand gives a syntax error, not an unknown name.
    env.SetPaymentSelectFormular(QStringLiteral("1+"));
    // The inherited payment check fails first, whatever the concern.
    EXPECT_EQ(env.GetStatus(), stError);
    EXPECT_EQ(env.ErrorList().last(), "CO2 tax: Error in function \"1+\": Syntax error");
    // Empties the list of the first error. The next check looks at the status for another concern
    // with the same broken formula.
    env.ErrorList().clear();
    env.SetPaymentConcern(pcTradedElectricity);
    EXPECT_EQ(env.GetStatus(), stError);
    env.SetPaymentSelectFormular(QStringLiteral("1+1"));
    EXPECT_EQ(env.GetStatus(), stOk);
    env.SetPaymentConcern(pcHeatDemand);
    env.SetPaymentSelectFormular(QStringLiteral("2*3"));
    EXPECT_EQ(env.GetStatus(), stOk);
    // Resets the flag that the setters above have raised, so the next check belongs to the
    // emission input type alone.
    env.SetChanged(false);
    env.SetEmissionInputTypes(etUserdefined);
    EXPECT_TRUE(env.GetChanged());
    TEnvironmentdata copy;
    copy.Assign(env);
    EXPECT_EQ(copy.EmissionInputTypes(), etUserdefined);
    EXPECT_EQ(copy.PaymentSelectFormular(), "2*3");
}

}  // namespace
}  // namespace kx::test
