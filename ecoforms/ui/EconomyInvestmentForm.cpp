/*
 * Edits one investment item: a table of dated amounts, the way they are depreciated, and the
 * resulting schedule by fiscal year. GetData fills the widgets from the item while
 * GetDataInProgess holds back the handlers. After that, edits that affect the schedule run through
 * UpdateDepreciations: FormToData reads the widgets into the private FMyLocData, the economy
 * calculation works on that copy, and FillDepreciationGrid redraws the schedule from it. SetData
 * sends the same widgets through FormToData once more, this time into the item itself. The table
 * cells are therefore the working store of the edits, and code that rewrites cells blocks the
 * table's signals so that it does not start another recalculation.
 */
#include "ecoforms/ui/EconomyInvestmentForm.h"

#include "document/KVMain.h"
#include "ecoforms/ui/Economy.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoInvestData.h"
#include "formula/KVCUtils.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtGui/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// Whole numbers with thousands separators: 1234567.8 shows as "1,234,568" where the separator is a
// comma.
QString InvNum0(double V) { return FormatFloat(QStringLiteral(",0"), V); }

// Reads back what InvNum0 writes, so the thousands separators are taken out before parsing:
// "12,500" gives 12500 where the comma is the separator. A blank cell counts as 0 and is valid;
// false means the text is no number.
bool InvReadNumber(const QString& Text, double& V)
{
    QString s = Text.trimmed();
    s.remove(FormatSettings().ThousandSeparator);
    if (s.isEmpty()) {
        V = 0;
        return true;
    }
    return TryStrToFloat(s, V);
}

// A cell that was never filled has no item in a QTableWidget; it reads as empty text.
QString InvCellText(const QTableWidget* T, int Row, int Col)
{
    const QTableWidgetItem* i = T->item(Row, Col);
    return i ? i->text() : QString();
}

// Read-only cells are grey; the opening row's depreciation cell is drawn white on white.
void InvSetCell(QTableWidget* T, int Row, int Col, const QString& Text, bool Editable, bool Hidden = false)
{
    // The table takes ownership of the new item and deletes the one it replaces, so pointers to
    // earlier items must not be kept. Placing an item can also raise itemChanged, which is why
    // callers block the table's signals first.
    auto* i = new QTableWidgetItem(Text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Editable) f |= Qt::ItemIsEditable;
    i->setFlags(f);
    if (!Editable) i->setForeground(Hidden ? QColor(Qt::white) : QColor(Qt::gray));
    // Everything is right-aligned except column 1 of the three-column investment table, its date.
    // The depreciation table is recognised by its four columns, and there the fiscal year is
    // right-aligned too.
    if (Col != 1 || T->columnCount() == 4) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    T->setItem(Row, Col, i);
}

QTableWidget* InvGrid(QWidget* Parent, const char* Name, const QStringList& Heads)
{
    auto* t = new QTableWidget(0, int(Heads.size()), Parent);
    t->setObjectName(QLatin1String(Name));
    t->setHorizontalHeaderLabels(Heads);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    t->horizontalHeader()->setMinimumSectionSize(25);
    t->setColumnWidth(0, 30);
    t->verticalHeader()->hide();
    // Rows must stay in insertion order: FormToData pairs row r of the schedule with depreciation
    // item r, and row 0 is the opening row.
    t->setSortingEnabled(false);
    t->setTabKeyNavigation(true);
    return t;
}

// Start of the calculation period, or 0 without external conditions. With 0, dates after the zero
// day are not reported as lying before the planning period.
TDateTime InvCalcStart()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : 0;
}

}  // namespace

