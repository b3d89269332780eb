/*
 * Edits an index as one constant annual rate or as a table of dated values and draws the resulting
 * curve. GetData loads the item into the controls and into the working copy FMylocData. Most edits
 * end in UpdateIndexControls, which writes the controls to the copy and redraws the chart from it.
 * SetData uses the same FormToIndexData for the real item and then has dependent time series and
 * demands recalculated. Table cells keep their date and number in item data, the text being only a
 * display of them. FFilling and GetDataInProgess keep the form's own writes from being handled as
 * user edits.
 */
#include "ecoforms/ui/EconomyIndexForm.h"

#include "document/KVMain.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KVCChartSeries.h"
#include "formula/ui/KxChartView.h"
#include "foundation/QELDialogs.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandDataCalc.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtCore/QDate>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace kx {

namespace {

// The date cell keeps its date as a double under the first role, and an invalid variant there
// means no date. The value cell keeps the unrounded number under the second. Calculations read
// these roles, never the cell text.
constexpr int kDateRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1;
// 1 January 1900: the earliest date the table takes.
const TDateTime kEarliestDate = EncodeDate(1900, 1, 1);

// Without a calculation object the period starts today and, in CalcEnd, lasts twelve months, so
// the form can still offer dates and draw an axis.
TDateTime CalcStart()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : Date();
}

TDateTime CalcEnd()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcEndTime() : IncMonth(CalcStart(), 12);
}

// The value cells' look: two decimals with thousands separators.
QString ValueText(double V) { return FormatFloat(QStringLiteral(",0.00"), V); }

// Thousands separators are taken out before parsing, so the text ValueText produces can be read
// back: with a comma as separator "1,234.50" gives 1234.5. Empty text, infinity and NaN are
// refused.
bool ReadValue(const QString& Text, double& V)
{
    QString s = Text.trimmed();
    s.remove(FormatSettings().ThousandSeparator);
    return !s.isEmpty() && TryStrToFloat(s, V) && std::isfinite(V);
}

// Digits are allowed from the second character on: "_a1" and "a1" pass, "1a" and the empty string
// do not. Letters are those of any script, not only a to z.
bool SymbolOk(const QString& S)
{
    if (S.isEmpty()) return false;
    for (int i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        if (!(c == QLatin1Char('_') || c.isLetter() || (i > 0 && c.isDigit()))) return false;
    }
    return true;
}

// The flags are set in full, so a cell made with Editable false, such as a row number, can be
// selected but not typed into.
QTableWidgetItem* Cell(const QString& Text, bool Editable)
{
    auto* i = new QTableWidgetItem(Text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Editable) f |= Qt::ItemIsEditable;
    i->setFlags(f);
    return i;
}

}  // namespace

// Tries month and year first, then a full date in the local format: "03-2020" becomes 1 March
// 2020. D is written only on success, so a caller's value survives bad input.
bool ReadIndexDate(const QString& Text, TDateTime& D)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) return false;
    TDateTime d = 0;
    const QDate q = QDate::fromString(t, QStringLiteral("MM-yyyy"));
    if (q.isValid())
        d = EncodeDate(q.year(), q.month(), 1);
    else if (!TryStrToDate(t, d))
        return false;
    // Any time of day is cut off before the comparison, so that table dates are whole days.
    d = DateOf(d);
    if (d < kEarliestDate) return false;
    D = d;
    return true;
}

