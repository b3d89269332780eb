// The road of a calculation in the started program, as an alternative walks it: the
// readiness check with its shared formula objects, the auto-backup around the run, the
// real engine data bridge the start-up installs, and the capacity optimiser's
// calculation, which puts the planning period back and afterwards either leaves the
// project as it was or marks it for a new calculation.
#include "app/CalcBridgeRegistry.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/PaymentCheck.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/FakeProgramBridge.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/SystemPython.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <sys/stat.h>

namespace kx {

// An item that notes whether the readiness check's shared formula objects exist while
// it is checked.
class TCheckObjectsProbe : public TKVBaseData {
    KX_PERSISTENT_CLASS()
public:
    int32_t Checks = 0;
    bool SawShared = false;
    TStatus GetStatus() override
    {
        ++Checks;
        SawShared = PaymentCheckExpression() != nullptr && ExtCondCheckExpression() != nullptr;
        return TKVBaseData::GetStatus();
    }
};
KX_DEFINE_PERSISTENT_CLASS(TCheckObjectsProbe, TKVBaseData)

namespace {

class CalculationRoad : public test::TStartedPlantTest {
protected:
    CalculationRoad() : TStartedPlantTest(QStringLiteral("calcroad")) {}

    static TExtCond& ExtCond() { return *GetExtCondCalc()->GetData(); }
    static TProjectID& ProjectID() { return *GetProjectIDCalc()->GetData(); }
    // The heat the units made in the first year (the settings' energy unit, MWh).
    static double HeatMade()
    {
        const int32_t heat = GetFuelDataCalc()->UIDToNdx(kHeatFuelID);
        return GetEnergyPlantCalc()->GetAFuelProduction2(0, -1, heat, fctAll);
    }
};

TEST_F(CalculationRoad, TheReadinessCheckTestsEveryItemWithOneSetOfSharedFormulaObjects)
{
    TKVMain& alt = StartWithPlant();
    RegisterClass(TCheckObjectsProbe::StaticClassInfo());
    auto& node = static_cast<TKVSubData&>(alt.Root().AddItem());
    node.SetBaseID(990);
    node.SetDataClassName(QStringLiteral("TCheckObjectsProbe"));
    auto* probe = dynamic_cast<TCheckObjectsProbe*>(node.BaseData());
    ASSERT_NE(probe, nullptr);
    probe->SetDataName(QStringLiteral("Probe"));

    EXPECT_TRUE(alt.ReadyForCalculation(false));
    EXPECT_EQ(probe->Checks, 1);
    EXPECT_TRUE(probe->SawShared) << "each payment check would build its own formula objects";
    // Outside the check there are none.
    EXPECT_EQ(PaymentCheckExpression(), nullptr);
    EXPECT_EQ(ExtCondCheckExpression(), nullptr);
    alt.Root().Delete(alt.Root().Count() - 1);
}

TEST_F(CalculationRoad, ACalculationLeavesABackupOfTheProjectThatClosingItRemoves)
{
    TKVMain& alt = StartWithPlant();
    KVMainList().FCurFilename = FDir + QStringLiteral("/plant.kxpx");
    const QString backup =
        QELVerReg()->AXFiledataRoot() + QStringLiteral("backup%1.kxpx").arg(QCoreApplication::applicationPid());
    const QString text = backup.chopped(4) + QStringLiteral("txt");
    ASSERT_FALSE(QFile::exists(backup));

    // What the status freezes (the main window's ribbon, forms and buttons) is frozen
    // once for the backup and the run together, and thawed at the end.
    struct TFrozen : IStatusControl {
        void SetEnabled(bool v) override
        {
            Thaws += v && !Enabled;
            Freezes += !v && Enabled;
            Enabled = v;
        }
        bool Enabled = true;
        int Thaws = 0, Freezes = 0;
    } frozen;
    GetStatusMsg()->addControlToFreeze(&frozen);
    const bool calculated = alt.Calculate();
    GetStatusMsg()->removeControlToFreeze(&frozen);
    ASSERT_TRUE(calculated);
    EXPECT_TRUE(frozen.Enabled);
    EXPECT_EQ(frozen.Freezes, 1);
    EXPECT_EQ(frozen.Thaws, 1);
    ASSERT_TRUE(QFile::exists(backup));
    // A zip container holding the project, as Python's zipfile reads it.
    QProcess zip;
    zip.start(test::Python3(), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-l"), backup});
    ASSERT_TRUE(zip.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    EXPECT_TRUE(zip.readAllStandardOutput().contains("settings.dfm"));
    QFile names(text);
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(names.readAll()), KVMainList().FCurFilename + QStringLiteral("\r\n"));
    names.close();

    // Closing the project (a new one, another one opened) removes the backup.
    KVMainList().ClearData(true);
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(text));
}

// Calculated, saved and the window closed as a user closes it; then started again on the
// same settings and folders, where another program still running has left its backup.
TEST_F(CalculationRoad, AClosedProgramLeavesNoBackupAndTheNextStartOffersNoneOfAnotherProgram)
{
    TKVMain& alt = StartWithPlant();
    const QString folder = QELVerReg()->AXFiledataRoot();
    const QString backup = folder + QStringLiteral("backup%1.kxpx").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(alt.Calculate());
    ASSERT_TRUE(QFile::exists(backup));
    const QString project = FDir + QStringLiteral("/plant.kxpx");
    FForm->SetCurrentFile(project);
    FForm->Ribbon()->Action(QStringLiteral("acSave"))->trigger();
    ASSERT_TRUE(QFileInfo(project).isFile());
    EXPECT_TRUE(FForm->close());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    // The folders are the user's alone.
    const QString temp = QELVerReg()->TempPath();
    EXPECT_EQ(temp, qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/'));
    for (const QString& f : {temp + QStringLiteral("Kalorimax"), QELVerReg()->AXApplicationDataRoot(), folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << f.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0700u) << f.toStdString();
    }

    // Process 1 runs and is not this program; its lock file is free all the same.
    for (const char* ext : {"kxpx", "txt", "lock"}) {
        QFile f(folder + QStringLiteral("backup1.") + QLatin1String(ext));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("/projects/theirs.kxpx\r\n");
    }
    test::StopProgram(FForm, FStartup);
    TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
    {
        test::TNoModalGuard noQuestion;
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        test::ProcessEventsFor(200);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("backup1.kxpx")));
    EXPECT_TRUE(FForm->CurrentFile().isEmpty());
}

TEST_F(CalculationRoad, TheStartUpCalculatesThroughTheRealEngineDataBridge)
{
    TKVMain& alt = StartWithPlant();
    ASSERT_TRUE(bool(CalcPeriodBridgeFactory()));
    TEngCalcData period;
    EXPECT_NE(dynamic_cast<TEngDataCalcPeriodBridge*>(CalcPeriodBridgeFactory()(period).get()), nullptr);

    // A test's bridge in its place does the periods; set back, the real one does them.
    test::InstallFakeProgramBridge();
    EXPECT_TRUE(alt.Calculate());
    EXPECT_GT(test::FakeProgramBridgeSolves(), 0);
    EXPECT_EQ(HeatMade(), 0);
    test::RemoveFakeProgramBridge();
    alt.ForceCalulation = true;
    ASSERT_TRUE(alt.Calculate());
    EXPECT_NEAR(HeatMade(), test::dh::AnnualHeat, 1e-6 * test::dh::AnnualHeat);
}

// The optimiser's run changes the planning period (here: to the first half of the year)
// and leaves the series collated for its own window (here: emptied); CalculateOPTI sets
// the period back. One alternative calculated over one year: the project is as it was.
// Otherwise it counts as not calculated and its series are collated anew.
TEST_F(CalculationRoad, TheOptimisersCalculationPutsThePlanningPeriodBack)
{
    struct TCase {
        const char* Name;
        bool TwoAlternatives;
    };
    for (const TCase& c : {TCase{"one alternative", false}, TCase{"two alternatives", true}}) {
        SCOPED_TRACE(c.Name);
        TKVMain& alt = StartWithPlant();
        if (c.TwoAlternatives) FForm->CreateAlternative(false, 0);
        SetCurrentKVMain(&alt);
        const TDateTime start = ExtCond().StoredCalcStart(), end = ExtCond().StoredCalcEnd();
        // As saved: nothing changed.
        alt.ResetDataChanged();
        alt.ResetCalcDataChanged();
        ASSERT_FALSE(alt.DataChanged());
        TExtCondWeather* outdoor = nullptr;
        for (int32_t i = 0; i < GetExtCondCalc()->GetWeatherCount(); ++i)
            if (GetExtCondCalc()->GetWeather(i)->Symbol() == test::plant::Outdoor) outdoor = GetExtCondCalc()->GetWeather(i);
        ASSERT_NE(outdoor, nullptr);

        int32_t periodSeen = -1;
        const TCalculationClass program = alt.FCalculationClass;
        alt.FCalculationClass = [&, program] {
            periodSeen = int32_t(ProjectID().OptimizationPeriodLength());
            ExtCond().SetCalcEnd(IncMonth(start, 6));
            outdoor->CalcWeatherData().Clear();
            return program();
        };
        EXPECT_TRUE(alt.CalculateOPTI());
        EXPECT_EQ(periodSeen, int32_t(oplYear));
        EXPECT_EQ(ExtCond().StoredCalcStart(), start);
        EXPECT_EQ(ExtCond().StoredCalcEnd(), end);
        if (!c.TwoAlternatives) {
            for (TKVBaseData* item : {static_cast<TKVBaseData*>(&ExtCond()), static_cast<TKVBaseData*>(&ProjectID())}) {
                EXPECT_FALSE(item->GetChanged()) << item->ClassName().toStdString();
                EXPECT_FALSE(item->GetCalcChanged()) << item->ClassName().toStdString();
            }
            EXPECT_FALSE(alt.DataChanged());
            EXPECT_FALSE(alt.CalcDataChanged());
        } else {
            EXPECT_FALSE(ProjectID().CalcDone());
            EXPECT_TRUE(alt.CalcDataChanged());
            // The whole planning year collated again.
            ASSERT_GT(outdoor->CalcWeatherData().Count(), 0);
            EXPECT_LE(outdoor->CalcWeatherData().Times().front(), start);
            EXPECT_GE(outdoor->CalcWeatherData().Times().back(), end - 1.0 / 24 - 1e-6);
        }
        test::StopProgram(FForm, FStartup);
    }
}

}  // namespace
}  // namespace kx
