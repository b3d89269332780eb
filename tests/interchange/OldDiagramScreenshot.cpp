// "kx_tests_interchange --kx-child OldDiagramScreenshot <file.png>" writes the two-site
// plant in the stored form of version 5.0.1 (older symbol places, colours, a fuel bus and
// transmission icons), opens it in the main window and saves a picture of site 1's
// converted diagram; for looking at it under a real or virtual (Xvfb) display, see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "diagram/GraphicalController.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "tests/app/StartedProgram.h"
#include "tests/interchange/OldDiagramProject.h"
#include "tests/support/TestSupport.h"

KX_TEST_CHILD(OldDiagramScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-old-diagram.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "oldshot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        SetCurrentKVMain(&alt);
        const std::vector<test::TOldSymbol> old = test::BuildOldDiagramPlant(alt);
        const QString project = kx::test::NewTempFolder("oldshot-project") + QStringLiteral("/plant-5.0.1.kxp");
        test::SaveInOldDiagramForm(project, QStringLiteral("5.0.1"), old);
        form.UnMarkDataChanged();
        if (!form.CloseBtnClick() || !form.LoadProject(project, false)) return 1;
        // The site symbols show their diagrams' miniatures.
        if (TGraphicalController* gc = GetGraphicalController(KVMainList().Items(0)))
            for (int32_t i = 0; i < gc->PresenterCount(); ++i)
                if (auto* f = dynamic_cast<TGraphicalPresenterForm*>(gc->Presenter(i))) f->RefreshPicConsumersNow();
        MainFormServices().ShowMainDiagram(false);
        kx::test::ProcessEventsFor(800);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
