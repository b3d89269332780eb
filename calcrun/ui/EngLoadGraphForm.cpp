/*
 * Samples the load lines of one unit over the operating range 0 to 1 at one step, draws them, and
 * turns a typed load back into an operating point. Choices cascade: a node fills the unit list, a
 * unit or step leads to DrawUnit, and DrawUnit fills the line list that the Calc button reads. The
 * combo boxes carry plain pointers into the model as item data, so the selection itself is the
 * state.
 */
#include "calcrun/ui/EngLoadGraphForm.h"
#include "formula/ui/ChartUtils.h"

#include "engine/EngCalculation.h"
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QEventLoop>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// Items must be stored as a void* made from exactly T*, because the cast back cannot adjust
// between a base and a derived class. With nothing chosen the result is null, which callers have
// to handle.
template <class T>
T* Selected(const QComboBox* C)
{
    return C->currentIndex() < 0 ? nullptr : static_cast<T*>(C->currentData().value<void*>());
}

}  // namespace

TeEngLoadGraphForm::TeEngLoadGraphForm(TeEngCalculation& Calc, QWidget* Parent) : QWidget(Parent, Qt::Window), FCalc(&Calc)
{
    setObjectName(QStringLiteral("eEngLoadGraphForm"));
    setWindowTitle(QStringLiteral("rOziLoadGraphForm"));
    auto* lay = new QVBoxLayout(this);
    chLoad = new QChart;
    chLoadView = new QChartView(chLoad, this);
    KeepChartTextsWhole(chLoad);
    chLoadView->setObjectName(QStringLiteral("chLoad"));
    lay->addWidget(chLoadView, 1);

    auto* panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    cbNode = new QComboBox(panel);
    cbNode->setObjectName(QStringLiteral("cbNode"));
    cbECU = new QComboBox(panel);
    cbECU->setObjectName(QStringLiteral("cbECU"));
    eTypeComboBox = new QComboBox(panel);
    eTypeComboBox->setObjectName(QStringLiteral("eTypeComboBox"));
    loadValueEdit = new QLineEdit(QStringLiteral("0,0"), panel);
    loadValueEdit->setObjectName(QStringLiteral("loadValueEdit"));
    calcDeltaButton = new QPushButton(QStringLiteral("Calc"), panel);
    calcDeltaButton->setObjectName(QStringLiteral("calcDeltaButton"));
    deltaValueLabel = new QLabel(panel);
    deltaValueLabel->setObjectName(QStringLiteral("deltaValueLabel"));
    MiscMemo = new QPlainTextEdit(panel);
    MiscMemo->setObjectName(QStringLiteral("MiscMemo"));
    MiscMemo->setReadOnly(true);
    MiscMemo->setMaximumHeight(90);
    cxPeriodSpinEdit = new QSpinBox(panel);
    cxPeriodSpinEdit->setObjectName(QStringLiteral("cxPeriodSpinEdit"));
    int row = 0;
    auto add = [&](const char* Label, QWidget* W) {
        g->addWidget(new QLabel(QLatin1String(Label), panel), row, 0);
        g->addWidget(W, row++, 1);
    };
    add("Node:", cbNode);
    add("ECU:", cbECU);
    add("Period:", cxPeriodSpinEdit);
    add("Energy Type:", eTypeComboBox);
    add("Load:", loadValueEdit);
    g->addWidget(calcDeltaButton, row, 0);
    auto* delta = new QWidget(panel);
    auto* dl = new QHBoxLayout(delta);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("Delta="), delta));
    dl->addWidget(deltaValueLabel, 1);
    g->addWidget(delta, row++, 1);
    // The memo spans all rows filled so far: five labelled rows and the Calc row bring row to 6,
    // so it must be added last.
    g->addWidget(MiscMemo, 0, 2, row, 1);
    lay->addWidget(panel);

    // activated fires for a user's choice only, so filling a list in code starts no handler; that
    // is why cbNodeClick calls cbECUClick itself. valueChanged also fires when code changes the
    // step.
    connect(cbNode, &QComboBox::activated, this, [this] { cbNodeClick(); });
    connect(cbECU, &QComboBox::activated, this, [this] { cbECUClick(); });
    connect(cxPeriodSpinEdit, &QSpinBox::valueChanged, this, [this] { periodSpinEditChange(); });
    connect(calcDeltaButton, &QPushButton::clicked, this, [this] { calcDeltaButtonClick(); });

    for (int32_t i = 0; i < FCalc->Nodes().Count(); ++i) {
        TeEngNode* n = FCalc->Nodes().Items(i);
        cbNode->addItem(n->Name(), QVariant::fromValue(static_cast<void*>(n)));
    }
    resize(900, 600);
}

void TeEngLoadGraphForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Later shows keep the user's node, unit and step.
    if (FShownOnce) return;
    FShownOnce = true;
    cxPeriodSpinEdit->setMaximum(FCalc->NumberOfPeriods());
    if (cbNode->count() > 0) {
        cbNode->setCurrentIndex(0);
        cbNodeClick();
    }
}

TeEngNode* TeEngLoadGraphForm::SelectedNode() const { return Selected<TeEngNode>(cbNode); }
TeEngEnergyConversionUnit* TeEngLoadGraphForm::SelectedUnit() const { return Selected<TeEngEnergyConversionUnit>(cbECU); }
TeEngBaseDataLoads* TeEngLoadGraphForm::SelectedLine() const { return Selected<TeEngBaseDataLoads>(eTypeComboBox); }

