// The unit conversion table: the table's own cases, agreement with GNU units within
// the table's factors, the messages of failed conversions and unknown keys, the
// display texts and the selection lists.
#include "document/ConversionUnits.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace kx::test {
namespace {

// Checks conversion factors, messages, texts and selection lists of the unit table by calling its
// public functions. Conv looks both keys up by name and passes them to Convert, and the two tests
// that compare numbers go through it. The fixture initializes the table before each test and puts
// the headless dialogs in place, so a message raised by a failed lookup or conversion can be read
// back from THeadlessDialogs::Requests().
double Conv(double v, const char* from, const char* to)
{
    return Convert(v, KXConvType(QString::fromUtf8(from)), KXConvType(QString::fromUtf8(to)));
}

struct ConversionUnits : ::testing::Test {
    void SetUp() override
    {
        InitKXConvUnits();
        RegisterQELDialogsImpl();
        // The message tests expect exactly one recorded request, so one left by an earlier test
        // would break their count.
        THeadlessDialogs::Clear();
    }
    void TearDown() override
    {
        UnregisterQELDialogsImpl();
        THeadlessDialogs::Clear();
    }
};

TEST_F(ConversionUnits, TableCases)
{
    // Tolerance is absolute here, so it is chosen to suit the size of each result: 0.0002843 is
    // held to 1e-18, while MJ/s to MW must be exactly 1. The temperature rows need an offset as
    // well as a factor: 100 Celsius is 100 * 1.8 + 32 = 212 Fahrenheit.
    struct Case {
        double Value;
        const char *From, *To;
        double Expected, Tolerance;
    } cases[] = {
        {1, "GJ", "MWh", 0.2777777777777778, 1e-16},
        {1, "MWh", "kWh", 1000, 1e-12},
        {100, "Celsius", "Fahrenheit", 212, 1e-12},
        {0, "Kelvin", "Celsius", -273.15, 1e-12},
        {32, "Fahrenheit", "Kelvin", 273.15, 1e-12},
        {1, "mph", "m/s", 0.44704, 1e-6},
        {1, "Btu/(h*ft*F)", "W/(m*K)", 1.7307, 1e-4},
        {1, "m/s", "mph", 2.236936, 1e-12},
        {1, "bar", "psi", 100000 / 6894.76, 1e-12},
        {1, "Pounds", "Kilograms", 0.45359237, 1e-15},
        {1, "MetricTons", "Pounds", 1e6 / 453.59237, 1e-9},
        {1, "lb", "MWh", 0.0002843, 1e-18},
        {1, "lb/h", "kW", 0.2843, 1e-15},
        {1, "Ton", "kW", 3.516, 1e-12},
        {1, "MJ/s", "MW", 1, 0},
        {2, "SquareFeet", "SquareMeters", 0.18580608, 1e-15},
        {1, "CubicFeet", "CubicMeters", 0.028316846592, 1e-17},
        {1, "Inches", "Millimeters", 25.4, 1e-12},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Conv(c.Value, c.From, c.To), c.Expected, c.Tolerance) << c.From << " -> " << c.To;
    // Keys are found without regard to case.
    EXPECT_EQ(KXConvType("mwh"), KXConvType("MWh"));
    // An unknown key is reported by this value and not by an exception.
    EXPECT_EQ(KXConvType("nonsense"), CIllegalConvType);
}

// GNU units (Debian package "units") as the outside reference. The table keeps its
// own factors where they differ slightly from units' definitions; the tolerance of
// each row is that difference.
TEST_F(ConversionUnits, AgreesWithGnuUnits)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("units"));
    if (exe.isEmpty()) GTEST_SKIP() << "GNU units is not installed (scripts/install-deps.sh)";
    struct Row {
        const char *From, *To, *GnuFrom, *GnuTo;
        // Largest allowed distance of ours / gnu from 1. For Ton the table has 3.516 kW and units
        // about 3.51685, a relative difference of about 2.4e-4, which 3e-4 just admits.
        double RelTol;
    } rows[] = {
        {"kWh", "MWh", "kWh", "MWh", 1e-12},
        {"MMBtu", "MWh", "1e6 btu", "MWh", 2e-7},  // IT Btu 1055.05585262 J
        {"MBtu", "kWh", "1e3 btu", "kWh", 2e-7},
        {"Btu", "kWh", "btu", "kWh", 2e-7},
        {"TJ", "MWh", "TJ", "MWh", 1e-12},
        {"GJ", "MWh", "GJ", "MWh", 1e-12},
        {"MJ", "kWh", "MJ", "kWh", 1e-12},
        {"GCal", "MWh", "1e9 calorie_IT", "MWh", 5e-7},
        {"Ton-Hour", "kWh", "tonref hour", "kWh", 3e-4},  // the table's 3.516 kW per ton
        {"MBtu/h", "kW", "1e3 btu/hour", "kW", 2e-7},
        {"MMBtu/h", "MW", "1e6 btu/hour", "MW", 2e-7},
        {"kJ/s", "kW", "kJ/s", "kW", 1e-12},
        {"Ton", "kW", "tonref", "kW", 3e-4},
        {"Btu/(h*ft*F)", "W/(m*K)", "btu/(hour ft degF)", "W/(m K)", 1e-6},
        {"mph", "m/s", "mile/hour", "m/s", 1e-6},
        {"bar", "pascal", "bar", "Pa", 1e-12},
        {"psi", "pascal", "psi", "Pa", 1e-6},
        {"psiperFeet", "pascalPerMeter", "psi/ft", "Pa/m", 1e-6},
        {"SquareFeet", "SquareMeters", "ft^2", "m^2", 1e-12},
        {"Feet", "Meters", "ft", "m", 1e-12},
        {"Inches", "Millimeters", "inch", "mm", 1e-12},
        {"CubicFeet", "CubicMeters", "ft^3", "m^3", 1e-12},
        {"Pounds", "Grams", "lb", "g", 1e-12},
        {"MetricTons", "Kilograms", "tonne", "kg", 1e-12},
    };
    for (const Row& r : rows) {
        QProcess p;
        // Terse mode (-t) prints the bare number, so the whole output can be parsed, and -d 15
        // asks for enough digits for the 1e-12 rows. The "--" ends the options, so no expression
        // can be taken for one.
        p.start(exe, {"-t", "-d", "15", "--", QString::fromUtf8(r.GnuFrom), QString::fromUtf8(r.GnuTo)});
        ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs)) << r.GnuFrom;
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        bool ok = false;
        const double gnu = out.toDouble(&ok);
        // For a unit it does not know, units prints an error text. Without this check the failed
        // parse would give 0 and the division below would hide the cause.
        ASSERT_TRUE(ok) << r.GnuFrom << " -> " << r.GnuTo << ": " << out.toStdString();
        const double ours = Conv(1, r.From, r.To);
        // The ratio is compared because the factors range from 0.001 (kWh to MWh) to 100000 (bar
        // to pascal), where one absolute tolerance would not fit.
        EXPECT_NEAR(ours / gnu, 1.0, r.RelTol) << r.From << " -> " << r.To << " ours " << ours << " units " << gnu;
    }
    // Temperatures through units' functions.
    for (double c : {-40.0, 0.0, 21.5, 100.0}) {
        QProcess p;
        // Temperature scales differ by an offset, so they have no single factor and each value is
        // converted by itself and compared absolutely. At -40 both scales show the same number:
        // -40 * 1.8 + 32 = -40.
        p.start(exe, {"-t", "-d", "15", "--", QStringLiteral("tempC(%1)").arg(c), "tempF"});
        ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
        EXPECT_NEAR(Conv(c, "Celsius", "Fahrenheit"), QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(), 1e-9);
    }
}

