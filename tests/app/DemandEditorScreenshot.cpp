// "kx_tests_app --kx-child DemandEditorScreenshot <file.png>" starts the program with its
// main window on the district-heating plant, shows a new heat demand in the demand editor
// with a fixed annual amount split into monthly amounts and a weekly profile, and saves a
// picture of the main window, for looking at it under a real (or virtual, Xvfb) X
// display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/DemandForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "sites/DemandData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDate>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeView>

KX_TEST_CHILD(DemandEditorScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-demand-editor.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        TKVBaseData* item = alt.NewData(alt.SubDataById(500), int32_t(DemandTypeToFuelId(dtHeat)), true,
                                        QStringLiteral("New"), QStringLiteral("Heat demand"),
                                        QStringLiteral("TDemandData"), QStringLiteral("TDemandForm"));
        if (!dm || !item) return 1;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(item)));
        dm->TreeView1Click();
        if (auto* f = dynamic_cast<TDemandForm*>(ActiveDataForm(alt))) {
            f->rbFixed->click();
            if (f->vWeatherDependend->isChecked()) f->vWeatherDependend->click();
            f->VDemandFrom->setDate(QDate(examples::dh::Year, 1, 1));
            f->vDemand->setText(QStringLiteral("40000"));
            f->vDemandExit();
            f->chbFixedDemandProfile->click();
            f->rbWeekly->click();
            f->SetProfileRows({{2, 0.25, 1.2}, {2, 0.75, 0.8}, {7, 0.5, 0.6}, {8, 0.5, 0.5}});
        }
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
