// What the editors of the electric units store is what the calculation runs: a heat pump
// and a wind farm are entered in their editors on the example plant, the project is saved
// and calculated by the program's test run; the heat pump's heat keeps its COP to its
// electricity (constant temperatures at the design point), and the wind farm with a fixed
// annual production produces that production over the calculated year.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ECUCallbackMethods.h"
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUWindFarm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "tests/app/PlantFixture.h"
#include "units/EnergyPlantCalc.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

// Each test builds the example plant inside MakeProject, where AddAndOpen puts one more unit on it
// and the test fills that unit's editor and stores it with SetData. RunQuantTest then calculates
// the saved file, and its callback calls YearOf only on exit code 0, copying the sums into a local
// that the assertions read after the run. A failed run, or a unit that is not found, leaves those
// sums at zero, which fails the checks on energy.
class ElectricUnitEditorsCalc : public test::TPlantProgramTest {
protected:
    ElectricUnitEditorsCalc() : TPlantProgramTest(QStringLiteral("electricuniteditorscalc")) {}
    // A unit of Type as the add-unit menu gives it, selling to (or buying from) the spot
    // market, opened in its editor.
    template <class TForm>
    static TForm* AddAndOpen(TKVMain& Alt, int32_t Type, const QString& Name)
    {
        // The plant must already be built in Alt: the nodes are dereferenced unchecked, and the
        // unit takes the first site in the list.
        TKVSubData& units = *Alt.SubDataById(600);
        auto& u = examples::NewItem<TEnergyPlant>(Alt, units, 0, "TEnergyPlant", Name);
        TKVSubData* node = Alt.GetSubData(&u);
        // Type chooses the form class here, so it has to fit the caller's TForm; a mismatch ends
        // in the exception below.
        node->FormClassName = UnitTypeToFormClassName(Type);
        SetupNewProductionUnit(&u, nullptr, Type);
        TKVSubData& sites = *Alt.SubDataById(350);
        u.SetSiteID(sites.SubData().Items(0).BaseData()->UniqueID());
        // The walk does not stop at the first hit, so the last unit with a market decides. An ID
        // of 0 counts as no market and is skipped; if no unit has one, the new unit keeps what its
        // setup gave it.
        ForEachNodePreOrder(*Alt.SubDataById(600), [&](TKVSubData& N) {
            if (auto* other = dynamic_cast<TEnergyPlant*>(N.BaseData()); other && other->ElectricityMarketID() != 0)
                u.SetElectricityMarketID(other->ElectricityMarketID());
        });
        StartEdit(node, true);
        auto* f = dynamic_cast<TForm*>(ActiveDataForm(Alt));
        // The cast also gives null for a form of another class; throwing here names the unit
        // instead of letting the caller write through a null pointer.
        if (!f) throw Exception(QStringLiteral("the unit opened in no editor of its kind: ") + Name);
        return f;
    }
    struct TUnitYear {
        double Heat = 0, Elec = 0, ElecIn = 0, Other = 0;
    };
    // The unit's year; Other: its production of the carrier OtherName.
    static TUnitYear YearOf(const QString& Name, QStringList& Messages, const QString& OtherName = QString())
    {
        TUnitYear y;
        TKVMain* alt = CalculatedProject(Messages);
        if (!alt) return y;
        TRootDataRegister& reg = alt->RootDataRegister();
        auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
        auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
        if (!units || !fuels) return y;
        const int32_t h = fuels->UIDToNdx(kHeatFuelID), e = fuels->UIDToNdx(kElectricityFuelID);
        // Without OtherName the index stays -1, which skips both the lookup here and the sum of
        // Other below.
        const int32_t o = OtherName.isEmpty() ? -1 : fuels->UIDToNdx(fuels->DataNameToUid(OtherName));
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const TEnergyPlant* unit = units->GetProdUnit(u);
            // Units are matched by name and the loop runs on after a match, so units sharing a
            // name would be added together. The test's name must therefore differ from those of
            // the example plant's units.
            if (!unit || unit->GetDataName() != Name) continue;
            // Months count from 0 to 11, and their twelve values add up to the year.
            for (int32_t m = 0; m < 12; ++m) {
                y.Heat += units->GetMFuelProduction2(m, u, h, fctAll);
                y.Elec += units->GetMFuelProduction2(m, u, e, fctAll);
                y.ElecIn += units->GetMFuelConsumption2(m, u, e, fctAll);
                if (o >= 0) y.Other += units->GetMFuelProduction2(m, u, o, fctAll);
            }
        }
        return y;
    }
};

