// The electrolyser editor in the started program: the entries are stored, reopened equal
// and give the three rows of the standard curve; the chart shows the efficiency over load
// of those rows; invalid entries give the part's status messages; a minimal load that is
// no number stores nothing; and opening and leaving any of the electric units' editors
// leaves the unit unchanged.
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUWindFarm.h"
#include "foundation/axsDialogs.h"
#include "results/ui/GraphicResultFrm.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "tests/editors/ElectricUnitEditorsFixture.h"

#include <QtCharts/QAbstractSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCore/QPointF>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <vector>

namespace kx {
namespace {

// The lines of a percent-line definition: row 0 of the matrix holds the x values, each
// further row one line, column 0 being the label slot; points in ascending x.
struct TUnitChartLine {
    QString Name;
    std::vector<QPointF> Points;
};
// Turns the chart's matrix into lines that can be compared point by point. With a first row of
// (label, 100, 25, 20) and a second of (label, 65, 68.25, 0), the result is one line with the
// points (20, 0), (25, 68.25) and (100, 65).
std::vector<TUnitChartLine> UnitChartLines(const TGraphResultDefine& G)
{
    std::vector<TUnitChartLine> lines;
    const auto& m = G.FGraphDataSpec->FSeriesDataMat;
    // Row 0 is read for every line below, so an empty matrix has to return here; it gives no
    // lines.
    if (m.empty()) return lines;
    for (size_t r = 1; r < m.size(); ++r) {
        TUnitChartLine l;
        // Names have no entry for the x row, so matrix row 1 takes name 0. A missing name comes
        // back as an empty string.
        l.Name = G.FGraphDataSpec->FSeriesNameList.value(qsizetype(r - 1));
        // A row shorter or longer than the x row gives only the points for which both values
        // exist.
        for (size_t c = 1; c < std::min(m[0].size(), m[r].size()); ++c) l.Points.emplace_back(m[0][c], m[r][c]);
        // The sort is stable, so points with the same x keep their order in the matrix.
        std::stable_sort(l.Points.begin(), l.Points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        lines.push_back(std::move(l));
    }
    return lines;
}

// Adds the carriers an electrolyser needs besides electricity and heat to the example plant, and
// gives the tests a common set of valid entries and a readable form of the stored curve.
class ElectrolyzerEditor : public test::ElectricUnitEditors {
protected:
    void SetUp() override
    {
        // The base class has to run first, since it builds the plant the carriers are added to.
        ElectricUnitEditors::SetUp();
        for (const char* name : {"Hydrogen", "Water", "Oxygen"}) {
            auto& fuel = examples::NewItem<TFuels>(Alt(), examples::Node(Alt(), ridFuelDataCalc), 0, "TFuels",
                                                   QLatin1String(name));
            // Kilogram as the carriers' own unit is what the tests rely on when they expect
            // amounts in "kg/kg hydrogen".
            fuel.SetUnitName(QStringLiteral("kg"));
            fuel.SetUseUserUnit(true);
        }
    }
    // Each row's entries: "carrier in|out formula" (tab shown as ".").
    static QStringList Rows(const TEnergyPlant& U)
    {
        QStringList rows;
        const TOperState& s = *U.State0();
        for (int32_t r = 0; r < s.PowerCurve().Count(); ++r) {
            QStringList row;
            const TEnergyTypesColl& types = s.PowerCurve().Items(r).energyTypes();
            for (int32_t i = 0; i < types.Count(); ++i) {
                const TenergyType& t = types.Items(i);
                // An entry counts as input when its input side uses a formula; anything else is
                // shown as output. A stored tab stands for the decimal mark, so "PMax*0", tab,
                // "65" reads "PMax*0.65" here.
                const bool in = t.Input().UseEX();
                row << t.eName() + (in ? " in " : " out ") +
                           QString(in ? t.Input().StoredValueEx() : t.Output().StoredValueEx()).replace('\t', '.');
            }
            rows << row.join(", ");
        }
        return rows;
    }
    // Fills in a complete alkaline unit of 5 MW at 65 %. Water, oxygen and minimal load are left
    // alone, so each test adds only the options it is about.
    static void Enter(TEUElectrolyzerForm& F)
    {
        F.cbElectrolyzerType->setCurrentIndex(0);
        F.teElectricCapacity->setText("5");
        F.cbELecCapUnit->setCurrentText("MW");
        F.teElecToHydrogenEfficiency->setText("65");
        F.cbHydrogen->setCurrentText("Hydrogen");
    }
};

TEST_F(ElectrolyzerEditor, TheEntriesGiveTheThreeRowsOfTheStandardCurveAndReopenEqual)
{
    // With Danish settings the decimal mark is a comma, which tells the text shown apart from the
    // stored form. The fixture puts the earlier settings back in TearDown.
    SetFormatSettings(TFormatSettings::DaDK());
    TEnergyPlant& el = AddUnit(puElectrolyzer, "Electrolyser");
    auto* f = Open<TEUElectrolyzerForm>(&el);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cbElectricityInput->currentText(), "Electricity") << "the presets";
    EXPECT_EQ(f->cbHeatOutput->currentText(), "Heat");
    Enter(*f);
    f->teElectricCapacity->setText("4,5");  // the local decimal mark
    f->chkbxWaterInput->setChecked(true);
    f->cbWaterInput->setCurrentText("Water");
    EXPECT_EQ(f->laUnitWater->text(), "kg/kg hydrogen");
    // The two default amounts fit together: 8.94 kg of water less 7.94 kg of oxygen leaves 1 kg of
    // hydrogen.
    EXPECT_NEAR(f->ceWaterIn->value(), 8.94, 1e-9);
    f->chkbxOxygenOutput->setChecked(true);
    f->cbOxygenOutput->setCurrentText("Oxygen");
    EXPECT_EQ(f->laUnitOxygen->text(), "kg/kg hydrogen");
    EXPECT_NEAR(f->ceOxygenOut->value(), 7.94, 1e-9);
    f->cbxMininalLoad->setChecked(true);
    f->teMinimalLoad->setText("0,9");
    EXPECT_EQ(f->cxLabel2->text(), "MW");
    Store(f);

    // This refers to the unit's own data, so the checks after the second store read the new values
    // through it.
    const TElectrolyzerData& e = el.Electrolyzer();
    EXPECT_EQ(e.ElectricCapacity(), "4\t5") << "stored with a tab for the decimal mark";
    EXPECT_DOUBLE_EQ(e.ElecToHydrogenEff(), 65);
    EXPECT_DOUBLE_EQ(e.MinimalElecLoad(), 0.9);
    EXPECT_TRUE(e.WaterInputChecked());
    EXPECT_TRUE(e.OxygenOutputChecked());
    EXPECT_EQ(e.ElectricityInputID(), kElectricityFuelID);
    const QStringList rows = Rows(el);
    ASSERT_EQ(rows.size(), 3);
    // The rows are full load, part load and minimal load. At 4.5 MW the part-load row means 1.125
    // MW of electricity and 4.5 * 0.65 * 0.25 * 1.05, about 0.768 MW, of hydrogen. The last row
    // takes the typed 0.9 in place of a PMax formula and yields no hydrogen.
    EXPECT_TRUE(rows[0].startsWith("Electricity in PMax, Hydrogen out PMax*0.65, Water in (PMax*0.65)/")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("Electricity in PMax*0.25, Hydrogen out PMax*0.65*0.25*1.05,")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("Electricity in 0.9, Hydrogen out 0.9*0,")) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].contains("Oxygen out ")) << rows[2].toStdString();
    EXPECT_TRUE(el.State0()->EnableFormulars());

