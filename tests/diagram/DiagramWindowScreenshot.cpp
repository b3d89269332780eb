// "kx_tests_diagram --kx-child PlantDiagramScreenshot <site.png> <overview.png>" starts
// the program with its main window on the two-site plant of the diagram tests, arranges
// the diagrams, shows site 1's diagram in its site window and then the site overview,
// and saves a picture of the main window for each, for looking at them under a real (or
// virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "diagram/GraphicalController.h"
#include "diagram/ui/DrawObjects.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "examples/PlantBuilding.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>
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

// "kx_tests_diagram --kx-child DiagramContextMenuScreenshot <file.png>": site 1's diagram
// of the two-site plant with the boiler selected and its context menu open, the whole
// screen as a picture (the menu is a window of its own); see docs/testing.md.
KX_TEST_CHILD(DiagramContextMenuScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-diagram-menu.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "menushot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.move(0, 0);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        SetCurrentKVMain(&alt);
        kx::test::BuildTwoSiteDiagramPlant(alt);
        TGraphicalController* gc = GetGraphicalController(&alt);
        if (!gc) return 1;
        gc->AutoArrangeAllForms();
        MainFormServices().ShowMainDiagram(false);
        kx::test::ProcessEventsFor(500);
        auto* f = dynamic_cast<TGraphicalPresenterForm*>(gc->GetPresenterFormBySiteId(examples::FirstSiteId(alt)));
        TGraphicalComponent* boiler = nullptr;
        for (TGraphicalComponent* c : f ? f->Components() : QList<TGraphicalComponent*>{})
            if (c->Name() == QLatin1String("Boiler")) boiler = c;
        if (!boiler) return 1;
        TSolidWithText* o = f->ObjectOf(boiler);
        o->SetFocused(true);
        const QPoint at = f->mapFromScene(QPointF(o->Left() + o->Width() / 2.0, o->Top() + o->Height() / 2.0));
        f->PrepareContextMenu(at);
        f->PopupMenuActivatedFromHeader()->popup(f->viewport()->mapToGlobal(at));
        kx::test::ProcessEventsFor(800);
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
        f->PopupMenuActivatedFromHeader()->hide();
    }
    return kx::test::ReportPicture(saved, file);
}
