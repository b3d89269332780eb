// "kx_tests_editors --kx-child ElectricUnitScreenshot <file.png> HeatPump|WindFarm|Electrolyzer|HeatStore|
// BlowOff|Photovoltaic|FlatPlate|Tube" starts the program with its main window on the
// district-heating plant, adds a unit of that kind, fills its editor (a heat pump at its
// design point, a wind farm with a pasted power curve scaled to 80 %, an electrolyser with
// water and oxygen, a heat store with its loss model, a heat rejection unit, a PV plant, a
// flat-plate and a tube collector field on a radiation series) and saves a picture of the
// main window; see docs/testing.md. No window may wait for an answer: a message is written to
// stderr and answered, any other modal window is closed and fails the picture.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ECUCallbackMethods.h"
#include "editors/ui/EUBlowOff.h"
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUHeatStorage.h"
#include "editors/ui/EUSolarForms.h"
#include "editors/ui/EUWindFarm.h"
#include "foundation/axsDialogs.h"
#include "timeseries/ExtCondWeather.h"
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
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <cstdio>

// The steps build on each other: the plant and the carriers or series the editor offers come
// first, then the unit, then its node is opened in the tree, and the editor that appears is filled
// and pictured. The child returns 1 when the program does not start, when there is no data form or
// when the active editor is none of the known ones.
KX_TEST_CHILD(ElectricUnitScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-electric-unit.png"));
    const QString kind = args.value(1, QStringLiteral("HeatPump"));
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    bool blocked = false;
    // The answer is mrOk whichever buttons were asked for. A message answered here does not set
    // blocked, so it does not fail the picture by itself.
    OnShowMsgDlgForm = [](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
        std::fprintf(stderr, "message answered: %s\n", qPrintable(Msg));
        return mrOk;
    };
    QTimer modalWatch;
    // A modal window runs its own event loop, in which this timer still fires. Closing the window
    // lets the interrupted step go on, while blocked stays true to the end, so one such window is
    // enough to fail the run.
    QObject::connect(&modalWatch, &QTimer::timeout, [&blocked] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            std::fprintf(stderr, "a modal window opened: %s\n", qPrintable(m->windowTitle()));
            blocked = true;
            m->close();
        }
    });
    modalWatch.start(50);
    {
        // The form lives in this inner block so that it is destroyed while the modal watch and the
        // message handler are still in place. A question raised on closing is therefore answered
        // too.
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        // The carriers must exist before the editor opens, because its boxes are later set by
        // these names.
        if (kind == QLatin1String("Electrolyzer"))
            for (const char* name : {"Hydrogen", "Water", "Oxygen"}) {
                auto& fuel = examples::NewItem<TFuels>(alt, examples::Node(alt, ridFuelDataCalc), 0, "TFuels",
                                                       QLatin1String(name));
                fuel.SetUnitName(QStringLiteral("kg"));
                fuel.SetUseUserUnit(true);
            }
        // HeatStore and BlowOff also end up as puElHeatPump here, but they are told apart by the
        // two flags below and never use the type. A kind that is not known gives a heat pump
        // carrying that kind as its name.
        const int32_t type = kind == QLatin1String("WindFarm")       ? int32_t(puWindfarm)
                             : kind == QLatin1String("Electrolyzer") ? int32_t(puElectrolyzer)
                             : kind == QLatin1String("Photovoltaic") ? int32_t(puSolarPV)
                             : kind == QLatin1String("FlatPlate")    ? int32_t(puSolarCollector)
                             : kind == QLatin1String("Tube")         ? int32_t(puTubeSolarCollector)
                                                                     : int32_t(puElHeatPump);
        const bool store = kind == QLatin1String("HeatStore"), rejection = kind == QLatin1String("BlowOff");
        const bool solar = type == puSolarPV || type == puSolarCollector || type == puTubeSolarCollector;
        // The solar editors pick their radiation series by name, so it is added before the unit is
        // opened.
        if (solar) {
            std::vector<double> radiation;
            // One week of hourly values, 168 in all, with the same half sine each day: hour 6
            // gives 0, hour 9 about 424, hour 12 the peak of 600 and hour 18 about 0 again. The
            // sine is negative at night, which the maximum cuts to 0.
            for (int h = 0; h < 24 * 7; ++h) radiation.push_back(std::max(0.0, 600 * std::sin((h % 24 - 6) * 3.14159 / 12)));
            TExtCondWeather& w = examples::AddHourlySeries(alt, EncodeDate(2024, 1, 1), QStringLiteral("Global radiation"),
                                                           QStringLiteral("GLOB"), QStringLiteral("W/m²"), radiation);
            w.SetLatitude(55.7);
            w.SetLongitude(12.6);
        }
        auto& u = examples::NewItem<TEnergyPlant>(alt, *alt.SubDataById(600), store ? 1 : rejection ? 20 : 0,
                                                  "TEnergyPlant", kind);
        TKVSubData* node = alt.GetSubData(&u);
        // The class name is set before the node is opened, because it names the editor the node
        // belongs to. Only the units that go by type get presets from SetupNewProductionUnit; the
        // store and the rejection unit get just the class name.
        if (store) {
            node->FormClassName = QStringLiteral("TEUHeatStorage");
        } else if (rejection) {
            node->FormClassName = QStringLiteral("TEUBlowOff");
        } else {
            node->FormClassName = UnitTypeToFormClassName(type);
            SetupNewProductionUnit(&u, nullptr, type);
        }
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!dm) return 1;
        // The tree and its model are brought up to date first, so that the node just added has an
        // index to select. TreeView1Click then does what a user's click on the selected row would
        // do.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(node));
        dm->TreeView1Click();
        // The branch follows the editor that really opened, not the kind asked for, so a wrong
        // class name on the node shows up as another picture or as return value 1.
        if (auto* f = dynamic_cast<TEUHeatPumpForm*>(ActiveDataForm(alt))) {
            f->HeatedFromTextEdit->setText(QStringLiteral("40"));
            f->HeatedToTextEdit->setText(QStringLiteral("70"));
            // The cooled side is entered as formulas on the outdoor series, with the outlet 4
            // below the inlet, while the heated side has the constants 40 and 70. The number
            // fields further down hold the design point: 40 to 70 heated, 10 to 5 cooled.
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
            // The text has a heading line and then one speed and power pair a line, parted by a
            // semicolon. The speeds need not be evenly spaced, and the equal values at 12 and 25
            // make the curve flat at 2000 between them.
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
            // The box is ticked before its carrier is chosen, in the order a user would follow;
            // unticking it clears the carrier.
            e->chkbxWaterInput->setChecked(true);
            e->cbWaterInput->setCurrentText(QStringLiteral("Water"));
            e->chkbxOxygenOutput->setChecked(true);
            e->cbOxygenOutput->setCurrentText(QStringLiteral("Oxygen"));
        } else if (auto* h = dynamic_cast<TEUHeatStorage*>(ActiveDataForm(alt))) {
            h->vVolume->setValue(1000);
            h->vStorageUtilization->setValue(90);
            h->includeLossCheckBox->setChecked(true);
            // Setting a check box from code emits no clicked signal, and setting a value does not
            // move the focus, so the click and exit handlers are called directly.
            h->includeLossCheckBoxClick();
            h->vVolumeExit();
        } else if (dynamic_cast<TEUBlowOff*>(ActiveDataForm(alt))) {
            // The new rejection unit as the add-unit menu leaves it.
        } else if (auto* s = dynamic_cast<TEUSolarBaseForm*>(ActiveDataForm(alt))) {
            // These entries are on the base form, shared by the photovoltaic and collector
            // editors; the casts further down add what each has of its own.
            s->edInclinationEx->setText(QStringLiteral("35"));
            s->edOrientationEx->setText(QStringLiteral("0"));
            s->rbAggregatedRadiation->setChecked(true);
            // findText gives -1 for a name that is not listed, and index -1 leaves the box without
            // a selection.
            s->cbDirectOrAggregatedRad->setCurrentIndex(s->cbDirectOrAggregatedRad->findText(QStringLiteral("Global radiation")));
            s->cbTemperatures->setCurrentIndex(s->cbTemperatures->findText(QStringLiteral("Outdoor temperature")));
            s->cbArrayShading->setChecked(true);
            s->edNumberOfRows->setValue(6);
            s->edDistBetweenRows->setValue(8);
            if (auto* pv = dynamic_cast<TEUSolarVoltaicform*>(s)) {
                pv->tePMaxEx->setText(QStringLiteral("400"));
                pv->teTempCoeffPowerEX->setText(QStringLiteral("-0.35"));
                pv->teNOCTEx->setText(QStringLiteral("45"));
                pv->teAggregatedLossesEx->setText(QStringLiteral("14"));
                pv->edInstalledCapacity->setValue(2.5);
                pv->cbOutputEnergyType->setCurrentText(QStringLiteral("Electricity"));
            } else if (auto* c = dynamic_cast<TEUSolarHeatCollectorform*>(s)) {
                c->edTotalArea->setValue(12000);
                c->edN0->setValue(0.8);
                c->edK0->setValue(2.4);
                c->edK1->setValue(0.012);
                c->edIncidenceCoefficient->setValue(3.6);
                // Called after the coefficient is entered, so that it works from 3.6.
                c->UpdateIncidence();
                c->edPipeLoss->setValue(3);
                c->cbOutputEnergyType->setCurrentText(QStringLiteral("Heat"));
            }
        } else {
            return 1;
        }
        // Events run for a while before the picture is taken, so that pending layout and painting
        // are done.
        test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    modalWatch.stop();
    OnShowMsgDlgForm = {};
    // A file that was written still counts as failed if a modal window had to be closed on the
    // way.
    return test::ReportPicture(saved && !blocked, file);
}