TEconomyIndexForm::TEconomyIndexForm(QWidget* parent)
    : TKVBaseSiteForm(parent), FMylocData(std::make_unique<TIndexData>())
{
    setObjectName(QStringLiteral("EconomyIndexForm"));
    setWindowTitle(QStringLiteral("Index"));
    paTopPanel->show();
    FNewLevel = false;
    DefFormClassName = QStringLiteral("TEconomyIndexForm");
    DefDataClassName = QStringLiteral("TIndexData");
    FileExt = QStringLiteral("ein");
    DefName = QStringLiteral("Index");
    DefNew = QStringLiteral("New");
    ShowAsGraphicsEnabled = true;
    meUserDescription->show();

    cxSplitter1 = new QSplitter(Qt::Vertical, gboxBase);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    auto* input = new QWidget(cxSplitter1);
    input->setObjectName(QStringLiteral("panInput"));
    auto* il = new QVBoxLayout(input);
    il->setContentsMargins(0, 0, 0, 0);

    rgrIndexCreationType = new QGroupBox(QStringLiteral("Index creation approach:"), input);
    rgrIndexCreationType->setObjectName(QStringLiteral("rgrIndexCreationType"));
    auto* rl = new QHBoxLayout(rgrIndexCreationType);
    rgrTypeButtons = new QButtonGroup(rgrIndexCreationType);
    // The position in this list is the button's ID and the approach code used throughout: 0
    // constant increase, 1 annual increase, 2 index. A new order here would need changes in
    // GetData and FormToIndexData too.
    const QStringList kinds{QStringLiteral("Constant annual increase"), QStringLiteral("Annual Increase"),
                            QStringLiteral("Index")};
    for (int i = 0; i < kinds.size(); ++i) {
        auto* b = new QRadioButton(kinds[i], rgrIndexCreationType);
        rgrTypeButtons->addButton(b, i);
        rl->addWidget(b);
    }
    // Checked before the signals are connected, so building the form does not run ApproachChanged.
    rgrTypeButtons->button(0)->setChecked(true);
    il->addWidget(rgrIndexCreationType);

    auto* fields = new QGridLayout();
    opfAnnualIncrease = new QDoubleSpinBox(input);
    opfAnnualIncrease->setObjectName(QStringLiteral("opfAnnualIncrease"));
    opfAnnualIncrease->setDecimals(2);
    // Below -100 % a year the monthly factor has no real value.
    opfAnnualIncrease->setRange(-100, 1e6);
    lblAnnualIncreasePct = new QLabel(QStringLiteral("[%]"), input);
    laSymbol = new QLabel(QStringLiteral("Symbol"), input);
    vSymbol = new QLineEdit(input);
    vSymbol->setObjectName(QStringLiteral("vSymbol"));
    fields->addWidget(opfAnnualIncrease, 0, 0);
    fields->addWidget(lblAnnualIncreasePct, 0, 1);
    fields->addWidget(laSymbol, 1, 0);
    fields->addWidget(vSymbol, 1, 1);
    fields->setColumnStretch(2, 1);
    il->addLayout(fields);

    gboDateIndex = new QGroupBox(input);
    gboDateIndex->setObjectName(QStringLiteral("gboDateIndex"));
    auto* gl = new QVBoxLayout(gboDateIndex);
    auto* buttons = new QHBoxLayout();
    auto button = [&](QPushButton*& B, const char* Name, const QString& Caption, const QString& Hint) {
        B = new QPushButton(Caption, gboDateIndex);
        B->setObjectName(QLatin1String(Name));
        if (!Hint.isEmpty()) B->setToolTip(Hint);
        buttons->addWidget(B);
    };
    button(buAddline, "buAddline", QStringLiteral("Add line"), QString());
    button(buRemoveLine, "buRemoveLine", QStringLiteral("Remove line"), QString());
    button(DeleteSelectedBtn, "DeleteSelectedBtn", QStringLiteral("Delete selected"), QStringLiteral("Delete line"));
    button(DeleteAllBtn, "DeleteAllBtn", QStringLiteral("Delete all"), QStringLiteral("Delete all"));
    button(CopySelectedBtn, "CopySelectedBtn", QStringLiteral("Copy selected"),
           QStringLiteral("Copy selected to clipboard"));
    button(buCopyAll, "buCopyAll", QStringLiteral("Copy All"), QString());
    button(btnPaste, "btnPaste", QStringLiteral("Paste"), QString());
    buttons->addStretch();
    gl->addLayout(buttons);
    tvIndexes = new QTableWidget(0, 3, gboDateIndex);
    tvIndexes->setObjectName(QStringLiteral("tvIndexes"));
    tvIndexes->setHorizontalHeaderLabels({QString(), QStringLiteral("Date"), QStringLiteral("Amount")});
    tvIndexes->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the call that stretches all columns, which would otherwise override the fixed
    // width of the number column.
    tvIndexes->horizontalHeader()->setSectionResizeMode(colNumIndex, QHeaderView::Fixed);
    tvIndexes->horizontalHeader()->setMinimumSectionSize(25);
    tvIndexes->setColumnWidth(colNumIndex, 35);
    tvIndexes->horizontalHeader()->setSectionsMovable(false);
    tvIndexes->verticalHeader()->hide();
    tvIndexes->setSortingEnabled(false);
    tvIndexes->setTabKeyNavigation(true);
    tvIndexes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvIndexes->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Lets eventFilter see the Delete key before the table does.
    tvIndexes->installEventFilter(this);
    gl->addWidget(tvIndexes);
    il->addWidget(gboDateIndex, 1);

    popmIndex = new QMenu(this);
    popmIndex->setObjectName(QStringLiteral("popmIndex"));
    popmIndex->addAction(QStringLiteral("&Add line"), this, [this] { buAddlineClick(); });
    popmIndex->addAction(QStringLiteral("&Delete line"), this, [this] { buRemoveLineClick(); });
    popmIndex->addAction(QStringLiteral("&Copy all"), this, [this] { buCopyAllClick(); });
    popmIndex->addAction(QStringLiteral("&Paste"), this, [this] { btnPasteClick(); });
    // The table and the box around it share one menu; w is captured so that the click position is
    // mapped from the widget that reported it.
    for (QWidget* w : {static_cast<QWidget*>(gboDateIndex), static_cast<QWidget*>(tvIndexes)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& P) { popmIndex->popup(w->mapToGlobal(P)); });
    }

    Chart1 = new TKxChart(cxSplitter1);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->ZoomEnabled = false;
    Chart1->chart()->legend()->hide();
    Chart1->setMinimumHeight(180);
    popmChart = new QMenu(this);
    popmChart->setObjectName(QStringLiteral("popmChart"));
    popmChart->addAction(QStringLiteral("edit graphics"), this, [this] { editgraphics1Click(); });
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { popmChart->popup(Chart1->mapToGlobal(P)); });
    connect(Chart1, &TKxChart::DoubleClicked, this, [this] { editgraphics1Click(); });
    // The hint belongs to the chart alone: other windows keep theirs.
    connect(Chart1, &TKxChart::HintRequested, this, [this](TKxChart*, const QPoint& P) {
        const QString text = ChartHintText(P);
        if (text.isEmpty()) {
            QToolTip::hideText();
            return;
        }
        // The tool tip is tied to the plot rectangle, so it disappears when the mouse leaves the
        // plot, and after ten seconds at the latest.
        QToolTip::showText(Chart1->mapToGlobal(P), text, Chart1, Chart1->PlotRect(), 10000);
    });
    cxSplitter1->setStretchFactor(0, 1);
    cxSplitter1->setStretchFactor(1, 1);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(cxSplitter1, 1);

    // A change of approach toggles two buttons, one off and one on. Reacting only to the one
    // switched on keeps the table from being reset twice.
    connect(rgrTypeButtons, &QButtonGroup::idToggled, this, [this](int, bool On) {
        if (On) ApproachChanged();
    });
    connect(rgrTypeButtons, &QButtonGroup::idClicked, this, [this] { UpdateIndexControls(); });
    // The change mark is set only for user input; GetData also sets this field while loading, and
    // that must not count as an edit.
    connect(opfAnnualIncrease, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!GetDataInProgess) FTableChanged = true;
        UpdateIndexControls();
    });
    connect(vSymbol, &QLineEdit::editingFinished, this, [this] { SymbolEdited(); });
    connect(buAddline, &QPushButton::clicked, this, [this] { buAddlineClick(); });
    connect(buRemoveLine, &QPushButton::clicked, this, [this] { buRemoveLineClick(); });
    connect(DeleteSelectedBtn, &QPushButton::clicked, this, [this] { DeleteSelectedBtnClick(); });
    connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
    connect(CopySelectedBtn, &QPushButton::clicked, this, [this] { CopySelectedBtnClick(); });
    connect(buCopyAll, &QPushButton::clicked, this, [this] { buCopyAllClick(); });
    connect(btnPaste, &QPushButton::clicked, this, [this] { btnPasteClick(); });
    // The signal also fires when the form writes cells itself; CellChanged filters those calls by
    // FFilling.
    connect(tvIndexes, &QTableWidget::cellChanged, this, [this](int R, int C) { CellChanged(R, C); });
}

