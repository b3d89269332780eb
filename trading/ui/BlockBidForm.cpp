/*
 * Shows the block bids of one day in a modal dialog where they can be edited, added, deleted,
 * converted or split, or only viewed. The table model works directly on a bid list owned by the
 * caller and leaves out converted bids, so a grid row is not a list index and is translated
 * through RowToBidNdx or the bid's UID. Cell edits run from the delegate through setData and
 * SetValue into the list. The buttons change the list themselves and then call Refresh, which
 * resets the model and builds the buttons in the rows anew. The base date and the list must be set
 * before the first Refresh.
 */
#include "trading/ui/BlockBidForm.h"

#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "trading/BiddingPrice.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KaloriMarktData.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// The hour of day of a time, rounded to the nearest whole hour.
int BidHourOf(TDateTime T)
{
    const double frac = T - std::floor(T);
    // Rounding absorbs the error of hours stored as fractions of a day: 7/24 may come back as
    // slightly under 7 hours and still gives 7. The modulo turns 24, reached from 23:30 on, into
    // 0.
    return int(std::lround(frac * 24.0)) % 24;
}

// An end at midnight belongs to the close of the day, so 0 is given as 24. A block from 18:00 to
// midnight then reads 18 to 24, and end minus start gives its length of 6.
int BidEndHourOf(TDateTime T)
{
    const int h = BidHourOf(T);
    return h == 0 ? 24 : h;
}

// The hours are edited with spin edits limited as the columns say.
class THourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new QSpinBox(parent);
        // The two ranges leave room for a block of three hours at either edge of the day: the
        // latest start is 21 and the earliest end is 3. Each limit stands alone and does not look
        // at the other cell.
        if (index.column() == TGridBlockBidDataSource::colStart) e->setRange(0, 21);
        else e->setRange(3, 24);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* e = static_cast<QSpinBox*>(editor);
        // Takes over text that was typed but not yet turned into the spin box's value, so that
        // value() below returns what the user sees.
        e->interpretText();
        model->setData(index, e->value(), Qt::EditRole);
    }
};

}  // namespace

// ---- the data source ----------------------------------------------------------------------------

int TGridBlockBidDataSource::GetRecordCount() const
{
    if (!FBlockBids) return 0;
    int n = 0;
    for (int i = 0; i < FBlockBids->Count(); ++i) n += FBlockBids->GetItems(i).ConvertedToNoPrice() ? 0 : 1;
    return n;
}

// Translates a grid row into an index of the bid list, or -1 when there is no list or no such row.
// Converted bids take up list positions but no rows.
int TGridBlockBidDataSource::RowToBidNdx(int ARow) const
{
    if (!FBlockBids || ARow < 0) return -1;
    int seen = 0;
    // The counter advances only for bids that are shown, because the && stops at a converted one.
    // With bids A, B (converted) and C, row 1 skips B and returns index 2.
    for (int i = 0; i < FBlockBids->Count(); ++i)
        if (!FBlockBids->GetItems(i).ConvertedToNoPrice() && seen++ == ARow) return i;
    return -1;
}

QVariant TGridBlockBidDataSource::GetValue(int ARow, int ACol) const
{
    const int ndx = RowToBidNdx(ARow);
    // The button columns also end up with an empty value, through the default case below.
    if (ndx < 0) return {};
    const TDayAheadBlockBidItem& b = FBlockBids->GetItems(ndx);
    switch (ACol) {
        case colUID: return b.UID();
        case colStart: return BidHourOf(b.StartTime());
        case colEnd: return BidEndHourOf(b.EndTime());
        case colAmount: return b.Amount();
        case colPrice: return b.Price();
        case colConverted: return b.ConvertedToNoPrice();
        default: return {};
    }
}

void TGridBlockBidDataSource::SetValue(int ARow, int ACol, const QVariant& AValue)
{
    // The row's bid is found by the UID shown in it.
    TDayAheadBlockBidItem* b = FBlockBids ? FBlockBids->GetItem(GetValue(ARow, colUID).toUInt()) : nullptr;
    // A row without a bid gives an empty UID value, which converts to 0. The row test rejects that
    // case whatever the lookup by 0 returned.
    if (!b || RowToBidNdx(ARow) < 0) return;
    switch (ACol) {
        // Hours are written as minutes counted from FBaseTime, so the date always comes from the
        // dialog and not from the bid's earlier time.
        case colStart: b->SetStartTime(IncMinute(FBaseTime, AValue.toInt() * 60)); break;
        // With FBaseTime at midnight, an end hour of 24 becomes 1440 minutes, which is midnight of
        // the next day; BidEndHourOf reads that back as 24.
        case colEnd: b->SetEndTime(IncMinute(FBaseTime, AValue.toInt() * 60)); break;
        case colAmount: b->SetAmount(AValue.toDouble()); break;
        case colPrice: b->SetPrice(AValue.toDouble()); break;
        case colConverted: b->SetConvertedToNoPrice(AValue.toBool()); break;
        default: break;
    }
}