// Tries the form shown in the table, then the user's date format, then an English text such as "15
// Mar 2024". The day is dropped in each case, so that example gives 1 March 2024. D is left
// untouched when nothing matches.
bool ReadInvestmentDate(const QString& Text, TDateTime& D)
{
    const QDate q = QDate::fromString(Text.trimmed(), QStringLiteral("MM-yyyy"));
    if (q.isValid()) {
        D = EncodeDate(q.year(), q.month(), 1);
        return true;
    }
    TDateTime t = 0;
    if (TryStrToDate(Text.trimmed(), t)) {
        D = EncodeDate(YearOf(t), MonthOf(t), 1);
        return true;
    }
    // The date editor's own text.
    const QDate e = QLocale::c().toDate(Text.trimmed(), QStringLiteral("d MMM yyyy"));
    if (!e.isValid()) return false;
    D = EncodeDate(e.year(), e.month(), 1);
    return true;
}

// Counterpart of ReadInvestmentDate: 17 March 2024 shows as "03-2024" and reads back as 1 March.
// In this format "mm" is the month, whereas Qt's QDate formats need "MM".
QString InvestmentDateText(TDateTime D) { return FormatDateTime(QStringLiteral("mm-yyyy"), D); }

// Builds the controls first and connects them last, so the initial ranges and hidden states set
// here trigger no recalculation. The widgets have Qt parents, which delete them.
TEconomyInvestmentform::TEconomyInvestmentform(QWidget* parent)
    : TKVBaseSiteForm(parent), FMyLocData(std::make_unique<TInvestmentData>())
{
    setObjectName(QStringLiteral("EconomyInvestmentform"));
    setWindowTitle(QStringLiteral("Investments"));
    paTopPanel->show();
    FNewLevel = false;
    DefFormClassName = QStringLiteral("TEconomyInvestmentform");
    DefDataClassName = QStringLiteral("TInvestmentData");
    DefName = QStringLiteral("Investments");
    DefNew = QStringLiteral("New");
    FileExt = QStringLiteral("eiv");
    auto* body = static_cast<QVBoxLayout*>(gboxBase->layout());

    gbInvestments = new QGroupBox(QStringLiteral("Investments"), gboxBase);
    gbInvestments->setObjectName(QStringLiteral("gbInvestments"));
    auto* il = new QVBoxLayout(gbInvestments);
    auto* buttons = new QHBoxLayout();
    buAddline = new QPushButton(QStringLiteral("Add line"), gbInvestments);
    buAddline->setObjectName(QStringLiteral("buAddline"));
    buRemoveLine = new QPushButton(QStringLiteral("Remove line"), gbInvestments);
    buRemoveLine->setObjectName(QStringLiteral("buRemoveLine"));
    buttons->addWidget(buAddline);
    buttons->addWidget(buRemoveLine);
    buttons->addStretch();
    tvInvestments = InvGrid(gbInvestments, "tvInvestments", {QString(), QStringLiteral("Date"), QStringLiteral("Amount")});
    il->addLayout(buttons);
    il->addWidget(tvInvestments);
    body->addWidget(gbInvestments);

    gbDepreciation = new QGroupBox(QStringLiteral("Depreciation"), gboxBase);
    gbDepreciation->setObjectName(QStringLiteral("gbDepreciation"));
    auto* dl = new QVBoxLayout(gbDepreciation);
    auto* top = new QHBoxLayout();
    rgDepreciationType = new QGroupBox(QStringLiteral("Type"), gbDepreciation);
    rgDepreciationType->setObjectName(QStringLiteral("rgDepreciationType"));
    auto* rl = new QVBoxLayout(rgDepreciationType);
    rgTypeButtons = new QButtonGroup(rgDepreciationType);
    const QStringList types{QStringLiteral("Linear"), QStringLiteral("Saldo"), QStringLiteral("User Defined")};
    for (int i = 0; i < types.size(); ++i) {
        auto* b = new QRadioButton(types[i], rgDepreciationType);
        // The position in the list becomes the button id: 0 linear, 1 saldo, 2 user defined.
        // GetData, FormToData and the click handlers rely on these numbers, so the order of the
        // texts cannot change alone.
        rgTypeButtons->addButton(b, i);
        rl->addWidget(b);
    }
    gbLinear = new QGroupBox(gbDepreciation);
    gbLinear->setObjectName(QStringLiteral("gbLinear"));
    auto* ll = new QHBoxLayout(gbLinear);
    opfDepreciationPeriodYears = new QSpinBox(gbLinear);
    opfDepreciationPeriodYears->setObjectName(QStringLiteral("opfDepreciationPeriodYears"));
    opfDepreciationPeriodYears->setRange(0, 1000);
    ll->addWidget(new QLabel(QStringLiteral("Period:"), gbLinear));
    ll->addWidget(opfDepreciationPeriodYears);
    ll->addWidget(new QLabel(QStringLiteral("Years"), gbLinear));
    gbSaldo = new QGroupBox(gbDepreciation);
    gbSaldo->setObjectName(QStringLiteral("gbSaldo"));
    auto* sl = new QHBoxLayout(gbSaldo);
    opfDepreciationPercentage = new QDoubleSpinBox(gbSaldo);
    opfDepreciationPercentage->setObjectName(QStringLiteral("opfDepreciationPercentage"));
    opfDepreciationPercentage->setDecimals(2);
    opfDepreciationPercentage->setRange(0, 100);
    sl->addWidget(new QLabel(QStringLiteral("Percentage per Year:"), gbSaldo));
    sl->addWidget(opfDepreciationPercentage);
    sl->addWidget(new QLabel(QStringLiteral("[%]"), gbSaldo));
    chkRevaluationOfAssets = new QCheckBox(QStringLiteral("Revaluation of assets"), gbDepreciation);
    chkRevaluationOfAssets->setObjectName(QStringLiteral("chkRevaluationOfAssets"));
    gbIndex = new QGroupBox(gbDepreciation);
    gbIndex->setObjectName(QStringLiteral("gbIndex"));
    auto* xl = new QHBoxLayout(gbIndex);
    cbIndexConnection = new QComboBox(gbIndex);
    cbIndexConnection->setObjectName(QStringLiteral("cbIndexConnection"));
    xl->addWidget(new QLabel(QStringLiteral("Index:"), gbIndex));
    xl->addWidget(cbIndexConnection, 1);
    gbIndex->hide();
    auto* right = new QVBoxLayout();
    right->addWidget(gbLinear);
    right->addWidget(gbSaldo);
    right->addWidget(chkRevaluationOfAssets);
    right->addWidget(gbIndex);
    right->addStretch();
    top->addWidget(rgDepreciationType);
    top->addLayout(right, 1);
    tvDepreciation = InvGrid(gbDepreciation, "tvDepreciation",
                          {QString(), QStringLiteral("Fiscal Year"), QStringLiteral("Depreciation"),
                           QStringLiteral("Left for Depreciation")});
    dl->addLayout(top);
    dl->addWidget(tvDepreciation, 1);
    body->addWidget(gbDepreciation, 1);

    // idClicked, like clicked on the check box below, answers to clicks and not to setChecked, so
    // GetData can select a type without running the handler.
    connect(rgTypeButtons, &QButtonGroup::idClicked, this, [this] { rgDepreciationTypeClick(); });
    connect(chkRevaluationOfAssets, &QCheckBox::clicked, this, [this] { chkRevaluationOfAssetsClick(); });
    // currentIndexChanged also fires for changes made by code, so GetData and
    // chkRevaluationOfAssetsClick block the combo box while they set it.
    connect(cbIndexConnection, &QComboBox::currentIndexChanged, this, [this] { UpdateDepreciations(); });
    connect(opfDepreciationPeriodYears, &QSpinBox::valueChanged, this, [this](int V) {
        // A period of 0 years starts no recalculation; the schedule last drawn stays until a
        // positive period is entered. The type is tested because the box may change while another
        // type is selected.
        if (TypeIndex() == 0 && V > 0) UpdateDepreciations();
    });
    connect(opfDepreciationPercentage, &QDoubleSpinBox::valueChanged, this, [this] {
        if (TypeIndex() == 1) UpdateDepreciations();
    });
    // The recalculation rewrites this same table; FillDepreciationGrid blocks its signals,
    // otherwise each rewritten cell would lead back here.
    connect(tvDepreciation, &QTableWidget::itemChanged, this, [this] { UpdateDepreciations(); });
    connect(tvInvestments, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        if (GetDataInProgess) return;
        if (Item->column() == colInvestDate) {
            // A typed date stands for its month.
            TDateTime d = 0;
            // "15 Mar 2024" is replaced by "03-2024", with signals blocked so the handler is not
            // entered again. Text that is no date stays as typed, and FormToData passes over its
            // row.
            if (ReadInvestmentDate(Item->text(), d) && Item->text() != InvestmentDateText(d)) {
                const QSignalBlocker block(tvInvestments);
                Item->setText(InvestmentDateText(d));
            }
        }
        UpdateDepreciations();
    });
    connect(buAddline, &QPushButton::clicked, this, [this] { InvestmentsAddLine(); });
    connect(buRemoveLine, &QPushButton::clicked, this, [this] {
        InvestmentremoveLine();
        UpdateDepreciations();
        FormToData(*FMyLocData);
    });
}