TEconomyIndexForm::~TEconomyIndexForm()
{
    // The graph windows may still show the working copy.
    if (BaseFormHooks().ReleaseItemGraphs) BaseFormHooks().ReleaseItemGraphs(FMylocData.get());
}

void TEconomyIndexForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"AddItem", "LoadItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

// checkedId is -1 when no button is checked; this counts as approach 0.
int TEconomyIndexForm::Approach() const { return std::max(0, rgrTypeButtons->checkedId()); }

// Outside approach 0 the day is left out of the display but stays in the cell data, so 15 March
// 2020 shows as 03-2020 and is still calculated from the 15th.
QString TEconomyIndexForm::DateText(TDateTime D) const
{
    return Approach() == 0 ? DateToStr(D) : FormatDateTime(QStringLiteral("mm-yyyy"), D);
}

// Returns false and leaves D alone if the row has no cell or no valid date. RowValue follows the
// same rule for the number.
bool TEconomyIndexForm::RowDate(int Row, TDateTime& D) const
{
    const QTableWidgetItem* i = tvIndexes->item(Row, colDateIndex);
    const QVariant v = i ? i->data(kDateRole) : QVariant();
    if (!v.isValid()) return false;
    D = v.toDouble();
    return true;
}

bool TEconomyIndexForm::RowValue(int Row, double& V) const
{
    const QTableWidgetItem* i = tvIndexes->item(Row, colValueIndex);
    const QVariant v = i ? i->data(kValueRole) : QVariant();
    if (!v.isValid()) return false;
    V = v.toDouble();
    return true;
}