TEST_F(ElectricUnitEditorsCalc, TheHeatPumpRunsWithTheCopOfItsDesignPoint)
{
    const QString file = MakeProject(QStringLiteral("Heat pump.kxpx"), [&](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, {});
        auto* f = AddAndOpen<TEUHeatPumpForm>(Alt, puElHeatPump, QStringLiteral("Heat pump"));
        f->edElectricalCapacity->setValue(1.5);
        f->edHeatPumpCOP->setValue(3.2);
        f->edHeatedFrom->setValue(40);
        f->edHeatedTo->setValue(70);
        f->edCooledFrom->setValue(10);
        f->edCooledDownTo->setValue(5);
        f->edMaxHeatCapacity->setValue(100);
        f->edCutOffWhenCooled->setValue(-30);
        // The text fields repeat the temperatures of the numeric fields above (40, 70, 10, 5).
        // Change both together, or the editor holds two different design points.
        f->HeatedFromTextEdit->setText("40");
        f->HeatedToTextEdit->setText("70");
        f->CooledFromTextEdit->setText("10");
        f->CooledDowntoTextEdit->setText("5");
        f->vPowerUnitElec->setCurrentText("MW");
        f->vPowerUnitHeat->setCurrentText("MW");
        f->SetData();
    });
    QStringList messages;
    TUnitYear y;
    const int exitCode = RunQuantTest(file, messages, [&](int ExitCode) {
        if (ExitCode == 0) y = YearOf(QStringLiteral("Heat pump"), messages);
    });
    ASSERT_EQ(exitCode, 0) << messages.join('\n').toStdString();
    // An assertion rather than an expectation, because the next line divides by this value: a pump
    // that stood still stops the test here.
    ASSERT_GT(y.ElecIn, 100) << "the heat pump runs\n" << messages.join('\n').toStdString();
    // With a COP of 3.2, 100 MWh of electricity must give 320 MWh of heat.
    EXPECT_NEAR(y.Heat / y.ElecIn, 3.2, 1e-6);
}

TEST_F(ElectricUnitEditorsCalc, AFixedAnnualProductionIsWhatTheWindFarmProduces)
{
    const double target = 6000;  // MWh
    const QString file = MakeProject(QStringLiteral("Wind farm.kxpx"), [&](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, {});
        const examples::TPlantYear year = examples::PlantYear(examples::dh::Year);
        std::vector<double> v(8760);
        // The speed swings by 3 over the day and by 2 over the year around 8 m/s. Hour 6 gives
        // about 8 + 3 + 2 = 13, and the middle of the year falls to about 3, so the series covers
        // the rising part of the power curve entered below.
        for (size_t h = 0; h < v.size(); ++h)
            v[h] = 8 + 3 * std::sin(double(h) * 2 * M_PI / 24) + 2 * std::cos(double(h) * 2 * M_PI / 8760);
        examples::AddHourlySeries(Alt, year.Start, QStringLiteral("Wind speed"), QStringLiteral("WIND"),
                                  QStringLiteral("m/s"), v);
        auto* f = AddAndOpen<TEUWindfarmfrm>(Alt, puWindfarm, QStringLiteral("Wind farm"));
        f->PastePowerCurve(QStringLiteral("v;P\n3;0\n5;200\n8;900\n12;2000\n25;2000\n"));
        // On a combo box that is not editable, setCurrentText changes nothing unless an entry
        // matches, so the series is added before the editor opens and under exactly this name.
        f->cboWindSpeedTS->setCurrentText(QStringLiteral("Wind speed"));
        f->edMeasureHeight->setValue(10);
        f->edHubHeigth->setValue(100);
        f->edHellMann->setValue(0.1);
        f->SetCalcTypeIndex(1);
        f->edAnnualProduction->setValue(target);
        f->SetData();
    });
    QStringList messages;
    TUnitYear y;
    const int exitCode = RunQuantTest(file, messages, [&](int ExitCode) {
        if (ExitCode == 0) y = YearOf(QStringLiteral("Wind farm"), messages);
    });
    ASSERT_EQ(exitCode, 0) << messages.join('\n').toStdString();
    // One percent of 6000 allows 5940 to 6060 MWh.
    EXPECT_NEAR(y.Elec, target, target * 0.01) << messages.join('\n').toStdString();
}

