// The project identification item (setter rules, stream form, the calculation-step
// check) and its calculation object (getters, steps per hour, warnings of the
// mixed-integer method, the fuel-bus question, the meta information).
#include "document/ObjectStreaming.h"
#include "tests/document/ConfigFixture.h"

namespace kx::test {
namespace {

// Exercises one item from three sides: its setters and flags, the bytes it streams to, and the
// calculation object that answers for the current alternative. Tests on the item alone build a
// local one and send it through a write and a read into a second, fresh item. Tests that go
// through the calculation object or the settings call AddAlternative first, and the newest
// alternative is then the one they reach. Callbacks and probes are global, so a test that sets one
// has to clear it again, by hand or in the TearDown of the second fixture.
class ProjectIDItem : public ConfigFixture {};

QByteArray ProjWritten(TPersistent& obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, obj);
    return s.Bytes();
}
void ProjReadInto(const QByteArray& bytes, TPersistent& obj)
{
    TMemoryStream s(bytes);
    ReadObjectFromStream(s, obj, true);
}

TEST_F(ProjectIDItem, DefaultsAndTheSolverSetting)
{
    // Has to come before the item exists: afterwards the setting is there, and reading it with the
    // fallback -1 gives 4.
    EXPECT_FALSE(Raw("Solver", "DefaultSolver").has_value());
    TProjectID p;
    EXPECT_EQ(p.SolverEngine(), solvEngHiGHS);
    EXPECT_EQ(Reg->AXReadInteger("Solver", "DefaultSolver", -1, false), 4);
    EXPECT_EQ(p.ID(), QStringList(4, QString()));
    EXPECT_TRUE(p.BudgetModuleSelected());
    EXPECT_EQ(p.CalcPeriodLengthMinutes(), 60);
    EXPECT_DOUBLE_EQ(p.MilpCbcRatio(), 0.01);
    EXPECT_EQ(p.GetDataName(), "Project identification");
    // The engine comes from the stored setting when an item is built, so a fresh item picks up the
    // 0.
    Reg->AXWriteInteger("Solver", "DefaultSolver", 0);
    EXPECT_EQ(TProjectID().SolverEngine(), solvEngCbc);
}

TEST_F(ProjectIDItem, ModulesExcludeEachOtherAndNetworkStaysSelected)
{
    TProjectID p;
    // The budget module is selected by default, so selecting another one has to clear it.
    p.SetDesignModuleSelected(true);
    EXPECT_TRUE(p.DesignModuleSelected());
    EXPECT_FALSE(p.BudgetModuleSelected());
    p.SetBudgetModuleSelected(true);
    EXPECT_FALSE(p.DesignModuleSelected() || p.InvestModuleSelected() || p.OperationModuleSelected());
    p.SetDesignModuleSelected(false);  // False clears nothing
    EXPECT_TRUE(p.BudgetModuleSelected());
    p.SetNetworkModuleSelected(false);
    EXPECT_TRUE(p.NetworkModuleSelected());

    // A file whose key holds False loads with the flag True.
    QByteArray bytes = ProjWritten(p);
    const QByteArray key = "Obj.NetworkModuleSelected";
    const qsizetype at = bytes.indexOf(key);
    // Must stop the test on failure, because a position of -1 would make the patch below hit an
    // unrelated byte.
    ASSERT_GE(at, 0);
    ASSERT_EQ(bytes[at + key.size()], '\x09');  // vaTrue
    // A streamed Boolean is just its type byte after the key name, so swapping this one byte flips
    // the value and leaves the length of the stream intact.
    bytes[at + key.size()] = '\x08';            // vaFalse
    TProjectID q;
    ProjReadInto(bytes, q);
    EXPECT_TRUE(q.NetworkModuleSelected());
}

TEST_F(ProjectIDItem, SetterRulesAndChangeFlags)
{
    TProjectID p;
    // Clears both flags, so that each check sees the effect of the setters called since then and
    // not of earlier ones.
    auto reset = [&] {
        p.SetCalcChanged(false);
        p.SetChanged(false);
    };
    reset();
    p.SetUseMilpSolver(false);  // same value
    EXPECT_FALSE(p.GetCalcChanged());
    p.SetUseMilpSolver(true);
    EXPECT_TRUE(p.GetCalcChanged());
    reset();
    p.SetMilpCbcRatio(0.05);
    EXPECT_TRUE(p.GetCalcChanged());
    reset();
    // These three setters raise neither flag, whereas the dashboard layout below marks the item as
    // changed but leaves the calculation valid.
    p.SetGraphCoolingVisible(true);
    p.SetMilpIgnoreMaxRunTimeExceed(true);
    p.SetDesignModuleSelected(true);
    EXPECT_FALSE(p.GetCalcChanged() || p.GetChanged());
    p.SetDashboardLayout("{}");
    EXPECT_TRUE(p.GetChanged());
    EXPECT_FALSE(p.GetCalcChanged());

    reset();
    int fullUpdates = 0;
    OnSetFullTimeseriesUpdate = [&] { ++fullUpdates; };
    p.SetCalcPeriodLengthMinutes(15);
    EXPECT_TRUE(p.GetCalcChanged());
    EXPECT_TRUE(p.GetUpdateTimeseries());
    EXPECT_EQ(fullUpdates, 1);
    // Setting 15 again returns without a second call of the callback, so the count stays at 1.
    p.SetCalcPeriodLengthMinutes(15);
    EXPECT_EQ(fullUpdates, 1);
    // The callback refers to the local counter and would outlive it if it stayed set after the
    // test.
    OnSetFullTimeseriesUpdate = nullptr;

    // Text lists: the same lines do not change the item, another line count does.
    reset();
    p.SetID(QStringList(4, QString()));
    EXPECT_FALSE(p.GetChanged());
    // Four lines again, as before: one differing text is enough to mark the item as changed.
    p.SetID({"a", "", "", ""});
    EXPECT_TRUE(p.GetChanged());
    reset();
    p.SetExtRem({"x"});
    EXPECT_TRUE(p.GetChanged());
    EXPECT_EQ(p.ExtRem(), QStringList{"x"});
}

TEST_F(ProjectIDItem, StreamsAndReadsBackWithAndWithoutMetaInformation)
{
    TProjectID p;
    p.SetID({"Plant", "North", "", ""});
    p.SetOptimizationPeriodLength(oplYear);
    p.SetSolverEngine(solvEngExternal);
    p.SetSolverEngineExternalHandle(7);
    p.ProjMetaInfo().Data.ShortDesc = "District heating";
    p.CalcLogSLWarnings() << "w1";
    // Set on purpose to a value of its own, to show that the options stay out of the stream even
    // then.
    p.SetProjectOptions({poUseElecDemand});
    const QByteArray bytes = ProjWritten(p);
    EXPECT_TRUE(bytes.contains("ProjMetaInfo.ShortDesc"));
    EXPECT_FALSE(bytes.contains("ProjectOptions"));
    EXPECT_FALSE(bytes.contains("GraphHeatVisible"));
    // Written although it was never set here and still has its default of 0.01.
    EXPECT_TRUE(bytes.contains("MilpCbcRatio"));
    TProjectID q;
    ProjReadInto(bytes, q);
    // Shows that the reader knew the keys the writer produced; the names left over are printed on
    // failure.
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(",").toStdString();
    EXPECT_EQ(q.ID(), p.ID());
    EXPECT_EQ(q.OptimizationPeriodLength(), oplYear);
    EXPECT_EQ(q.SolverEngine(), solvEngExternal);
    EXPECT_EQ(q.SolverEngineExternalHandle(), 7);
    EXPECT_EQ(q.ProjMetaInfo().Data.ShortDesc, "District heating");
    EXPECT_EQ(q.CalcLogSLWarnings(), QStringList{"w1"});

    // The switch affects writing only: the data stays in the item, and Assign below still copies
    // it.
    p.StoreProjMetaInfo = false;
    EXPECT_FALSE(ProjWritten(p).contains("ProjMetaInfo."));

    TProjectID copy;
    copy.Assign(p);
    EXPECT_EQ(copy.ID(), p.ID());
    EXPECT_EQ(copy.ProjMetaInfo().Data.ShortDesc, "District heating");
}

// A calculation step that no calculation accepts (a file may hold any integer, and
// 0 would later divide by zero) is kept as read, reported as an error of the item and
// replaced by 60 minutes for calculating.
TEST_F(ProjectIDItem, CalculationStepsAndTheirCheck)
{
    TProjectID& p = AddAlternative();
    TProjectIDCalc* calc = GetProjectIDCalc();
    ASSERT_TRUE(calc);
    // The pairs are the twelve divisors of 60 with 60 / minutes beside them, for example 15
    // minutes and 4 steps per hour.
    const std::pair<int32_t, int32_t> steps[] = {{1, 60}, {2, 30}, {3, 20}, {4, 15}, {5, 12}, {6, 10},
                                                 {10, 6}, {12, 5}, {15, 4}, {20, 3}, {30, 2}, {60, 1}};
    for (auto [minutes, perHour] : steps) {
        p.SetCalcPeriodLengthMinutes(minutes);
        EXPECT_EQ(calc->TimestepsPerHour(), perHour) << minutes;
        // GetStatus adds its messages to this list, so it is emptied first to keep those of an
        // earlier step out.
        p.ErrorList().clear();
        EXPECT_EQ(p.GetStatus(), stOk) << minutes;
    }
    // 0 and -15 are not positive, 7 and 45 do not divide an hour evenly, and 120 is longer than an
    // hour.
    for (int32_t bad : {0, -15, 7, 45, 120}) {
        p.SetCalcPeriodLengthMinutes(bad);
        TProjectID read;
        ProjReadInto(ProjWritten(p), read);
        EXPECT_EQ(read.CalcPeriodLengthMinutes(), bad);  // kept, so saving loses nothing
        EXPECT_EQ(read.CalcPeriodLengthForCalculation(), 60);
        read.ErrorList().clear();
        EXPECT_EQ(read.GetStatus(), stError) << bad;
        ASSERT_FALSE(read.ErrorList().isEmpty());
        EXPECT_TRUE(read.ErrorList().join(" ").contains(QString::number(bad) + " minutes")) << bad;
        // The calculation object still looks at p, which holds the bad step, so it has to fall
        // back by itself: 60 / 60 = 1, where 120 taken as it stands would give 0.
        EXPECT_EQ(calc->TimestepsPerHour(), 1) << bad;
    }
}

TEST_F(ProjectIDItem, SettingsModuleFlagsGoThroughTheCalculationObject)
{
    TProjectID& p = AddAlternative();
    EXPECT_EQ(S().GetSelectedModule(), 5);
    // The default budget module has number 5 and shows up in the first mask as bit 4, which is the
    // value 16.
    EXPECT_EQ(S().GetSelectedSubModules()[0], uint64_t(1) << 4);
    S().SetInvestModuleSelected(true);
    EXPECT_TRUE(p.InvestModuleSelected());
    EXPECT_FALSE(p.BudgetModuleSelected());
    EXPECT_EQ(S().GetSelectedModule(), 2);
    // Set on the item directly this time; the settings see it at once because they ask the item
    // and keep no copy.
    p.SetOperationModuleSelected(true);
    EXPECT_EQ(S().GetSelectedModule(), 3);
    // Clearing the selected module does not bring back the default one, so -1 stands for no
    // module.
    p.SetOperationModuleSelected(false);
    EXPECT_EQ(S().GetSelectedModule(), -1);
    EXPECT_TRUE(GetProjectIDCalc()->NetWorkModuleSelected());

    S().NewUICMD = true;
    EXPECT_FALSE(p.IsVisible());
    S().NewUICMD = false;
    EXPECT_TRUE(p.IsVisible());
}

class ProjectIDCalcObject : public ConfigFixture {
protected:
    // The fuel-bus callback holds a reference to a local of its test, so the hooks are dropped
    // here before the base fixture takes down the rest.
    void TearDown() override
    {
        MilpWarningProbes() = {};
        OnSetDiagramFuelBus = nullptr;
        ConfigFixture::TearDown();
    }
};

TEST_F(ProjectIDCalcObject, MilpWarningsAreOneMessageOfParagraphs)
{
    TProjectID& p = AddAlternative();
    TProjectIDCalc* calc = GetProjectIDCalc();
    // With nothing to warn about the answer is false and no dialog is opened.
    EXPECT_FALSE(calc->RaiseMilpSolverWarnings(""));
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());