// Defined here because unique_ptr needs the complete TInvestmentData to delete it.
TEconomyInvestmentform::~TEconomyInvestmentform() = default;

// -1 while no type is selected; FormToData then leaves the item's type as it is.
int TEconomyInvestmentform::TypeIndex() const { return rgTypeButtons->checkedId(); }

// An index without a button is ignored. Only the button changes: the linear and saldo boxes must
// be shown or hidden by the caller.
void TEconomyInvestmentform::SetTypeIndex(int Ndx)
{
    if (QAbstractButton* b = rgTypeButtons->button(Ndx)) b->setChecked(true);
}

// The base class must set up the menu first, since the entries are looked up by name in the
// result.
void TEconomyInvestmentform::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"AddItem", "LoadItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

// Loads the item under two guards: the blockers silence the widgets, and GetDataInProgess makes
// UpdateDepreciations and FormToData return at once, so a half-filled window is never read back.
void TEconomyInvestmentform::GetData()
{
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TInvestmentData*>(Data());
    if (!item) return;
    GetDataInProgess = true;
    {
        const QSignalBlocker b1(tvInvestments), b2(tvDepreciation), b3(cbIndexConnection),
            b4(opfDepreciationPeriodYears), b5(opfDepreciationPercentage);
        tvInvestments->setRowCount(0);
        const TTimeValue& inv = item->Investment();
        for (int32_t i = 0; i < inv.Count(); ++i) {
            tvInvestments->insertRow(i);
            InvSetCell(tvInvestments, i, colNumInvest, QString::number(i + 1), false);
            InvSetCell(tvInvestments, i, colInvestDate, InvestmentDateText(inv.Times()[size_t(i)]), true);
            InvSetCell(tvInvestments, i, colInvestAmount, InvNum0(inv.ValuesArray()[size_t(i)]), true);
        }
        // An empty investment still gets one row to type in, dated at the calculation start with
        // amount 0.
        if (inv.Count() == 0) InvestmentsAddLine();

        cbIndexConnection->clear();
        if (TExtCondCalc* ext = GetExtCondCalc()) {
            TObjectStringList names;
            ext->IndexNames(names);
            for (int32_t i = 0; i < names.Count(); ++i)
                cbIndexConnection->addItem(names.Strings[i], uint32_t(names.Objects[i]));
        }
        // Qt selects the first entry added to an empty combo box; without this reset an item with
        // no index would appear to use the first one.
        cbIndexConnection->setCurrentIndex(-1);
        // Clears flags left from earlier edits, since FormToData marks the whole item changed as
        // soon as one depreciation entry carries the flag. Entry 0 is the opening row and has no
        // amount to edit.
        for (int32_t i = 1; i < item->Depreciation().Count(); ++i) item->Depreciation().Items(i).Changed = false;
        // Drawn before the type buttons are set, so with false the item's own type, not the
        // selected button, decides which cells can be edited.
        FillDepreciationGrid(*item, false);

        TopPanelUpDate(0, false, true);
        gbDepreciation->setVisible(SelectedModuleCode() == 5);
        opfDepreciationPeriodYears->setValue(0);
        chkRevaluationOfAssets->setChecked(false);
        gbIndex->hide();
        if (item->StoreDepreciation()) {
            switch (item->DepreciationType()) {
            case dtLinear:
                SetTypeIndex(0);
                if (item->DepreciationPeriodYears() != 0) opfDepreciationPeriodYears->setValue(item->DepreciationPeriodYears());
                opfDepreciationPercentage->setValue(0);
                break;
            case dtSaldo:
                SetTypeIndex(1);
                opfDepreciationPercentage->setValue(item->DepreciationSaldoPercentage());
                // The box is hidden for this type, but its value is used if the user switches to
                // linear, which then starts with a period of 1 year.
                opfDepreciationPeriodYears->setValue(1);
                break;
            case dtUserDefined:
                opfDepreciationPeriodYears->setValue(1);
                opfDepreciationPercentage->setValue(0);
                SetTypeIndex(2);
                break;
            default: break;
            }
            // Revaluation is shown as on only when the index id is not 0 and is found in the list
            // just loaded.
            const int at = cbIndexConnection->findData(item->IndexID());
            if (item->IndexID() != 0 && at >= 0) {
                chkRevaluationOfAssets->setChecked(true);
                gbIndex->show();
                cbIndexConnection->setCurrentIndex(at);
            }
        }
        gbLinear->setVisible(TypeIndex() == 0);
        gbSaldo->setVisible(TypeIndex() == 1);
    }
    GetDataInProgess = false;
    // Must follow the clearing of the flag, or it would return without calculating. It replaces
    // the zeros drawn above with the calculated schedule.
    UpdateDepreciations();
}

