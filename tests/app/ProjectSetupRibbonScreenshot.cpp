// "kx_tests_app --kx-child ProjectSetupRibbonScreenshot <file.png>" starts the program with
// its main window, switches the new project to FINANCE, shows the "Project Setup" tab
// scrolled to the given group ("Calculation Method" when none is given) and saves a
// picture of the screen; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/RibbonTabBase.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "app/ProjectIDInterpretor.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtGui/QAction>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>

KX_TEST_CHILD(ProjectSetupRibbonScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-project-setup-ribbon.png"));
    const QString group = args.value(1, QStringLiteral("Calculation Method"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.move(0, 0);
        form.show();
        kx::test::ProcessEventsFor(800);
        if (TProjectID* pid = ProjectIDOf(*KVMainList().Items(0))) pid->SetInvestModuleSelected(true);
        for (const char* a : {"acProjectIDClosed", "acExternCondClosed", "acEconomyClosed", "acFinanceClosed"})
            form.Ribbon()->Action(QLatin1String(a))->trigger();
        form.Ribbon()->ActivateTab(QStringLiteral("Project Setup"));
        kx::test::ProcessEventsFor(300);
        if (TKXRibbonGroup* g = form.Ribbon()->FindGroup(QStringLiteral("Project Setup"), group))
            if (auto* scroll = qobject_cast<QScrollArea*>(form.Ribbon()->currentWidget())) scroll->ensureWidgetVisible(g);
        kx::test::ProcessEventsFor(500);
        QScreen* screen = QGuiApplication::primaryScreen();
        saved = screen && screen->grabWindow(0, 0, 0, 1280, 300).save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
