#include "calcrun/ui/EngGraphForm.h"

#include "engine/EngCalculation.h"
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngStorage.h"
#include "engine/EngUnit.h"
#include "platform/rtl/SysUtils.h"

#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QEventLoop>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

template <class T>
T* SelectedEntry(const QComboBox* C)
{
    return C->currentIndex() < 0 ? nullptr : static_cast<T*>(C->currentData().value<void*>());
}

QChartView* MakeChart(QWidget* Parent, const char* Name, const char* LeftTitle)
{
    auto* v = new QChartView(new QChart, Parent);
    v->setObjectName(QLatin1String(Name));
    v->chart()->setProperty("LeftTitle", QLatin1String(LeftTitle));
    return v;
}

void ClearChart(QChart* C)
{
    C->removeAllSeries();
    for (QAbstractAxis* a : C->axes()) C->removeAxis(a);
}

// Steps 1 to N + 1 along the bottom; a left axis from the series' range.
void SetAxes(QChart* C, int32_t N, double Lo, double Hi)
{
    auto* x = new QValueAxis;
    x->setRange(1, N + 1);
    x->setLabelFormat(QStringLiteral("%d"));
    auto* y = new QValueAxis;
    y->setTitleText(C->property("LeftTitle").toString());
    y->setRange(Lo, Hi > Lo ? Hi : Lo + 1);
    C->addAxis(x, Qt::AlignBottom);
    C->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : C->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

// A per-step value drawn as a segment from (j, v) to (j + 1, v).
struct TStepLine {
    QLineSeries* S;
    double Lo = 0, Hi = 0;
    explicit TStepLine(const QString& Name, int Width = 3) : S(new QLineSeries)
    {
        S->setName(Name);
        QPen p = S->pen();
        p.setWidth(Width);
        S->setPen(p);
    }
    void Add(int32_t j, double v)
    {
        S->append(j, v);
        S->append(j + 1, v);
        Lo = std::min(Lo, v);
        Hi = std::max(Hi, v);
    }
};

}  // namespace

