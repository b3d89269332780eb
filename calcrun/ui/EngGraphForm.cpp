/*
 * Draws the engine's steps for one node and one energy type as up to five stacked charts that
 * share a horizontal axis of steps. Choosing a node redraws its priority curves and refills the
 * energy type box, then runs the energy type handler, which redraws the balance and shows the
 * storage, cost and transmission charts as they apply. That order matters, because the node
 * handler stores colours in the engine's units and the balance bars read them back. The combo
 * boxes and the form hold bare pointers into the engine, so the calculation must outlive the
 * window. Mouse events on the charts arrive through an event filter, which turns a position back
 * into a step and shows its values.
 */
#include "calcrun/ui/EngGraphForm.h"

#include "engine/EngCalculation.h"
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngStorage.h"
#include "engine/EngUnit.h"
#include "formula/ui/ChartUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QEventLoop>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kx {

namespace {

// The entry is stored as a bare void pointer, so T must be exactly the type the box was filled
// with; nothing checks it here. Null when no entry is selected.
template <class T>
T* SelectedEntry(const QComboBox* C)
{
    return C->currentIndex() < 0 ? nullptr : static_cast<T*>(C->currentData().value<void*>());
}

// The left title is kept as a property of the chart because the axes are thrown away at each
// redraw; SetAxes reads it back when it makes the new ones.
QChartView* MakeChart(QWidget* Parent, const char* Name, const char* LeftTitle)
{
    auto* v = new QChartView(new QChart, Parent);
    KeepChartTextsWhole(v->chart());
    v->setObjectName(QLatin1String(Name));
    v->chart()->setProperty("LeftTitle", QLatin1String(LeftTitle));
    return v;
}

// Removing the series also deletes them, so no series pointer may be kept from one redraw to the
// next.
void ClearChart(QChart* C)
{
    C->removeAllSeries();
    for (QAbstractAxis* a : C->axes()) C->removeAxis(a);
}

// Steps 1 to N + 1 along the bottom; a left axis from the series' range.
void SetAxes(QChart* C, int32_t N, double Lo, double Hi)
{
    // Step j covers j to j + 1, so the last step N ends at N + 1: with 24 steps the axis runs from
    // 1 to 25. Values drawn for step 0 lie left of the visible range.
    auto* x = new QValueAxis;
    x->setRange(1, N + 1);
    x->setLabelFormat(QStringLiteral("%d"));
    auto* y = new QValueAxis;
    y->setTitleText(C->property("LeftTitle").toString());
    // A flat range would leave the axis without height, so 0 to 0 becomes 0 to 1.
    y->setRange(Lo, Hi > Lo ? Hi : Lo + 1);
    C->addAxis(x, Qt::AlignBottom);
    C->addAxis(y, Qt::AlignLeft);
    // Reaches only the series already in the chart, so lines are added before this call, and bars,
    // which need a different bottom axis, after it.
    for (QAbstractSeries* s : C->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

// A per-step value drawn as a segment from (j, v) to (j + 1, v).
struct TStepLine {
    // Has no owner until addSeries hands it to a chart; this struct does not delete it.
    QLineSeries* S;
    // Starting both at 0 keeps the zero line in view: values between 5 and 8 give a range of 0 to
    // 8.
    double Lo = 0, Hi = 0;
    explicit TStepLine(const QString& Name, int Width = 3) : S(new QLineSeries)
    {
        S->setName(Name);
        QPen p = S->pen();
        p.setWidth(Width);
        S->setPen(p);
    }
    // Value 7 at step 3 adds (3, 7) and (4, 7); the next step starts at x = 4 again, so a change
    // of value shows as a vertical edge. HintAt relies on these two points a step to find a value.
    void Add(int32_t j, double v)
    {
        S->append(j, v);
        S->append(j + 1, v);
        Lo = std::min(Lo, v);
        Hi = std::max(Hi, v);
    }
};

}  // namespace

// Builds the controls and fills the node box, but draws nothing yet: the first show event does
// that. The node list is read once here.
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
    // The object name is the first argument and the caption the second; each box lands in the top
    // row in the order of the calls.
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
    for (QChartView* c : {chPrio, chDemand, chStorage, chTrans, chCost}) {
        pl->addWidget(c);
        // The step hint and the chart editor belong to these charts only.
        c->viewport()->setMouseTracking(true);
        // Mouse events of a chart view are delivered to its viewport, not to the view itself, so
        // the filter sits there. Mouse tracking is what brings in moves without a pressed button.
        c->viewport()->installEventFilter(this);
    }
    pl->addStretch(1);
    // These three depend on the node and energy type; cbEnergyTypeClick shows those that apply and
    // counts them for the height.
    chStorage->hide();
    chTrans->hide();
    chCost->hide();
    lay->addWidget(Panel2, 1);

    // The activated signal comes from the user's choice only, not from setCurrentIndex. The
    // handlers can therefore refill and preset the boxes without setting each other off, and
    // cbNodeClick has to call cbEnergyTypeClick itself.
    connect(cbNode, &QComboBox::activated, this, [this] { cbNodeClick(); });
    connect(cbEnergyType, &QComboBox::activated, this, [this] { cbEnergyTypeClick(); });
    for (QCheckBox* c : {showMasPrioCheckBox, dumpAllowedCheckBox})
        connect(c, &QCheckBox::clicked, this, [this] { cbNodeClick(); });
    // These options touch the balance chart only, so the priority chart is not rebuilt for them.
    for (QCheckBox* c : {showMaxLoadCheckBox, exactLoadsCheckBox, showStorageLossCheckBox})
        connect(c, &QCheckBox::clicked, this, [this] { cbEnergyTypeClick(); });

    for (int32_t i = 0; i < FCalc->Nodes().Count(); ++i) {
        TeEngNode* n = FCalc->Nodes().Items(i);
        cbNode->addItem(n->Name(), QVariant::fromValue(static_cast<void*>(n)));
    }
    resize(1000, 700);
}

TeEngNode* TeEngGraphForm::SelectedNode() const { return SelectedEntry<TeEngNode>(cbNode); }
// The entries belong to the node last passed through cbNodeClick, which clears and refills this
// box.
TeEngNodeEnergyTypeSpecific* TeEngGraphForm::SelectedBalance() const
{
    return SelectedEntry<TeEngNodeEnergyTypeSpecific>(cbEnergyType);
}

// The first drawing waits until here because cbEnergyTypeClick does nothing while the form is
// invisible. Later shows leave the user's selection and the charts as they are.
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
    // Also guards the division below while no chart has been counted yet.
    if (FChartsVisible < 1) return;
    const int h = Panel2->contentsRect().height() / FChartsVisible;
    // A height of 600 with three visible charts gives each 200. The hidden ones get the same
    // height, but take no room in the layout.
    for (QChartView* c : {chPrio, chDemand, chStorage, chTrans, chCost}) c->setFixedHeight(h);
}