    p.SetAllowOperationInFixedPeriods(true);
    EXPECT_TRUE(calc->RaiseMilpSolverWarnings("userdef"));
    const auto req = THeadlessDialogs::Requests();
    ASSERT_EQ(req.size(), 1u);
    // The separator is line feed, then carriage return, the reverse of the usual order; splitting
    // on "\r\n" would find one paragraph. Exactly two parts also show that no separator is left at
    // the end.
    const QStringList paragraphs = req[0].Msg.split("\n\r");
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[0],
              "The constraint \"Enable units to operate in fixed periods\" has not yet been included in the MILP "
              "solver, and will thus not necessarily be complied with.  Shift to the calculation method \"Analytic "
              "method\", if you want it to be complied with, or read more about it in the How To Guide \"The MILP "
              "solver calculation method\"");
    EXPECT_TRUE(paragraphs[1].startsWith("The constraint \"User defined operation strategy\""));

    // Alone: the non-linear warning only when payments use such functions.
    EXPECT_EQ(TProjectIDCalc::MilpNonLiniearFunctionUsedWarning(""), "");
    // The argument is the text gathered so far. A non-empty one gets the separator even if no
    // warning follows, while an empty one stays empty, so a message never begins with a separator.
    EXPECT_EQ(TProjectIDCalc::MilpNonLiniearFunctionUsedWarning("A"), "A\n\r");
    MilpWarningProbes().PaymentsUseNonLinear = [] { return true; };
    EXPECT_TRUE(TProjectIDCalc::MilpNonLiniearFunctionUsedWarning("").contains("Max, Min and If"));
    EXPECT_TRUE(TProjectIDCalc::MilpHighLowPrioWarning("").startsWith(QString::fromUtf8("The constraints \u201CHigh\u201D")));
}

