// The solar unit editors in the started program: units of the three solar types open in
// their editors from the data tree, entries are stored and reopened equal after the
// project is saved (expressions with a tab for the local decimal comma, the PV module
// texts as typed), the photovoltaic module count, the collector's incidence-angle
// modifier against its closed form (and in the started modifier window), the tube
// table's limits and order, the shading and radiation rules of the solar base, and the
// refusal to close without an output carrier.
#include "document/KVBaseDataTypes.h"
#include "document/RootDataRegister.h"
#include "editors/ui/EUSolarForms.h"
#include "examples/PlantBuilding.h"
#include "formula/ui/KxChartView.h"
#include "formula/FunctionList.h"
#include "foundation/axsDialogs.h"
#include "sites/EnergyCarrierIds.h"
#include "tests/editors/ElectricUnitEditorsFixture.h"
#include "timeseries/ExtCondWeather.h"
#include "sites/FuelDataCalc.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlantCalc.h"
#include "units/ui/IAMGraphicFrm.h"

#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>

#include <cmath>

namespace kx {
namespace {

// The fixture for the solar editors. It swaps the message and file dialog hooks for handlers that
// answer at once: a message goes into FShown and is answered with mrOk, a file dialog gets
// FChoose. A test can therefore press buttons that would open a dialog and then check the texts.
class SolarUnitEditor : public test::ElectricUnitEditors {
protected:
    void SetUp() override
    {
        ElectricUnitEditors::SetUp();
        FSavedDlg = OnShowMsgDlgForm;
        // The handler holds this, and gtest destroys the fixture after each test, so TearDown has
        // to put FSavedDlg back before then.
        OnShowMsgDlgForm = [this](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
            FShown << Msg;
            return mrOk;
        };
        // With FChoose empty the handler returns false and no file is chosen. One handler serves
        // opening and saving, so a test that saves and then loads reads back the very file it
        // wrote.
        auto choose = [this](const QString&, const QString&, const QString&, QString& File) {
            File = FChoose;
            return !FChoose.isEmpty();
        };
        BaseFormHooks().OpenFileName = choose;
        BaseFormHooks().SaveFileName = choose;
    }
    void TearDown() override
    {
        // The file hooks are emptied rather than restored, since SetUp kept no earlier value for
        // them, unlike the message handler.
        BaseFormHooks().OpenFileName = {};
        BaseFormHooks().SaveFileName = {};
        // ShownIAM leaves its hook installed when it returns. Clearing it here keeps it from
        // running in a later test.
        IAMGraphicShownHook() = nullptr;
        OnShowMsgDlgForm = FSavedDlg;
        ElectricUnitEditors::TearDown();
    }
    // Adds 24 hourly values of 100 W/m² from 1 January 2024. The latitude is the parameter because
    // its sign decides the hemisphere, on which the orientation label depends; the longitude is 10
    // in each case. The series is returned so that a test can compare its UniqueID with the stored
    // one.
    TExtCondWeather& Radiation(const QString& Name, const QString& Symbol, double Latitude)
    {
        TExtCondWeather& w = examples::AddHourlySeries(Alt(), EncodeDate(2024, 1, 1), Name, Symbol,
                                                       QStringLiteral("W/m²"), std::vector<double>(24, 100.0));
        w.SetLatitude(Latitude);
        w.SetLongitude(10);
        return w;
    }
    // Chooses an entry by its exact, case-sensitive text. A missing entry fails the test, but
    // ASSERT_GE returns from this function only: the caller goes on with the old choice, and
    // further failures may follow from the first.
    static void Select(QComboBox* C, const QString& Text)
    {
        const int i = C->findText(Text);
        ASSERT_GE(i, 0) << Text.toStdString();
        C->setCurrentIndex(i);
    }
    // The first power curve's entries as "carrier=formula[unit]".
    static QStringList Outputs(TEnergyPlant& U)
    {
        QStringList l;
        TEnergyTypesColl& t = U.State0()->PowerCurve().Items(0).energyTypes();
        // An output without an expression leaves nothing between the equals sign and the bracket,
        // as in "Heat=[MW]", so a comparison with the full text also proves that the formula is in
        // use.
        for (int32_t i = 0; i < t.Count(); ++i)
            l << t.Items(i).eName() + "=" + (t.Items(i).Output().UseEX() ? t.Items(i).Output().StoredValueEx() : "") +
                     "[" + t.Items(i).Output().puAsString() + "]";
        return l;
    }
    // The series the modifier window showed (the window is closed at once).
    std::vector<TChartSeriesData> ShownIAM(const std::function<void()>& Click)
    {
        std::vector<TChartSeriesData> shown;
        // The series are copied while the form still exists. The reject is queued, so it runs from
        // the event loop after this hook has returned and does not close the window in the middle
        // of being shown.
        IAMGraphicShownHook() = [&shown](TIAMGraphicForm& F) {
            for (int32_t i = 0; i < F.Chart1->SeriesCount(); ++i) shown.push_back(F.Chart1->Series(i)->Data());
            QMetaObject::invokeMethod(&F, [&F] { F.reject(); }, Qt::QueuedConnection);
        };
        // The result is filled during this call, so Click must open the window before it returns.
        // If no window came up the vector stays empty, which is why callers assert its size before
        // indexing.
        Click();
        return shown;
    }
    decltype(OnShowMsgDlgForm) FSavedDlg;
    // Collects the messages over a whole test. Clear it before a step whose messages are to be
    // compared as a complete list.
    QStringList FShown;
};

TEST_F(SolarUnitEditor, APhotovoltaicPlantIsStoredAndReopenedEqualUnderADecimalComma)
{
    // Set before the editor is opened, so that both loading and typing work with the comma.
    SetFormatSettings(TFormatSettings::DaDK());
    TExtCondWeather& rad = Radiation("Global radiation", "GLOB", 55.7);
    TEnergyPlant& pv = AddUnit(puSolarPV, "PV");
    auto* f = Open<TEUSolarVoltaicform>(&pv);
    ASSERT_NE(f, nullptr);
    // isHidden asks for the widget's own hidden state, whatever its parents do.
    EXPECT_TRUE(f->capAsGraphicsButton->isHidden());
    EXPECT_EQ(f->laInclination->text(), "Inclination of photovoltaic");

    f->edInclinationEx->setText("32,5");
    f->edOrientationEx->setText("-15");
    f->rbAggregatedRadiation->setChecked(true);
    Select(f->cbDirectOrAggregatedRad, "Global radiation");
    Select(f->cbTemperatures, "Outdoor temperature");
    f->cbPUnit->setCurrentText("MW");
    f->tePMaxEx->setText("250,5");
    f->teTempCoeffPowerEX->setText("-0,45");
    f->teNOCTEx->setText("45,5");
    f->teAggregatedLossesEx->setText("14,5");
    f->edInstalledCapacity->setValue(1.5);
    Select(f->cbOutputEnergyType, "Electricity");
    // A unit that held another output keeps only the chosen one.
    TenergyType& stale = pv.State0()->PowerCurve().Items(0).energyTypes().Add();
    // Added to the data after the editor was opened and before Store, so Store has a foreign entry
    // to remove. The comparison of Outputs with a one-element list below would fail if "Heat"
    // survived.
    stale.SeteName("Heat");
    Store(f);

    const TSolarUnitData& s = pv.SolarUnit();
    // The tab takes the place of the decimal separator, so "32,5" becomes "32\t5" and is shown
    // with the comma again on loading. "-15" has no separator and stays as it is.
    EXPECT_EQ(s.InclinationEx(), "32\t5");
    EXPECT_EQ(s.OrientationEx(), "-15");
    EXPECT_TRUE(s.AggregatedRadFlag());
    EXPECT_EQ(uint32_t(s.DirectOrAggregatedRadTSID()), rad.UniqueID());
    // 0 stands for no series; with aggregated radiation there is no separate diffuse one.
    EXPECT_EQ(s.DiffuseRadTSID(), 0);
    EXPECT_EQ(s.PMaxEx(), "250,5") << "stored as typed";
    EXPECT_EQ(s.NOCTEx(), "45,5") << "stored as typed";
    EXPECT_EQ(s.TempCoeffPowerEx(), "-0\t45");
    EXPECT_EQ(s.PowerLossesEx(), "14\t5");
    EXPECT_DOUBLE_EQ(s.InstalledElecCapacity(), 1.5);
    // Not entered above, so this checks that storing leaves the reflection factor at 0.2.
    EXPECT_DOUBLE_EQ(s.ReflectionFactor(), 0.2);
    // The user picks just the carrier and the unit; the formula is supplied by the editor. The
    // carrier, the column unit and the fuel ID checked next have to agree with each other.
    EXPECT_EQ(Outputs(pv), QStringList{"Electricity=xyzSolarElecProd[MW]"});
    EXPECT_EQ(pv.State0()->PowerCurve().Items(0).ColumnUnit(pvElProd), "MW");
    EXPECT_EQ(pv.State0()->FuelOutputIDs()[0], kElectricityFuelID);
    EXPECT_TRUE(pv.State0()->EnableFormulars());
    Leave();

    // The project is closed here, so pv, s, f and rad must not be used afterwards. The unit is
    // looked up again by its name and its editor opened anew.
    SaveCloseReopen();
    TEnergyPlant* again = Unit("PV");
    ASSERT_NE(again, nullptr);
    auto* g = Open<TEUSolarVoltaicform>(again);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->edInclinationEx->text(), "32,5");
    EXPECT_EQ(g->edOrientationEx->text(), "-15");
    EXPECT_TRUE(g->rbAggregatedRadiation->isChecked());
    // isVisibleTo tells whether the box would show if the form did, so the check does not depend
    // on the form being on screen.
    EXPECT_FALSE(g->cbDiffuseRadiation->isVisibleTo(g));
    EXPECT_EQ(g->laSymbol2->text(), "Aggregated radiation");
    EXPECT_EQ(g->cbDirectOrAggregatedRad->currentText(), "Global radiation");
    EXPECT_EQ(g->cbTemperatures->currentText(), "Outdoor temperature");
    EXPECT_EQ(g->tePMaxEx->text(), "250,5");
    EXPECT_EQ(g->teTempCoeffPowerEX->text(), "-0,45");
    EXPECT_EQ(g->teNOCTEx->text(), "45,5");
    EXPECT_EQ(g->teAggregatedLossesEx->text(), "14,5");
    EXPECT_DOUBLE_EQ(g->edInstalledCapacity->value(), 1.5);
    EXPECT_EQ(g->cbPUnit->currentText(), "MW");
    EXPECT_EQ(g->cbOutputEnergyType->currentText(), "Electricity");
}

// The count is the capacity in watts over the power of one module: 1 MW is 1,000,000 W, and with
// 250 W each that gives 4000 modules; 2.5 MW at 400 W gives 6250. A maximum power of 0, or a text
// that cannot be evaluated, gives 0 instead of a division by zero.
TEST_F(SolarUnitEditor, ThePhotovoltaicModuleCountIsTheCapacityOverTheModulesMaximumPower)
{
    TEnergyPlant& pv = AddUnit(puSolarPV, "PV");
    auto* f = Open<TEUSolarVoltaicform>(&pv);
    ASSERT_NE(f, nullptr);
    f->cbPUnit->setCurrentText("MW");
    Select(f->cbOutputEnergyType, "Electricity");
    Store(f);  // the power curve now counts in MW
    struct TCase {
        const char* PMax;
        double Capacity, Modules;
    };
    const TCase cases[] = {{"250", 1, 4000}, {"0", 1, 0}, {"no such symbol +", 1, 0}, {"400", 2.5, 6250}};
    for (const TCase& c : cases) {
        f->tePMaxEx->setText(QLatin1String(c.PMax));
        // The capacity is first moved away by 1 and then set to the wanted value. The first three
        // cases share the capacity 1, and setting a field to the value it already has would be no
        // change and would start no recount.
        f->edInstalledCapacity->setValue(c.Capacity + 1);
        f->edInstalledCapacity->setValue(c.Capacity);
        EXPECT_DOUBLE_EQ(f->edNumberOfPV->value(), c.Modules) << c.PMax;
    }
    // The maximum power alone does not recount until the capacity is left.
    f->tePMaxEx->setText("500");
    // Still 2,500,000 W / 400 W from the last case, although the text now says 500.
    EXPECT_DOUBLE_EQ(f->edNumberOfPV->value(), 6250);
    // Leaving the capacity field is called by hand here; it recounts with the new power: 2,500,000
    // W / 500 W = 5000.
    f->edInstalledCapacityExit();
    EXPECT_DOUBLE_EQ(f->edNumberOfPV->value(), 5000);
    // Opening and leaving without an edit changes nothing.
    Store(f);
    // The Store before this has taken over the pending edits, so from here the flag tells what the
    // next Store alone does.
    pv.SetCalcChanged(false);
    Store(f);
    EXPECT_FALSE(pv.GetCalcChanged());
    f->tePMaxEx->setText("550");
    Store(f);
    EXPECT_TRUE(pv.GetCalcChanged()) << "the module's power changes the yield";
    // Stored so that the shared editor was last showing kW, a unit the next plant must not
    // inherit.
    f->cbPUnit->setCurrentText("kW");
    Store(f);
    Leave();

    // The next unit shows its own curve's unit, not the one the editor showed last.
    TEnergyPlant& next = AddUnit(puSolarPV, "PV 2");
    auto* g = Open<TEUSolarVoltaicform>(&next);
    // The same form object comes back, so its fields still carry the last unit's state unless
    // loading overwrites them. That is what the check of the unit box is for.
    ASSERT_EQ(g, f) << "one editor serves every PV unit";
    // A new unit's curve may have no column unit yet; the editor then has to show MW.
    const QString own = next.State0()->PowerCurve().Items(0).ColumnUnit(pvElProd);
    EXPECT_EQ(g->cbPUnit->currentText(), own.isEmpty() ? QStringLiteral("MW") : own);
}

TEST_F(SolarUnitEditor, TheSolarBaseKeepsTheShadingGeometryAndTheRadiationRules)
{
    // One latitude below zero and one exactly on the equator, to pin down on which side 0 falls.
    Radiation("Beam south", "BS", -33.9);
    Radiation("Beam equator", "BE", 0);
    TExtCondWeather& diffuse = Radiation("Diffuse", "DIF", 50);
    TEnergyPlant& c = AddUnit(puSolarCollector, "Field");
    TSolarUnitData& s = c.SolarUnit();
    // Written straight into the data, past the editor's bounds: a height of 0 cannot come from the
    // field, whose lowest value is 1. The other numbers differ from what the form shows with
    // shading off, so an unwanted overwrite would be seen.
    s.SetUnitHeight(0);
    s.SetInclinationGround(7);
    s.SetNumberOfRows(4);
    s.SetDistanceBetweenRows(12);
    s.SetOrientationGround(-20);
    auto* f = Open<TEUSolarHeatCollectorform>(&c);
    ASSERT_NE(f, nullptr);
    // Shading off: only the height is loaded (and never below 1).
    EXPECT_DOUBLE_EQ(f->edUnitHeight->value(), 1);
    // The unit holds 4 rows, but with shading off they are not loaded and the field shows 1.
    EXPECT_EQ(f->edNumberOfRows->value(), 1);
    EXPECT_FALSE(f->gbArrayShading->isVisibleTo(f));
    f->edUnitHeight->setValue(0.5);
    Select(f->cbOutputEnergyType, "Heat");
    Store(f);
    // The form showed 1 row and a height of 1, yet the data keep 4 rows, a distance of 12 and a
    // height of 0. Storing must skip these fields while shading is off, or opening a unit would
    // destroy its geometry.
    EXPECT_EQ(s.NumberOfRows(), 4);
    EXPECT_DOUBLE_EQ(s.DistanceBetweenRows(), 12);
    EXPECT_DOUBLE_EQ(s.UnitHeight(), 0) << "shading off leaves the geometry as it was";

    f->cbArrayShading->setChecked(true);
    EXPECT_TRUE(f->gbArrayShading->isVisibleTo(f));
    f->edUnitHeight->setValue(0.5);
    // What is typed is never refused: a number out of range becomes the bound, a text
    // that is no number the minimum.
    const std::pair<const char*, double> typed[] = {{"letters", 1}, {"700", 500}, {"0,5", 1}, {"12.25", 12.25}};
    // With bounds of 1 and 500, "700" ends at 500 and "12.25" stays. "0,5" ends at 1 whether it is
    // read as 0.5, which is below the minimum, or as no number at all.
    for (const auto& [text, value] : typed) {
        // Selects the old number so that the keys replace it instead of being added to it.
        f->edDistBetweenRows->selectAll();
        QTest::keyClicks(f->edDistBetweenRows, QLatin1String(text));
        // Return commits the typed text; the value is read after that.
        QTest::keyClick(f->edDistBetweenRows, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(f->edDistBetweenRows->value(), value) << text;
    }
    // The bounds also hold for values set from code, not just for typed ones.
    f->edDistBetweenRows->setValue(700);
    EXPECT_DOUBLE_EQ(f->edDistBetweenRows->value(), 500) << "the bound";
    f->edNumberOfRows->setValue(3);
    Store(f);
    EXPECT_DOUBLE_EQ(s.UnitHeight(), 1) << "a height below 1 is stored as 1";
    EXPECT_DOUBLE_EQ(s.DistanceBetweenRows(), 500);
    EXPECT_EQ(s.NumberOfRows(), 3);
    EXPECT_EQ(f->edNumberOfRows->value(), 3) << "with shading on the rows are loaded";

    // The hemisphere of the radiation series names the orientation's reference.
    const std::pair<const char*, const char*> hemispheres[] = {{"Beam south", "(Deviation from North)"},
                                                              {"Beam equator", "(Deviation from South)"}};
    // Latitude -33.9 lies in the southern hemisphere, where the reference is North. Latitude 0
    // counts with the northern one and gives South.
    for (const auto& [series, label] : hemispheres) {
        Select(f->cbDirectOrAggregatedRad, QLatin1String(series));
        EXPECT_EQ(f->laDeviationFromSouth->text(), QLatin1String(label)) << series;
    }
    // Direct and diffuse, then aggregated: the diffuse choice goes.
    f->rbDirectandDiffuse->setChecked(true);
    EXPECT_TRUE(f->cbDiffuseRadiation->isVisibleTo(f));
    Select(f->cbDiffuseRadiation, "Diffuse");
    Store(f);
    EXPECT_EQ(uint32_t(s.DiffuseRadTSID()), diffuse.UniqueID());
    EXPECT_EQ(f->cbDiffuseRadiation->currentText(), "Diffuse");
    // Switching the radio button clears the choice at once, to index -1; the stored ID becomes 0
    // only with the Store that follows.
    f->rbAggregatedRadiation->setChecked(true);
    EXPECT_EQ(f->cbDiffuseRadiation->currentIndex(), -1);
    Store(f);
    EXPECT_EQ(s.DiffuseRadTSID(), 0);
    EXPECT_TRUE(s.AggregatedRadFlag());
}

// Two things are put into the unit that the editor does not show as such: the dependence flags and
// a constant forward temperature of 85 behind a chosen series. Both must survive a Store, which
// writes the power curve and the temperatures anew.
TEST_F(SolarUnitEditor, AFlatPlateFieldIsStoredAndReopenedEqual)
{
    TExtCondWeather& rad = Radiation("Global radiation", "GLOB", 55.7);
    TEnergyPlant& c = AddUnit(puSolarCollector, "Field");
    // Two unequal values, so that both a reset and a change of length would be noticed.
    const TLongintAr flags = [&] {
        TLongintAr a(2);
        a.SetItem(0, 5);
        a.SetItem(1, 9);
        return a;
    }();
    c.State0()->PPDepControlFlags().Assign(flags);
    c.SolarUnit().SetForwardTemperature(85);
    auto* f = Open<TEUSolarHeatCollectorform>(&c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cbAreaUnit->currentText(), "m²");
    EXPECT_FALSE(f->laAreaInMeter->isVisibleTo(f));
    f->edTotalArea->setValue(5000);
    f->cbAreaUnit->setCurrentText("ft²");
    EXPECT_TRUE(f->laAreaInMeter->isVisibleTo(f));
    // 5000 ft² at 0.09290304 m² each are 464.515 m². That shows as 464.5 here, and as 465 when the
    // editor has just loaded the unit.
    EXPECT_EQ(f->laAreaInMeter->text(), "(464.5 m²)") << "one decimal after a change of the unit";
    f->edN0->setValue(0.8);
    f->edK0->setValue(3.5);
    f->edK1->setValue(0.015);
    f->edIncidenceCoefficient->setValue(3.6);
    Select(f->cobForwardTemp, "Global radiation");
    // A chosen series takes the place of the constant, so the field for the constant is hidden.
    EXPECT_FALSE(f->edForwardTemp->isVisibleTo(f));
    f->edReturnTemp->setValue(42.5);
    Select(f->tempSideComboBox, "demand");
    EXPECT_TRUE(f->edDropTemp->isVisibleTo(f));
    f->edDropTemp->setValue(4);
    f->edPipeLoss->setValue(3);
    f->rbAggregatedRadiation->setChecked(true);
    Select(f->cbDirectOrAggregatedRad, "Global radiation");
    Select(f->cbOutputEnergyType, "Heat");
    Store(f);

    const TSolarUnitData& s = c.SolarUnit();
    EXPECT_DOUBLE_EQ(s.TotalArea(), 5000);
    // The unit is stored under a name, not under the text "ft²" shown in the box.
    EXPECT_EQ(s.TotalAreaUnitStr(), "SquareFeet");
    EXPECT_EQ(s.ForwardTemperatureWeather(), rad.UniqueID());
    EXPECT_FLOAT_EQ(s.ForwardTemperature(), 85) << "a series keeps the stored constant";
    EXPECT_FLOAT_EQ(s.ReturnTemperature(), 42.5);
    EXPECT_TRUE(s.TempOnDemandSide());
    EXPECT_FLOAT_EQ(s.TempDropOverExchanger(), 4);
    EXPECT_FALSE(s.IsTube());
    EXPECT_EQ(Outputs(c), QStringList{"Heat=xyzSolarHeatProd[MW]"});
    EXPECT_EQ(c.State0()->PPDepControlFlags().Count(), 2) << "the dependence flags are kept";
    EXPECT_EQ(c.State0()->PPDepControlFlags()[1], 9);

    // The collector side stores no drop, whatever the field holds.
    Select(f->tempSideComboBox, "collector");
    // The field still holds the 4 entered before; the collector side makes Store write 0 instead.
    Store(f);
    EXPECT_FALSE(s.TempOnDemandSide());
    EXPECT_FLOAT_EQ(s.TempDropOverExchanger(), 0);
    Leave();

    SaveCloseReopen();
    TEnergyPlant* again = Unit("Field");
    ASSERT_NE(again, nullptr);
    auto* g = Open<TEUSolarHeatCollectorform>(again);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cbAreaUnit->currentText(), "ft²");
    EXPECT_EQ(g->laAreaInMeter->text(), "(465 m²)") << "no decimals right after loading";
    EXPECT_DOUBLE_EQ(g->edN0->value(), 0.8);
    EXPECT_DOUBLE_EQ(g->edK1->value(), 0.015);
    EXPECT_DOUBLE_EQ(g->edIncidenceCoefficient->value(), 3.6);
    // The mode was never switched above, so the modifier comes back as a coefficient.
    EXPECT_TRUE(g->rbIncidenceAngleCoeff->isChecked());
    EXPECT_EQ(g->cobForwardTemp->currentText(), "Global radiation");
    // No series was chosen for the return temperature; the box then shows this entry and the
    // number field counts.
    EXPECT_EQ(g->cobReturnTemp->currentText(), "<Constant>");
    EXPECT_DOUBLE_EQ(g->edReturnTemp->value(), 42.5);
    EXPECT_EQ(g->tempSideComboBox->currentText(), "collector");
    EXPECT_FALSE(g->edDropTemp->isVisibleTo(g));
    EXPECT_DOUBLE_EQ(g->edPipeLoss->value(), 3);
    EXPECT_EQ(g->cbOutputEnergyType->currentText(), "Heat");
}

// Both directions follow from K(50°) = 1 - tan(25°)^c, and so c = ln(1 - K50) / ln(tan 25°). With
// c = 3.6 and tan 25° = 0.4663 the power is 0.0642 and K50 is 0.936. Only the field of the chosen
// mode can be edited; the other one is derived from it by UpdateIncidence.
TEST_F(SolarUnitEditor, TheIncidenceModifiersCoefficientAndValueAt50DegreesFollowEachOther)
{
    TEnergyPlant& c = AddUnit(puSolarCollector, "Field");
    auto* f = Open<TEUSolarHeatCollectorform>(&c);
    ASSERT_NE(f, nullptr);
    const double tan25 = std::tan(25 * M_PI / 180);
    f->edIncidenceCoefficient->setValue(3.6);
    f->UpdateIncidence();
    EXPECT_NEAR(f->edIncidence50->value(), 1 - std::pow(tan25, 3.6), 1e-5);
    EXPECT_NEAR(f->edIncidence50->value(), 0.936, 5e-4);
    EXPECT_FALSE(f->edIncidence50->isEnabled());

    f->rbIncidence50->setChecked(true);
    EXPECT_TRUE(f->edIncidence50->isEnabled());
    EXPECT_FALSE(f->edIncidenceCoefficient->isEnabled());
    struct TCase {
        double K50, Coefficient;
    };
    // The two ends need care. K50 = 1 asks for the logarithm of 0, which has no finite value, and
    // the coefficient stops at 100. K50 = 0 gives ln(1) = 0 and so the coefficient 0. This case
    // comes last because the window opened next uses it.
    for (const TCase& k : {TCase{0.936, std::log(1 - 0.936) / std::log(tan25)}, TCase{1, 100}, TCase{0, 0}}) {
        f->edIncidence50->setValue(k.K50);
        f->UpdateIncidence();
        EXPECT_NEAR(f->edIncidenceCoefficient->value(), k.Coefficient, 1e-5) << k.K50;
    }
    EXPECT_NEAR(std::log(1 - 0.936) / std::log(tan25), 3.6, 0.01);
    // K50 = 0 gives the coefficient 0, and the started modifier window 0 at every angle.
    const std::vector<TChartSeriesData> shown = ShownIAM([&] { f->buAsGraphics->click(); });
    ASSERT_GE(shown.size(), 1u);
    // One point for each whole degree from 1 to 90, so the angle deg is found at index deg - 1.
    ASSERT_EQ(shown[0].Y.size(), 90u);
    // With c = 0 the power is 1 at each of these angles, and 1 - 1 leaves 0.
    for (double y : shown[0].Y) EXPECT_DOUBLE_EQ(y, 0);

    // In 50-degree mode only the value at 50 degrees is stored.
    c.SolarUnit().SetIncidenceAngleModCoef(2.5);
    f->edIncidence50->setValue(0.9);
    f->UpdateIncidence();
    Select(f->cbOutputEnergyType, "Heat");
    Store(f);
    EXPECT_FALSE(c.SolarUnit().IncidenceAngleModSavedAsCoeff());
    EXPECT_DOUBLE_EQ(c.SolarUnit().IncidenceAngleMod50(), 0.9);
    EXPECT_DOUBLE_EQ(c.SolarUnit().IncidenceAngleModCoef(), 2.5);
    EXPECT_TRUE(f->rbIncidence50->isChecked());

    // The graph of a coefficient against K(θ) = 1 − tan(θ/2)^c.
    f->rbIncidenceAngleCoeff->setChecked(true);
    f->edIncidenceCoefficient->setValue(3.6);
    const std::vector<TChartSeriesData> curve = ShownIAM([&] { f->buAsGraphics->click(); });
    ASSERT_GE(curve.size(), 1u);
    ASSERT_EQ(curve[0].Y.size(), 90u);
    // deg * π / 360 is half the angle in radians. At 90 degrees the tangent of 45 degrees is 1 and
    // K is 0; 1 and 90 check the ends of the index range.
    for (int deg : {1, 50, 89, 90})
        EXPECT_NEAR(curve[0].Y[size_t(deg - 1)], 1 - std::pow(std::tan(deg * M_PI / 360), 3.6), 1e-12) << deg;
}

TEST_F(SolarUnitEditor, TheTubeTableKeepsOneToTenEntriesInItsOwnOrder)
{
    TEnergyPlant& t = AddUnit(puTubeSolarCollector, "Tubes");
    auto* f = Open<TEUSolarHeatTubeCollectorform>(&t);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->gbIAM->isVisibleTo(f));
    EXPECT_FALSE(f->laK1->isVisibleTo(f));
    // Column 0 holds the row captions, so entry n stands in column n and the column count is the
    // number of entries plus one. Row 0 is the angle, rows 1 and 2 are its two modifiers.
    QTableWidget* grid = f->gridIAM;
    ASSERT_EQ(grid->columnCount(), 11) << "a new tube unit has ten entries";
    EXPECT_EQ(grid->item(1, 0)->text(), "Kθ(θT)");
    EXPECT_DOUBLE_EQ(grid->item(0, 10)->data(Qt::EditRole).toDouble(), 90);
    EXPECT_DOUBLE_EQ(grid->item(1, 10)->data(Qt::EditRole).toDouble(), 0);