TeEngGraphForm::TeEngGraphForm(TeEngCalculation& Calc, bool ShowCost, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FCalc(&Calc), FShowCost(ShowCost)
{
    setObjectName(QStringLiteral("eEngGraphForm"));
    setWindowTitle(QStringLiteral("rOziGraphForm"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QWidget(this);
    auto* tl = new QHBoxLayout(top);
    cbNode = new QComboBox(top);
    cbNode->setObjectName(QStringLiteral("cbNode"));
    cbEnergyType = new QComboBox(top);
    cbEnergyType->setObjectName(QStringLiteral("cbEnergyType"));
    tl->addWidget(new QLabel(QStringLiteral("Node:"), top));
    tl->addWidget(cbNode);
    tl->addWidget(new QLabel(QStringLiteral("Energy Type:"), top));
    tl->addWidget(cbEnergyType);
    auto box = [&](const char* Name, const char* Text) {
        auto* c = new QCheckBox(QLatin1String(Text), top);
        c->setObjectName(QLatin1String(Name));
        tl->addWidget(c);
        return c;
    };
    showMaxLoadCheckBox = box("showMaxLoadCheckBox", "Max Load for ECUs");
    exactLoadsCheckBox = box("exactLoadsCheckBox", "Exact Loads");
    showStorageLossCheckBox = box("showStorageLossCheckBox", "Storage Loss");
    showMasPrioCheckBox = box("showMasPrioCheckBox", "Max Prio");
    dumpAllowedCheckBox = box("dumpAllowedCheckBox", "Dump Allowed");
    lay->addWidget(top);
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* pl = new QVBoxLayout(Panel2);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    chPrio = MakeChart(Panel2, "chPrio", "Priority");
    chDemand = MakeChart(Panel2, "chDemand", "MW");
    chStorage = MakeChart(Panel2, "chStorage", "MWh");
    chTrans = MakeChart(Panel2, "chTrans", "MWh");
    chCost = MakeChart(Panel2, "chCost", "Cost");
    for (QChartView* c : {chPrio, chDemand, chStorage, chTrans, chCost}) pl->addWidget(c);
    pl->addStretch(1);
    chStorage->hide();
    chTrans->hide();
    chCost->hide();
    lay->addWidget(Panel2, 1);

    connect(cbNode, &QComboBox::activated, this, [this] { cbNodeClick(); });
    connect(cbEnergyType, &QComboBox::activated, this, [this] { cbEnergyTypeClick(); });
    for (QCheckBox* c : {showMasPrioCheckBox, dumpAllowedCheckBox})
        connect(c, &QCheckBox::clicked, this, [this] { cbNodeClick(); });
    for (QCheckBox* c : {showMaxLoadCheckBox, exactLoadsCheckBox, showStorageLossCheckBox})
        connect(c, &QCheckBox::clicked, this, [this] { cbEnergyTypeClick(); });

    for (int32_t i = 0; i < FCalc->Nodes().Count(); ++i) {
        TeEngNode* n = FCalc->Nodes().Items(i);
        cbNode->addItem(n->Name(), QVariant::fromValue(static_cast<void*>(n)));
    }
    resize(1000, 700);
}

TeEngNode* TeEngGraphForm::SelectedNode() const { return SelectedEntry<TeEngNode>(cbNode); }
TeEngNodeEnergyTypeSpecific* TeEngGraphForm::SelectedBalance() const
{
    return SelectedEntry<TeEngNodeEnergyTypeSpecific>(cbEnergyType);
}

void TeEngGraphForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (FShownOnce) return;
    FShownOnce = true;
    if (cbNode->count() > 0) {
        cbNode->setCurrentIndex(0);
        cbNodeClick();
    }
}

void TeEngGraphForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ResizeCharts();
}

void TeEngGraphForm::ResizeCharts()
{
    if (FChartsVisible < 1) return;
    const int h = Panel2->contentsRect().height() / FChartsVisible;
    for (QChartView* c : {chPrio, chDemand, chStorage, chTrans, chCost}) c->setFixedHeight(h);
}

void TeEngGraphForm::cbNodeClick()
{
    TeEngNode* n = SelectedNode();
    const int before = cbEnergyType->currentIndex();
    cbEnergyType->clear();
    QChart* prio = chPrio->chart();
    ClearChart(prio);
    if (!n) return;
    for (int32_t i = 0; i < n->EnergyTypes().Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = n->EnergyTypes().Items(i);
        cbEnergyType->addItem(b->EnergyType() ? b->EnergyType()->Name() : b->Name(),
                              QVariant::fromValue(static_cast<void*>(b)));
    }
    const int32_t N = FCalc->NumberOfPeriods();
    double lo = 0, hi = 0;
    for (int32_t u = 0; u < n->EnergyConversionUnits().Count(); ++u) {
        TeEngEnergyConversionUnit* U = n->EnergyConversionUnits().Items(u);
        TStepLine used(QStringLiteral("Used - ") + U->Name());
        for (int32_t j = 0; j <= N; ++j) used.Add(j, U->GetUsedPriority(j));
        prio->addSeries(used.S);
        lo = std::min(lo, used.Lo);
        hi = std::max(hi, used.Hi);
        const int32_t states = U->GetNumberOfPriorityStates();
        QLineSeries* last = nullptr;
        for (int32_t s = 0; s < states; ++s) {
            TStepLine st(states == 1 ? U->Name() : U->Name() + QStringLiteral(" Prio") + QString::number(s));
            for (int32_t j = 0; j <= N; ++j) st.Add(j, U->GetPriority(s, j));
            prio->addSeries(st.S);
            lo = std::min(lo, st.Lo);
            hi = std::max(hi, st.Hi);
            last = st.S;
        }
        // The unit keeps the colour of its (last) priority series in the balance chart.
        if (last) U->SetColor(last->color().rgba());
    }
    SetAxes(prio, N, lo, hi);
    cbEnergyType->setCurrentIndex(before >= 0 && before < cbEnergyType->count() ? before : 0);
    cbEnergyTypeClick();
}

void TeEngGraphForm::cbEnergyTypeClick()
{
    QChart* d = chDemand->chart();
    ClearChart(d);
    ClearChart(chStorage->chart());
    chStorage->hide();
    ClearChart(chTrans->chart());
    chTrans->hide();
    ClearChart(chCost->chart());
    chCost->hide();
    TeEngNode* n = SelectedNode();
    TeEngNodeEnergyTypeSpecific* b = SelectedBalance();
    if (!n || !b || !isVisible()) return;
    const int32_t N = FCalc->NumberOfPeriods();
    const TeEngEnergyType* t = b->EnergyType();
    double lo = 0, hi = 0;
    // The units' loads as stacked bars per step; step 0 reads the line of step 1.
    auto* bars = new QStackedBarSeries;
    bars->setBarWidth(1.0);
    try {
        for (int32_t u = 0; u < n->EnergyConversionUnits().Count(); ++u) {
            TeEngEnergyConversionUnit* U = n->EnergyConversionUnits().Items(u);
            TeEngECUEnergyTypeSpecific* part = U->EnergyTypes().GetItemByEnergyTypeNoAdd(t);
            if (!part || !part->Output()) continue;
            auto* set = new QBarSet(U->Name());
            set->setColor(QColor::fromRgba(U->Color()));
            for (int32_t j = 0; j <= N; ++j) {
                const double delta = U->GetDelta(j);
                *set << (delta > 0 ? part->Output()->GetLoad(std::max(j, 1), delta) : 0.0);
            }
            bars->append(set);
        }
        if (b->Dump()) {
            auto* set = new QBarSet(QStringLiteral("Dump"));
            for (int32_t j = 0; j <= N; ++j) *set << b->Dump()->Value(j);
            bars->append(set);
        }
        for (QBarSet* s : bars->barSets())
            for (int i = 0; i < s->count(); ++i) hi = std::max(hi, s->at(i) * bars->count());
        d->addSeries(bars);
        if (b->Demand() && b->Demand()->Value(std::min(1, N)) != EngInfinite) {
            TStepLine l(QStringLiteral("Demand"));
            for (int32_t j = 0; j <= N; ++j) l.Add(j, b->Demand()->Value(j));
            d->addSeries(l.S);
            hi = std::max(hi, l.Hi);
        }
        if (b->Supply() && b->Supply()->Value(std::min(1, N)) != EngInfinite) {
            TStepLine l(QStringLiteral("Supply"));
            for (int32_t j = 0; j <= N; ++j) l.Add(j, b->Supply()->Value(j));
            d->addSeries(l.S);
            hi = std::max(hi, l.Hi);
        }
        for (int32_t u = 0; u < n->EnergyConversionUnits().Count(); ++u) {
            TeEngEnergyConversionUnit* U = n->EnergyConversionUnits().Items(u);
            TeEngECUEnergyTypeSpecific* part = U->EnergyTypes().GetItemByEnergyTypeNoAdd(t);
            if (!part || !part->Input()) continue;
            TStepLine l(U->Name());
            for (int32_t j = 0; j <= N; ++j) {
                const double delta = U->GetDelta(j);
                if (part->Input()->GetLoad(j, delta) > 0) l.Add(j, part->Input()->GetLoad(std::max(j, 1), delta));
            }
            d->addSeries(l.S);
            hi = std::max(hi, l.Hi);
        }
    } catch (const Exception&) {
        // A model in the middle of its set-up may not have every step yet: show what is drawn.
    }
    SetAxes(d, N, lo, hi);
    // The bars sit on categories 0 .. N; the value axis of the other series spans 1 .. N + 1.
    FChartsVisible = 2;
    if (TeEngStorage* st = b->Storage()) {
        ++FChartsVisible;
        chStorage->show();
        QChart* sc = chStorage->chart();
        TStepLine cap(QStringLiteral("Capacity"));
        auto* content = new QLineSeries;
        content->setName(QStringLiteral("Content"));
        double shi = 0;
        for (int32_t j = 0; j <= N; ++j) {
            cap.Add(j, st->GetSTmax(j));
            const double before = j == 0 ? 0 : st->Value(j);
            const double after = st->Value(std::min(j + 1, N));
            content->append(j, before);
            content->append(j + 1, after);
            shi = std::max({shi, before, after});
        }
        sc->addSeries(cap.S);
        sc->addSeries(content);
        SetAxes(sc, N, 0, std::max(shi, cap.Hi));
    }
    ResizeCharts();
}

TeEngGraphForm* ShowEngineGraph(TeEngCalculation& Calc, bool ShowCost, bool Modal)
{
    auto* f = new TeEngGraphForm(Calc, ShowCost);
    f->setAttribute(Qt::WA_DeleteOnClose);
    if (!Modal) {
        f->show();
        return f;
    }
    f->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(f, &QObject::destroyed, &loop, &QEventLoop::quit);
    f->show();
    loop.exec();
    return nullptr;
}

}  // namespace kx