void TeEngGraphForm::cbNodeClick()
{
    TeEngNode* n = SelectedNode();
    // Must be read before the box is cleared, so that the same position can be selected again for
    // the new node.
    const int before = cbEnergyType->currentIndex();
    cbEnergyType->clear();
    QChart* prio = chPrio->chart();
    ClearChart(prio);
    // Without a node the boxes and the priority chart stay empty, and the other charts are left
    // untouched.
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
        // Runs over N + 1 values, step 0 included, which keeps the point index in line with the
        // step number.
        for (int32_t j = 0; j <= N; ++j) used.Add(j, U->GetUsedPriority(j));
        prio->addSeries(used.S);
        lo = std::min(lo, used.Lo);
        hi = std::max(hi, used.Hi);
        const int32_t states = U->GetNumberOfPriorityStates();
        // Stays null for a unit without priority states, whose colour in the engine is then left
        // alone.
        QLineSeries* last = nullptr;
        for (int32_t s = 0; s < states; ++s) {
            // The state number is added only when there are several: one state gives the bare unit
            // name, two give " Prio0" and " Prio1" after it.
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
    if (showMasPrioCheckBox->isChecked()) {
        // What each unit with a bound on its suppliers' priority allows every other unit.
        const TeEngEnergyConversionUnitList& units = n->EnergyConversionUnits();
        for (int32_t a = 0; a < units.Count(); ++a) {
            TeEngEnergyConversionUnit* P = units.Items(a);
            const IEngMaxAllowedPriorityProvider& provider = P->EngMaxAllowedPriorityProvider();
            if (!provider) continue;
            const int32_t pStates = P->GetNumberOfPriorityStates();
            for (int32_t b = 0; b < units.Count(); ++b) {
                TeEngEnergyConversionUnit* Q = units.Items(b);
                if (Q == P) continue;
                // Only states that both units have are drawn: with three states on P and two on Q,
                // states 0 and 1.
                for (int32_t st = 0; st < std::min(pStates, Q->GetNumberOfPriorityStates()); ++st) {
                    QString title = Q->Name() + QStringLiteral(" Max when started by ") + P->Name();
                    if (pStates > 1) title += QStringLiteral("_Prio") + QString::number(st);
                    TStepLine l(title);
                    try {
                        for (int32_t j = 0; j < N; ++j) l.Add(j, provider(P, Q, P->GetPriority(st, j), j, j));
                    } catch (const Exception&) {
                        // A model still being built: what was drawn stays.
                    }
                    // The provider is asked for steps 0 to N - 1 only, so step N is drawn as 0.
                    // This also runs after an exception, so the series is never empty when it is
                    // added.
                    l.Add(N, 0);
                    prio->addSeries(l.S);
                    lo = std::min(lo, l.Lo);
                    hi = std::max(hi, l.Hi);
                }
            }
        }
    }
    SetAxes(prio, N, lo, hi);
    // Falls back to the first entry when the old position does not exist here. On an empty box the
    // index stays -1, and cbEnergyTypeClick then only clears its charts.
    cbEnergyType->setCurrentIndex(before >= 0 && before < cbEnergyType->count() ? before : 0);
    cbEnergyTypeClick();
}

// Redraws everything but the priority chart. The old curves go before the selection is tested, so
// an empty selection leaves no stale picture behind.
void TeEngGraphForm::cbEnergyTypeClick()
{
    QChart* d = chDemand->chart();
    ClearChart(d);
    for (QChartView* c : {chStorage, chTrans, chCost}) {
        ClearChart(c->chart());
        c->hide();
    }
    TeEngNode* n = SelectedNode();
    TeEngNodeEnergyTypeSpecific* b = SelectedBalance();
    if (!n || !b || !isVisible()) return;
    const int32_t N = FCalc->NumberOfPeriods();
    const TeEngEnergyType* t = b->EnergyType();
    const TeEngEnergyConversionUnitList& units = n->EnergyConversionUnits();
    // Gives null for a unit that has no part in this energy type, so each use tests the result
    // first.
    auto partOf = [t](TeEngEnergyConversionUnit* U) { return U->EnergyTypes().GetItemByEnergyTypeNoAdd(t); };
    // With exact loads every step is drawn in 25 parts.
    const int R = exactLoadsCheckBox->isChecked() ? 25 : 1;
    double lo = 0, hi = 0;
    auto* bars = new QStackedBarSeries;
    bars->setBarWidth(1.0);
    // One sum per bar, since a stack is as high as all its sets together. Bar i of step j sits at
    // j * R + i: with R = 25, step 2 and part 3 is slot 53.
    std::vector<double> barSum(size_t(R) * size_t(N + 1), 0.0);
    std::vector<QLineSeries*> lines;
    // Lines are only collected here and enter the chart after the try block, so those finished
    // before an exception are still shown.
    auto keep = [&](TStepLine& L) {
        lines.push_back(L.S);
        lo = std::min(lo, L.Lo);
        hi = std::max(hi, L.Hi);
    };
    try {
        for (int32_t u = 0; u < units.Count(); ++u) {
            TeEngEnergyConversionUnit* U = units.Items(u);
            TeEngECUEnergyTypeSpecific* part = partOf(U);
            // Units that deliver this energy become stacked bars; those that consume it are drawn
            // as lines further down.
            if (!part || !part->Output()) continue;
            auto* set = new QBarSet(U->Name());
            set->setColor(QColor::fromRgba(U->Color()));
            set->setBorderColor(Qt::transparent);
            for (int32_t j = 0; j <= N; ++j) {
                const double delta = U->GetDelta(j);
                // Step 0 uses the load function of step 1, but keeps its own delta.
                const int32_t k = std::max(j, 1);
                // The parts are spread evenly over the step: with R = 25, part 5 of step 3 asks
                // for the exact load at 3.2. A delta of 0 or less counts as no load, without
                // asking.
                for (int i = 0; i < R; ++i) {
                    double v = 0;
                    if (delta > 0)
                        v = R > 1 ? part->Output()->GetExactLoad(k + double(i) / R, delta)
                                  : part->Output()->GetLoad(k, delta);
                    *set << v;
                    barSum[size_t(j) * size_t(R) + size_t(i)] += v;
                }
            }
            bars->append(set);
            if (showMaxLoadCheckBox->isChecked())
                for (int32_t st = 0; st < U->GetNumberOfPriorityStates(); ++st) {
                    TStepLine l(U->Name() + QStringLiteral(" Max Load for Prio ") + QString::number(st), 1);
                    l.S->setColor(set->color());
                    for (int32_t j = 0; j <= N; ++j) {
                        const int32_t k = std::max(j, 1);
                        l.Add(j, part->Output()->GetLoad(k, U->GetMaxDelta(st, k)));
                    }
                    keep(l);
                }
        }
        if (b->Dump()) {
            auto* set = new QBarSet(QStringLiteral("Dump"));
            // The dump has one value a step, repeated R times so that this set has as many bars as
            // the others and stacks on the right ones.
            for (int32_t j = 0; j <= N; ++j)
                for (int i = 0; i < R; ++i) {
                    *set << b->Dump()->GetDUap(j);
                    barSum[size_t(j) * size_t(R) + size_t(i)] += b->Dump()->GetDUap(j);
                }
            bars->append(set);
        }
        // An unlimited demand or supply has no line to draw.
        if (b->Demand() && b->Demand()->GetDE(std::min(1, N)) != EngInfinite) {
            TStepLine l(QStringLiteral("Demand"));
            for (int32_t j = 0; j <= N; ++j) l.Add(j, b->Demand()->GetDE(j));
            keep(l);
        }
        // As with the demand, step 1 (step 0 when N is 0) decides for the whole line.
        if (b->Supply() && b->Supply()->GetSU(std::min(1, N)) != EngInfinite) {
            TStepLine l(QStringLiteral("Supply"));
            for (int32_t j = 0; j <= N; ++j) l.Add(j, b->Supply()->GetSU(j));
            keep(l);
        }
        if (TeEngStorage* st = b->Storage(); st && st->LossDefined() && showStorageLossCheckBox->isChecked()) {
            auto* l = new QLineSeries;
            l->setName(QStringLiteral("Storage Loss"));
            // The loss of a step is worked out from the content at the end of the step before, so
            // the loop cannot start at 0.
            for (int32_t j = 1; j <= N; ++j) {
                const double v = st->GetLossAt(j, st->GetSTu(j - 1));
                l->append(j, v);
                hi = std::max(hi, v);
            }
            lines.push_back(l);
        }
        for (int32_t u = 0; u < units.Count(); ++u) {
            TeEngEnergyConversionUnit* U = units.Items(u);
            TeEngECUEnergyTypeSpecific* part = partOf(U);
            if (!part || !part->Input()) continue;
            TStepLine l(U->Name());
            for (int32_t j = 0; j <= N; ++j) {
                const double delta = U->GetDelta(j);
                // A step without load adds no points; the line then runs straight from the end of
                // the last loaded step to the start of the next.
                if (part->Input()->GetLoad(j, delta) > 0) l.Add(j, part->Input()->GetLoad(std::max(j, 1), delta));
            }
            keep(l);
        }
    } catch (const Exception&) {
        // A model in the middle of its set-up may not have every step yet: show what is drawn.
    }
    // The highest stack can exceed any single line or set, so the sums also take part in the upper
    // limit.
    for (double v : barSum) hi = std::max(hi, v);
    for (QLineSeries* l : lines) d->addSeries(l);
    // Must come before the bars are added: SetAxes would tie them to the steps' axis, while a
    // bar's position is its index in the set.
    SetAxes(d, N, lo, hi);
    // The bars on an axis of their own: bar i of R per step covers i / R to (i + 1) / R of
    // the steps' axis.
    d->addSeries(bars);
    auto* barAxis = new QValueAxis;
    // Bar b is centred on b and reaches half a unit to each side. The visible part starts at bar
    // R, the first of step 1, and ends with the last bar of step N: for N = 24 that is 0.5 to 24.5
    // with R = 1, and 24.5 to 624.5 with R = 25.
    barAxis->setRange(R - 0.5, R * (N + 1) - 0.5);
    barAxis->setVisible(false);
    d->addAxis(barAxis, Qt::AlignBottom);
    bars->attachAxis(barAxis);
    // Sharing the left axis keeps the bars on the same scale as the lines.
    for (QAbstractAxis* a : d->axes(Qt::Vertical)) bars->attachAxis(a);
    // The priority and balance charts always count; each optional chart below adds itself.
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
            // No step comes before step 0, so its starting content is taken as 0. Unlike the
            // capacity, the content slopes across the step: 10 after step 2 and 14 after step 3
            // give a line from (3, 10) to (4, 14).
            const double before = j == 0 ? 0 : st->GetSTu(j - 1);
            const double after = st->GetSTu(j);
            content->append(j, before);
            content->append(j + 1, after);
            shi = std::max({shi, before, after});
        }
        sc->addSeries(cap.S);
        sc->addSeries(content);
        SetAxes(sc, N, 0, std::max(shi, cap.Hi));
    }

    if (FShowCost) {
        ++FChartsVisible;
        chCost->show();
        QChart* cc = chCost->chart();
        double clo = 0, chi = 0;
        for (int32_t u = 0; u < units.Count(); ++u) {
            TeEngEnergyConversionUnit* U = units.Items(u);
            TeEngECUEnergyTypeSpecific* part = partOf(U);
            // Units without loads for this energy type get no cost line.
            if (!part || !part->GetLoads()) continue;
            TStepLine l(U->Name() + (part->Input() ? QStringLiteral(" - input") : QStringLiteral(" - output")));
            for (int32_t j = 0; j <= N; ++j) l.Add(j, part->GetLoads()->GetCost(j));
            cc->addSeries(l.S);
            clo = std::min(clo, l.Lo);
            chi = std::max(chi, l.Hi);
            if (b->Supply()) {
                TStepLine f(QStringLiteral("FuelCost"));
                for (int32_t j = 0; j <= N; ++j) f.Add(j, b->Supply()->GetCost(j));
                cc->addSeries(f.S);
                clo = std::min(clo, f.Lo);
                chi = std::max(chi, f.Hi);
            }
        }
        SetAxes(cc, N, clo, chi);
    }

    const TeEngTransmissionList& out = b->TransmissionsToOther();
    const TeEngTransmissionList& in = b->TransmissionsFromOther();
    if (out.Count() > 0 || in.Count() > 0) {
        ++FChartsVisible;
        chTrans->show();
        QChart* tc = chTrans->chart();
        double thi = 0;
        // The last transmission of a list that ends at Node.
        auto lastTo = [](const TeEngTransmissionList& L, const TeEngNode* Node) {
            TeEngTransmission* found = nullptr;
            for (int32_t i = 0; i < L.Count(); ++i)
                if (L.Items(i)->NodeTo() == Node) found = L.Items(i);
            return found;
        };
        for (int32_t i = 0; i < out.Count(); ++i) {
            TeEngNode* to = out.Items(i)->NodeTo();
            // The label comes from the entry itself, the values from the last entry of the list
            // with the same target.
            TeEngTransmission* tr = lastTo(out, to);
            auto* l = new QLineSeries;
            l->setName(QStringLiteral("->") + (to ? to->Name() : QString()));
            for (int32_t j = 0; j <= N; ++j) {
                // Step 0 repeats step 1, which keeps two points for each of the N + 1 steps, as
                // HintAt expects.
                const int32_t k = std::max(j, 1);
                const double a = tr ? tr->GetTRap(k) : 0;
                l->append(k, a);
                l->append(k + 1, a);
                thi = std::max(thi, a);
            }
            tc->addSeries(l);
        }
        auto* inBars = new QStackedBarSeries;
        inBars->setBarWidth(1.0);
        for (int32_t i = 0; i < in.Count(); ++i) {
            TeEngTransmission* from = in.Items(i);
            TeEngNodeEnergyTypeSpecific* sending = from->NodeFromSpec();
            // The amounts are read from the sending node's own list where it has an entry ending
            // at this node; otherwise the entry on the receiving side is used.
            TeEngTransmission* tr = sending ? lastTo(sending->TransmissionsToOther(), n) : from;
            if (!tr) tr = from;
            auto* set = new QBarSet((from->NodeFrom() ? from->NodeFrom()->Name() : QString()) + QStringLiteral("->"));
            for (int32_t j = 0; j <= N; ++j) {
                const double a = tr->GetTRap(std::max(j, 1));
                *set << a;
                // An upper bound for the stack instead of its exact height: three senders with a
                // largest amount of 40 give 120.
                thi = std::max(thi, a * in.Count());
            }
            inBars->append(set);
        }
        SetAxes(tc, N, 0, thi);
        if (!inBars->barSets().isEmpty()) {
            tc->addSeries(inBars);
            auto* barAxis = new QValueAxis;
            // The same rule as for the balance bars with one bar a step: bar 1 covers 0.5 to 1.5
            // and so lies over step 1.
            barAxis->setRange(0.5, N + 0.5);
            barAxis->setVisible(false);
            tc->addAxis(barAxis, Qt::AlignBottom);
            inBars->attachAxis(barAxis);
            for (QAbstractAxis* a : tc->axes(Qt::Vertical)) inBars->attachAxis(a);
        } else {
            // Never added to a chart, so nothing else would free it.
            delete inBars;
        }
    }
    // Comes last, since the height depends on the number of charts counted above.
    ResizeCharts();
}