void TeEngLoadGraphForm::cbNodeClick()
{
    cbECU->clear();
    if (TeEngNode* n = SelectedNode())
        for (int32_t i = 0; i < n->EnergyConversionUnits().Count(); ++i) {
            TeEngEnergyConversionUnit* u = n->EnergyConversionUnits().Items(i);
            cbECU->addItem(u->Name(), QVariant::fromValue(static_cast<void*>(u)));
        }
    if (cbECU->count() > 0) cbECU->setCurrentIndex(0);
    // Runs for an empty list too: SelectedUnit then gives null, and DrawUnit just clears what the
    // previous node left behind.
    cbECUClick();
}

void TeEngLoadGraphForm::cbECUClick() { DrawUnit(SelectedUnit()); }

void TeEngLoadGraphForm::periodSpinEditChange()
{
    const int v = cxPeriodSpinEdit->value();
    if (v >= cxPeriodSpinEdit->minimum() && v <= cxPeriodSpinEdit->maximum()) DrawUnit(SelectedUnit());
}

// Rebuilds chart, line list and memo from nothing on each call, so a changed step also puts the
// line choice back to the first one. A null unit leaves them empty.
void TeEngLoadGraphForm::DrawUnit(TeEngEnergyConversionUnit* U)
{
    chLoad->removeAllSeries();
    for (QAbstractAxis* a : chLoad->axes()) chLoad->removeAxis(a);
    eTypeComboBox->clear();
    MiscMemo->clear();
    if (!U) return;
    auto* x = new QValueAxis;
    x->setRange(0, 1);
    x->setTickCount(11);
    x->setTitleText(QStringLiteral("Delta"));
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Load"));
    chLoad->addAxis(x, Qt::AlignBottom);
    chLoad->addAxis(y, Qt::AlignLeft);
    const int32_t step = cxPeriodSpinEdit->value();
    // Starting both at 0 keeps the zero line in view: loads from 20 to 80 give an axis from 0 to
    // 80, loads from -30 to -10 one from -30 to 0.
    double lo = 0, hi = 0;
    QStringList memo;
    memo << QStringLiteral("Reverse Chrono: %1").arg(U->UseReverseChronological() ? 1 : 0)
         << QStringLiteral("Priority Reduction: %1").arg(qint64(std::trunc(U->PriorityReduction())));
    for (int32_t p = 0; p < U->EnergyTypes().Count(); ++p) {
        TeEngECUEnergyTypeSpecific* part = U->EnergyTypes().Items(p);
        const QString name = part->EnergyType() ? part->EnergyType()->Name() : QString();
        // An energy type can have both an output and an input line; they get the same name, and
        // only the stored pointer tells them apart. The cast to the base class makes that pointer
        // fit what SelectedLine casts back to.
        for (TeEngBaseDataLoads* line :
             {static_cast<TeEngBaseDataLoads*>(part->Output()), static_cast<TeEngBaseDataLoads*>(part->Input())}) {
            if (!line) continue;
            eTypeComboBox->addItem(name, QVariant::fromValue(static_cast<void*>(line)));
            auto* s = new QLineSeries;
            s->setName(name);
            try {
                // Takes 1001 points, both ends included. Dividing i anew each time adds up no
                // rounding error: i = 500 gives 0.5 and i = 1000 exactly 1.
                for (int i = 0; i <= 1000; ++i) {
                    const double load = line->GetLoad(step, i / 1000.0);
                    s->append(i / 1000.0, load);
                    lo = std::min(lo, load);
                    hi = std::max(hi, load);
                }
            } catch (const Exception& E) {
                // An error ends this line only: the points taken before it are still drawn, and
                // the loop goes on with the next line.
                memo << E.Message();
            }
            chLoad->addSeries(s);
            s->attachAxis(x);
            s->attachAxis(y);
        }
        if (part->Output())
            memo << QStringLiteral("Output %1 ignore=%2").arg(name).arg(part->Output()->IgnoreWhenDistributingEnergy() ? 1 : 0);
        else if (part->Input())
            memo << QStringLiteral("Input %1 ignore=%2").arg(name).arg(part->Input()->IgnoreWhenDistributingEnergy() ? 1 : 0);
    }
    // Equal limits would leave the axis without height; with no line, or loads of 0 throughout, it
    // becomes 0 to 1.
    y->setRange(lo, hi > lo ? hi : lo + 1);
    if (eTypeComboBox->count() > 0) eTypeComboBox->setCurrentIndex(0);
    MiscMemo->setPlainText(memo.join(QLatin1Char('\n')));
}

void TeEngLoadGraphForm::calcDeltaButtonClick()
{
    TeEngBaseDataLoads* line = SelectedLine();
    if (!line) return;
    double load = 0;
    const QString text = loadValueEdit->text().trimmed();
    // The original raised the conversion error out of the click; a typed text that is no
    // number is told and leaves the last result standing.
    if (!TryStrToFloat(text, load)) {
        axsShowMessage(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return;
    }
    try {
        // Uses the step in the spin box, the same one the curves were drawn for. If GetDelta
        // throws, setText is not reached and the earlier result stays.
        deltaValueLabel->setText(FloatToStr(line->GetDelta(cxPeriodSpinEdit->value(), load)));
    } catch (const Exception& E) {
        axsShowMessage(E.Message());
    }
}

TeEngLoadGraphForm* ShowEngineLoadGraph(TeEngCalculation& Calc, bool Modal)
{
    auto* f = new TeEngLoadGraphForm(Calc);
    if (!Modal) {
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->show();
        return f;
    }
    f->setWindowModality(Qt::ApplicationModal);
    f->setAttribute(Qt::WA_DeleteOnClose);
    // The local loop holds the caller here until closing deletes the window and destroyed ends the
    // loop. f is dangling by then, hence the nullptr result.
    QEventLoop loop;
    QObject::connect(f, &QObject::destroyed, &loop, &QEventLoop::quit);
    f->show();
    loop.exec();
    return nullptr;
}

}  // namespace kx
