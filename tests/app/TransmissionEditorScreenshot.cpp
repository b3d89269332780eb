// "kx_tests_app --kx-child TransmissionEditorScreenshot <file.png> [grid]" starts the
// program with a second site, adds a heat line on the "Transmissions" node and enters it
// as a hydraulic pipe (1000 m, 200 mm) in the transmission editor with its capacity and
// loss preview, or ("grid") shows the transmissions overview grid, and saves a picture
// of the main window, for looking at it under a real (or virtual, Xvfb) X display; see
// docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/TransmissionForm.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

KX_TEST_CHILD(TransmissionEditorScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-transmission-editor.png"));
    const bool grid = args.value(1) == QLatin1String("grid");
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 900);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        SetCurrentKVMain(&alt);
        examples::NewItem<TSitedata>(alt, *alt.SubDataById(350), 0, "TSitedata", QStringLiteral("Site 2"));
        GetProjectIDCalc()->GetData()->SetIncludeTransmissionConstraints(true);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!dm) return 1;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.SubDataById(375)));
        dm->TreeView1Click();
        auto* node = dynamic_cast<TTransmissionBaseForm*>(DataTreeMenuForm());
        TTransmissionData* line = node ? node->AddNew(0, 0, kHeatFuelID, true) : nullptr;
        if (!line) return 1;
        if (auto* f = dynamic_cast<TTransmissionForm*>(ActiveDataForm(alt))) {
            f->rbHydraulic->click();
            for (auto [edit, text] : {std::pair{f->LengthOfTransmissionEdit, "1000"}, {f->InternalDiameterEdit, "200"},
                                      {f->PipeRoughnessEdit, "0.1"}, {f->SpecificHeatlossEdit, "0.5"},
                                      {f->GroundTempEdit, "8"}, {f->MaxVelocityEdit, "2"},
                                      {f->MaxPressureGradientEdit, "100"}}) {
                edit->setText(QLatin1String(text));
                emit edit->editingFinished();
            }
            if (grid) f->SetData();
        }
        if (grid) {
            for (const auto& item : dm->LeftSideMenu()->Items())
                if (item->SubId == 375) dm->LeftSideMenu()->tlMainClick(item->Node, false);
            kx::test::ProcessEventsFor(300);
            if (TKXDataOverviewBaseForm* g = dm->OverviewHost()->ActiveGrid(); g && g->imgExpand && !g->Expanded())
                g->imgExpand->click();
        }
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