// A full reset is used because rows can appear, vanish or shift. It also makes the view drop its
// selection and the widgets set on its cells, which is why Refresh creates the buttons again
// afterwards.
void TGridBlockBidDataSource::DataChanged()
{
    beginResetModel();
    endResetModel();
}

int TGridBlockBidDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : GetRecordCount();
}

int TGridBlockBidDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant TGridBlockBidDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const QVariant v = GetValue(index.row(), index.column());
    if (role == Qt::EditRole) {
        // The editor starts from the number itself and not from the rounded display: an amount of
        // 12.34567 is shown as 12.3457 but is not cut to four decimals by opening the cell.
        if (index.column() == colAmount || index.column() == colPrice) return FloatToStr(v.toDouble());
        return v;
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case colAmount: return FormatFloat(QStringLiteral("0.0000"), v.toDouble());
            case colPrice: return FormatFloat(QStringLiteral("#,##0.00"), v.toDouble());
            // These columns show no text; in the two visible ones Refresh places a button over the
            // cell.
            case colConverted:
            case colConverted2:
            case colSplit: return {};
            default: return v;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() >= colStart && index.column() <= colPrice)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// Amount and price arrive as text from the default editor, or as a double from code. Text that is
// not a number returns false before anything is written, so the bid keeps its old value. Hours
// arrive as integers from THourDelegate and pass through unchanged.
bool TGridBlockBidDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    QVariant v = value;
    if (index.column() == colAmount || index.column() == colPrice) {
        double d = 0;
        if (value.typeId() == QMetaType::Double) d = value.toDouble();
        else if (!TryStrToFloat(value.toString().trimmed(), d)) return false;
        v = d;
    }
    SetValue(index.row(), index.column(), v);
    // The whole row is announced as changed, not just the edited cell.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