// Row 0 holds only the opening balance, editable in the last column; row i shows depreciation
// entry i, numbered i + 1. With FromCalculation the amounts and remainders come from X and the
// selected button decides what is editable. Without it, remainders show 0, and amounts are shown
// only for a user-defined item, whose figures were entered rather than calculated.
void TEconomyInvestmentform::FillDepreciationGrid(const TInvestmentData& X, bool FromCalculation)
{
    const QSignalBlocker block(tvDepreciation);
    const bool userDefined = X.DepreciationType() == dtUserDefined;
    const bool editable = TypeIndex() == 2;
    tvDepreciation->setRowCount(0);
    tvDepreciation->insertRow(0);
    InvSetCell(tvDepreciation, 0, colNumDep, QStringLiteral("1"), false);
    InvSetCell(tvDepreciation, 0, colFiscalYear, QString(), false);
    InvSetCell(tvDepreciation, 0, colDepreciation, QString(), false, true);
    InvSetCell(tvDepreciation, 0, colLeftForDepreciation, InvNum0(X.OldRemainDep()), true);
    for (int32_t i = 1; i < X.Depreciation().Count(); ++i) {
        const TDepreciationItem& e = X.Depreciation().Items(i);
        tvDepreciation->insertRow(i);
        InvSetCell(tvDepreciation, i, colNumDep, QString::number(i + 1), false);
        InvSetCell(tvDepreciation, i, colFiscalYear, YearOrFiscalYearText(e.DepDate()), false);
        const double amount = FromCalculation || userDefined ? e.Amount() : 0;
        InvSetCell(tvDepreciation, i, colDepreciation, InvNum0(amount), FromCalculation ? editable : userDefined);
        InvSetCell(tvDepreciation, i, colLeftForDepreciation, InvNum0(FromCalculation ? e.LeftForDepreciation : 0), false);
    }
}