// Sets data and text together, the text in the format of the current approach. An invalid variant
// empties the cell.
void TEconomyIndexForm::SetRowDate(int Row, const QVariant& Date)
{
    // The previous state is saved and put back, not simply set to false, because this runs inside
    // callers that may have raised FFilling themselves.
    const bool was = FFilling;
    FFilling = true;
    QTableWidgetItem* i = tvIndexes->item(Row, colDateIndex);
    if (!i) {
        i = Cell(QString(), true);
        tvIndexes->setItem(Row, colDateIndex, i);
    }
    i->setData(kDateRole, Date);
    i->setText(Date.isValid() ? DateText(Date.toDouble()) : QString());
    FFilling = was;
}

// Stores the full value and shows it with two decimals: 1.239 appears as 1.24 but is calculated as
// 1.239.
void TEconomyIndexForm::SetRowValue(int Row, double Value)
{
    const bool was = FFilling;
    FFilling = true;
    QTableWidgetItem* i = tvIndexes->item(Row, colValueIndex);
    if (!i) {
        i = Cell(QString(), true);
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tvIndexes->setItem(Row, colValueIndex, i);
    }
    i->setData(kValueRole, Value);
    i->setText(ValueText(Value));
    FFilling = was;
}

// Gives the rows the numbers 1 to n again after an insertion or removal; replaced items are
// deleted by the table.
void TEconomyIndexForm::RenumberRows()
{
    const bool was = FFilling;
    FFilling = true;
    for (int r = 0; r < tvIndexes->rowCount(); ++r) {
        QTableWidgetItem* i = Cell(QString::number(r + 1), false);
        i->setForeground(QColor(Qt::gray));
        tvIndexes->setItem(r, colNumIndex, i);
    }
    FFilling = was;
}

// Writes the stored dates back unchanged just to renew their texts, because the date format
// depends on the approach.
void TEconomyIndexForm::RefreshDateTexts()
{
    for (int r = 0; r < tvIndexes->rowCount(); ++r) {
        const QTableWidgetItem* i = tvIndexes->item(r, colDateIndex);
        SetRowDate(r, i ? i->data(kDateRole) : QVariant());
    }
}

// Adds the row at the end without sorting by date. The table keeps the order of entry.
void TEconomyIndexForm::AppendRow(const QVariant& Date, double Value)
{
    const int r = tvIndexes->rowCount();
    const bool was = FFilling;
    FFilling = true;
    tvIndexes->insertRow(r);
    FFilling = was;
    SetRowDate(r, Date);
    SetRowValue(r, Value);
    RenumberRows();
}

void TEconomyIndexForm::GetData()
{
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TIndexData*>(Data());
    if (item) {
        FTableChanged = false;
        // While this is set, the handlers for the approach and the annual increase return early.
        // Otherwise choosing the stored approach below would clear the table and start a new one.
        GetDataInProgess = true;
        opfAnnualIncrease->setValue(0);
        TopPanelUpDate(0, false, true);
        vSymbol->setText(item->Symbol());
        // The fallback for SymbolEdited, which puts it back when the user types an invalid symbol.
        FLastGoodSymbol = item->Symbol();

        const bool was = FFilling;
        FFilling = true;
        tvIndexes->setUpdatesEnabled(false);
        tvIndexes->setRowCount(0);
        FFilling = was;
        const TTimeValue& pairs = item->Indexvalues();
        // The approach decides how dates are shown, so it is chosen before the rows.
        const int approach = item->IndexType() == itAnnualIncrease ? 1 : item->IndexType() == itIndex ? 2 : 0;
        rgrTypeButtons->button(approach)->setChecked(true);
        for (int32_t i = 0; i < pairs.Count(); ++i) AppendRow(pairs.Times()[size_t(i)], pairs.ValuesArray()[size_t(i)]);
        // An index without values still shows one row to type into, dated at the start of the
        // calculation period.
        if (pairs.Count() == 0) AppendRow(CalcStart(), 0);
        tvIndexes->setUpdatesEnabled(true);

        // For a constant increase the rate is the value of the first pair; its date plays no part
        // in the field.
        if (approach == 0) opfAnnualIncrease->setValue(pairs.Count() > 0 ? pairs.ValuesArray()[0] : 0);
        tvIndexes->horizontalHeaderItem(colValueIndex)->setText(approach == 1 ? QStringLiteral("%")
                                                                               : QStringLiteral("Amount"));
        ApplySkinColorsToChart(Chart1->chart());
        FMylocData->Assign(*item);
        // The ID 1 marks the working copy. FormToIndexData tests for it and starts no
        // recalculation of dependants when it writes to the copy.
        FMylocData->SetUniqueID(1);
        // Must be cleared before UpdateIndexControls, which does nothing while loading is in
        // progress; the chart would otherwise not be drawn.
        GetDataInProgess = false;
    }
    UpdateIndexControls();
}

