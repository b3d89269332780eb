// "kx_tests_app --kx-child StorageEditorScreenshot <file.png>" starts the program with its
// main window on the district-heating plant, adds a thermal store on the "Storages"
// node, enters a tank of 100 m3 between 90 and 50 degrees with charging and the default
// losses, and saves a picture of the main window, for looking at it under a real (or
// virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/StStorageBaseForm.h"
#include "editors/ui/StStorageFuelCapacityForm.h"
#include "editors/ui/StStorageFuelForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "units/StStorageFuelData.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

KX_TEST_CHILD(StorageEditorScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-storage-editor.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 900);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!dm) return 1;
        // What "Add thermal storage" of the node makes, opened as a click on it opens it.
        TKVBaseData* item = alt.NewData(alt.SubDataById(650), skThermal, true, QStringLiteral("New"),
                                        StorageKindToText(skThermal), QStringLiteral("TStStorageFuelData"),
                                        QStringLiteral("TStStorageFuelForm"));
        if (!item) return 1;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(item)));
        dm->TreeView1Click();
        if (auto* f = dynamic_cast<TStStorageFuelForm*>(ActiveDataForm(alt))) {
            TStStorageFuelCapacityForm& cap = *f->CapacityControls();
            for (auto [edit, text] : {std::pair{cap.edVolVolume, "100"}, {cap.edVolTempTop, "90"},
                                      {cap.edVolTempBottom, "50"}, {cap.edVolMinStoragePct, "10"}}) {
                edit->setText(QLatin1String(text));
                emit edit->editingFinished();
            }
            if (!f->chbCharging->isChecked()) f->chbCharging->click();
            f->teChargeCapacityEx->setText(QStringLiteral("2"));
            f->teDischargeCapacityEx->setText(QStringLiteral("2"));
            if (!f->chbStorageLoss->isChecked()) f->chbStorageLoss->click();
        }
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