TEST_F(ElectricUnitEditorsCalc, TheElectrolyserMeetsAHydrogenDemandOnItsStandardCurve)
{
    const double demand = 2;  // MW of hydrogen, all year
    const QString file = MakeProject(QStringLiteral("Electrolyser.kxpx"), [&](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, {});
        // The fuel comes first because the demand is created with its ID and the editor later
        // selects it by name.
        auto& hydrogen =
            examples::NewItem<TFuels>(Alt, examples::Node(Alt, ridFuelDataCalc), 0, "TFuels", QStringLiteral("Hydrogen"));
        const examples::TPlantYear year = examples::PlantYear(examples::dh::Year);
        auto& d = examples::NewItem<TDemandData>(Alt, examples::Node(Alt, ridDemandCalc), int32_t(hydrogen.UniqueID()),
                                                 "TDemandData", QStringLiteral("Hydrogen users"));
        // The same first site that AddAndOpen gives the unit, so producer and demand share a site.
        d.SetSiteID(Alt.SubDataById(350)->SubData().Items(0).BaseData()->UniqueID());
        d.SetWeatherDependend(false);
        d.SetShowAsTimeSeries(true);
        d.SetDemandInputType(ditTimeSeries);
        d.SetPowerUnitAsStr(QStringLiteral("MW"));
        TTimeValue series;
        // Times are in days, hence the division by 24. The loop includes 8760, giving 8761 points,
        // so the last hour has a closing value too.
        for (int h = 0; h <= 8760; ++h) series.InsertTimeValue(year.Start + double(h) / 24, demand);
        d.SetDemands(series);
        auto* f = AddAndOpen<TEUElectrolyzerForm>(Alt, puElectrolyzer, QStringLiteral("Electrolyser"));
        f->cbElectrolyzerType->setCurrentIndex(0);
        // At 65 % efficiency, 2 MW of hydrogen needs about 3.1 MW of electricity, so 5 MW covers
        // the demand in every hour.
        f->teElectricCapacity->setText(QStringLiteral("5"));
        f->cbELecCapUnit->setCurrentText(QStringLiteral("MW"));
        f->teElecToHydrogenEfficiency->setText(QStringLiteral("65"));
        f->cbHydrogen->setCurrentText(QStringLiteral("Hydrogen"));
        f->chkbxHeatOutput->setChecked(false);
        f->SetData();
    });
    QStringList messages;
    TUnitYear y;
    const int exitCode = RunQuantTest(file, messages, [&](int ExitCode) {
        if (ExitCode == 0) y = YearOf(QStringLiteral("Electrolyser"), messages, QStringLiteral("Hydrogen"));
    });
    ASSERT_EQ(exitCode, 0) << messages.join('\n').toStdString();
    // 2 MW over 8760 hours is 17520 MWh, and half a percent of that allows a deviation of 87.6
    // MWh.
    EXPECT_NEAR(y.Other, demand * 8760, demand * 8760 * 0.005) << messages.join('\n').toStdString();
    // Between part load (65 % x 1.05) and full load (65 %) on the curve's two upper rows.
    ASSERT_GT(y.ElecIn, 0);
    // The 1e-9 keeps rounding from failing a result that lies exactly on a bound.
    EXPECT_GT(y.Other / y.ElecIn, 0.65 - 1e-9);
    EXPECT_LT(y.Other / y.ElecIn, 0.6825 + 1e-9);
}

}  // namespace
}  // namespace kx