// Runs when another approach is chosen. Percentages and index values cannot stand in for each
// other, so the table is emptied and started again with one default row; the earlier rows are
// lost.
void TEconomyIndexForm::ApproachChanged()
{
    if (GetDataInProgess) return;
    FMylocData->SetCalcChanged(true);
    const bool was = FFilling;
    FFilling = true;
    tvIndexes->setRowCount(0);
    FFilling = was;
    buAddlineClick();
    UpdateIndexControls();
}

// Returns the zero-based number of the first row without a date or value, or -1 if all are
// complete. The text in Why counts from 1, as the number column does. An empty table has no bad
// row and passes.
int TEconomyIndexForm::FirstBadRow(QString* Why) const
{
    for (int r = 0; r < tvIndexes->rowCount(); ++r) {
        TDateTime d = 0;
        double v = 0;
        if (!RowDate(r, d)) {
            if (Why) *Why = QStringLiteral("Row %1 has no date.").arg(r + 1);
            return r;
        }
        if (!RowValue(r, v)) {
            const QTableWidgetItem* i = tvIndexes->item(r, colValueIndex);
            if (Why)
                *Why = QStringLiteral("Row %1: the value \"%2\" is not a number.").arg(r + 1).arg(i ? i->text() : QString());
            return r;
        }
    }
    return -1;
}

// Writes the controls to X, which may be the working copy or the real item. Returns false without
// touching X when X is null, the form is loading, or a table row is incomplete.
bool TEconomyIndexForm::FormToIndexData(TIndexData* X)
{
    if (!X || GetDataInProgess) return false;
    const int approach = Approach();
    // Every row is checked before anything is written: a half-written table is lost data.
    if (approach != 0 && FirstBadRow() >= 0) return false;
    X->SetSymbol(vSymbol->text());
    TTimeValue pairs;
    switch (approach) {
    case 0:
        X->SetIndexType(itConstAnnualIncrease);
        // A constant increase is stored as a single pair at the start of the period: with 2.5 in
        // the field the pair is (CalcStart(), 2.5), and GetData reads the rate back from there.
        pairs.InsertTimeValue(CalcStart(), opfAnnualIncrease->value());
        break;
    default:
        X->SetIndexType(approach == 1 ? itAnnualIncrease : itIndex);
        if (approach == 1) {
            // The field's change handler calls UpdateIndexControls, which comes back to this
            // method; the blocker prevents that recursion and a false change mark.
            const QSignalBlocker block(opfAnnualIncrease);
            opfAnnualIncrease->setValue(0);
        }
        for (int r = 0; r < tvIndexes->rowCount(); ++r) {
            TDateTime d = 0;
            double v = 0;
            // The results need no test here, since FirstBadRow has found a date and a value in
            // every row.
            RowDate(r, d);
            RowValue(r, v);
            pairs.InsertTimeValue(d, v);
        }
        break;
    }
    X->SetIndexvalues(pairs);
    // Recalculating dependants can be expensive, so it happens only for the real item and only
    // after a marked change.
    if (FTableChanged && X->UniqueID() != 1) {
        X->SetCalcChanged(true);
        TExtCondCalc* ext = GetExtCondCalc();
        // Both tests also cover the missing calculation objects: series implies that ext exists
        // and anyDemand that demands exists, which is why they are used below without further
        // checks.
        const bool series = ext && ext->AnyTSDevelopingWithThisIndex(X->UniqueID());
        TDemandCalc* demands = GetDemandCalc();
        const bool anyDemand = demands && demands->AnyDemandsDevelopingWithThisIndex(X->UniqueID());
        // The dependants read the index's calculated values: those of the new table.
        if (ext && (series || anyDemand)) ext->UpdateInternalData(0, 0);
        if (series) {
            // The flag is raised before TimeSeriesFullUpdate is called, so it is already in place
            // when the update runs.
            if (TKVMain* alt = Alternative()) alt->FFullUpdateTimeseriesFlag = true;
            ext->TimeSeriesFullUpdate();
        }
        if (anyDemand) demands->CollateDemands(-1);
    }
    return true;
}

