// The non-availability periods files (".nap") against Free Pascal's component streaming:
// a file the editor saves is read by TReader with the same periods, and a file TWriter
// writes loads into the editor (tests/data/editors/NapReference.pas).
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/ui/KVBaseForm.h"
#include "editors/ui/AnnualNonAvailForm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/StartedProgram.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "sites/NonAvailableTimesData.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

// Builds the Pascal reference program in a fresh folder for each test and runs it on request.
// Without the fpc compiler the tests of this fixture are skipped, also the one that does not call
// the reference program.
class NapFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("nap");
        const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
        if (fpc.isEmpty()) GTEST_SKIP() << "fpc not installed";
        // The source is copied first, so that the compiler puts its object file and program into
        // the temporary folder and not beside the test data.
        QFile::copy(test::DataFile(QStringLiteral("editors/NapReference.pas")), FDir + "/NapReference.pas");
        QProcess p;
        p.setWorkingDirectory(FDir);
        p.start(fpc, {"-Mdelphi", "-v0", "NapReference.pas"});
        // The limit is in milliseconds, ten minutes. The wait also fails when the compiler could
        // not be started.
        ASSERT_TRUE(p.waitForFinished(600000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }
    // Runs the reference program and returns what it prints. EXPECT is used because ASSERT cannot
    // leave a function that returns a value; after a failure the caller gets whatever was printed.
    QString Reference(const QStringList& Args)
    {
        QProcess p;
        p.start(FDir + "/NapReference", Args);
        EXPECT_TRUE(p.waitForFinished(600000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString FDir;
};

// Seventeen significant digits tell any two doubles apart, so equal texts mean that a date went
// through the file without losing a bit.
QString Exact(double V)
{
    return QString::asprintf("%.17g", V);
}

TEST_F(NapFile, FreePascalReadsTheFileWeSaveAndWeLoadTheOneItWrites)
{
    TAnnualNonAvailForm form;
    TNonAvailableTimesData none;
    form.GetData(none, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    form.showAnNonAvail->setChecked(true);
    // The first end lies before its start within 2020: a yearly period from 15 November over the
    // new year to 15 February.
    const TDateTime s1 = EncodeDateTime(2020, 11, 15, 22, 0, 0, 0), e1 = EncodeDateTime(2020, 2, 15, 6, 0, 0, 0);
    const TDateTime s2 = EncodeDateTime(2024, 5, 6, 7, 15, 0, 0), e2 = EncodeDateTime(2024, 5, 8, 19, 45, 0, 0);
    form.AddPeriodRow(s1, e1, "Yearly");
    form.AddPeriodRow(s2, e2, "Weekly");
    form.AddPeriodRow(s2, e2, "Once");
    const QString ours = FDir + "/ours.nap";
    ASSERT_TRUE(form.SaveToFile(ours));
    const QString read = Reference({"read", ours});
    // Saving moves that end into the following year, so that the stored period runs forward.
    const TDateTime e1Stored = EncodeDateTime(2021, 2, 15, 6, 0, 0, 0);
    // A line holds start, end and the repeat code: 1 for yearly, 3 for weekly and 0 for once. The
    // last two rows have the same dates, so %3 and %4 are used twice and the code alone tells them
    // apart.
    EXPECT_EQ(read, QStringLiteral("used true\n%1 %2 1\n%3 %4 3\n%3 %4 0\n")
                        .arg(Exact(s1), Exact(e1Stored), Exact(s2), Exact(e2)));

    const QString theirs = FDir + "/theirs.nap";
    Reference({"write", theirs});
    TNonAvailableTimesData unit;
    // The form is filled from an empty unit before loading, so the two rows counted below are
    // those of the file and not the three entered above.
    form.GetData(unit, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    ASSERT_TRUE(form.LoadFromFile(theirs));
    EXPECT_TRUE(form.lChanged) << "a loaded file counts as a change";
    ASSERT_EQ(form.RowCount(), 2);
    EXPECT_EQ(form.RowStart(0), EncodeDateTime(2020, 11, 15, 22, 0, 0, 0));
    EXPECT_EQ(form.RowEnd(0), EncodeDateTime(2021, 2, 15, 6, 0, 0, 0));
    EXPECT_EQ(form.RowOccurrence(0), "Yearly");
    EXPECT_EQ(form.RowEnd(1), EncodeDateTime(2024, 3, 3, 17, 0, 0, 0));
    EXPECT_EQ(form.RowOccurrence(1), "Once");
    // The loaded rows reach the unit here; LoadFromFile changed the form alone.
    form.SetData(unit);
    EXPECT_TRUE(unit.NonAvailChanged);
    EXPECT_TRUE(unit.NonAvailPeriodsUsed());
    EXPECT_EQ(unit.PeriodStart(1), EncodeDateTime(2024, 3, 1, 8, 30, 0, 0));
}

TEST_F(NapFile, ABrokenFileIsRefusedAndTheTableKept)
{
    // The program's dialogs, answered here.
    TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
    std::unique_ptr<TStartup> startup;
    ASSERT_EQ(test::StartProgram(startup), 0);
    std::unique_ptr<TKXMainForm> noWindow;
    // Stops the program even when an ASSERT leaves the test early. It is declared before the form,
    // and locals are destroyed in reverse order, so the form is gone before the program stops.
    TFinally stop([&] { test::StopProgram(noWindow, startup); });
    TAnnualNonAvailForm form;
    TNonAvailableTimesData periods;
    periods.SetNonAvailPeriodsUsed(true);
    periods.SetPeriod(0, EncodeDate(2024, 6, 1), EncodeDate(2024, 6, 2), rpNone);
    form.GetData(periods, 0, 0);
    const QString bad = FDir + "/bad.nap";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a periods file");
    // Closing writes the buffered text to disk; otherwise the form could find an empty file.
    f.close();
    QString shown;
    const auto saved = OnShowMsgDlgForm;
    // The handler refers to the local variable shown, so the former handler is put back right
    // after the call, before an ASSERT can leave the test.
    OnShowMsgDlgForm = [&](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
        shown = Msg;
        return mrOk;
    };
    EXPECT_FALSE(form.LoadFromFile(bad));
    OnShowMsgDlgForm = saved;
    EXPECT_EQ(shown, "Failed to load data");
    // The one period from before the failed load is still there with its date.
    ASSERT_EQ(form.RowCount(), 1);
    EXPECT_EQ(form.RowStart(0), EncodeDate(2024, 6, 1));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(AnnualNonAvailForm, RowsWidenTheTableAtFiveAndTheGraphKeepsItsOwnPeriods)
{
    TAnnualNonAvailForm form;
    TNonAvailableTimesData periods;
    form.GetData(periods, EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1));
    EXPECT_TRUE(form.cxGroupBox3->isHidden()) << "not in force: no table";
    form.showAnNonAvail->setChecked(true);
    EXPECT_TRUE(form.lChanged);
    const int narrow = form.tvUdetider->maximumWidth();
    // A new row spans the whole time window given to GetData, here 1 January 2025 to 1 January
    // 2026; the end therefore shows as "01-01 00:00".
    for (int i = 0; i < 5; ++i) form.TilfojUdetidslinieClick();
    EXPECT_EQ(form.tvUdetider->maximumWidth(), narrow + 17);
    EXPECT_EQ(form.RowStart(4), EncodeDate(2025, 1, 1));
    EXPECT_EQ(form.CellText(4, TAnnualNonAvailForm::cSlut), "01-01 00:00");
    // With four rows left, the table goes back to its former width, so the widening depends on the
    // row count and not on the number of clicks.
    form.DeletePeriodRow(4);
    EXPECT_EQ(form.tvUdetider->maximumWidth(), narrow);

    // The graph window draws from its periods after the call, also once the editor is gone.
    TPersistent* shown = nullptr;
    const auto saved = BaseFormHooks().ShowTimeSeriesGraph;
    BaseFormHooks().ShowTimeSeriesGraph = [&](TPersistent* Item, std::unique_ptr<TNamedList>, TDateTime, TDateTime,
                                              TChartType, bool) { shown = Item; };
    {
        // The inner block ends the life of both the form and the periods p before the graph's item
        // is looked at. If the hook had been given p or an object owned by the form, the pointer
        // would dangle by then.
        TAnnualNonAvailForm other;
        TNonAvailableTimesData p;
        p.SetNonAvailPeriodsUsed(true);
        p.SetPeriod(0, EncodeDate(2025, 3, 1), EncodeDate(2025, 3, 2), rpWeekly);
        other.GetData(p, EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1));
        other.ShowAsGraphClick();
    }
    BaseFormHooks().ShowTimeSeriesGraph = saved;
    // The item is read after the block, with the repeat rule and the start date that were put into
    // p.
    auto* kept = dynamic_cast<TNonAvailableTimesData*>(shown);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetRepeatFrequency(0), rpWeekly);
    EXPECT_EQ(kept->PeriodStart(0), EncodeDate(2025, 3, 1));
}

}  // namespace
}  // namespace kx