    f->btAddIAMDegree->click();
    EXPECT_EQ(FShown, QStringList{"Collumn not inserted. There is a maximum of 10 columns"});
    EXPECT_EQ(grid->columnCount(), 11);

    // Removing the focused entry down to one; the last is refused.
    FShown.clear();
    // Nine removals, each of column 1, so the entries go from the front and the 90-degree one is
    // left.
    for (int n = 10; n > 1; --n) {
        // The focus has to be set in each round, because a removal resets lastFocusedIAMDegreeNdx
        // to -1.
        grid->setCurrentCell(0, 1);
        f->btRemoveIAMDegree->click();
        EXPECT_EQ(f->lastFocusedIAMDegreeNdx, -1);
    }
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_DOUBLE_EQ(grid->item(0, 1)->data(Qt::EditRole).toDouble(), 90);
    EXPECT_TRUE(FShown.isEmpty());
    grid->setCurrentCell(0, 1);
    f->btRemoveIAMDegree->click();
    EXPECT_EQ(FShown, QStringList{"Not possible to have 0 entries"});
    EXPECT_EQ(grid->columnCount(), 2);
    f->btRemoveIAMDegree->click();  // no entry focused: nothing happens
    EXPECT_EQ(grid->columnCount(), 2);

    // "Add" inserts before the focused column, or first when none is focused.
    auto setEntry = [grid](int Column, double Degree, double T, double L) {
        grid->item(0, Column)->setData(Qt::EditRole, Degree);
        grid->item(1, Column)->setData(Qt::EditRole, T);
        grid->item(2, Column)->setData(Qt::EditRole, L);
    };
    // Nothing is focused, so the new entry goes to column 1 and 90 degrees moves to column 2.
    // Focusing 2 and then 3 before the next two clicks puts 50 and 70 in front of the 90 each
    // time, which gives 0, 50, 70, 90.
    f->btAddIAMDegree->click();
    setEntry(1, 0, 1, 1);
    grid->setCurrentCell(0, 2);
    f->btAddIAMDegree->click();
    setEntry(2, 50, 0.95, 0.9);
    // The caption column and the entries 0, 50 and 90.
    ASSERT_EQ(grid->columnCount(), 4);
    grid->setCurrentCell(0, 3);
    f->btAddIAMDegree->click();
    setEntry(3, 70, 0.8, 0.7);
    Select(f->cbOutputEnergyType, "Heat");
    t.SetCalcChanged(false);
    Store(f);
    TSolarUnitData& s = t.SolarUnit();
    EXPECT_TRUE(s.IsTube());
    ASSERT_EQ(s.IncModDegrees().Count(), 4);
    // The last modifier, 0, belongs to the 90-degree entry that came with the new unit and was
    // never edited.
    const double degrees[] = {0, 50, 70, 90}, thetaT[] = {1, 0.95, 0.8, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(s.IncModDegrees()[i], degrees[i]) << i;
        EXPECT_DOUBLE_EQ(s.IncModKThetaT()[i], thetaT[i]) << i;
    }
    EXPECT_TRUE(t.GetCalcChanged());

