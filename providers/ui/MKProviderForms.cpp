/*
 * Builds the windows of the Markedskraft and Energi Danmark providers and the dialog that shows
 * and edits block bids. In both windows the grid itself is the working copy of the traded units:
 * GetData fills it, "Add" and "Delete" change its rows, and SetData builds a new unit list from
 * it. The four item UIDs of a unit travel as hidden data on one cell of its row, so they follow
 * the row when others are removed. After saving, the rows are brought up to date from the
 * provider's units.
 */
#include "providers/ui/MKProviderForms.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "document/FormDataRegister.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "providers/ui/ProviderFormParts.h"
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/DataProviderMK.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/providers/DataProviderCalc.h"

namespace kx {

namespace {

// Secret masks the text on the screen only; text() still returns what was typed, which the tests
// and SetData rely on.
QLineEdit* NewMKEdit(QWidget* Parent, const char* Name, bool Secret = false)
{
    QLineEdit* e = NewProviderEdit(Parent, Name);
    if (Secret) e->setEchoMode(QLineEdit::Password);
    e->setMinimumWidth(280);
    return e;
}

// The grid of traded units with "Add" and "Delete" below it.
QGroupBox* UnitsBox(QWidget* Parent, const QStringList& Columns, QTableWidget*& Grid, QPushButton*& Add,
                    QPushButton*& Delete)
{
    auto* box = new QGroupBox(QStringLiteral("Traded units"), Parent);
    box->setObjectName(QStringLiteral("gbUnits"));
    auto* column = new QVBoxLayout(box);
    // Grid, Add and Delete are handed back through the reference parameters. The widgets belong to
    // the box, so the caller keeps plain pointers and must not delete them.
    Grid = new QTableWidget(0, int(Columns.size()), box);
    Grid->setObjectName(QStringLiteral("grUnits"));
    Grid->setHorizontalHeaderLabels(Columns);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setMinimumSize(560, 120);
    column->addWidget(Grid, 1);
    auto* row = new QHBoxLayout;
    Add = NewProviderButton(box, "btAdd", QStringLiteral("Add"));
    Delete = NewProviderButton(box, "btDelete", QStringLiteral("Delete"));
    row->addWidget(Add);
    row->addWidget(Delete);
    row->addStretch(1);
    column->addLayout(row);
    return box;
}

// The cell has no owner until it is passed to setItem, where the table takes it over.
QTableWidgetItem* TextCell(const QString& Text, bool Editable = true)
{
    auto* c = new QTableWidgetItem(Text);
    if (!Editable) c->setFlags(c->flags() & ~Qt::ItemIsEditable);
    return c;
}

// A cell that was never set reads as an empty string, so callers need no null check. Blanks at
// both ends are dropped.
QString CellText(const QTableWidget* Grid, int Row, int Col)
{
    const QTableWidgetItem* c = Grid->item(Row, Col);
    return c ? c->text().trimmed() : QString();
}

// The row's item UIDs (day-ahead, plan, regulating, primary) ride on its first cell.
void SetRowUids(QTableWidget* Grid, int Row, int Col, const QList<uint32_t>& Uids)
{
    // The cell must already be in the grid, as it is used without a null check. The list lives on
    // the item itself, so a later setItem on the same cell discards it; callers therefore place
    // the cell first and the UIDs after it.
    QVariantList l;
    for (uint32_t u : Uids) l << QVariant::fromValue(u);
    Grid->item(Row, Col)->setData(Qt::UserRole, l);
}

// Returns at least four entries, so callers may index 0 to 3 without a check. A missing cell or
// one without data gives 0, 0, 0, 0, and a stored list of two gets two zeros added.
QList<uint32_t> RowUids(const QTableWidget* Grid, int Row, int Col)
{
    QList<uint32_t> out;
    const QTableWidgetItem* c = Grid->item(Row, Col);
    for (const QVariant& v : c ? c->data(Qt::UserRole).toList() : QVariantList()) out << v.value<uint32_t>();
    while (out.size() < 4) out << 0;
    return out;
}

// The provider's tests report success as an empty text, and anything else is the message to show.
void ShowTestResult(const QString& Emsg)
{
    if (Emsg.isEmpty())
        axsMessageDlg(QStringLiteral("Connection OK"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    else
        axsMessageDlg(Emsg, mtError, TMsgDlgButtons{mbOK}, 0);
}

}  // namespace

// ---- the block-bid dialog ------------------------------------------------------------------

TBlockBidDialog::TBlockBidDialog(const QString& UnitName, TDateTime Date, TDayAheadBlockBids& Bids, bool Editable,
                                 bool ShowPlannerNote, QWidget* parent)
    : QDialog(parent), FBids(Bids), FEditable(Editable)
{
    setObjectName(QStringLiteral("BlockBidDialog"));
    setWindowTitle(
        QStringLiteral("Block Bids - %1 - %2").arg(UnitName, FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date)));
    auto* column = new QVBoxLayout(this);
    // Row i stands for bid i, and accept relies on that when it writes back. FBids refers to the
    // caller's list, which must outlive the dialog.
    grBids = new QTableWidget(Bids.Count(), 4, this);
    grBids->setObjectName(QStringLiteral("grBids"));
    grBids->setHorizontalHeaderLabels(
        {QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Price"), QStringLiteral("Amount")});
    grBids->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grBids->horizontalHeader()->setStretchLastSection(true);
    // Switches off editing for the whole grid, in addition to the read-only flag on the single
    // cells.
    if (!Editable) grBids->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int32_t i = 0; i < Bids.Count(); ++i) {
        const TDayAheadBlockBidItem& b = Bids.GetItems(i);
        // Start and end stay read-only even in an editable dialog; only price and amount are
        // written back.
        grBids->setItem(i, 0, TextCell(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), b.StartTime()), false));
        grBids->setItem(i, 1, TextCell(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), b.EndTime()), false));
        grBids->setItem(i, 2, TextCell(FloatToStr(b.Price()), Editable));
        grBids->setItem(i, 3, TextCell(FloatToStr(b.Amount()), Editable));
    }
    grBids->setMinimumSize(460, 160);
    column->addWidget(grBids, 1);
    lPlannerNote = new QLabel(QStringLiteral("Insert the above block bids in MKPlanner"), this);
    lPlannerNote->setObjectName(QStringLiteral("lPlannerNote"));
    lPlannerNote->setVisible(ShowPlannerNote);
    column->addWidget(lPlannerNote);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    // QDialog::accept is virtual, so OK runs the override below with its number check, although
    // the base method is named here.
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(Buttons);
}