// FormToIndexData refuses an incomplete table without a message, so the user is told here which
// row is at fault and the window stays open. Approach 0 uses no table and needs no check.
bool TEconomyIndexForm::CheckDataBeforeClose()
{
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    if (Approach() == 0) return true;
    QString why;
    if (FirstBadRow(&why) < 0) return true;
    GetQelDialogs()->ShowMessage(why + QStringLiteral(" Nothing was written."), QString(), false);
    return false;
}

void TEconomyIndexForm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (_Exit) return;
    // Data of another type gives null, which FormToIndexData answers by writing nothing.
    FormToIndexData(dynamic_cast<TIndexData*>(Data()));
}

// The common refresh after an edit: copy the controls, adapt what is visible to the approach,
// redraw. The copy comes first because the chart is drawn from it. If a row is incomplete the copy
// keeps its last complete table, and the chart shows that.
void TEconomyIndexForm::UpdateIndexControls()
{
    if (GetDataInProgess) return;
    FormToIndexData(FMylocData.get());
    const int approach = Approach();
    tvIndexes->horizontalHeaderItem(colValueIndex)->setText(approach == 1 ? QStringLiteral("%")
                                                                           : QStringLiteral("Amount"));
    opfAnnualIncrease->setVisible(approach == 0);
    lblAnnualIncreasePct->setVisible(approach == 0);
    gboDateIndex->setVisible(approach != 0);
    RefreshDateTexts();
    buVisGrafClick();
    for (QAction* a : popmIndex->actions()) a->setVisible(approach != 0);
    update();
}

// Continues from the date of the last row. After 03-2020 an index gets 04-2020 with 100, an annual
// increase gets 03-2021 with 0. An empty table or a last row without a date starts at the
// beginning of the calculation period.
void TEconomyIndexForm::buAddlineClick()
{
    const int approach = Approach();
    const int n = tvIndexes->rowCount();
    TDateTime last = 0;
    const bool continues = n > 0 && RowDate(n - 1, last);
    if (approach == 2)
        AppendRow(continues ? IncMonth(last, 1) : CalcStart(), 100);
    else
        AppendRow(continues ? IncMonth(last, 12) : CalcStart(), 0);
    UpdateIndexControls();
    if (!GetDataInProgess) FTableChanged = true;
}

void TEconomyIndexForm::buRemoveLineClick()
{
    tvIndexes->setUpdatesEnabled(false);
    const int r = tvIndexes->currentRow();
    if (r < 0) {
        GetQelDialogs()->ShowMessage(QStringLiteral("No line selected"), QString(), false);
    } else {
        const bool was = FFilling;
        // Raised so that cell signals during the removal are not taken for user input.
        FFilling = true;
        tvIndexes->removeRow(r);
        FFilling = was;
        RenumberRows();
    }
    // The copy is flagged before UpdateIndexControls writes the remaining rows to it and
    // calculates the curve again.
    if (!GetDataInProgess) FMylocData->SetCalcChanged(true);
    tvIndexes->setUpdatesEnabled(true);
    UpdateIndexControls();
}

// Several selected cells of one row count once, and the set returns the rows in ascending order,
// on which DeleteSelectedBtnClick relies. The second loop adds cells that have no item, which
// selectedItems leaves out.
QList<int> TEconomyIndexForm::SelectedRows() const
{
    std::set<int> rows;
    for (const QTableWidgetItem* i : tvIndexes->selectedItems()) rows.insert(i->row());
    for (const QModelIndex& i : tvIndexes->selectionModel()->selectedIndexes()) rows.insert(i.row());
    return QList<int>(rows.begin(), rows.end());
}

void TEconomyIndexForm::DeleteSelectedBtnClick()
{
    const QList<int> rows = SelectedRows();
    const bool was = FFilling;
    FFilling = true;
    // Goes from the last row to the first, because each removal moves the rows below it up.
    // Removing rows 1 and 3 in ascending order would take away row 1 and then the former row 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) tvIndexes->removeRow(*it);
    FFilling = was;
    RenumberRows();
    FTableChanged = true;
}

void TEconomyIndexForm::DeleteAllBtnClick()
{
    // Any answer but Yes, including closing the dialog, leaves the table as it is.
    if (GetQelDialogs()->MessageDlg(QStringLiteral("Delete all index values?"), mtWarning, {mbYes, mbNo}, 0) != mrYes)
        return;
    tvIndexes->selectAll();
    const bool was = FFilling;
    FFilling = true;
    tvIndexes->setRowCount(0);
    FFilling = was;
    FTableChanged = true;
}