    // An edit of the table alone marks the unit changed; an unchanged store does not
    // (once the set-up table has taken the new output's rows, one store later).
    Store(f);
    t.SetCalcChanged(false);
    Store(f);
    EXPECT_FALSE(t.GetCalcChanged());
    // Column 2 is the second entry, 50 degrees, which is index 1 in the stored list.
    grid->item(1, 2)->setData(Qt::EditRole, 0.9);
    Store(f);
    EXPECT_TRUE(t.GetCalcChanged());
    EXPECT_DOUBLE_EQ(s.IncModKThetaT()[1], 0.9);
    // The started modifier window shows both curves over the table's angles.
    const std::vector<TChartSeriesData> shown = ShownIAM([&] { f->btIAMTableAsGraphics->click(); });
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].X.size(), 4u);

    // Stored by the flat-plate editor, the same unit is no tube.
    Leave();
    // The form class name of the tree entry decides which editor opens. It is changed after Leave,
    // so that the next opening takes it up.
    Alt().GetSubData(&t)->FormClassName = QStringLiteral("TEUSolarHeatCollectorform");
    auto* flat = Open<TEUSolarHeatCollectorform>(&t);
    ASSERT_NE(flat, nullptr);
    Store(flat);
    // Whether the unit is a tube is set by the editor that stores it, not by the type it was
    // created with.
    EXPECT_FALSE(s.IsTube());
}