// Runs on OK and moves price and amount from the grid into the bids. A read-only dialog skips this
// and simply closes.
void TBlockBidDialog::accept()
{
    if (FEditable) {
        for (int32_t i = 0; i < FBids.Count() && i < grBids->rowCount(); ++i) {
            double price = 0, amount = 0;
            // Both texts must parse before either is set on this bid, so a row with a good price
            // and a bad amount leaves its bid as it was.
            if (!TryStrToFloat(CellText(grBids, i, 2), price) || !TryStrToFloat(CellText(grBids, i, 3), amount)) {
                // Rows are counted from 1 for the user, so i = 1 reads "Row 2". The return skips
                // QDialog::accept, which keeps the dialog open for a correction.
                axsMessageDlg(QStringLiteral("Row %1 holds no number").arg(i + 1), mtError, TMsgDlgButtons{mbOK}, 0);
                return;
            }
            FBids.GetItems(i).SetPrice(price);
            FBids.GetItems(i).SetAmount(amount);
        }
    }
    QDialog::accept();
}

bool ShowBlockBidDialog(const QString& UnitName, TDateTime Date, TDayAheadBlockBids& Bids, bool Editable,
                        bool ShowPlannerNote)
{
    // The dialog lives on the stack and exec blocks until it is closed, so the reference to Bids
    // stays valid throughout. The result is true for OK only; Cancel and closing the window give
    // false.
    TBlockBidDialog dialog(UnitName, Date, Bids, Editable, ShowPlannerNote);
    return dialog.exec() == QDialog::Accepted;
}

// ---- Markedskraft ----------------------------------------------------------------------------------