// Zero-based row of the first amount that is no number, or -1. Blank amounts pass, as they read as
// 0.
int TEconomyInvestmentform::FirstBadAmountRow() const
{
    for (int r = 0; r < tvInvestments->rowCount(); ++r) {
        double v = 0;
        if (!InvReadNumber(InvCellText(tvInvestments, r, colInvestAmount), v)) return r;
    }
    return -1;
}

// Writes the widgets into X, which is either the private copy or the edited item. False is
// returned only for an unreadable amount. During loading it returns true without writing, so
// callers must not take true as proof that X was updated.
bool TEconomyInvestmentform::FormToData(TInvestmentData& X)
{
    if (GetDataInProgess) return true;
    // Every amount is checked before anything is written, so a bad cell leaves X as it was.
    if (FirstBadAmountRow() >= 0) return false;
    TTimeValue points;
    bool warned = false;
    const TDateTime start = InvCalcStart();
    for (int r = 0; r < tvInvestments->rowCount(); ++r) {
        TDateTime t = 0;
        // A row without a readable date is left out of the series and does not stop the rest from
        // being written.
        if (!ReadInvestmentDate(InvCellText(tvInvestments, r, colInvestDate), t)) continue;
        double v = 0;
        InvReadNumber(InvCellText(tvInvestments, r, colInvestAmount), v);
        // Early investments are still stored; the message only tells the user they will not count.
        // It appears at most once per call, however many rows are early, but a later recalculation
        // can report it again.
        if (t < start && !warned) {
            ReportEventMessage(QStringLiteral("Investments before planning period will not be included in the calculations"),
                               etWarning);
            warned = true;
        }
        points.InsertTimeValue(t, v);
    }
    // The rows are collected in a separate series and handed over whole, so X is marked changed
    // only when this call reports a difference.
    if (X.Investment().SetTimeseriesChanged(points)) X.SetChanged(true);
    if (!X.StoreDepreciation()) {
        X.SetDepreciationType(dtNone);
        return true;
    }
    // Only the setting of the selected type is written; the period or percentage belonging to
    // another type keeps its value in X.
    switch (TypeIndex()) {
    case 0:
        X.SetDepreciationType(dtLinear);
        X.SetDepreciationPeriodYears(opfDepreciationPeriodYears->value());
        break;
    case 1:
        X.SetDepreciationType(dtSaldo);
        X.SetDepreciationSaldoPercentage(opfDepreciationPercentage->value());
        break;
    case 2: {
        X.SetDepreciationType(dtUserDefined);
        TDepreciationcoll& d = X.Depreciation();
        const int rows = tvDepreciation->rowCount();
        // Both counts include the opening row: a schedule of five years has 6 rows and needs 6
        // entries. When they differ, the entries are created anew so that row r can be written to
        // entry r below.
        if (rows != d.Count()) {
            X.SetChanged(true);
            d.Clear();
            for (int r = 0; r < rows; ++r) d.Add();
        }
        for (int r = 1; r < rows; ++r) {
            double v = 0;
            InvReadNumber(InvCellText(tvDepreciation, r, colDepreciation), v);
            d.Items(r).SetAmount(v);
            if (d.Items(r).Changed) X.SetChanged(true);
        }
        break;
    }
    default: break;
    }
    // The opening balance is the one figure taken from row 0, whatever the type.
    double old = 0;
    InvReadNumber(InvCellText(tvDepreciation, 0, colLeftForDepreciation), old);
    X.SetOldRemainDep(old);
    // Index id 0 stands for no revaluation, which is how GetData reads it back.
    X.SetIndexID(cbIndexConnection->currentIndex() >= 0 ? cbIndexConnection->currentData().toUInt() : 0);
    return true;
}

