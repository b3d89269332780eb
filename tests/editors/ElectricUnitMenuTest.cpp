// The units grid's "Production unit" menu adds heat pumps, wind farms and electrolysers
// that open, in the data dialog, in their own editors with the presets of their type.
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUWindFarm.h"
#include "overviews/ui/KXDataOverviewECUForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "tests/editors/ElectricUnitEditorsFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>

namespace kx {
namespace {

using test::ElectricUnitEditors;

// Each case runs from menu entry to dialog to stored node. The strings captured in the open dialog
// prove which editor came up and which carrier it was preset with, and the node found afterwards
// proves that the same class name was kept on the new unit.
TEST_F(ElectricUnitEditors, TheAddUnitMenuOpensEachElectricUnitInItsEditor)
{
    auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
    ASSERT_NE(dm, nullptr);
    dm->UpdateDataTree();
    // Choosing node 600 in the side menu brings up the units grid, which the assertion after the
    // wait confirms before the menu is looked up.
    for (const auto& item : dm->LeftSideMenu()->Items())
        if (item->SubId == 600) dm->LeftSideMenu()->tlMainClick(item->Node, false);
    QTest::qWait(200);
    ASSERT_NE(dynamic_cast<TKXDataOverviewECUForm*>(dm->OverviewHost()->ActiveGrid()), nullptr);
    auto* units = FForm->findChild<QMenu*>("ProductionUnitMenu");
    ASSERT_NE(units, nullptr);
    struct TCase {
        const char* Entry;
        int32_t Type;
        const char* Editor;
        const char* Shown;  // the preset carrier the editor shows
    };
    const TCase cases[] = {
        {"Electric Heat Pump", puElHeatPump, "TEUHeatPumpForm", "Heat"},
        {"Wind Farm", puWindfarm, "TEUWindfarmfrm", "Electricity"},
        {"Electrolyzer", puElectrolyzer, "TEUElectrolyzerForm", "Electricity"},
    };
    for (const TCase& c : cases) {
        QString editor, shown;
        // The handler is handed over before the entry is triggered, since the modal dialog has to
        // be read and closed while it is open. If it holds none of the three editors, both strings
        // stay empty and the expectations fail.
        test::DriveModal([&](QWidget* w) {
            if (auto* h = w->findChild<TEUHeatPumpForm*>()) {
                editor = h->FormClassName();
                shown = h->cbOutputEnergyType->currentText();
            } else if (auto* wf = w->findChild<TEUWindfarmfrm*>()) {
                editor = wf->FormClassName();
                shown = wf->cbOutputEnergyType->currentText();
            } else if (auto* e = w->findChild<TEUElectrolyzerForm*>()) {
                editor = e->FormClassName();
                // An electrolyser consumes electricity, so its preset is read from the input box,
                // not from an output box.
                shown = e->cbElectricityInput->currentText();
            }
            test::ClickButton(w, QStringLiteral("OK"));
        });
        for (QAction* a : units->actions())
            if (a->text() == QLatin1String(c.Entry)) a->trigger();
        EXPECT_EQ(editor, c.Editor) << c.Entry;
        EXPECT_EQ(shown, c.Shown) << c.Entry;
        // The walk does not stop at a match, so node ends as the last unit of this type in
        // pre-order.
        TKVSubData* node = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(600), [&](TKVSubData& N) {
            if (auto* u = dynamic_cast<TEnergyPlant*>(N.BaseData()); u && u->PUType() == c.Type) node = &N;
        });
        ASSERT_NE(node, nullptr) << c.Entry;
        EXPECT_EQ(node->FormClassName, c.Editor);
    }
}

}  // namespace
}  // namespace kx