TDataProviderMKForm::TDataProviderMKForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderMKForm"));
    // This name must equal the one RegisterMKProvidersUi gives the window and the one
    // FormClassName returns.
    DefFormClassName = QStringLiteral("TDataProviderMKForm");
    DefDataClassName = QStringLiteral("TDataProviderMK");
    DefName = QStringLiteral(" Markedskraft");

    auto* top = new QHBoxLayout;
    auto* ws = new QGroupBox(QStringLiteral("Web service setup"), gboxBase);
    ws->setObjectName(QStringLiteral("gbWebService"));
    auto* wsForm = new QFormLayout(ws);
    teWSURL = NewMKEdit(ws, "teWSURL");
    teWSUser = NewMKEdit(ws, "teWSUser");
    teWSPass = NewMKEdit(ws, "teWSPass", true);
    btTestWS = NewProviderButton(ws, "btTestWS", QStringLiteral("Test"));
    wsForm->addRow(QStringLiteral("URL:"), teWSURL);
    wsForm->addRow(QStringLiteral("Username:"), teWSUser);
    wsForm->addRow(QStringLiteral("Password:"), teWSPass);
    wsForm->addRow(QString(), btTestWS);
    top->addWidget(ws);
    auto* ftp = new QGroupBox(QStringLiteral("FTP setup"), gboxBase);
    ftp->setObjectName(QStringLiteral("gbFtp"));
    auto* ftpForm = new QFormLayout(ftp);
    teFTPURL = NewMKEdit(ftp, "teFTPURL");
    teFTPUser = NewMKEdit(ftp, "teFTPUser");
    teFTPPass = NewMKEdit(ftp, "teFTPPass", true);
    btTestFTP = NewProviderButton(ftp, "btTestFTP", QStringLiteral("Test FTP"));
    ftpForm->addRow(QStringLiteral("Host:"), teFTPURL);
    ftpForm->addRow(QStringLiteral("FTP user:"), teFTPUser);
    ftpForm->addRow(QStringLiteral("FTP password:"), teFTPPass);
    ftpForm->addRow(QString(), btTestFTP);
    top->addWidget(ftp);
    Body()->addLayout(top);

    auto* store = new QFormLayout;
    cbIsWest = new QCheckBox(QStringLiteral("Western price area (DK1)"), gboxBase);
    cbIsWest->setObjectName(QStringLiteral("cbIsWest"));
    teSqlitePath = NewMKEdit(gboxBase, "teSqlitePath");
    store->addRow(QString(), cbIsWest);
    store->addRow(QStringLiteral("Local store file:"), teSqlitePath);
    Body()->addLayout(store);
    // The column order is fixed by number elsewhere: GetData lists its texts in this order and
    // SetData reads columns 0 to 5. A new or moved column has to be changed in all three places.
    Body()->addWidget(
        UnitsBox(gboxBase,
                 {QStringLiteral("Name"), QStringLiteral("Unit ID"), QStringLiteral("Unit code"),
                  QStringLiteral("Reg. group"), QStringLiteral("Prim. group"), QStringLiteral("Business type")},
                 grUnits, btAdd, btDelete),
        1);
    connect(btTestWS, &QPushButton::clicked, this, [this] { btTestWSClick(); });
    connect(btTestFTP, &QPushButton::clicked, this, [this] { btTestFTPClick(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
}

// Null when there is no data object or it is of another class, and the callers then do nothing.
TDataProviderMK* TDataProviderMKForm::MK() const
{
    return dynamic_cast<TDataProviderMK*>(Data());
}

void TDataProviderMKForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    TDataProviderMK* p = MK();
    if (!p) return;
    teWSURL->setText(p->WSURL);
    teWSUser->setText(p->WSUser);
    teWSPass->setText(p->WSPass.Clear());
    teFTPURL->setText(p->FTPURL);
    teFTPUser->setText(p->FTPUser);
    teFTPPass->setText(p->FTPPass.Clear());
    cbIsWest->setChecked(p->IsWestPrognosis);
    teSqlitePath->setText(p->SqlitePath);
    // Sets the row count to the number of units, so rows left over from an earlier load disappear.
    // The loop then replaces the cells of the rows that remain.
    grUnits->setRowCount(p->TradedUnits().Count());
    for (int32_t i = 0; i < p->TradedUnits().Count(); ++i) {
        const TMKTradeUnitData& d = p->TradedUnits().GetItems(i).Data;
        const QStringList texts{d.Name, d.UnitIdStr, d.UnitCodeStr, d.RegGrpCodeStr, d.PrimGrpCodeStr, d.BusinessType};
        for (int c = 0; c < texts.size(); ++c) grUnits->setItem(i, c, TextCell(texts[c]));
        // Comes after the row's cells are set, because the UIDs sit on the cell in column 0.
        // SetData takes them back by position: 0 day-ahead, 1 plan, 2 regulating, 3 primary.
        SetRowUids(grUnits, i, 0, {d.DayAheadUID, d.ProdSchedUID, d.RegUID, d.PrimaryUID});
    }
}

void TDataProviderMKForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    // The base class goes first, and with _Exit set the method leaves before any field of this
    // form is written.
    if (_Exit) return;
    TDataProviderMK* p = MK();
    if (!p) return;
    p->WSURL = teWSURL->text().trimmed();
    p->WSUser = teWSUser->text();
    p->WSPass.SetClear(teWSPass->text());
    p->FTPURL = teFTPURL->text().trimmed();
    p->FTPUser = teFTPUser->text();
    p->FTPPass.SetClear(teFTPPass->text());
    p->IsWestPrognosis = cbIsWest->isChecked();
    p->SqlitePath = teSqlitePath->text().trimmed();
    // A fresh list is built from the rows, so a row the user deleted is simply absent from it and
    // an added one takes part like the rest.
    TMKTradeUnitItems units;
    for (int r = 0; r < grUnits->rowCount(); ++r) {
        TMKTradeUnitData& d = units.Add().Data;
        d.Name = CellText(grUnits, r, 0);
        d.UnitIdStr = CellText(grUnits, r, 1);
        d.UnitCodeStr = CellText(grUnits, r, 2);
        d.RegGrpCodeStr = CellText(grUnits, r, 3);
        d.PrimGrpCodeStr = CellText(grUnits, r, 4);
        d.BusinessType = CellText(grUnits, r, 5);
        // Keeps an existing unit tied to its items when it is renamed or when rows above it are
        // removed. A row from btAddClick carries four zeros.
        const QList<uint32_t> uids = RowUids(grUnits, r, 0);
        d.DayAheadUID = uids[0];
        d.ProdSchedUID = uids[1];
        d.RegUID = uids[2];
        d.PrimaryUID = uids[3];
    }
    p->SetTradedUnits(units);
    // Works on the list just set, so it must follow SetTradedUnits.
    p->EnsureProviders();
    // Puts the UIDs as they now stand in the provider back on the rows, pairing row i with unit i.
    // Otherwise a second SetData without a GetData between would send the UIDs from before the
    // save, such as the four zeros of an added row.
    for (int32_t i = 0; i < p->TradedUnits().Count() && i < grUnits->rowCount(); ++i) {
        const TMKTradeUnitData& d = p->TradedUnits().GetItems(i).Data;
        SetRowUids(grUnits, i, 0, {d.DayAheadUID, d.ProdSchedUID, d.RegUID, d.PrimaryUID});
    }
}

