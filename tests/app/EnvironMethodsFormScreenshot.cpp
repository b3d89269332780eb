// "kx_tests_app --kx-child EnvironMethodsFormScreenshot <file.png>" starts the program with
// its main window on the district-heating plant, adds an emission method below "CO2 and
// PEF intensity calculation", quick-fills it directly and saves a picture of the main
// window with the methods window, for looking at it under a real (or virtual, Xvfb) X
// display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/EnvironMethodsForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

KX_TEST_CHILD(EnvironMethodsFormScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-environ-methods-form.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 900);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        TKVSubData* env = alt.SubDataById(750);
        if (!dm || !env || env->SubData().Count() == 0) return 1;
        TKVBaseData* m = alt.NewData(&env->SubData().Items(0), 0, true, QStringLiteral("New"),
                                     QStringLiteral("CO2 and PEF intensity calculation"),
                                     QStringLiteral("TEnvirMethodsData"), QStringLiteral("TEnvironMethodsform"));
        if (!m) return 1;
        alt.SetName(alt.GetSubData(m), QStringLiteral("Town heat CO2"), false, false, true);
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(m)));
        dm->TreeView1Click();
        auto* f = dynamic_cast<TEnvironMethodsform*>(ActiveDataForm(alt));
        if (!f) return 1;
        f->bbtQuickFillDirect->click();
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
