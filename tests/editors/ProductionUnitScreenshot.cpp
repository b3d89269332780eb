// "kx_tests_editors --kx-child ProductionUnitScreenshot <file.png> [Operational]" starts
// the program with its main window on the district-heating plant, shows the CHP unit in
// the production-unit editor with three load lines (or its Operational page with a
// non-availability period) and saves a picture of the main window; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/AnnualNonAvailForm.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/EUProductionUnit.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>

// Returns 1 when the program does not start or when the data form, the CHP node or its editor is
// not found; otherwise the result comes from ReportPicture. The steps build on each other: the
// plant is made current, its node is selected in the tree, and only then is there an editor to
// fill and photograph.
KX_TEST_CHILD(ProductionUnitScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-production-unit.png"));
    const bool operational = args.value(1) == QLatin1String("Operational");
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        // The form lives in an inner block, so it is destroyed before the picture is reported and
        // while the startup object still exists. The flag for the saved picture is declared
        // outside for that reason.
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        TKVSubData* node = nullptr;
        // The walk does not stop at a match, so with several nodes of that name the last one
        // visited would be used.
        ForEachNodePreOrder(*alt.SubDataById(600), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == examples::dh::Chp) node = &N;
        });
        if (!dm || !node) return 1;
        // The plant was built after the form was shown, so tree and model are refreshed before the
        // node's index is looked up.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(node));
        dm->TreeView1Click();
        auto* f = dynamic_cast<TEUProductionUnit*>(ActiveDataForm(alt));
        if (!f) return 1;
        f->ccbFuelOutputs->SetChecked(f->ccbFuelOutputs->IndexOfText(QStringLiteral("Electricity")), true);
        f->btnAddClick();
        f->btnAddClick();
        // Columns are found by key, after the electricity output has been ticked, so no fixed
        // positions are assumed.
        const int gas = f->ColumnOfKey(QStringLiteral("Gas_FuelCons"));
        const int heat = f->ColumnOfKey(QStringLiteral("Heat_FuelProd"));
        const int elec = f->ColumnOfKey(QStringLiteral("Electricity_FuelProd"));
        // Each line holds gas, heat and electricity. The first turns 8.6 into 4 + 3.6 = 7.6, about
        // 88 percent, and the other two come out nearly the same.
        const char* cells[3][3] = {{"8.6", "4", "3.6"}, {"6.5", "3", "2.7"}, {"4.3", "2", "1.8"}};
        for (int k = 0; k < 3; ++k) {
            f->SetCellText(k + 1, gas, QLatin1String(cells[k][0]));
            f->SetCellText(k + 1, heat, QLatin1String(cells[k][1]));
            f->SetCellText(k + 1, elec, QLatin1String(cells[k][2]));
        }
        if (operational) {
            f->pcTechAndOper->setCurrentIndex(1);
            f->vOperationDep->setChecked(true);
            TAnnualNonAvailForm& na = *f->FAnnualNonAvailFrm;
            na.showAnNonAvail->setChecked(true);
            // One long yearly period, thirteen and a half days in July, and one short weekly one,
            // four hours on a Monday morning.
            na.AddPeriodRow(EncodeDateTime(2025, 7, 1, 6, 0, 0, 0), EncodeDateTime(2025, 7, 14, 18, 0, 0, 0), "Yearly");
            na.AddPeriodRow(EncodeDateTime(2025, 1, 6, 8, 0, 0, 0), EncodeDateTime(2025, 1, 6, 12, 0, 0, 0), "Weekly");
        }
        // Lets pending layout and paint events run before the window is grabbed.
        test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return test::ReportPicture(saved, file);
}