// Tests the address and login as typed, before they are saved to the provider.
void TDataProviderMKForm::btTestWSClick()
{
    if (TDataProviderMK* p = MK())
        ShowTestResult(p->TestWSConnect(teWSURL->text().trimmed(), teWSUser->text(), teWSPass->text()));
}

// Uses the three FTP fields, independent of the web service login beside them.
void TDataProviderMKForm::btTestFTPClick()
{
    if (TDataProviderMK* p = MK())
        ShowTestResult(p->TestFTPConnect(teFTPURL->text().trimmed(), teFTPUser->text(), teFTPPass->text()));
}

void TDataProviderMKForm::btAddClick()
{
    const int r = grUnits->rowCount();
    grUnits->insertRow(r);
    // Gives each column an editable empty cell; column 0 is then replaced by the one with the
    // proposed name.
    for (int c = 0; c < grUnits->columnCount(); ++c) grUnits->setItem(r, c, TextCell(QString()));
    grUnits->setItem(r, 0, TextCell(QStringLiteral("Unit %1").arg(r + 1)));
    // Must follow the line that sets the name, since replacing the cell would drop the UIDs. With
    // two rows present r is 2, so the new row is "Unit 3" with UIDs 0, 0, 0, 0.
    SetRowUids(grUnits, r, 0, {0, 0, 0, 0});
    grUnits->setCurrentCell(r, 0);
}

