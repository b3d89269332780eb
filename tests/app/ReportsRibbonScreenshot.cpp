// "kx_tests_app --kx-child ReportsRibbonScreenshot <file.png>" starts the program with its
// main window, builds the district-heating plant of two years in the new project, shows
// the Reports tab with the year drop-down of the monthly energy report open and saves a
// picture of the screen, for looking at it under a real (or virtual, Xvfb) X display;
// see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "examples/DistrictHeatingPlant.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <cstdio>

KX_TEST_CHILD(ReportsRibbonScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-reports-ribbon.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.move(0, 0);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::TDistrictHeatingOptions two;
        two.Years = 2;
        examples::BuildDistrictHeatingPlant(alt, two);
        SetCurrentKVMain(&alt);
        form.UpdateRibbonReports();
        kx::test::ProcessEventsFor(800);
        // After the start has settled, which shows the tab of the project's set-up.
        form.Ribbon()->ActivateTab(QStringLiteral("Reports"));
        kx::test::ProcessEventsFor(500);
        QAction* monthly = form.Ribbon()->Action(QStringLiteral("bbtEnergyMonthly"));
        QMenu* menu = monthly ? monthly->menu<QMenu*>() : nullptr;
        if (!menu) return 1;
        // Opened below the button, as a click on it opens it.
        for (QObject* o : monthly->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible()) {
                menu->popup(b->mapToGlobal(QPoint(0, b->height())));
                break;
            }
        kx::test::ProcessEventsFor(800);
        QScreen* screen = QGuiApplication::primaryScreen();
        saved = screen && screen->grabWindow(0, 0, 0, 1280, 800).save(file, "PNG");
        menu->hide();
    }
    return kx::test::ReportPicture(saved, file);
}
