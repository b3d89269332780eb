#include "overviews/ui/InvestigatorSelectorWnd.h"

#include "results/InvestigatorSelector.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

QPointer<TInvestigatorSelectorWnd>& Shown()
{
    static QPointer<TInvestigatorSelectorWnd> w;
    return w;
}

void Investigate(const TInvestigateRequest& R)
{
    ShowTimeSeriesInvestigator(R.Item, R.Values, R.Unit, R.Title, R.SubTitle, R.Year);
}

}  // namespace

TInvestigatorSelectorWnd::TInvestigatorSelectorWnd(QWidget* Parent) : TQelWindowForm(Parent)
{
    setObjectName(QStringLiteral("TimeseriesInvestigatorSelectorform"));
    setWindowTitle(QStringLiteral("Production, carpets"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    laSelectSite = new QLabel(QStringLiteral("Select Site"), this);
    SiteNdxCombo = new QComboBox(this);
    SiteNdxCombo->setObjectName(QStringLiteral("SiteNdxCombo"));
    auto* laSelectYear = new QLabel(QStringLiteral("Select Year"), this);
    cbYearInCalculation = new QComboBox(this);
    cbYearInCalculation->setObjectName(QStringLiteral("cbYearInCalculation"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    top->addWidget(laSelectSite);
    top->addWidget(SiteNdxCombo);
    top->addWidget(laSelectYear);
    top->addWidget(cbYearInCalculation);
    top->addStretch(1);
    top->addWidget(btnClose);
    v->addLayout(top);
    tvProduction = new QTableWidget(this);
    tvProduction->setObjectName(QStringLiteral("tvProduction"));
    tvProduction->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvProduction->verticalHeader()->hide();
    tvMisc = new QTableWidget(0, 1, this);
    tvMisc->setObjectName(QStringLiteral("tvMisc"));
    tvMisc->setHorizontalHeaderLabels({QStringLiteral("Demands")});
    tvMisc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvMisc->verticalHeader()->hide();
    tvMisc->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(tvProduction, 3);
    v->addWidget(tvMisc, 1);
    connect(SiteNdxCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FFilling || !Report) return;
        Report->SelectSite(i);
        Refill();
    });
    connect(cbYearInCalculation, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (FFilling || !Report) return;
        Report->SelectYear(i);
        Refill();
    });
    connect(tvProduction, &QTableWidget::cellClicked, this, &TInvestigatorSelectorWnd::tvProductionCellClick);
    connect(tvMisc, &QTableWidget::cellClicked, this, &TInvestigatorSelectorWnd::tvMiscCellClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(900, 600);
}

void TInvestigatorSelectorWnd::ShowReport(TTimeseriesInvestigatorSelectorform& R)
{
    Report = &R;
    FFilling = true;
    SiteNdxCombo->clear();
    SiteNdxCombo->addItems(R.SiteTexts);
    SiteNdxCombo->setVisible(R.SiteBoxShown);
    laSelectSite->setVisible(R.SiteBoxShown);
    cbYearInCalculation->clear();
    cbYearInCalculation->addItems(R.YearTexts);
    FFilling = false;
    Refill();
    show();
    raise();
}

void TInvestigatorSelectorWnd::Refill()
{
    if (!Report) return;
    const auto& cols = Report->Columns;
    tvProduction->clear();
    tvProduction->setColumnCount(int(cols.size()));
    tvProduction->setRowCount(int(Report->Rows.size()));
    QStringList captions;
    for (const auto& c : cols) captions << c.Caption;
    tvProduction->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < int(cols.size()); ++c) tvProduction->setColumnWidth(c, std::max(80, tvProduction->columnWidth(c)));
    for (int r = 0; r < int(Report->Rows.size()); ++r)
        for (int c = 0; c < int(cols.size()); ++c) tvProduction->setItem(r, c, new QTableWidgetItem(Report->Text(c, r)));
    tvMisc->setRowCount(int(Report->DemandRows.size()));
    for (int r = 0; r < int(Report->DemandRows.size()); ++r) tvMisc->setItem(r, 0, new QTableWidgetItem(Report->DemandRows[size_t(r)].Text));
    tvMisc->setColumnHidden(0, Report->DemandRows.empty());
}

void TInvestigatorSelectorWnd::tvProductionCellClick(int Row, int Column)
{
    TInvestigateRequest r;
    if (Report && Report->ProductionCellRequest(Column, Row, r)) Investigate(r);
}

void TInvestigatorSelectorWnd::tvMiscCellClick(int Row, int Column)
{
    TInvestigateRequest r;
    if (Report && Column == 0 && Report->DemandCellRequest(Row, r)) Investigate(r);
}

TInvestigatorSelectorWnd* InvestigatorSelectorWnd() { return Shown(); }

void RegisterInvestigatorSelectorWindow()
{
    InvestigatorSelectorWindow() = [](TTimeseriesInvestigatorSelectorform& Report) {
        if (!Shown()) {
            Shown() = new TInvestigatorSelectorWnd();
            Shown()->setAttribute(Qt::WA_DeleteOnClose);
        }
        Shown()->ShowReport(Report);
    };
    InvestigatorSelectorGone() = [](const TTimeseriesInvestigatorSelectorform* Report) {
        if (Shown() && Shown()->Report == Report) {
            Shown()->Report = nullptr;
            Shown()->close();
        }
    };
}

}  // namespace kx