// With an unreadable amount the schedule stays as last drawn. Without a calculation object, the
// grid is redrawn from the private copy as it stands.
void TEconomyInvestmentform::UpdateDepreciations()
{
    if (GetDataInProgess) return;
    if (!FormToData(*FMyLocData)) return;
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) {
        // The four output series are not used here, so they can share one throwaway object; the
        // schedule is taken from the entries of FMyLocData.
        TTimeValue scratch;
        eco->CalcInvestmentValue(*FMyLocData, true, {&scratch, &scratch, &scratch, &scratch});
    }
    FillDepreciationGrid(*FMyLocData, true);
}

void TEconomyInvestmentform::rgDepreciationTypeClick()
{
    const int t = TypeIndex();
    gbLinear->setVisible(t == 0);
    gbSaldo->setVisible(t == 1);
    // A user-defined schedule starts from zeros rather than from the linear or saldo amounts shown
    // before. The zeros go into the cells because FormToData reads them from there, and signals
    // are blocked so that one recalculation follows instead of one per row. The opening row keeps
    // its balance.
    if (t == 2 && !GetDataInProgess) {
        const QSignalBlocker block(tvDepreciation);
        for (int r = 1; r < FMyLocData->Depreciation().Count() && r < tvDepreciation->rowCount(); ++r)
            InvSetCell(tvDepreciation, r, colDepreciation, InvNum0(0), true);
    }
    UpdateDepreciations();
}