    // Unchecking water input clears its carrier; the store writes none.
    f->chkbxWaterInput->setChecked(false);
    EXPECT_EQ(f->cbWaterInput->currentIndex(), -1);
    f->cbElectrolyzerType->setCurrentIndex(1);
    Store(f);
    EXPECT_FALSE(e.WaterInputChecked());
    // An ID of 0 stands for no carrier chosen.
    EXPECT_EQ(e.WaterInputID(), 0u);
    EXPECT_EQ(e.ElectrolyzerType(), eltPolymer);
    // Oxygen now follows hydrogen directly, which shows that the water entry has left the row. The
    // factors 0.27 and 1.15 are those of the polymer type.
    EXPECT_TRUE(Rows(el)[1].startsWith("Electricity in PMax*0.27, Hydrogen out PMax*0.65*0.27*1.15, Oxygen"));
    // The editor is left before the project is saved, so that the save works from stored data and
    // not from an open editor.
    Leave();

    SaveCloseReopen();
    // The earlier unit and editor belong to the project that was closed, so the unit is looked up
    // again by its name.
    TEnergyPlant* again = Unit("Electrolyser");
    ASSERT_NE(again, nullptr);
    auto* g = Open<TEUElectrolyzerForm>(again);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cbElectrolyzerType->currentIndex(), 1);
    EXPECT_EQ(g->teElectricCapacity->text(), "4,5");
    EXPECT_EQ(g->cbELecCapUnit->currentText(), "MW");
    EXPECT_EQ(g->teElecToHydrogenEfficiency->text(), "65");
    EXPECT_EQ(g->cbHydrogen->currentText(), "Hydrogen");
    EXPECT_FALSE(g->chkbxWaterInput->isChecked());
    EXPECT_TRUE(g->chkbxOxygenOutput->isChecked());
    EXPECT_EQ(g->cbOxygenOutput->currentText(), "Oxygen");
    EXPECT_TRUE(g->cbxMininalLoad->isChecked());
    EXPECT_EQ(g->teMinimalLoad->text(), "0,9");
    EXPECT_EQ(Rows(*again).size(), 3);
}