void TDataProviderMKForm::btDeleteClick()
{
    const int r = grUnits->currentRow();
    // currentRow is -1 without a current cell. Removing the row also deletes its cells and the
    // UIDs on them; the provider's own list changes only at the next SetData.
    if (r >= 0) grUnits->removeRow(r);
}

// ---- Energi Danmark ------------------------------------------------------------------------

TDataProviderEnergiDkWebForm::TDataProviderEnergiDkWebForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderEnergiDkWebForm"));
    DefFormClassName = QStringLiteral("TDataProviderEnergiDkWebForm");
    DefDataClassName = QStringLiteral("TDataProviderEnergiDkWeb");
    DefName = QStringLiteral(" Energi Danmark");

    auto* ws = new QGroupBox(QStringLiteral("Web service setup"), gboxBase);
    ws->setObjectName(QStringLiteral("gbWebService"));
    auto* form = new QFormLayout(ws);
    teURL = NewMKEdit(ws, "teURL");
    teUser = NewMKEdit(ws, "teUser");
    tePass = NewMKEdit(ws, "tePass", true);
    btTest = NewProviderButton(ws, "btTest", QStringLiteral("Test"));
    form->addRow(QStringLiteral("URL:"), teURL);
    form->addRow(QStringLiteral("Username:"), teUser);
    form->addRow(QStringLiteral("Password:"), tePass);
    form->addRow(QString(), btTest);
    Body()->addWidget(ws);
    // FillEnergiDkRow and SetData address these columns by number: 0 and 1 show UIDs, 2 is the
    // name, 3 the unit ID and 4 the tick box.
    Body()->addWidget(UnitsBox(gboxBase,
                               {QStringLiteral("ProdSchedUID"), QStringLiteral("DayAheadUID"), QStringLiteral("Name"),
                                QStringLiteral("Unit ID"), QStringLiteral("Consumption unit")},
                               grUnits, btAdd, btDelete),
                      1);
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
}

// Null for a missing data object or one of another class; each caller tests for it.
TDataProviderEnergiDkWeb* TDataProviderEnergiDkWebForm::EnergiDk() const
{
    return dynamic_cast<TDataProviderEnergiDkWeb*>(Data());
}