// Each expression field is checked and listed in its formula context: the PV losses in
// the context with "PVdc" (the function list gets the unit), the others in the solar one.
TEST_F(SolarUnitEditor, ExpressionFieldsUseTheirFormulaContexts)
{
    TEnergyPlant& pv = AddUnit(puSolarPV, "PV");
    auto* f = Open<TEUSolarVoltaicform>(&pv);
    ASSERT_NE(f, nullptr);
    struct TCall {
        QString Text;
        int32_t Context = -1;
        TKVBaseData* Item = nullptr;
    };
    std::vector<TCall> tested, listed;
    // These hooks belong to the program, not to this test, and the replacements below refer to the
    // local lists; the saved ones are put back at the end.
    const auto savedTest = BaseFormHooks().TestFormula;
    const auto savedList = BaseFormHooks().ShowFunctionList;
    BaseFormHooks().TestFormula = [&](const QString& Text, int32_t Context, TKVBaseData* Item) {
        tested.push_back({Text, Context, Item});
    };
    BaseFormHooks().ShowFunctionList = [&](QLineEdit* Edit, int32_t Context, TKVBaseData* Item) {
        listed.push_back({Edit->text(), Context, Item});
    };
    const std::pair<QLineEdit*, int32_t> fields[] = {{f->edInclinationEx, flSolar},
                                                     {f->edOrientationEx, flSolar},
                                                     {f->tePMaxEx, flSolar},
                                                     {f->teNOCTEx, flSolar},
                                                     {f->teAggregatedLossesEx, flPVLosses}};
    for (const auto& [edit, context] : fields) {
        tested.clear();
        listed.clear();
        // Each field gets its own object name as text, so the text that reaches the hook tells
        // which field was read.
        edit->setText(edit->objectName());
        // Set by hand in place of a real focus change; CheckFormula and ShowFunctionList both work
        // on this field.
        f->LastFocussedTextEdit = edit;
        f->CheckFormula();
        f->ShowFunctionList();
        ASSERT_EQ(tested.size(), 1u) << edit->objectName().toStdString();
        EXPECT_EQ(tested[0].Text, edit->objectName());
        EXPECT_EQ(tested[0].Context, context);
        // The formula check gets no unit in either context; only the function list for the losses
        // does.
        EXPECT_EQ(tested[0].Item, nullptr);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].Context, context);
        EXPECT_EQ(listed[0].Item, context == flPVLosses ? static_cast<TKVBaseData*>(&pv) : nullptr);
        EXPECT_EQ(edit->property("tag").toInt(), FormulaFieldTag);
    }
    BaseFormHooks().TestFormula = savedTest;
    BaseFormHooks().ShowFunctionList = savedList;
}

