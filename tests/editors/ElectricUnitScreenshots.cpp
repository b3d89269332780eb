// "kx_tests_editors --kx-child ElectricUnitScreenshot <file.png> HeatPump|WindFarm|Electrolyzer|HeatStore"
// starts the program with its main window on the district-heating plant, adds a unit of
// that kind, fills its editor (a heat pump at its design point, a wind farm with a pasted
// power curve scaled to 80 %, an electrolyser with water and oxygen, a heat store with its
// loss model) and saves a picture of
// the main window; see README.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ECUCallbackMethods.h"
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUHeatStorage.h"
#include "editors/ui/EUWindFarm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeView>

KX_TEST_CHILD(ElectricUnitScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-electric-unit.png"));
    const QString kind = args.value(1, QStringLiteral("HeatPump"));
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        if (kind == QLatin1String("Electrolyzer"))
            for (const char* name : {"Hydrogen", "Water", "Oxygen"}) {
                auto& fuel = examples::NewItem<TFuels>(alt, examples::Node(alt, ridFuelDataCalc), 0, "TFuels",
                                                       QLatin1String(name));
                fuel.SetUnitName(QStringLiteral("kg"));
                fuel.SetUseUserUnit(true);
            }
        const int32_t type = kind == QLatin1String("WindFarm")       ? int32_t(puWindfarm)
                             : kind == QLatin1String("Electrolyzer") ? int32_t(puElectrolyzer)
                                                                     : int32_t(puElHeatPump);
        const bool store = kind == QLatin1String("HeatStore");
        auto& u = examples::NewItem<TEnergyPlant>(alt, *alt.SubDataById(600), store ? 1 : 0, "TEnergyPlant", kind);
        TKVSubData* node = alt.GetSubData(&u);
        if (store) {
            node->FormClassName = QStringLiteral("TEUHeatStorage");
        } else {
            node->FormClassName = UnitTypeToFormClassName(type);
            SetupNewProductionUnit(&u, nullptr, type);
        }
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!dm) return 1;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(node));
        dm->TreeView1Click();
        if (auto* f = dynamic_cast<TEUHeatPumpForm*>(ActiveDataForm(alt))) {
            f->HeatedFromTextEdit->setText(QStringLiteral("40"));
            f->HeatedToTextEdit->setText(QStringLiteral("70"));
            f->CooledFromTextEdit->setText(examples::plant::Outdoor + QStringLiteral("(_)"));
            f->CooledDowntoTextEdit->setText(examples::plant::Outdoor + QStringLiteral("(_)-4"));
            f->edElectricalCapacity->setValue(1.5);
            f->edMinElecCapacity->setValue(0.5);
            f->edHeatPumpCOP->setValue(3.2);
            f->edHeatedFrom->setValue(40);
            f->edHeatedTo->setValue(70);
            f->edCooledFrom->setValue(10);
            f->edCooledDownTo->setValue(5);
            f->edMaxHeatCapacity->setValue(5);
            f->edCutOffWhenCooled->setValue(-15);
        } else if (auto* w = dynamic_cast<TEUWindfarmfrm*>(ActiveDataForm(alt))) {
            w->PastePowerCurve(QStringLiteral("v;P\n3;0\n4;80\n5;200\n6;380\n8;900\n10;1500\n12;2000\n25;2000\n"));
            w->edHellMann->setValue(0.14);
            w->cbAdvanced->setChecked(true);
            w->rbPercentage->setChecked(true);
            w->edScalePct->setValue(80);
        } else if (auto* e = dynamic_cast<TEUElectrolyzerForm*>(ActiveDataForm(alt))) {
            e->cbElectrolyzerType->setCurrentIndex(0);
            e->teElectricCapacity->setText(QStringLiteral("5"));
            e->cbELecCapUnit->setCurrentText(QStringLiteral("MW"));
            e->teElecToHydrogenEfficiency->setText(QStringLiteral("65"));
            e->cbHydrogen->setCurrentText(QStringLiteral("Hydrogen"));
            e->chkbxWaterInput->setChecked(true);
            e->cbWaterInput->setCurrentText(QStringLiteral("Water"));
            e->chkbxOxygenOutput->setChecked(true);
            e->cbOxygenOutput->setCurrentText(QStringLiteral("Oxygen"));
        } else if (auto* h = dynamic_cast<TEUHeatStorage*>(ActiveDataForm(alt))) {
            h->vVolume->setValue(1000);
            h->vStorageUtilization->setValue(90);
            h->includeLossCheckBox->setChecked(true);
            h->includeLossCheckBoxClick();
            h->vVolumeExit();
        } else {
            return 1;
        }
        test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return test::ReportPicture(saved, file);
}
