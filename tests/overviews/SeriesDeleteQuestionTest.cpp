// Deleting a time series from the time-series grid of the started program: the question
// names what uses the series (the markets that price by it, the demands that read it),
// "No" keeps the series and "Yes" deletes it. A unit deleted from the units grid names the
// payments whose formulas name it.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "sites/DemandData.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QToolButton>

namespace kx {
namespace {

class SeriesDeleteQuestion : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FForm->resize(1600, 1000);
        SetCurrentKVMain(&Alt());
        examples::BuildDistrictHeatingPlant(Alt(), {});
        Alt().ResetDataChanged();
    }
    void TearDown() override
    {
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    TKXDataMainForm* View() const { return dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt())); }
    // The grid of the left-side menu's row whose caption is Caption, clicked.
    TKXDataOverviewBaseForm* OpenRow(const QString& Caption)
    {
        View()->UpdateDataTree();
        QTest::qWait(100);
        TKXLeftSideMainForm* menu = View()->LeftSideMenu();
        QTreeWidgetItem* row = nullptr;
        for (const auto& item : menu->Items())
            if (item->Node->text(0) == Caption) row = item->Node;
        if (!row) {
            QStringList seen;
            for (const auto& item : menu->Items()) seen << item->Node->text(0);
            ADD_FAILURE() << "no row " << Caption.toStdString() << " in " << seen.join('|').toStdString();
            return nullptr;
        }
        QTest::mouseClick(menu->TreeList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          menu->TreeList()->visualItemRect(row).center());
        QTest::qWait(300);
        return View()->OverviewHost()->ActiveGrid();
    }
    uint32_t SeriesUid(const QString& Name) const
    {
        TExtCondCalc* ext = GetExtCondCalc();
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
            if (ext->GetWeather(i)->GetDataName() == Name) return ext->GetWeather(i)->UniqueID();
        return 0;
    }
    // The question "Delete" of the grid asks for the row of Series, answered with Button.
    QString DeleteAsked(TKXDataOverviewBaseForm* G, const QString& Series, const QString& Button)
    {
        TKXOverviewTreeList* tl = G->Grid();
        TKXOverviewRow* row = nullptr;
        for (TKXOverviewRow* r : tl->Model()->AllRows())
            if (r->Value(G->colName).toString() == Series) row = r;
        if (!row) {
            ADD_FAILURE() << "no row " << Series.toStdString();
            return QString();
        }
        const QModelIndex i = tl->Model()->IndexOf(row, G->colName);
        tl->scrollTo(i);
        QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
        QToolButton* del = nullptr;
        for (QToolButton* b : G->SelectedButtons() + G->OwnRibbonButtons())
            if (b->text() == QLatin1String("Delete")) del = b;
        if (!del || !del->isEnabled()) {
            ADD_FAILURE() << "no Delete button";
            return QString();
        }
        QString said;
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, Button);
        });
        del->click();
        return said;
    }
};

// Each user of a series is named in the question; a series nothing uses gets the plain
// question. "No" keeps the series, "Yes" deletes it.
TEST_F(SeriesDeleteQuestion, NamesTheMarketsAndDemandsThatUseTheSeries)
{
    using namespace examples;
    TPriorityPeriods& market = *GetMarketsCalc()->GetData(mmtWholesale, 0);
    const QString marketName = market.GetDataName();
    TExtCondWeather& regulating = AddHourlySeries(Alt(), EncodeDate(dh::Year, 1, 1), QStringLiteral("Regulating price"),
                                                  QStringLiteral("REGPRICE"), QStringLiteral("EUR/MWh"), {40, 45});
    market.SetRegulationID(regulating.UniqueID());
    AddHourlySeries(Alt(), EncodeDate(dh::Year, 1, 1), QStringLiteral("Heat base"), QStringLiteral("HEATBASE"),
                    QStringLiteral("MW"), {1, 2});
    // A demand entered as a function of a series, as the demand window's "Time series
    // function" takes it.
    TDemandData& town = AddHeatDemand(Alt(), EncodeDate(dh::Year, 1, 1), Alt().SubDataById(350)->SubData().Items(0).BaseData()->UniqueID(),
                                      QStringLiteral("Works"), {1, 1});
    town.SetDemandInputType(ditTimesSeriesFunc);
    town.SetFuncFormular(QStringLiteral("HEATBASE(_)*2"));
    TKXDataOverviewBaseForm* grid = OpenRow(QStringLiteral("External conditions"));
    ASSERT_NE(grid, nullptr);
    struct TCase {
        const char* Series;
        QString UsedBy;  // empty: nothing uses it
    };
    for (const TCase& c : {TCase{"Spot price", marketName}, TCase{"Regulating price", marketName},
                           TCase{"Heat base", QStringLiteral("Works")}, TCase{"Outdoor temperature", QString()}}) {
        const QString series = QLatin1String(c.Series);
        const QString asked = DeleteAsked(grid, series, QStringLiteral("No"));
        const QString question = QStringLiteral("Are you sure you want to delete %1?").arg(series);
        if (c.UsedBy.isEmpty()) {
            EXPECT_EQ(asked, question);
        } else {
            EXPECT_TRUE(asked.startsWith(series + QStringLiteral(" is used by "))) << asked.toStdString();
            EXPECT_TRUE(asked.section(QLatin1Char('.'), 0, 0).contains(c.UsedBy)) << asked.toStdString();
            EXPECT_TRUE(asked.endsWith(question)) << asked.toStdString();
        }
        EXPECT_NE(GetExtCondCalc()->GetWeatherUID(SeriesUid(series)), nullptr) << c.Series;
    }
    const uint32_t regulatingUid = regulating.UniqueID();
    DeleteAsked(grid, QStringLiteral("Regulating price"), QStringLiteral("Yes"));
    EXPECT_EQ(GetExtCondCalc()->GetWeatherUID(regulatingUid), nullptr);
}

// The example buys the gas of both units with "Input(CHP;Boiler;Gas)" and sells the power
// with "Output(CHP;Electricity)": each unit's question names the payments whose formulas
// name it, in any place of the list, since they fail once it is gone.
TEST_F(SeriesDeleteQuestion, AUnitsQuestionNamesThePaymentsWhoseFormulasNameIt)
{
    TKXDataOverviewBaseForm* grid = OpenRow(QStringLiteral("Energy conversion units"));
    ASSERT_NE(grid, nullptr);
    for (const auto& [unit, users] : {std::pair{examples::dh::Boiler, QStringLiteral("Gas purchase")},
                                      std::pair{examples::dh::Chp, QStringLiteral("Power sale, Gas purchase")}})
        EXPECT_EQ(DeleteAsked(grid, unit, QStringLiteral("No")),
                  QStringLiteral("%1 is used by %2.\nAre you sure you want to delete %1?").arg(unit, users));
}

}  // namespace
}  // namespace kx