TEST_F(ElectrolyzerEditor, TheChartShowsTheEfficiencyOverLoadOfTheThreeRows)
{
    TEnergyPlant& el = AddUnit(puElectrolyzer, "Electrolyser");
    auto* f = Open<TEUElectrolyzerForm>(&el);
    ASSERT_NE(f, nullptr);
    Enter(*f);
    // Alkaline at 65 %: full load 100 % at 65 %, part load 25 % at 65 * 1.05, and the
    // minimal-load row (20 % of the capacity) that produces nothing.
    const std::vector<TUnitChartLine> lines = UnitChartLines(f->PowercurvesGraphData());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Name, "Alkaline");
    ASSERT_EQ(lines[0].Points.size(), 3u);
    // In ascending load the minimal-load point comes first. Of the 5 MW entered, 20 % is 1 MW and
    // 25 % is 1.25 MW, and 65 * 1.05 gives 68.25 %.
    const double expected[][2] = {{20, 0}, {25, 65 * 1.05}, {100, 65}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(lines[0].Points[i].x(), expected[i][0], 1e-9) << i;
        EXPECT_NEAR(lines[0].Points[i].y(), expected[i][1], 1e-9) << i;
    }
    // The editor's preview is the result graph window, inside the chart box.
    ASSERT_NE(f->PowercurvesGraph->Chart1->chart(), nullptr);
    EXPECT_EQ(f->PowercurvesGraph->parentWidget(), f->gbChart);
    QStringList shown;
    // The chart also holds a series for its tool, which is no line of the definition and is left
    // out of the comparison.
    for (QAbstractSeries* s : f->PowercurvesGraph->Chart1->chart()->series())
        if (s->objectName() != "ChartTool1") shown << s->name();
    EXPECT_EQ(shown, QStringList{"Alkaline"});
    EXPECT_EQ(f->PowercurvesGraphData().FGraphDataSpec->FGraphName, "Efficiency vs Load");
    // The polymer membrane: part load 27 % at 65 * 1.15, minimum 4 %.
    f->cbElectrolyzerType->setCurrentIndex(1);
    // The definition is read again after the type changes. The part-load efficiency is now 74.75
    // %, and the minimum of 4 % is 0.2 MW of the 5 MW.
    const std::vector<TUnitChartLine> pem = UnitChartLines(f->PowercurvesGraphData());
    ASSERT_EQ(pem.size(), 1u);
    ASSERT_EQ(pem[0].Points.size(), 3u);
    EXPECT_NEAR(pem[0].Points[0].x(), 4, 1e-9);
    EXPECT_NEAR(pem[0].Points[1].x(), 27, 1e-9);
    EXPECT_NEAR(pem[0].Points[1].y(), 65 * 1.15, 1e-9);
    // Nothing has been stored in this test, so the unit still has 0 although the chart was drawn
    // with 65.
    EXPECT_EQ(el.Electrolyzer().ElecToHydrogenEff(), 0) << "the chart works on a copy";
}

TEST_F(ElectrolyzerEditor, InvalidEntriesGiveThePartsStatusMessages)
{
    TEnergyPlant& el = AddUnit(puElectrolyzer, "Electrolyser");
    auto* f = Open<TEUElectrolyzerForm>(&el);
    ASSERT_NE(f, nullptr);
    Enter(*f);
    // The entries start out without messages, so each message below comes from the one change made
    // before it.
    EXPECT_TRUE(f->StatusMessages().isEmpty()) << f->StatusMessages().join('\n').toStdString();
    // The messages are fetched anew at each call and searched as one text, so their order and
    // number do not matter.
    const auto has = [f](const char* Text) {
        return f->StatusMessages().join('\n').contains(QLatin1String(Text));
    };
    f->teElectricCapacity->setText("five");
    EXPECT_TRUE(has("Electric capacity not valid"));
    // The valid capacity is put back before the next entry is spoiled.
    f->teElectricCapacity->setText("5");
    f->cbHydrogen->setCurrentIndex(-1);
    f->teElecToHydrogenEfficiency->setText("66");  // any entry runs the check
    EXPECT_TRUE(has("Hydrogen output not selected"));
    f->cbHydrogen->setCurrentText("Hydrogen");
    f->chkbxWaterInput->setChecked(true);
    EXPECT_TRUE(has(" Water input checked but no fuel selected"));
    f->chkbxOxygenOutput->setChecked(true);
    EXPECT_TRUE(has("Oxygen output checked but no fuel selected"));
    EXPECT_EQ(f->laStatus->text(), f->StatusMessages().join('\n'));
    f->cbOxygenOutput->setCurrentText("Oxygen");
    EXPECT_FALSE(has("Oxygen output checked")) << "choosing the carrier renews the status";
    // With water input checked and no water carrier, another hydrogen carrier changes
    // neither the labels nor the chart.
    const QString label = f->laUnitWater->text();
    const size_t points = UnitChartLines(f->PowercurvesGraphData()).front().Points.size();
    // Water serves here merely as some other carrier for the hydrogen box; the water input itself
    // is still ticked with nothing chosen.
    f->cbHydrogen->setCurrentText("Water");
    EXPECT_EQ(f->laUnitWater->text(), label);
    EXPECT_EQ(UnitChartLines(f->PowercurvesGraphData()).front().Points.size(), points);
}