Qt::ItemFlags TGridBlockBidDataSource::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The range test relies on start, end, amount and price being neighbours in the column
    // enumeration; the UID and the conversion and split columns fall outside it.
    if (Editable && index.isValid() && index.column() >= colStart && index.column() <= colPrice) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TGridBlockBidDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // The captions are indexed by column number, so their order must follow the column
    // enumeration. The repeated caption belongs to the hidden flag column and to the visible
    // button column.
    static const char* captions[] = {"UID", "Start time", "End time", "Amount", "Price", "Convert to price independent",
                                     "Convert to price independent", "Split block"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

// ---- the list window ------------------------------------------------------------------------------

TkMarktBlockBidForm::TkMarktBlockBidForm(QWidget* Parent) : TAXBaseForm(Parent)
{
    setObjectName(QStringLiteral("kMarktBlockBidForm"));
    resize(640, 360);
    auto* lay = new QVBoxLayout(this);
    gbBlockBids = new QGroupBox(QStringLiteral("Block bids"), this);
    auto* gl = new QVBoxLayout(gbBlockBids);
    grBlockBids = new QTableView(gbBlockBids);
    grBlockBids->setObjectName(QStringLiteral("grBlockBids"));
    FDataSource = new TGridBlockBidDataSource(this);
    grBlockBids->setModel(FDataSource);
    // The view does not take ownership of a delegate set for a column; passing the grid as parent
    // is what gets it deleted.
    grBlockBids->setItemDelegateForColumn(TGridBlockBidDataSource::colStart, new THourDelegate(grBlockBids));
    grBlockBids->setItemDelegateForColumn(TGridBlockBidDataSource::colEnd, new THourDelegate(grBlockBids));
    grBlockBids->setSelectionBehavior(QAbstractItemView::SelectRows);
    grBlockBids->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows must stay in list order, since RowToBidNdx finds a bid by counting through the list.
    grBlockBids->setSortingEnabled(false);
    grBlockBids->verticalHeader()->hide();
    grBlockBids->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The headers wrap.
    grBlockBids->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    grBlockBids->horizontalHeader()->setMinimumHeight(2 * grBlockBids->fontMetrics().height() + 8);
    // The UID column is hidden but still needed: SetValue and btDeleteClick read it to find the
    // bid behind a row.
    grBlockBids->setColumnHidden(TGridBlockBidDataSource::colUID, true);
    // The flag is false in every listed row, because converted bids are not listed.
    grBlockBids->setColumnHidden(TGridBlockBidDataSource::colConverted, true);
    gl->addWidget(grBlockBids);
    lbSendMKPlanner = new QLabel(QStringLiteral("Insert the above block bids in MKPlanner"), gbBlockBids);
    QFont bold = lbSendMKPlanner->font();
    bold.setBold(true);
    lbSendMKPlanner->setFont(bold);
    lbSendMKPlanner->hide();
    gl->addWidget(lbSendMKPlanner);
    lay->addWidget(gbBlockBids, 1);

    auto* buttons = new QHBoxLayout;
    btAdd = new QPushButton(QStringLiteral("Add"), this);
    btDelete = new QPushButton(QStringLiteral("Delete"), this);
    btAutoSplitAll = new QPushButton(QStringLiteral("Auto split all"), this);
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    for (QPushButton* b : {btAdd, btDelete, btAutoSplitAll}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    lay->addLayout(buttons);
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    connect(btAutoSplitAll, &QPushButton::clicked, this, [this] { btAutoSplitAllClick(); });
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// Leaves the Ok button as the only one in the dialog. It has to run before Refresh, which creates
// no row buttons once FReadOnly is set.
void TkMarktBlockBidForm::SetReadOnly(bool ShowSend)
{
    FReadOnly = true;
    FDataSource->Editable = false;
    for (QPushButton* b : {btCancel, btAdd, btDelete, btAutoSplitAll}) b->hide();
    grBlockBids->setEnabled(false);
    grBlockBids->setColumnHidden(TGridBlockBidDataSource::colConverted2, true);
    grBlockBids->setColumnHidden(TGridBlockBidDataSource::colSplit, true);
    lbSendMKPlanner->setVisible(ShowSend);
}

void TkMarktBlockBidForm::Refresh()
{
    FDataSource->DataChanged();
    if (FReadOnly) return;
    for (int r = 0; r < FDataSource->GetRecordCount(); ++r) {
        auto* convert = new QPushButton(QStringLiteral("Convert"), grBlockBids);
        auto* split = new QPushButton(QStringLiteral("Split"), grBlockBids);
        // The handlers hold the row number as it was when the button was made. Any change to the
        // number of rows must therefore be followed by Refresh, or a button would act on another
        // bid.
        connect(convert, &QPushButton::clicked, this, [this, r] { colConverted2PropertiesButtonClick(r); });
        connect(split, &QPushButton::clicked, this, [this, r] { colSplitPropertiesButtonClick(r); });
        grBlockBids->setIndexWidget(FDataSource->index(r, TGridBlockBidDataSource::colConverted2), convert);
        grBlockBids->setIndexWidget(FDataSource->index(r, TGridBlockBidDataSource::colSplit), split);
    }
}

void TkMarktBlockBidForm::btAddClick()
{
    if (!FDataSource->FBlockBids) return;
    // The new bid starts with price 0 and amount 0 and runs for the first 180 minutes from the
    // base time, that is 0 to 3 when the base is midnight.
    FDataSource->FBlockBids->Add(0, 0, FDataSource->FBaseTime, IncMinute(FDataSource->FBaseTime, 180), 0, false);
    Refresh();
}

void TkMarktBlockBidForm::btDeleteClick()
{
    const QModelIndexList rows = grBlockBids->selectionModel() ? grBlockBids->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() || !FDataSource->FBlockBids) {
        axsShowMessage(QStringLiteral("No selected bid"));
        return;
    }
    // Deletion goes by UID because the row number differs from the list index as soon as a
    // converted bid stands before it.
    FDataSource->FBlockBids->DeleteFromUID(FDataSource->GetValue(rows.front().row(), TGridBlockBidDataSource::colUID).toUInt());
    Refresh();
}

void TkMarktBlockBidForm::colConverted2PropertiesButtonClick(int Row)
{
    const int ndx = FDataSource->RowToBidNdx(Row);
    if (ndx < 0) return;
    // The bid stays in the list with its flag set; it only disappears from the grid, and the rows
    // below it move up.
    FDataSource->FBlockBids->GetItems(ndx).SetConvertedToNoPrice(true);
    Refresh();
}

void TkMarktBlockBidForm::colSplitPropertiesButtonClick(int Row)
{
    const int ndx = FDataSource->RowToBidNdx(Row);
    if (ndx < 0) return;
    // Clicking a button inside a cell does not move the grid's current row, so it is set here to
    // show which bid is being split.
    grBlockBids->setCurrentIndex(FDataSource->index(Row, TGridBlockBidDataSource::colStart));
    TDayAheadBlockBidItem& b = FDataSource->FBlockBids->GetItems(ndx);
    const int start = BidHourOf(b.StartTime()), end = BidEndHourOf(b.EndTime());
    // Each part must keep at least three hours. A block from 8 to 14 can be cut only at 11, and
    // one from 8 to 13 is refused.
    if (end - start < 6) {
        axsMessageDlg(QStringLiteral("Not possible to split blocks less than 6 hours"), mtError, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    int s = 0;
    if (ShowBlockBidSplitForm(this, start, end, s)) {
        // The cut is measured from the bid's own start. For 8 to 20 split at 12 it lies 240
        // minutes later: the existing bid becomes 12 to 20, and a new one with the same price and
        // amount covers 8 to 12.
        const TDateTime cut = IncMinute(b.StartTime(), (s - start) * 60);
        const double price = b.Price(), amount = b.Amount();
        // The old start must be read before SetStartTime overwrites it. Price and amount are
        // copied as well, so b is no longer used once Add changes the list.
        const TDateTime bidStart = b.StartTime();
        b.SetStartTime(cut);
        FDataSource->FBlockBids->Add(price, amount, bidStart, cut, 0, false);
    }
    Refresh();
}

void TkMarktBlockBidForm::btAutoSplitAllClick()
{
    const TBiddingPrice p = BiddingPricePrognosis();
    bool split = false;
    // Without price values nothing is split, and the user gets the same message as when no block
    // qualified. The period handed over is the 1440 minutes from the base time.
    if (p.Values && FDataSource->FBlockBids)
        split = FDataSource->FBlockBids->Split(FDataSource->FBaseTime, IncMinute(FDataSource->FBaseTime, 1440), *p.Values, -1);
    Refresh();
    axsShowMessage(split ? QStringLiteral("Auto-split completed") : QStringLiteral("Auto-split found no blocks to split"));
}

// Edits go straight into lBids while the dialog is open. Cancel only makes the result false and
// undoes nothing, so a caller that wants to discard changes must pass a copy. A null lUnit merely
// leaves the name in the title empty.
bool ShowBlockBidForm(TKmTradedUnit* lUnit, TDateTime lDate, TDayAheadBlockBids& lBids, bool lEdit, bool lShowSend,
                      QWidget* Parent)
{
    TkMarktBlockBidForm f(Parent);
    f.FDataSource->FBaseTime = lDate;
    f.FDataSource->FBlockBids = &lBids;
    f.setWindowTitle(QStringLiteral("Block Bids") + QStringLiteral(" - ") + (lUnit ? lUnit->GetDataName() : QString()) +
                     QStringLiteral(" - ") + DateToStr(lDate));
    if (!lEdit) f.SetReadOnly(lShowSend);
    f.Refresh();
    return f.exec() == QDialog::Accepted;
}

// ---- the split dialog -------------------------------------------------------------------------------

TkMarktBlockBidSplitForm::TkMarktBlockBidSplitForm(QWidget* Parent, int lStartHour, int lEndHour) : TAXBaseForm(Parent)
{
    setObjectName(QStringLiteral("kMarktBlockBidSplitForm"));
    setWindowTitle(QStringLiteral("Block bid split"));
    auto* lay = new QVBoxLayout(this);
    lbStart = new QLabel(QStringLiteral("Start hour: ") + QString::number(lStartHour), this);
    lbEnd = new QLabel(QStringLiteral("End hour: ") + QString::number(lEndHour), this);
    lay->addWidget(lbStart);
    lay->addWidget(lbEnd);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Split at: "), this));
    seSplitHour = new QSpinBox(this);
    seSplitHour->setObjectName(QStringLiteral("seSplitHour"));
    seSplitHour->setKeyboardTracking(true);
    // The limits keep three hours on both sides: 8 to 20 allows 11 to 17 and starts at 11. The
    // caller must ensure a length of at least six hours, otherwise the lower limit would exceed
    // the upper one.
    seSplitHour->setRange(lStartHour + 3, lEndHour - 3);
    seSplitHour->setValue(lStartHour + 3);
    row->addWidget(seSplitHour);
    lay->addLayout(row);
    auto* buttons = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    lay->addLayout(buttons);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// Returns the chosen hour through lSplitHour, which is left untouched when the dialog is
// cancelled. The bids themselves are changed by the caller.
bool ShowBlockBidSplitForm(QWidget* Owner, int lStartHour, int lEndHour, int& lSplitHour)
{
    TkMarktBlockBidSplitForm f(Owner, lStartHour, lEndHour);
    if (f.exec() != QDialog::Accepted) return false;
    f.seSplitHour->interpretText();
    lSplitHour = f.seSplitHour->value();
    return true;
}

}  // namespace kx
