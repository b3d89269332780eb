// A curve entered in the production-unit editor is the one the calculation runs: the
// example plant's CHP unit gets two load lines in the editor (the power as formulas
// typed with the decimal comma), the project is saved and calculated by the program's
// test run, and the unit's annual gas and power keep the curve's ratios to its heat.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/EUProductionUnit.h"
#include "examples/DistrictHeatingPlant.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/PlantFixture.h"
#include "units/EnergyPlantCalc.h"

#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Fixture that passes its own name to the shared program-test base, which supplies MakeProject and
// RunQuantTest. The test first edits and stores the unit while the project is being built, then
// reads the yearly flows back in the callback of the test run.
class UnitEditorCalc : public test::TPlantProgramTest {
protected:
    UnitEditorCalc() : TPlantProgramTest(QStringLiteral("uniteditorcalc")) {}
};

TEST_F(UnitEditorCalc, TheUnitCalculatesWithTheCurveEnteredInItsEditor)
{
    // Filled inside the build callback and asserted once MakeProject has returned, because an
    // ASSERT in the lambda would leave only the lambda and let the test go on.
    QString problem;
    const QString file = MakeProject(QStringLiteral("Edited CHP.kxpx"), [&](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, {});
        TKVSubData* node = nullptr;
        // The walk has no early stop, so the last node with the matching name would win; null
        // afterwards means none matched.
        ForEachNodePreOrder(*Alt.SubDataById(600), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == examples::dh::Chp) node = &N;
        });
        if (!node) throw Exception(QStringLiteral("no CHP unit"));
        StartEdit(node, true);
        auto* f = dynamic_cast<TEUProductionUnit*>(ActiveDataForm(Alt));
        if (!f) throw Exception(QStringLiteral("the CHP unit opened in no production-unit editor"));
        // The format settings are shared state, so they are copied before the switch and put back
        // by the guard on every way out of the lambda, the throws below included.
        const TFormatSettings saved = FormatSettings();
        SetFormatSettings(TFormatSettings::DaDK());
        TFinally restore([&saved] { SetFormatSettings(saved); });
        const int at = f->ccbFuelOutputs->IndexOfText(QStringLiteral("Electricity"));
        // Electricity has to be ticked before the columns are looked up, since its column is one
        // of the three required below.
        f->ccbFuelOutputs->SetChecked(at, true);
        f->btnAddClick();
        f->vEnableFormulars->setChecked(true);
        // In Qt, setChecked emits no clicked signal, so the click handler is called by hand.
        f->vEnableFormularsClick();
        const int gas = f->ColumnOfKey(QStringLiteral("Gas_FuelCons"));
        const int heat = f->ColumnOfKey(QStringLiteral("Heat_FuelProd"));
        const int elec = f->ColumnOfKey(QStringLiteral("Electricity_FuelProd"));
        if (gas < 0 || heat < 0 || elec < 0 || f->LoadLineCount() != 2) throw Exception(QStringLiteral("table"));
        f->SetCellText(1, gas, QStringLiteral("10"));
        f->SetCellText(1, heat, QStringLiteral("4"));
        f->SetCellText(1, elec, QStringLiteral("4*0,9"));
        f->SetCellText(2, gas, QStringLiteral("5"));
        f->SetCellText(2, heat, QStringLiteral("2"));
        f->SetCellText(2, elec, QStringLiteral("2*0,9"));
        f->SetData();
        const TOperState& s = *static_cast<TEnergyPlant*>(node->BaseData())->State0();
        // Two load lines, and heat and electricity as the two outputs; the values themselves are
        // tested only through the calculated year.
        if (s.PowerCurve().Count() != 2 || s.FuelOutputIDs().Count() != 2) problem = QStringLiteral("not stored");
    });
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    double heatSum = 0, gasSum = 0, elecSum = 0;
    QStringList messages;
    const int exitCode = RunQuantTest(file, messages, [&](int ExitCode) {
        // Each early return leaves the sums at 0, which the exit code or the heat check after the
        // run then reports.
        if (ExitCode != 0) return;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt) return;
        TRootDataRegister& reg = alt->RootDataRegister();
        auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
        auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
        if (!units || !fuels) return;
        const int32_t h = fuels->UIDToNdx(kHeatFuelID), e = fuels->UIDToNdx(kElectricityFuelID);
        const int32_t g = fuels->UIDToNdx(fuels->DataNameToUid(examples::dh::Gas));
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const TEnergyPlant* unit = units->GetProdUnit(u);
            if (!unit || unit->GetDataName() != examples::dh::Chp) continue;
            for (int32_t m = 0; m < 12; ++m) {
                heatSum += units->GetMFuelProduction2(m, u, h, fctAll);
                elecSum += units->GetMFuelProduction2(m, u, e, fctAll);
                gasSum += units->GetMFuelConsumption2(m, u, g, fctAll);
            }
        }
    });
    ASSERT_EQ(exitCode, 0) << messages.join('\n').toStdString();
    // Must come before the ratios, as it also keeps a zero heat sum out of their divisor.
    ASSERT_GT(heatSum, 1000) << "the CHP unit runs";
    // Both lines burn 2.5 units of gas and give 0.9 of power per unit of heat, so every
    // load between them does.
    EXPECT_NEAR(gasSum / heatSum, 2.5, 1e-6);
    EXPECT_NEAR(elecSum / heatSum, 0.9, 1e-6);
}

}  // namespace
}  // namespace kx
