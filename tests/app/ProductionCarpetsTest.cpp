// The report "Production, carpets" in the started program on the district-heating plant:
// the ribbon's button calculates and shows the selector; a unit's input cell opens the
// time-series investigator for that unit's series.
#include "app/ui/KXRibbon.h"
#include "overviews/ui/InvestigatorSelectorWnd.h"
#include "results/InvestigatorSelector.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"

#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Undoes in TearDown what the test leaves in global state, the investigator hook and the
// selector's window, even when an assertion ended the test early.
class ProductionCarpets : public TStartedPlantTest {
protected:
    ProductionCarpets() : TStartedPlantTest(QStringLiteral("carpets")) {}
    void TearDown() override
    {
        // The hook's lambda refers to locals of the test body, which are gone by now, so a later
        // call would write through dangling references.
        OnInvestigatorShown() = nullptr;
        if (TInvestigatorSelectorWnd* w = InvestigatorSelectorWnd()) w->close();
        TStartedPlantTest::TearDown();
    }
};

TEST_F(ProductionCarpets, TheRibbonsButtonShowsTheSelectorAndAUnitsInputCellOpensTheInvestigator)
{
    StartWithPlant();
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtProductionCarpets"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    TInvestigatorSelectorWnd* w = InvestigatorSelectorWnd();
    ASSERT_NE(w, nullptr) << "the selector's window shows";
    ASSERT_NE(w->Report, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_GE(w->cbYearInCalculation->count(), 1);
    EXPECT_EQ(w->tvProduction->horizontalHeaderItem(0)->text(), QStringLiteral("Priorities"));

    // The first consumption cell of a unit.
    int row = -1, column = -1;
    // Keys are (column, row), while the table's own calls take the row first. A cell counts only
    // with both an item and a series, in a column not marked as production; without a match both
    // indices stay -1.
    for (const auto& [key, cell] : w->Report->Cells)
        if (cell.Item && cell.Series && !w->Report->Columns[size_t(key.first)].Production) {
            column = key.first;
            row = key.second;
            break;
        }
    ASSERT_GE(row, 0) << "a unit consumes a carrier";
    EXPECT_EQ(w->tvProduction->item(row, column)->text(), w->Report->Text(column, row));
    TKVBaseData* investigated = nullptr;
    QString caption;
    // Set before the click, because the dialog is modal: the hook notes the data and title while
    // the form exists, then arranges its rejection so that the click can return.
    OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& inv) {
        investigated = inv.lData;
        caption = inv.windowTitle();
        DriveModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); });
    };
    w->tvProductionCellClick(row, column);
    ASSERT_NE(investigated, nullptr);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(investigated, (w->Report->Cells[{column, row}].Item));
    EXPECT_TRUE(caption.startsWith(investigated->GetDataName() + QStringLiteral(", "))) << caption.toStdString();
}

}  // namespace
}  // namespace kx::test
