// The simulated trading as a person runs it: a project of the district-heating plant with
// the market module selected (two days in hourly steps, made before the start through the
// data items) opened from the command line; "Stepping" on the Home tab walks the period
// and the production it realised shows; "Calculate" walks it again.
#include "app/ui/KXMainFrm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace kx::journey;

namespace {

void SteppingPause(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

bool SteppingProductionShown(TPerson& P)
{
    bool shown = false;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            shown = shown || (top->isVisible() && top->windowTitle().startsWith(QStringLiteral("Production, graphic")));
    });
    return shown;
}

}  // namespace

// The journey's project: the plant with its store, the market module selected, two days
// of January in hours, the boiler the one the CHP unit's bids displace; saved as args[0].
KX_TEST_CHILD(SaveSteppingPlant)
{
    if (args.isEmpty()) return 2;
    QString error;
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            using namespace kx;
            TKVMain& alt = *KVMainList().Items(0);
            examples::TDistrictHeatingOptions o;
            o.WithStore = true;
            examples::BuildDistrictHeatingPlant(alt, o);
            SetCurrentKVMain(&alt);
            GetProjectIDCalc()->GetData()->SetMarketModuleSelected(true);
            auto* ext = dynamic_cast<TExtCond*>(examples::Node(alt, ridExtCondCalc).BaseData());
            ext->SetCalcStart(EncodeDate(examples::dh::Year, 1, 6));
            ext->SetCalcEnd(EncodeDate(examples::dh::Year, 1, 8));
            examples::DefaultStrategy(alt).SetOptiDaysAhead(1);
            alt.RootDataRegister().UpdateInternalData(0, 0);
            // The market module trades the spot market in hours.
            GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(60);
            TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
            for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
                if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Boiler)
                    pc.GetProdUnit(i)->SetUseInBoilerSubstitutionKaloriMarkt(true);
            Form.SetCurrentFile(QFileInfo(args[0]).absoluteFilePath());
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

KX_JOURNEY_STARTED(SteppingWalksTheMarketProjectAndShowsItsProduction)
{
    AcceptDataProtection(P);
    QElapsedTimer t;
    t.start();
    while (!P.FrontWindowTitle().contains(QStringLiteral("stepping")) && t.elapsed() < 20000) SteppingPause(100);
    if (!P.FrontWindowTitle().contains(QStringLiteral("stepping")))
        P.Fail(QStringLiteral("the window shows \"%1\", not the market project").arg(P.FrontWindowTitle()));
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Stepping"));
    t.restart();
    while (!SteppingProductionShown(P) && t.elapsed() < 240000) {
        const QString title = P.FrontWindowTitle();
        if (title.contains(QStringLiteral("Error")) || title.contains(QStringLiteral("Warning")))
            P.Fail(QStringLiteral("the walk ended with: ") + P.FrontWindowText());
        SteppingPause(500);
    }
    if (!SteppingProductionShown(P)) P.Fail(QStringLiteral("no production shown within 4 minutes of \"Stepping\""));
    P.Screenshot(QStringLiteral("stepping-production"));
    CloseWindows(P, QStringLiteral("Production, graphic"));

    // In the market module "Calculate" is the same walk.
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Calculate"));
    t.restart();
    while (!SteppingProductionShown(P) && t.elapsed() < 240000) {
        // The project's warnings are asked about before a calculation; the person goes on.
        if (P.FrontWindowTitle().contains(QStringLiteral("Warning")) &&
            P.FrontWindowText().contains(QStringLiteral("Continue calculation?")))
            P.Click(QStringLiteral("OK"));
        SteppingPause(500);
    }
    if (!SteppingProductionShown(P)) P.Fail(QStringLiteral("no production shown within 4 minutes of \"Calculate\""));
    CloseWindows(P, QStringLiteral("Production, graphic"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(SteppingWalksTheMarketProjectAndShowsItsProduction)
{
    const QString file = Out + QStringLiteral("/stepping.kxpx");
    QFile::remove(file);
    const QString error = SaveByDataItems("SaveSteppingPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {file};
}