// A tube field saved to a unit file of its own comes back through the units node as a
// new unit that opens in the tube editor with the same table.
TEST_F(SolarUnitEditor, ATubeFieldRoundTripsThroughAUnitFile)
{
    TEnergyPlant& t = AddUnit(puTubeSolarCollector, "Tubes");
    auto* f = Open<TEUSolarHeatTubeCollectorform>(&t);
    ASSERT_NE(f, nullptr);
    // Seven removals of column 2. The first entry stays, and the last two, 80 and 90 degrees, move
    // up behind it.
    for (int n = 10; n > 3; --n) {
        f->gridIAM->setCurrentCell(0, 2);
        f->btRemoveIAMDegree->click();
    }
    ASSERT_EQ(f->gridIAM->columnCount(), 4);
    // Row 2 of the 80-degree entry. A value entered here tells the table read from the file apart
    // from a new unit's own.
    f->gridIAM->item(2, 2)->setData(Qt::EditRole, 0.85);
    f->edTotalArea->setValue(750);
    Select(f->cbOutputEnergyType, "Heat");
    Store(f);
    FChoose = FDir + "/tubes.eun";
    f->SaveItemClick();

    TKVSubData& units = *Alt().SubDataById(600);
    // The loaded unit is expected at the end of the list, so the old count is also its index.
    const int32_t before = units.SubData().Count();
    Click(&units);
    auto* node = dynamic_cast<TKVBaseForm*>(DataTreeMenuForm());
    ASSERT_NE(node, nullptr);
    node->LoadItemClick();
    // Covers saving and loading together: neither may have shown a message.
    EXPECT_TRUE(FShown.isEmpty()) << FShown.join('\n').toStdString();
    ASSERT_EQ(units.SubData().Count(), before + 1);
    auto* copy = dynamic_cast<TEnergyPlant*>(units.SubData().Items(before).BaseData());
    ASSERT_NE(copy, nullptr);
    auto* g = Open<TEUSolarHeatTubeCollectorform>(copy);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->gridIAM->columnCount(), 4);
    const double degrees[] = {0, 80, 90};
    for (int c = 1; c <= 3; ++c)
        EXPECT_DOUBLE_EQ(g->gridIAM->item(0, c)->data(Qt::EditRole).toDouble(), degrees[c - 1]) << c;
    EXPECT_DOUBLE_EQ(g->gridIAM->item(2, 2)->data(Qt::EditRole).toDouble(), 0.85);
    EXPECT_DOUBLE_EQ(g->edTotalArea->value(), 750);
    EXPECT_TRUE(copy->SolarUnit().IsTube());
}