TEST_F(ElectrolyzerEditor, AMinimalLoadThatIsNoNumberStoresNothing)
{
    TEnergyPlant& el = AddUnit(puElectrolyzer, "Electrolyser");
    auto* f = Open<TEUElectrolyzerForm>(&el);
    ASSERT_NE(f, nullptr);
    Enter(*f);
    Store(f);
    // The first store may have set the flag. It is cleared so that the last check speaks only of
    // the refused store.
    el.SetCalcChanged(false);
    QStringList shown;
    // The handler is global and the one set here refers to a local list, so the previous one is
    // kept and put back before the test ends.
    const auto saved = OnShowMsgDlgForm;
    OnShowMsgDlgForm = [&](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
        shown << Msg;
        return mrOk;
    };
    // The new efficiency is valid in itself. It is entered along with the bad minimal load to show
    // that one bad entry holds back the whole store.
    f->teElecToHydrogenEfficiency->setText("70");
    f->cbxMininalLoad->setChecked(true);
    f->teMinimalLoad->setText("a lot");
    EXPECT_TRUE(f->StatusMessages().join(' ').contains("'a lot' is not a valid floating point value"));
    EXPECT_FALSE(f->CheckDataBeforeClose());
    f->SetData();
    OnShowMsgDlgForm = saved;
    // Two messages are expected from the closing check and the store together, and the second must
    // name the text that could not be converted.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.value(1).contains("'a lot' is not a valid floating point value"));
    EXPECT_DOUBLE_EQ(el.Electrolyzer().ElecToHydrogenEff(), 65) << "nothing is stored";
    EXPECT_FALSE(el.Electrolyzer().MinimalElecLoadChecked());
    EXPECT_FALSE(el.GetCalcChanged());
}

TEST_F(ElectrolyzerEditor, OpeningAndLeavingAnElectricUnitsEditorChangesNothing)
{
    TEnergyPlant& hp = AddUnit(puElHeatPump, "Heat pump");
    TEnergyPlant& wf = AddUnit(puWindfarm, "Wind farm");
    TEnergyPlant& el = AddUnit(puElectrolyzer, "Electrolyser");
    // Opening the next unit leaves the editor before it, which stores that editor's entries; the
    // last one is stored by Leave.
    auto* h = Open<TEUHeatPumpForm>(&hp);
    ASSERT_NE(h, nullptr);
    h->edElectricalCapacity->setValue(2);
    h->edHeatPumpCOP->setValue(3);
    auto* w = Open<TEUWindfarmfrm>(&wf);
    ASSERT_NE(w, nullptr);
    w->PastePowerCurve("3;0\n12;2000\n");
    auto* e = Open<TEUElectrolyzerForm>(&el);
    ASSERT_NE(e, nullptr);
    Enter(*e);
    Leave();
    for (TEnergyPlant* u : {&hp, &wf, &el}) {
        // An empty curve would compare equal to itself and prove nothing, so each unit must have
        // stored one first.
        ASSERT_GT(u->State0()->PowerCurve().Count(), 0) << u->GetDataName().toStdString() << " stored its curve";
        // The flags are cleared after the real entries are stored, so only the second visit, in
        // which nothing is entered, could set them again.
        u->SetCalcChanged(false);
        u->SetChanged(false);
        // Taken before the second visit, since leaving the editor stores it again. A curve rebuilt
        // from the entries has to come out the same.
        const QString curve = FirstStateSignature(*u);
        Click(Alt().GetSubData(u));
        Leave();
        EXPECT_FALSE(u->GetCalcChanged()) << u->GetDataName().toStdString();
        EXPECT_EQ(FirstStateSignature(*u), curve) << u->GetDataName().toStdString();
    }
}

}  // namespace
}  // namespace kx