// Writes a line per row with date, tab and value. The date is written in full, not as month and
// year, because btnPasteClick reads full dates only; the value is rounded to two decimals.
void TEconomyIndexForm::CopyRows(const QList<int>& Rows)
{
    QString text;
    for (int r : Rows) {
        TDateTime d = 0;
        double v = 0;
        const bool hasDate = RowDate(r, d);
        RowValue(r, v);
        text += (hasDate ? DateToStr(d) : QString()) + QLatin1Char('\t') + Format("%.2f", {v}) + QStringLiteral("\r\n");
    }
    QGuiApplication::clipboard()->setText(text);
}

// A single selected cell is enough to copy its whole row, date and value.
void TEconomyIndexForm::CopySelectedBtnClick() { CopyRows(SelectedRows()); }

void TEconomyIndexForm::buCopyAllClick()
{
    QList<int> all;
    for (int r = 0; r < tvIndexes->rowCount(); ++r) all << r;
    CopyRows(all);
}

// Appends the lines of the clipboard text to the table; existing rows stay. Lines that are too
// short, have no date in front or hold no number are passed over without a message.
void TEconomyIndexForm::btnPasteClick()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText()) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) {
        GetQelDialogs()->ShowMessage(QStringLiteral("Clipboard is empty"), QString(), false);
        return;
    }
    // A run of semicolons and tabs counts as one separator, so empty columns between two fields do
    // not shift the count.
    static const QRegularExpression separators(QStringLiteral("[;\\t]+"));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")), Qt::SkipEmptyParts);
    int valueField = -1;
    const QChar thousands = FormatSettings().ThousandSeparator;
    const bool yearly = Approach() == 1;
    for (const QString& line : lines) {
        const QStringList fields = line.split(separators, Qt::SkipEmptyParts);
        // The first line decides where the value stands: two fields, the second; else the third.
        if (valueField < 0) valueField = fields.size() == 2 ? 1 : 2;
        if (fields.size() <= valueField) continue;
        TDateTime d = 0;
        if (!TryStrToDate(fields[0].trimmed(), d)) continue;
        d = DateOf(d);
        QString valueText = fields[valueField].trimmed();
        if (!thousands.isNull()) {
            const qsizetype at = valueText.indexOf(thousands);
            if (at >= 0) valueText.remove(at, 1);
        }
        double v = 0;
        if (!TryStrToFloat(valueText, v) || !std::isfinite(v)) continue;
        // Dates move to the start of their period: 17 March 2020 becomes 1 January 2020 for annual
        // increases and 1 March 2020 for an index.
        const TDateTime first = yearly ? EncodeDate(YearOf(d), 1, 1) : EncodeDate(YearOf(d), MonthOf(d), 1);
        double shown = v;
        // Pasted values are taken as the table shows them: two decimals.
        TryStrToFloat(FormatFloat(QStringLiteral("#.00"), v), shown);
        AppendRow(first, shown);
    }
    // One refresh after the loop instead of one for each pasted row.
    UpdateIndexControls();
}

// Turns the typed text into cell data and writes it back in display format. The writes go through
// SetRowDate and SetRowValue, which raise FFilling, so they do not lead back here.
void TEconomyIndexForm::CellChanged(int Row, int Col)
{
    if (FFilling) return;
    QTableWidgetItem* i = tvIndexes->item(Row, Col);
    if (!i) return;
    if (Col == colDateIndex) {
        TDateTime d = 0;
        // A text that is no date leaves the date empty.
        SetRowDate(Row, ReadIndexDate(i->text(), d) ? QVariant(d) : QVariant());
    } else if (Col == colValueIndex) {
        double v = 0;
        if (!ReadValue(i->text(), v)) {
            GetQelDialogs()->ShowMessage(
                QStringLiteral("Row %1: \"%2\" is not a number.").arg(Row + 1).arg(i->text()), QString(), false);
            // Typing changes only the text of the cell, so its data still holds the last good
            // number, which is put back. A cell without one gets 0.
            double old = 0;
            const bool had = RowValue(Row, old);
            SetRowValue(Row, had ? old : 0);
            return;
        }
        SetRowValue(Row, v);
        FTableChanged = true;
    } else {
        return;
    }
    // Stops before the refresh as long as a row lacks its date. FormToIndexData would refuse the
    // table, and the chart could show nothing new.
    for (int r = 0; r < tvIndexes->rowCount(); ++r) {
        TDateTime d = 0;
        if (!RowDate(r, d)) return;
    }
    UpdateIndexControls();
}

