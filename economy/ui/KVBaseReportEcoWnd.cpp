/*
 * Fills one reusable window with a copy of a report's clipboard table and reaches it through a
 * hook in EconomyServices(). The hook finds or creates the window through a shared guarded
 * pointer, copies the report into it and then shows it. Nothing opens until RegisterEconomyUi has
 * installed the hook.
 */
#include "economy/ui/KVBaseReportEcoWnd.h"

#include "economy/EconomyServices.h"
#include "economy/KVBaseReportEcoForm.h"
#include "document/RepFormDataRegister.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {
// Returned by reference so that the hook can assign a new window. The QPointer turns null by
// itself when the window is destroyed, which is how a closed window is told from an open one.
QPointer<TKVBaseReportEcoWnd>& EcoWndInstance()
{
    static QPointer<TKVBaseReportEcoWnd> window;
    return window;
}
}  // namespace

TKVBaseReportEcoWnd::TKVBaseReportEcoWnd(QWidget* AOwner) : TQelWindowForm(AOwner)
{
    setObjectName(QStringLiteral("KVBaseReportEcoForm"));
    setWindowTitle(QStringLiteral("KVBaseReportEcoForm"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setMinimumSize(592, 447);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    layout->addWidget(cxGroupBox1);
    auto* inner = new QVBoxLayout(cxGroupBox1);
    lbGetDataErrors = new QLabel(cxGroupBox1);
    lbGetDataErrors->setObjectName(QStringLiteral("lbGetDataErrors"));
    lbGetDataErrors->setVisible(false);
    inner->addWidget(lbGetDataErrors);
    tvReportTable = new QTableWidget(cxGroupBox1);
    tvReportTable->setObjectName(QStringLiteral("tvReportTable"));
    tvReportTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvReportTable->horizontalHeader()->setVisible(false);
    tvReportTable->verticalHeader()->setVisible(false);
    inner->addWidget(tvReportTable);
    FormCreate();
}

void TKVBaseReportEcoWnd::FormCreate() { NeedCalculation = true; }

void TKVBaseReportEcoWnd::ShowReportData(const TKVBaseReportEcoForm& Report)
{
    // The copy table's lines end every cell with the delimiter.
    QList<QStringList> rows;
    int columns = 0;
    if (const TReportClipBoardData* clip = Report.ClipBoardData()) {
        const QChar delim = clip->delim.isNull() ? QLatin1Char('\t') : clip->delim;
        for (const QString& line : clip->Lines()) {
            QStringList cells = line.split(delim);
            // The closing delimiter leaves an empty last piece: "a", tab, "b", tab splits into
            // three pieces and becomes two cells. The size test keeps an empty line as one blank
            // cell.
            if (cells.size() > 1 && cells.back().isEmpty()) cells.removeLast();
            columns = std::max(columns, int(cells.size()));
            rows << cells;
        }
    }
    // Without clipboard data the table shrinks to 0 by 0. Rows shorter than the widest one have no
    // item in their remaining cells, so item() returns null there.
    tvReportTable->clear();
    tvReportTable->setRowCount(int(rows.size()));
    tvReportTable->setColumnCount(columns);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) tvReportTable->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    lbGetDataErrors->setText(Report.GetDataErrors.join(QLatin1Char('\n')));
    lbGetDataErrors->setVisible(!Report.GetDataErrors.isEmpty());
    if (!Report.ReportTitle().isEmpty()) setWindowTitle(Report.ReportTitle());
    NeedCalculation = Report.NeedCalculation();
    ReportID = RepFormDataRegister().GetRootNodeIDByFormClassName(Report.ClassName());
}

TKVBaseReportEcoWnd* EconomyReportWindow() { return EcoWndInstance().data(); }

void RegisterEconomyUi()
{
    EconomyServices().ShowReportWindow = [](TKVBaseReportEcoForm& Report) {
        QPointer<TKVBaseReportEcoWnd>& w = EcoWndInstance();
        if (!w) {
            w = new TKVBaseReportEcoWnd();
            // Closing deletes the window, which nulls the shared pointer; the next report then
            // builds a new one.
            w->setAttribute(Qt::WA_DeleteOnClose);
        }
        w->ShowReportData(Report);
        w->ShowMDI();
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        w->raise();
    };
}

void UnregisterEconomyUi()
{
    // The hook is emptied before the window goes, so no later call through it can create another.
    EconomyServices().ShowReportWindow = nullptr;
    if (QPointer<TKVBaseReportEcoWnd>& w = EcoWndInstance(); w) delete w.data();
}

}  // namespace kx
