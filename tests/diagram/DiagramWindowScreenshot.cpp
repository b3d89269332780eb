// "kx_tests_diagram --kx-child PlantDiagramScreenshot <site.png> <overview.png>" starts
// the program with its main window on the two-site plant of the diagram tests, arranges
// the diagrams, shows site 1's diagram in its site window and then the site overview,
// and saves a picture of the main window for each, for looking at them under a real (or
// virtual, Xvfb) X display; see README.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "diagram/GraphicalController.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "tests/app/StartedProgram.h"
#include "tests/diagram/PlantDiagramFixture.h"
#include "tests/support/TestSupport.h"

KX_TEST_CHILD(PlantDiagramScreenshot)
{
    using namespace kx;
    const QString siteFile = args.value(0, QStringLiteral("/tmp/kx-site-diagram.png"));
    const QString overviewFile = args.value(1, QStringLiteral("/tmp/kx-site-overview.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        SetCurrentKVMain(&alt);
        kx::test::BuildTwoSiteDiagramPlant(alt);
        TGraphicalController* gc = GetGraphicalController(&alt);
        if (!gc) return 1;
        gc->AutoArrangeAllForms();
        for (int32_t i = 0; i < gc->PresenterCount(); ++i)
            if (auto* f = dynamic_cast<TGraphicalPresenterForm*>(gc->Presenter(i))) f->RefreshPicConsumersNow();
        MainFormServices().ShowMainDiagram(false);
        kx::test::ProcessEventsFor(800);
        saved = form.grab().save(siteFile, "PNG");
        MainFormServices().ShowMainDiagram(true);
        kx::test::ProcessEventsFor(800);
        saved = form.grab().save(overviewFile, "PNG") && saved;
    }
    return kx::test::ReportPicture(saved, siteFile);
}