TEST_F(ConversionUnits, FailedConversionShowsBothKeysAndGivesTheDefault)
{
    // MWh is an energy and MW a power, so no factor joins them and the caller's default -1 comes
    // back.
    EXPECT_EQ(ConvertOrDefault(5, KXConvType("MWh"), KXConvType("MW"), -1), -1);
    const auto req = THeadlessDialogs::Requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Msg, "Conversion error: MWh MW");
    EXPECT_EQ(ConvertOrDefault(5, KXConvType("MWh"), KXConvType("kWh"), -1), 5000);
}

TEST_F(ConversionUnits, DisplayAndDescriptionTexts)
{
    // Either bracket of a pair selects the pair, and a space is put in front. An empty text or a
    // colon adds nothing to the unit.
    EXPECT_EQ(UnitDisplayText("SquareMeters", "("), QString::fromUtf8(" (m\u00B2)"));
    EXPECT_EQ(UnitDisplayText("SquareMeters", ")"), QString::fromUtf8(" (m\u00B2)"));
    EXPECT_EQ(UnitDisplayText("Celsius", "]"), QString::fromUtf8(" [\u00B0C]"));
    EXPECT_EQ(UnitDisplayText("MWh", ""), "MWh");
    EXPECT_EQ(UnitDisplayText("Kilograms", ":"), "kg");
    EXPECT_EQ(UnitDescriptionText("Temperature"), QString());  // a family, not a key
    // Besides keys such as Celsius, the lookup accepts display texts such as kg.
    EXPECT_EQ(UnitDescriptionText("kg"), "Kilograms");
    EXPECT_EQ(UnitDescriptionText(QString::fromUtf8("\u00B0F")), "Fahrenheit");
    EXPECT_EQ(UnitDescriptionText("Celsius"), "Celcius");
    const auto req = THeadlessDialogs::Requests();
    // One request in total also shows that the display calls and the successful lookups above
    // raised no message.
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Msg, "kxUnitsDictList.TryGetValue(AString,Result) error");

    EXPECT_EQ(PowerUnitOfEnergyUnit("GCal"), "kJ/s");
    EXPECT_EQ(PowerUnitOfEnergyUnit("Ton-Hour"), "Ton");
    EXPECT_EQ(PowerUnitOfEnergyUnit("TJ"), "MJ/s");
    // Letter case matters here: this gives an empty text although KXConvType takes mwh for MWh.
    EXPECT_EQ(PowerUnitOfEnergyUnit("mwh"), "");
}