// Builds the tooltip from the series under the pointer. ViewPos must be in the chart's
// coordinates, as the plot area and mapToValue use them; an empty result means there is nothing to
// show.
QString TeEngGraphForm::HintAt(QChartView* View, const QPointF& ViewPos) const
{
    QChart* c = View->chart();
    if (!c || c->series().isEmpty() || !c->plotArea().contains(ViewPos)) return {};
    // The steps' axis is the one the first line series uses.
    QAbstractSeries* first = nullptr;
    for (QAbstractSeries* s : c->series())
        if (qobject_cast<QLineSeries*>(s)) {
            first = s;
            break;
        }
    // Bars cannot stand in for a line here, because their horizontal axis counts bars, not steps.
    if (!first) return {};
    const double x = c->mapToValue(ViewPos, first).x();
    if (x < 0) return {};
    const int32_t N = FCalc->NumberOfPeriods();
    const int32_t step = int32_t(std::floor(x));
    QString text = QStringLiteral("Time %1:").arg(FormatDateTime(QStringLiteral("dd-mm-yy hh"),
                                                                 FCalc->GetDateTimeForInterval(step)));
    text += QStringLiteral("\r\n");
    QStringList lines;
    double production = 0;
    auto value = [](int Count, double X, int32_t Steps, auto&& At) -> std::optional<double> {
        // A step line holds two points a step; bars hold one or more a step.
        const int per = Count / std::max(Steps + 1, 1);
        // With N = 24 a step line has 50 points, so per is 2; x = 3.5 gives index 7, the second
        // point of step 3. With 25 bars a step, the same x gives index 87, part 12 of step 3.
        const int i = per >= 1 ? int(std::floor(X * per)) : int(std::floor(X));
        // Keeps the lookup inside the series; a series with no value at this place is left out of
        // the hint.
        if (i < 0 || i >= Count) return std::nullopt;
        return At(i);
    };
    for (QAbstractSeries* s : c->series()) {
        if (auto* l = qobject_cast<QLineSeries*>(s)) {
            if (auto v = value(int(l->count()), x, N, [l](int i) { return l->at(i).y(); }))
                lines << Format(QStringLiteral("%s: %.4n"), {l->name(), *v});
        } else if (auto* bs = qobject_cast<QStackedBarSeries*>(s)) {
            for (QBarSet* set : bs->barSets())
                if (auto v = value(int(set->count()), x, N, [set](int i) { return set->at(i); })) {
                    lines << Format(QStringLiteral("%s: %.4n"), {set->label(), *v});
                    // Adds up the bars only, the dump's included; line values such as the demand
                    // stay out of the total.
                    production += *v;
                }
        }
    }
    if (production > 0) lines << Format(QStringLiteral("%s: %.4n"), {QStringLiteral("TotalProd"), production});
    return text + lines.join(QLatin1Char('\n'));
}

