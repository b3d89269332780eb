// "kx_tests_overviews --kx-child UnitsGridScreenshot <file.png>" starts the program with
// its main window, builds a plant of a boiler, a CHP, a heat pump and a heat store, opens
// the energy conversion units' grid from the left-side menu with one cell changed and
// saves a picture of the main window; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewECUForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "units/StStorageFuelData.h"

#include <QtWidgets/QToolButton>

// Builds a small plant at the first site, opens the units' grid on it and grabs the main window
// while one edit is still waiting for Apply. The fuel is created before the units that burn it,
// and the tree is updated once all items exist. Any step that cannot go on returns 1, otherwise
// ReportPicture turns the result of saving into the return value.
KX_TEST_CHILD(UnitsGridScreenshot)
{
    using namespace kx;
    using namespace kx::examples;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-units-grid.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "unitsshot") != 0) return 1;
    bool saved = false;
    {
        // Lives in its own block, so the window is destroyed before startup is.
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!dm) return 1;
        const uint32_t site = FirstSiteId(alt);
        // Created first, because the boiler and the CHP refer to the fuel by this id.
        const uint32_t gas = NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", "Gas").UniqueID();
        AddUnit(alt, site, puBoiler, "Peak boiler", "Gas", gas, 11, 10, nullptr);
        // 20 in and 9 heat out come from the arguments; the callback adds electricity to the power
        // curve, with 0 in and 8 out.
        TEnergyPlant& chp = AddUnit(alt, site, puCHP, "CHP", "Gas", gas, 20, 9,
                                    [](TEnergyPlant&, TPowerCurve& pc) { AddCurveEntry(pc, "Electricity", 0, 8); });
        // The second output is tied to the electricity carrier by id. The dictionary update has to
        // follow, since the outputs have changed.
        chp.State0()->FuelOutputIDs().SetItem(1, kElectricityFuelID);
        chp.UpdateEnergyTypeFuelDic(false);
        TEnergyPlant& hp =
            AddUnit(alt, site, puElHeatPump, "Heat pump", "Electricity", kElectricityFuelID, 2, 6, nullptr);
        // The heat pump keeps its capacities in data of its own, so 2 and 6 are given here as well
        // as in the call above.
        hp.HeatPump().SetElectricalCapacity(2);
        hp.HeatPump().SetMaxHeatCapacity(6);
        auto& store = NewItem<TStStorageFuelData>(alt, Node(alt, ridStorageDataCalc), 0, "TStStorageFuelData", "Store");
        // Same site as the units, and heat as its content, so it can take the heat they produce.
        store.SetSiteID(site);
        store.SetFuelId(kHeatFuelID);
        store.SetMaxCapacity(50);
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 600) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        kx::test::ProcessEventsFor(500);
        auto* grid = dynamic_cast<TKXDataOverviewECUForm*>(dm->OverviewHost()->ActiveGrid());
        if (!grid) return 1;
        grid->imgExpand->click();
        TKXOverviewModel* m = grid->Grid()->Model();
        // Changes the CHP's priority in the model only. Apply is never called, so the picture
        // shows the cell as an edit still waiting.
        for (TKXOverviewRow* r : m->AllRows())
            if (r->Value(grid->colName).toString() == QLatin1String("CHP"))
                m->setData(m->IndexOf(r, grid->colPriority), QStringLiteral("High"), Qt::EditRole);
        // Lets the window repaint with the expanded grid and the changed cell before it is
        // grabbed.
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
