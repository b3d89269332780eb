// The monthly report's rows through its copy-as-data table, for the first and the
// second year of a project that starts in July.
#include "tests/results/ResultsFixture.h"

#include <QtCore/QFile>

#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "foundation/ReportClipBoardData.h"
#include "results/MonthReport.h"
#include "results/ResultsRegister.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

// On a mismatch, what the report gave is written into the folder that KX_TEST_ACTUAL_DIR
// names (the test's own temporary folders are gone when it ends).
std::string WriteActualFile(const QString& AName, const QByteArray& AData)
{
    const QString dir = qEnvironmentVariable("KX_TEST_ACTUAL_DIR");
    if (dir.isEmpty()) return "set KX_TEST_ACTUAL_DIR to keep the report's table";
    QFile f(dir + "/" + AName);
    if (f.open(QIODevice::WriteOnly)) f.write(AData);
    return ("the report's table: " + f.fileName()).toStdString();
}

class MonthReportTest : public ResultsProject {
protected:
    // Over the shared project: gas bought in Nm3 (0.5 MWh each) with a further unit of
    // 0.25 t per Nm3, CO2 from the gas (0.2 t per MWh), the carriers' monthly sums that
    // the resources read, a heat tank charged and discharged through an inlet and an
    // outlet (90 % each way; 100 in, 81 out in the first month, so nothing is left) with
    // its full-discharge cycles, and a
    // simple heat pit that loses 2.5 MWh a month.
    void SetUp() override
    {
        ResultsProject::SetUp();
        TKVSubData& stores = ConvRootNode(*Main, "TKVBaseData", ridStorageDataCalc);
        auto addStore = [&](const char* AName) -> TStStorageFuelData& {
            auto& node = static_cast<TKVSubData&>(stores.SubData().AddItem());
            node.SetDataClassName(QStringLiteral("TStStorageFuelData"));
            auto& st = static_cast<TStStorageFuelData&>(*node.BaseData());
            st.SetDataName(QString::fromLatin1(AName));
            st.Initialize(0);
            st.SetSiteID(Site->UniqueID());
            return st;
        };
        TStStorageFuelData& tank = addStore("Tank");
        tank.SetUseCharging(true);
        tank.SetInletEfficiency(90);
        tank.SetOutletEfficiency(90);
        TStStorageFuelData& pit = addStore("Pit");
        pit.SetIncludeLoss(true);
        TStorageDataCalc& storeCalc = *GetStorageDataCalc();
        storeCalc.UpdateInternalData(0, 0);
        storeCalc.InitializeResultArrays(18);
        for (int32_t m = 0; m < 18; ++m) pit.GetMStorageLoss().SetItem(m, 2.5);
        tank.GetMInput().SetItem(0, 100);
        tank.GetMOutput().SetItem(0, 81);
        tank.GetMInput().SetItem(13, 40);
        tank.GetMOutput().SetItem(13, 30);
        for (auto [m, cycles] : {std::pair{0, 0.5}, std::pair{5, 0.25}, std::pair{13, 0.75}, std::pair{15, 1.0}})
            tank.GetMCycles().SetItem(m, cycles);
        Settings()->muMassCO2Str = QStringLiteral("MetricTons");
        UnitsServices().CO2FactorCheckedFromFuel = [](uint32_t FuelId) { return FuelId == 900; };
        TFuelDataCalc& fuels = *GetFuelDataCalc();
        fuels.SetFullPeriodCalculated(true);
        TFuels& gas = *fuels.GetData(4);
        gas.SetUseUserUnit(true);
        gas.SetUnitName(QStringLiteral("Nm3"));
        gas.SetThermalValue(0.5f);
        gas.SetHeatValueChecked(true);
        gas.ThermalValueInSettingUnitCalculated = 0.5;
        TFuelUnitItem& tons = gas.MoreUnits().Add();
        tons.NameStr = QStringLiteral("t");
        tons.Value = 0.25;
        TEnergyPlantCalc& c = *GetEnergyPlantCalc();
        for (int32_t m = 0; m < 18; ++m) {
            const double gasMWh = c.GetMFuelConsumption2(m, 0, 4, fctAll);
            c.SetMFuelConsumption2(m, 0, 4, fctEnergy, gasMWh);
            Boiler->MCO2Prod().SetItem(m, 0.2 * gasMWh);
            gas.MFuelConsumption().SetItem(m, gasMWh);
            fuels.GetData(0)->MFuelProduction().SetItem(m, c.GetMFuelProduction2(m, 0, 0, fctAll));
        }
    }

    QString TableOf(int32_t Year)
    {
        TMonthReport r;
        r.SetYearNdx(Year);
        r.GetData(true, false);
        r.FillTable();
        // From the report's own heading on: the base's head lines carry the time of day.
        const QStringList lines = r.ClipBoardData()->Lines();
        qsizetype first = 0;
        while (first < lines.size() && !lines[first].startsWith("Calculated period")) ++first;
        return lines.mid(first).join("\r\n");
    }
};

TEST_F(MonthReportTest, HeadingsStartWithTheMonthOfTheYearsBeginning)
{
    TMonthReport r;
    r.GetData(true, false);
    EXPECT_EQ(r.TheMonths[0], "Jul");
    EXPECT_EQ(r.TheMonths[11], "Jun");
    EXPECT_TRUE(r.NeedCalculation());
}

TEST_F(MonthReportTest, CopyAsDataTableEqualsTheGoldenFile)
{
    for (int32_t y : {0, 1}) {
        QFile golden(DataFile(QStringLiteral("results/monthreport_year%1.txt").arg(y)));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        const QByteArray table = TableOf(y).toUtf8();
        EXPECT_EQ(table, golden.readAll()) << WriteActualFile(QStringLiteral("monthreport_year%1.txt").arg(y), table);
    }
}

TEST_F(MonthReportTest, OpensByItsIdThroughTheReportFactory)
{
    RepFormDataRegister().Clear();
    RepFormDataRegister().RegisterReportForm(QStringLiteral("TMonthReport"), QStringLiteral("Energy conversion, monthly"),
                                             300, etDepending);
    RegisterResultsUnits();
    EXPECT_EQ(CreateReportFormByID(301), nullptr);
    EXPECT_EQ(CreateReportFormByClassName(QStringLiteral("TNoSuchReport")), nullptr);
    // The results are there already (power series present): no calculation, the report
    // prints at once for the year asked.
    QString title;
    int32_t year = -1;
    ReportServices().ExecutePrintedReport = [&](const QString& Title, TReportRowPrintEvent, TOrientation Orientation,
                                                TKVBaseReportForm* RepForm, bool DirectPreview) {
        title = Title;
        year = RepForm ? RepForm->YearNdx() : -1;
        EXPECT_EQ(Orientation, poLandScape);
        EXPECT_TRUE(DirectPreview);
    };
    EXPECT_EQ(OpenReportByID(300, 1), TShowReportOutcome::ShowReport);
    EXPECT_EQ(title, "Energy conversion, monthly");
    EXPECT_EQ(year, 1);
    ReportServices() = {};
    ReleaseOpenedReportForms();
    FinalizeResultsUnits();
    EXPECT_EQ(CreateReportFormByID(300), nullptr);
    RepFormDataRegister().Clear();
}

}  // namespace
}  // namespace kx::test
