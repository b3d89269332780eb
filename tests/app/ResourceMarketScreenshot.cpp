// "kx_tests_app --kx-child ResourceEditorScreenshot <file.png>" and
// "... --kx-child MarketEditorScreenshot <file.png>" start the program with its main
// window on the district-heating plant, show a resource in a user unit, or the plant's
// day-ahead market, in its data-entry window and save a picture of the main window, for
// looking at them under a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/FuelsForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "sites/PriorityPeriods.h"
#include "strategy/ui/Prio.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

#include <functional>

namespace {

// Shows the item Pick chooses in its window, lets Fill set a few values and saves the picture.
int EditorPicture(const QStringList& args, const char* Default, const std::function<kx::TKVBaseData*(kx::TKVMain&)>& Pick,
                  const std::function<void(kx::TKVBaseForm*)>& Fill)
{
    using namespace kx;
    const QString file = args.value(0, QLatin1String(Default));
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
        TKVBaseData* item = Pick(alt);
        if (!dm || !item) return 1;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(item)));
        dm->TreeView1Click();
        Fill(ActiveDataForm(alt));
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}

}  // namespace

KX_TEST_CHILD(ResourceEditorScreenshot)
{
    using namespace kx;
    return EditorPicture(
        args, "/tmp/kx-resource-editor.png",
        [](TKVMain& Alt) {
            return Alt.NewData(Alt.SubDataById(400), 0, true, QString(), QStringLiteral("Wood chips"),
                               QStringLiteral("TFuels"), QStringLiteral("TFuelsForm"));
        },
        [](TKVBaseForm* F) {
            auto* f = dynamic_cast<TFuelsForm*>(F);
            if (!f) return;
            f->cbUnitStr->setCurrentIndex(0);  // "Other"
            f->teUserUnit->setText(QStringLiteral("t"));
            f->chbCalorieValue->setChecked(true);
            f->ovcHeatValue->setValue(3.25);
            f->chbMoreUnits->setChecked(true);
            f->AddMoreUnitRow(QStringLiteral("m3"), 4);
            f->AddMoreUnitRow(QStringLiteral("kg"), 1000);
        });
}

KX_TEST_CHILD(MarketEditorScreenshot)
{
    using namespace kx;
    return EditorPicture(
        args, "/tmp/kx-market-editor.png",
        [](TKVMain& Alt) -> TKVBaseData* {
            TKVSubData* markets = Alt.SubDataById(690);
            for (int32_t i = 0; markets && i < markets->SubData().Count(); ++i)
                if (auto* m = dynamic_cast<TPriorityPeriods*>(markets->SubData().Items(i).BaseData())) return m;
            return nullptr;
        },
        [](TKVBaseForm* F) {
            auto* f = dynamic_cast<TPrio*>(F);
            if (!f) return;
            f->cbxCo2EmissionFactor->setChecked(true);
            f->teCO2ImportFactor->setText(QStringLiteral("0.25"));
            f->cbMarketRestrictions->setChecked(true);
            f->teMaxExportCapacity->setText(QStringLiteral("4"));
            f->teMaxImportCapacity->setText(QStringLiteral("10"));
        });
}