TEST_F(SolarUnitEditor, WithoutAnOutputCarrierTheEditorsRefuseToCloseAndKeepTheOutput)
{
    for (int32_t type : {int32_t(puSolarPV), int32_t(puSolarCollector), int32_t(puTubeSolarCollector)}) {
        TEnergyPlant& u = AddUnit(type, QStringLiteral("Solar %1").arg(type));
        Click(Alt().GetSubData(&u));
        auto* f = dynamic_cast<TEUSolarBaseForm*>(ActiveDataForm(Alt()));
        ASSERT_NE(f, nullptr) << type;
        // The loop knows the editors by their common base only, so the output box is looked up by
        // its object name.
        auto* out = f->findChild<QComboBox*>(QStringLiteral("cbOutputEnergyType"));
        ASSERT_NE(out, nullptr);
        Select(out, type == puSolarPV ? "Electricity" : "Heat");
        Store(f);
        const QStringList before = Outputs(u);
        ASSERT_EQ(before.size(), 1) << type;
        FShown.clear();
        // With a carrier chosen the check passes and says nothing. If it did show a message, the
        // one-element comparison below would fail.
        EXPECT_TRUE(f->CheckDataBeforeClose());
        out->setCurrentIndex(-1);
        EXPECT_FALSE(f->CheckDataBeforeClose()) << type;
        EXPECT_EQ(FShown, QStringList{NoSolarOutputText});
        // Storing is called directly, past the refusal, to show that an empty choice does not
        // erase the curve's output.
        f->SetData();
        EXPECT_EQ(Outputs(u), before) << "nothing chosen, nothing lost";
        // A carrier is chosen again so that Leave is not refused and the loop can go on to the
        // next type.
        out->setCurrentIndex(0);
        Leave();
    }
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// A PV plant and a flat-plate field entered in their editors calculate the year that the
// solar part's own yield model gives for each hour of it (the calculation's output is
// the model's shaded production with the aggregated losses, in MW).
TEST_F(SolarUnitEditor, EnteredSolarUnitsCalculateTheYieldModelsYear)
{
    const TDateTime start = EncodeDate(examples::dh::Year, 1, 1);
    std::vector<double> radiation;
    // An invented year of 366 days, which is more than the 8760 hours compared below. The season
    // factor runs from 0.1 about ten days before New Year to 1 in late June. The day is a sine
    // from 6 to 18 o'clock with its peak at noon, and max cuts off the negative night half, so
    // midsummer noon reaches about 850 and midwinter noon about 85.
    for (int h = 0; h < 366 * 24; ++h) {
        const double season = 0.55 - 0.45 * std::cos(2 * M_PI * (h / 24.0 + 10) / 365);
        radiation.push_back(std::max(0.0, 850 * season * std::sin((h % 24 - 6) * M_PI / 12)));
    }
    TExtCondWeather& rad = examples::AddHourlySeries(Alt(), start, "Global radiation", "GLOB", "W/m²", radiation);
    rad.SetLatitude(55.7);
    rad.SetLongitude(12.6);

    TEnergyPlant& pv = AddUnit(puSolarPV, "PV");
    auto* p = Open<TEUSolarVoltaicform>(&pv);
    ASSERT_NE(p, nullptr);
    p->edInclinationEx->setText("35");
    p->rbAggregatedRadiation->setChecked(true);
    Select(p->cbDirectOrAggregatedRad, "Global radiation");
    Select(p->cbTemperatures, "Outdoor temperature");
    p->cbPUnit->setCurrentText("MW");
    p->edInstalledCapacity->setValue(1);
    p->tePMaxEx->setText("400");
    p->teTempCoeffPowerEX->setText("-0.35");
    p->teNOCTEx->setText("45");
    p->teAggregatedLossesEx->setText("12");
    Select(p->cbOutputEnergyType, "Electricity");
    // There is no Store before this; leaving the editor hands the entries over to the unit.
    Leave();

    TEnergyPlant& fp = AddUnit(puSolarCollector, "Field");
    auto* c = Open<TEUSolarHeatCollectorform>(&fp);
    ASSERT_NE(c, nullptr);
    c->edInclinationEx->setText("40");
    c->rbAggregatedRadiation->setChecked(true);
    Select(c->cbDirectOrAggregatedRad, "Global radiation");
    Select(c->cbTemperatures, "Outdoor temperature");
    c->edTotalArea->setValue(400);
    c->edN0->setValue(0.8);
    c->edK0->setValue(2.4);
    c->edK1->setValue(0.012);
    c->edIncidenceCoefficient->setValue(3.6);
    c->edPipeLoss->setValue(3);
    Select(c->cbOutputEnergyType, "Heat");
    Leave();

    // The field runs first: when the CHP unit earns more at the spot market than the heat
    // costs, it would otherwise push solar heat out of the balance.
    fp.SetAutoPrioType(aptHigh);
    test::TNoModalGuard noWindow;
    ASSERT_TRUE(Alt().Calculate()) << Alt().ErrorList().join('\n').toStdString();
    // The casts are not checked at run time, so each ID must go with the class named beside it.
    auto* units = static_cast<TEnergyPlantCalc*>(Alt().RootDataRegister().GetFromId(ridEnergyPlantCalc));
    auto* fuels = static_cast<TFuelDataCalc*>(Alt().RootDataRegister().GetFromId(ridFuelDataCalc));
    ASSERT_TRUE(units && fuels);
    struct TCase {
        TEnergyPlant* Unit;
        bool Collector;
        uint32_t Carrier;
    };
    for (const TCase& k : {TCase{&pv, false, kElectricityFuelID}, TCase{&fp, true, kHeatFuelID}}) {
        int32_t ndx = -1;
        // Slots can be null. The unit is recognised by its UniqueID, not its address, and the
        // index found here also selects its column in the production sums.
        for (int32_t i = 0; i < units->ProductionUnitCount(); ++i)
            if (units->GetProdUnit(i) && units->GetProdUnit(i)->UniqueID() == k.Unit->UniqueID()) ndx = i;
        ASSERT_GE(ndx, 0) << k.Unit->GetDataName().toStdString();
        double calculated = 0;
        for (int32_t m = 0; m < 12; ++m)
            calculated += units->GetMFuelProduction2(m, ndx, fuels->UIDToNdx(k.Carrier), fctAll);
        // Taken from the calculation's own unit, the one the calculated sum belongs to.
        TSolarUnitData& s = units->GetProdUnit(ndx)->SolarUnit();
        double model = 0;
        // A date value counts in days, so h / 24.0 steps by one hour. Summing hourly production in
        // MW gives MWh, the same as the twelve monthly sums. The Collector flag chooses between
        // the heat and the electricity model.
        for (int h = 0; h < 365 * 24; ++h) model += s.CalcValues(start + h / 24.0, 60, k.Collector, true).ProductionShade;
        // Guards the comparison below: two sums of zero would agree without showing anything.
        EXPECT_GT(model, 0) << k.Unit->GetDataName().toStdString();
        // The tolerance is relative, one millionth of the year's yield, which leaves room for
        // rounding over thousands of added hours.
        EXPECT_NEAR(calculated, model, 1e-6 * model) << k.Unit->GetDataName().toStdString();
    }
}

}  // namespace
}  // namespace kx
