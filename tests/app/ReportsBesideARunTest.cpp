// The annual report of an alternative calculated before, opened again and again while
// another alternative calculates: the report's formulas run on the main thread, in the
// events the run lets through, while the run's own formulas run on its threads (or, in
// turn, further down the main thread's stack). Neither may see the other's alternative
// or formula state: the report shows what it showed before the run, and the run ends
// with the figures it gives alone.
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "examples/SolarHeatPumpPlant.h"
#include "tests/app/RunFigures.h"
#include "tests/app/StartedPlant.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <gtest/gtest.h>


namespace kx {
namespace {

// The report's table from its own first line on (the head lines carry the time of day).
QStringList ReportTable(const TKVBaseReportForm* Report)
{
    QStringList rows;
    if (!Report || !Report->ClipBoardData()) return rows;
    bool in = false;
    for (const QString& l : Report->ClipBoardData()->Lines()) {
        in = in || l.startsWith(QStringLiteral("Calculated period"));
        if (in) rows << l;
    }
    return rows;
}

class ReportsBesideARun : public test::TStartedPlantTest {
protected:
    ReportsBesideARun() : TStartedPlantTest(QStringLiteral("reports-beside-run")) {}

    // The annual report of the current alternative, as its ribbon button opens it.
    QStringList AnnualReport()
    {
        QAction* a = FForm->Ribbon()->Action(QStringLiteral("bbtEnergyAnnual"));
        if (!a) return {};
        a->trigger();
        return ReportTable(CurrentKVMain()->ReportFormByID(200));
    }
};

// The solar heat pump example (heat pump and collector with formula cells, payments priced
// by formulas): its reference calculated for a year, a copy planned for three years and
// calculated on all cores and in turn.
TEST_F(ReportsBesideARun, TheReportOfACalculatedAlternativeOpensWhileAnotherCalculates)
{
    TKVMain& reference = StartWith([](TKVMain& Alt) { examples::BuildSolarHeatPumpPlant(Alt); });
    Settings()->Threading = true;
    ASSERT_TRUE(reference.Calculate()) << reference.ErrorList().join(QLatin1Char('\n')).toStdString();
    const QStringList before = AnnualReport();
    ASSERT_GT(before.size(), 20);

    QAction* create = FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"));
    ASSERT_NE(create, nullptr);
    create->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(KVMainList().Count(), 2);
    TKVMain& copy = *KVMainList().Items(1);
    SetCurrentKVMain(&copy);
    auto* ext = dynamic_cast<TExtCond*>(examples::Node(copy, ridExtCondCalc).BaseData());
    ASSERT_NE(ext, nullptr);
    ext->SetCalcEnd(IncMonth(ext->GetCalcStart(), 36));

    for (const bool threading : {true, false}) {
        SCOPED_TRACE(threading ? "on all cores" : "in turn");
        Settings()->Threading = threading;
        ASSERT_TRUE(copy.Calculate()) << copy.ErrorList().join(QLatin1Char('\n')).toStdString();
        const std::vector<uint64_t> alone = test::RunFigureBits();

        // Now and then while the run waits, a person switches to the reference and opens
        // its annual report, as its tab and the ribbon's button do.
        int opened = 0, differing = 0;
        bool running = false, inside = false;
        QTimer ticks;
        ticks.setInterval(100);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (!running || inside || opened == 8) return;
            inside = true;
            {
                TCurrentKVMainGuard back;
                SetCurrentKVMain(&reference);
                if (AnnualReport() != before) ++differing;
                ++opened;
            }
            inside = false;
        });
        ticks.start();
        running = true;
        const bool ok = copy.Calculate();
        running = false;
        ticks.stop();
        ASSERT_TRUE(ok) << copy.ErrorList().join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(opened, 0);
        EXPECT_EQ(differing, 0) << "of " << opened;
        ASSERT_EQ(CurrentKVMain(), &copy);
        EXPECT_TRUE(test::RunFigureBits() == alone);
    }
}

}  // namespace
}  // namespace kx