void TEconomyIndexForm::SymbolEdited()
{
    const QString s = vSymbol->text().trimmed();
    // Leaving the field without a change ends here, so an index whose symbol is still empty does
    // not bring up the message.
    if (s == FLastGoodSymbol) return;
    if (!SymbolOk(s)) {
        GetQelDialogs()->ShowMessage(
            QStringLiteral("Invalid input value: a symbol begins with a letter or \"_\" and continues with letters, "
                           "digits or \"_\"."),
            QString(), false);
        // Puts back the last accepted symbol, so that the working copy and the item never receive
        // the refused one from this edit.
        vSymbol->setText(FLastGoodSymbol);
        return;
    }
    vSymbol->setText(s);
    FLastGoodSymbol = s;
    UpdateIndexControls();
}

// Calculates the working copy over the calculation period and draws it. The real item is not
// involved, so unsaved edits are visible at once.
void TEconomyIndexForm::buVisGrafClick()
{
    Chart1->show();
    Chart1->RemoveAllSeries();
    Chart1->SetTitleText(FMylocData->GetDataName());
    const TDateTime start = CalcStart(), end = CalcEnd();
    FMylocData->CalculateIndexValues(start, end);
    const TTimeValue& calc = FMylocData->CalcIndexvalues();
    double x0 = start, x1 = end;
    // The axis covers the whole calculation period and grows to include calculated points before
    // or after it.
    if (calc.Count() > 0) {
        x0 = std::min(x0, calc.Times().front());
        x1 = std::max(x1, calc.Times().back());
    }
    TChartSeriesData data;
    // Stairs: each value runs to the next point, the last one to the end of the period.
    if (calc.Count() > 0) TimeValueToChartSeries(&calc, data, calc.Times().front(), x1, false, 0, true);
    Chart1->AddSeries(FMylocData->GetDataName(), std::move(data));
    Chart1->SetBottomDateTime(true);
    Chart1->SetBottomRange(x0, x1);
    Chart1->SetBottomLabelFormat(QStringLiteral("yyyy"), 365);
    const QList<QAbstractAxis*> bottom = Chart1->chart()->axes(Qt::Horizontal);
    // From more than 7300 days on, the year labels are turned upright so that they do not run into
    // each other: a 25-year period gets them, a 10-year period does not.
    for (QAbstractAxis* a : bottom) a->setLabelsAngle(end - start > 20 * 365 ? -90 : 0);
    double lo = 0, hi = 0;
    if (calc.Count() > 0) {
        const std::vector<double> values = calc.ValuesArray();
        lo = *std::min_element(values.begin(), values.end());
        hi = *std::max_element(values.begin(), values.end());
    }
    // Five percent of the range is left free above and below: values from 100 to 140 give a margin
    // of 2 and an axis from 98 to 142.
    double margin = (hi - lo) * 0.05;
    // A flat index has no range to pad: a band around its value keeps the axis drawable.
    if (!(margin > 0)) margin = std::max(1.0, std::abs(hi) * 0.05);
    Chart1->SetLeftRange(lo - margin, hi + margin);
    Chart1->RefreshPoints();
}

// Gives the date under the mouse and the value in force there, matching the stairs of the chart.
// Outside the plot, without points, and from the last point on, there is no hint.
QString TEconomyIndexForm::ChartHintText(const QPoint& ViewPos) const
{
    if (!Chart1->PlotRect().contains(ViewPos)) return QString();
    const TTimeValue& calc = FMylocData->CalcIndexvalues();
    const int32_t n = calc.Count();
    if (n == 0) return QString();
    const double at = Chart1->ValueAt(ViewPos).x();
    const auto& times = calc.Times();
    if (at >= times.back()) return QString();
    int32_t step = 0;
    for (int32_t i = 1; i < n; ++i)
        if (times[size_t(i)] > at) {
            step = i - 1;
            break;
        }
    return QStringLiteral("Date") + Format(": %s", {FormatDateTime(QStringLiteral("dd-mm-yy"), at)}) +
           QLatin1Char('\n') + QStringLiteral("Value") + Format(": %.2n", {calc.ValuesArray()[size_t(step)]});
}

void TEconomyIndexForm::editgraphics1Click() { ShowChartEditor(Chart1); }

void TEconomyIndexForm::ShowAsGraphics()
{
    FormToIndexData(FMylocData.get());
    ShowItemTimeSeriesGraph(Data(), ctLines);
}

bool TEconomyIndexForm::eventFilter(QObject* Watched, QEvent* e)
{
    // Keys reach the table itself only while no cell editor is open.
    if (Watched == tvIndexes && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        // Delete removes the whole current row, as the button does, and not just the content of a
        // cell. Returning true keeps the table from handling the key as well.
        buRemoveLineClick();
        return true;
    }
    return TKVBaseSiteForm::eventFilter(Watched, e);
}

}  // namespace kx