TEST_F(ConversionUnits, FamiliesAndSelectionListsInTableOrder)
{
    const TKXConvUnits& f = InitKXConvUnits();
    // List equality covers order and length, so a new energy unit has to be entered here at its
    // place in the table.
    QStringList energy;
    for (TConvType t : GetConvTypes(f.cbEnergy)) energy << ConvTypeToDescription(t);
    EXPECT_EQ(energy, QStringList({"kWh", "MWh", "MMBtu", "MBtu", "Btu", "TJ", "GJ", "MJ", "GCal", "Ton-Hour", "lb"}));
    // Pounds and lb are separate keys: the first is a mass, the second an energy, which is why lb
    // converts to MWh above.
    EXPECT_EQ(ConvTypeToFamily(KXConvType("Pounds")), f.cbMass);
    EXPECT_EQ(ConvTypeToFamily(KXConvType("lb")), f.cbEnergy);

    const TUnitSelectionList* fuel = FindUnitSelectionList("cboPowerFuelRep");
    ASSERT_TRUE(fuel);
    ASSERT_EQ(fuel->Items.size(), 9u);
    EXPECT_EQ(fuel->Items[0].Text, "Test");
    EXPECT_EQ(fuel->Items[1].Text, "kW");
    const TUnitSelectionList* mass = FindUnitSelectionList("cboMassRep");
    ASSERT_TRUE(mass);
    ASSERT_EQ(mass->Items.size(), 4u);
    EXPECT_EQ(mass->Items[2].Text, "tonne");
    // Text is what the list shows, ObjectKey is the key the conversions take, as in the MetricTons
    // rows above.
    EXPECT_EQ(mass->Items[2].ObjectKey, "MetricTons");
    EXPECT_EQ(UnitSelectionLists().size(), 14u);
}

}  // namespace
}  // namespace kx::test