bool TeEngGraphForm::eventFilter(QObject* Watched, QEvent* Event)
{
    for (QChartView* v : {chPrio, chDemand, chStorage, chTrans, chCost}) {
        if (Watched != v->viewport()) continue;
        if (Event->type() == QEvent::MouseButtonDblClick) {
            // The hook may be empty; the double click is consumed either way.
            if (ChartUtilityHooks().ShowQChartEditor) ChartUtilityHooks().ShowQChartEditor(v->chart(), this);
            return true;
        }
        if (Event->type() == QEvent::MouseMove) {
            // Goes from viewport to scene here and from scene to chart in the next step, which
            // gives the coordinates HintAt needs.
            const QPointF pos = v->mapToScene(static_cast<QMouseEvent*>(Event)->position().toPoint());
            const QString hint = HintAt(v, v->chart()->mapFromScene(pos));
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint(), hint, v->viewport(),
                                   QRect(), 10000);
        }
        // A viewport belongs to one chart only, so the search ends here. Mouse moves are not
        // consumed and still reach the chart view.
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

// The form deletes itself when closed, so a caller that keeps the returned pointer must watch for
// its destruction. In the modal case the form is already gone on return, hence the null.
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
    // Waits for the destruction, not just the closing, so the form no longer reads the engine once
    // this function returns. The connection is made before the window can be closed.
    QObject::connect(f, &QObject::destroyed, &loop, &QEventLoop::quit);
    f->show();
    loop.exec();
    return nullptr;
}

}  // namespace kx
