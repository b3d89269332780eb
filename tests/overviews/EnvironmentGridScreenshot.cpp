// "kx_tests_overviews --kx-child EnvironmentGridScreenshot <file.png>" starts the program
// with its main window, adds an emission method, an emission type and an emission to a new
// project, opens the environment grid from the left-side menu, expanded, and saves a
// picture of the main window, for looking at it under a real (or virtual, Xvfb) X display;
// see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "ecoforms/ui/KXDataOverviewEnvironmentForm.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

KX_TEST_CHILD(EnvironmentGridScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-environment-grid.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "gridshot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TKVSubData* env = alt.SubDataById(750);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!env || env->SubData().Count() == 0 || !dm) return 1;
        auto* m = dynamic_cast<TEnvirMethodsData*>(alt.NewData(
            &env->SubData().Items(0), 0, true, QString(), QStringLiteral("Heat CO2"), QStringLiteral("TEnvirMethodsData"),
            QStringLiteral("TEnvironMethodsform")));
        auto* t = dynamic_cast<TEnvironmentdata*>(alt.NewData(env, 3, true, QString(), QStringLiteral("CO2"),
                                                              QStringLiteral("TEnvironmentdata"),
                                                              QStringLiteral("TEnvironmentfrm")));
        if (!m || !t) return 1;
        m->SetEnvirMethod(enmCO2reference);
        t->SetDefEmisUnitInput(mKg);
        t->SetDefEmisUnitOutput(mTon);
        auto* e = dynamic_cast<TEnvironmentdata*>(alt.NewData(alt.GetSubData(t), 2, true, QString(),
                                                              QStringLiteral("Stack"), QStringLiteral("TEnvironmentdata"),
                                                              QStringLiteral("TEnvironmentfrm")));
        if (!e) return 1;
        e->SetAmount(0.2f);
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 750) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        auto* grid = dynamic_cast<TKXDataOverviewEnvironmentForm*>(dm->OverviewHost()->ActiveGrid());
        if (!grid) return 1;
        grid->imgExpand->click();
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