void TEconomyInvestmentform::chkRevaluationOfAssetsClick()
{
    const bool on = chkRevaluationOfAssets->isChecked();
    gbIndex->setVisible(on);
    // Clearing the choice makes FormToData write index id 0. The combo box is silenced because the
    // recalculation follows below anyway. Switching on selects no index; that is left to the user.
    if (!on) {
        const QSignalBlocker block(cbIndexConnection);
        cbIndexConnection->setCurrentIndex(-1);
    }
    UpdateDepreciations();
}

// Used by the button and by GetData for an empty item. Signals are blocked, so adding a line does
// not recalculate; the schedule follows once a cell is edited.
void TEconomyInvestmentform::InvestmentsAddLine()
{
    const QSignalBlocker block(tvInvestments);
    const int r = tvInvestments->rowCount();
    tvInvestments->insertRow(r);
    InvSetCell(tvInvestments, r, colNumInvest, QString::number(r + 1), false);
    InvSetCell(tvInvestments, r, colInvestDate, InvestmentDateText(InvCalcStart()), true);
    InvSetCell(tvInvestments, r, colInvestAmount, InvNum0(0), true);
}

// Changes the table only; the button's handler recalculates afterwards. Removing the last line is
// allowed and leaves an empty series.
void TEconomyInvestmentform::InvestmentremoveLine()
{
    const int r = tvInvestments->currentRow();
    if (r < 0) {
        GetQelDialogs()->ShowMessage(QStringLiteral("No line selected"), QString(), false);
        return;
    }
    const QSignalBlocker block(tvInvestments);
    if (r < tvInvestments->rowCount()) tvInvestments->removeRow(r);
    for (int i = 0; i < tvInvestments->rowCount(); ++i) InvSetCell(tvInvestments, i, colNumInvest, QString::number(i + 1), false);
}

// Tells the user which amount blocks closing, since FormToData refuses such a row without a
// message. The row is reported as bad + 1 to match the number in the first column.
bool TEconomyInvestmentform::CheckDataBeforeClose()
{
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    const int bad = FirstBadAmountRow();
    if (bad < 0) return true;
    GetQelDialogs()->ShowMessage(QStringLiteral("Row %1: the amount \"%2\" is not a number; nothing was written.")
                                     .arg(bad + 1)
                                     .arg(InvCellText(tvInvestments, bad, colInvestAmount)),
                                 QString(), false);
    return false;
}

void TEconomyInvestmentform::SetData()
{
    TKVBaseSiteForm::SetData();
    // The base class runs first and can set _Exit, in which case the item is left unwritten.
    if (_Exit) return;
    auto* item = dynamic_cast<TInvestmentData*>(Data());
    if (!item) return;
    // Reads the widgets again instead of copying FMyLocData, so the item receives what the tables
    // show at this moment.
    FormToData(*item);
}

}  // namespace kx