TEST_F(ProjectIDCalcObject, FuelBusQuestion)
{
    TProjectID& p = AddAlternative();
    TProjectIDCalc* calc = GetProjectIDCalc();
    std::vector<bool> diagram;
    OnSetDiagramFuelBus = [&](bool v) { diagram.push_back(v); };
    calc->RequestFuelBusLineChange(false);  // the current value: nothing asked
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    // No reply is queued, so the answer is No: the item keeps False, and the diagram is told False
    // so that it matches the item again.
    calc->RequestFuelBusLineChange(true);  // headless answer No
    EXPECT_FALSE(p.ProjectUsesFuelBusLines());
    EXPECT_EQ(diagram, std::vector<bool>{false});
    // Replies are queued ahead, so this must come before the request that uses it.
    THeadlessDialogs::PushReply(mrYes);
    // Makes sure that the flag checked below comes from the accepted change.
    p.SetCalcChanged(false);
    calc->RequestFuelBusLineChange(true);
    EXPECT_TRUE(calc->ProjectUsesFuelBusLines());
    EXPECT_TRUE(p.GetCalcChanged());
    EXPECT_EQ(diagram, (std::vector<bool>{false, true}));
}

TEST_F(ProjectIDCalcObject, MetaInformationOfTheProject)
{
    TProjectID& p = AddAlternative();
    S().SaveVersion = "Kalorimax 5.1.341";
    S().PopulatecbSelectTemplate("tutkW");
    S().UnitTemplate = tutkW;
    p.SetCalcPeriodLengthMinutes(15);
    // Takes a snapshot of the settings and the item, so the values above must be in place before
    // the call.
    GetProjectIDCalc()->FillMetaInformation();
    const TProjMetaInformationData& d = p.ProjMetaInfo().Data;
    EXPECT_EQ(d.MainModule, "ACCOUNTS");
    // Counts the alternatives besides the first: one gives 0, and the three further down give 2
    // and turn the comparison flag on.
    EXPECT_EQ(d.NumOfAlternatives, 0);
    EXPECT_FALSE(d.CompareModule);
    EXPECT_EQ(d.CalculationStep, 15);
    EXPECT_EQ(d.OptimisationPeriod, "Monthly Optimization");
    EXPECT_EQ(d.MeassuringUnits, "SI-units kW/kWh");
    EXPECT_EQ(d.SaveVersion, "Kalorimax 5.1.341");
    EXPECT_EQ(d.Language, "English");
    EXPECT_GT(d.SaveDate, 0);

    AddAlternative();
    TProjectID& third = AddAlternative();
    third.SetDesignModuleSelected(true);
    // The calculation object is fetched anew because the third alternative is now the current one;
    // an earlier pointer would belong to the first.
    GetProjectIDCalc()->FillMetaInformation();
    EXPECT_EQ(third.ProjMetaInfo().Data.NumOfAlternatives, 2);
    EXPECT_TRUE(third.ProjMetaInfo().Data.CompareModule);
    EXPECT_EQ(third.ProjMetaInfo().Data.MainModule, "DESIGN");
}

}  // namespace
}  // namespace kx::test