namespace {

// A cell that can be ticked but not typed into. The state is set explicitly because Qt draws no
// box on an item without one.
QTableWidgetItem* CheckCell(bool Checked)
{
    auto* c = new QTableWidgetItem;
    c->setFlags((c->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    c->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    return c;
}

// Draws one unit, and serves loading, adding and the refresh after saving, so the three cannot
// differ in layout. Columns 0 and 1 are for display only, with a UID of 0 left blank.
void FillEnergiDkRow(QTableWidget* Grid, int r, const TEnergiDkTradeUnitData& d)
{
    Grid->setItem(r, 0, TextCell(d.ProdSchedUID ? QString::number(d.ProdSchedUID) : QString(), false));
    Grid->setItem(r, 1, TextCell(d.DayAheadUID ? QString::number(d.DayAheadUID) : QString(), false));
    Grid->setItem(r, 2, TextCell(d.Name));
    Grid->setItem(r, 3, TextCell(d.UnitIdStr));
    Grid->setItem(r, 4, CheckCell(d.ConsumptionUnit));
    // All four UIDs ride on the name cell in column 2, including the two that have no column.
    // SetData must read them from the same column, and the cell has to be set before this call.
    SetRowUids(Grid, r, 2, {d.DayAheadUID, d.ProdSchedUID, d.RegUID, d.PrimaryUID});
}

}  // namespace

void TDataProviderEnergiDkWebForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    TDataProviderEnergiDkWeb* p = EnergiDk();
    if (!p) return;
    teURL->setText(p->FData.WSURL);
    teUser->setText(p->FData.WSUser);
    tePass->setText(p->FData.WSPass.Clear());
    // Adjusts the number of rows first, since setItem has an effect only on rows that exist.
    grUnits->setRowCount(p->TradedUnits().Count());
    for (int32_t i = 0; i < p->TradedUnits().Count(); ++i)
        FillEnergiDkRow(grUnits, i, p->TradedUnits().GetItems(i).Data);
}

void TDataProviderEnergiDkWebForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    // Leaves before the provider is touched by this form when _Exit is set by then.
    if (_Exit) return;
    TDataProviderEnergiDkWeb* p = EnergiDk();
    if (!p) return;
    p->FData.WSURL = teURL->text().trimmed();
    p->FData.WSUser = teUser->text();
    p->FData.WSPass.SetClear(tePass->text());
    TEnergiDkTradeUnitItems units;
    for (int r = 0; r < grUnits->rowCount(); ++r) {
        TEnergiDkTradeUnitData& d = units.Add().Data;
        d.Name = CellText(grUnits, r, 2);
        d.UnitIdStr = CellText(grUnits, r, 3);
        // The cell is tested for null before its state is read; a missing one counts as not
        // ticked.
        d.ConsumptionUnit = grUnits->item(r, 4) && grUnits->item(r, 4)->checkState() == Qt::Checked;
        // Taken from the hidden list on the name cell and not from the texts in columns 0 and 1,
        // which lack the regulating and primary UIDs.
        const QList<uint32_t> uids = RowUids(grUnits, r, 2);
        d.DayAheadUID = uids[0];
        d.ProdSchedUID = uids[1];
        d.RegUID = uids[2];
        d.PrimaryUID = uids[3];
    }
    p->SetTradedUnits(units);
    p->EnsureProviders();
    // Holds back the grid's own signals until the method returns, while the rows are redrawn. The
    // redraw shows the UIDs found after EnsureProviders and stores them on the new cells for the
    // next save.
    const QSignalBlocker quiet(grUnits);
    for (int32_t i = 0; i < p->TradedUnits().Count() && i < grUnits->rowCount(); ++i)
        FillEnergiDkRow(grUnits, i, p->TradedUnits().GetItems(i).Data);
}

// Passes the texts in the edits, so a login can be tried without saving it first.
void TDataProviderEnergiDkWebForm::btTestClick()
{
    if (TDataProviderEnergiDkWeb* p = EnergiDk())
        ShowTestResult(p->TestWSConnect(teURL->text().trimmed(), teUser->text(), tePass->text()));
}

// Adds a row at the end with a proposed name, so r = 0 gives "Unit 1". The provider learns of the
// unit only in SetData.
void TDataProviderEnergiDkWebForm::btAddClick()
{
    const int r = grUnits->rowCount();
    grUnits->insertRow(r);
    TEnergiDkTradeUnitData d;
    d.Name = QStringLiteral("Unit %1").arg(r + 1);
    FillEnergiDkRow(grUnits, r, d);
    grUnits->setCurrentCell(r, 2);
}

void TDataProviderEnergiDkWebForm::btDeleteClick()
{
    const int r = grUnits->currentRow();
    // With no current cell the row is -1 and nothing is removed.
    if (r >= 0) grUnits->removeRow(r);
}

// Registers both provider kinds and the factories of their windows, each under the name its form
// returns from FormClassName.
void RegisterMKProvidersUi()
{
    RegisterMKProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderMKForm"), [] { return new TDataProviderMKForm(); });
    RegisterEnergiDkProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderEnergiDkWebForm"),
                          [] { return new TDataProviderEnergiDkWebForm(); });
    // Hands the dialog over as a function pointer, so code that uses these services can open it
    // without including this window code. The signature of ShowBlockBidDialog must keep matching
    // that pointer.
    DataProviderServices().ShowBlockBidDialog = &ShowBlockBidDialog;
}

}  // namespace kx
