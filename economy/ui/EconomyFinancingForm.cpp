/*
 * Edits one loan or grant and previews its payment schedule or its release as deferred income.
 * GetData fills the controls from the item and copies it into FMyLocData; an edit then runs
 * StoreInto on that working copy, recalculates it and refills the preview tables. The item itself
 * is written by SetData, through the same StoreInto. List positions double as stored codes, so the
 * order of list entries matters. FGetdataInProgress holds recalculation back while the controls
 * are being filled.
 */
#include "economy/ui/EconomyFinancingForm.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/ui/KVBaseForm.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyFinancingData.h"
#include "economy/ui/EcoFinanceBaseForm.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// Same order as the entries of cboPaymentsprYear, since the position is translated in both
// directions: position 3 stands for 6 payments a year.
const int kPaymentsPerYear[] = {1, 2, 4, 6, 12};

QString Num(double V, int Decimals) { return FormatFloat(Decimals == 0 ? QStringLiteral(",0") : QStringLiteral(",0.00"), V); }

double CellNumber(const QTableWidget* T, int Row, int Col)
{
    const QTableWidgetItem* i = T->item(Row, Col);
    if (!i) return 0;
    QString s = i->text();
    // Num writes the separators, and a text such as "1,234.50" would not parse with them still in
    // it. A missing cell or text that is no number counts as 0.
    s.remove(FormatSettings().ThousandSeparator);
    return StrToFloatDef(s.trimmed(), 0);
}

QString CellText(const QTableWidget* T, int Row, int Col)
{
    const QTableWidgetItem* i = T->item(Row, Col);
    return i ? i->text() : QString();
}

void SetCell(QTableWidget* T, int Row, int Col, const QString& Text, bool Editable = true)
{
    auto* item = new QTableWidgetItem(Text);
    if (!Editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The table takes ownership of the item and deletes the one it replaces. This also emits
    // itemChanged, so code that fills a table whose edits are handled blocks its signals first.
    T->setItem(Row, Col, item);
}

QTableWidget* Grid(QWidget* Parent, const char* Name, const QStringList& Headers)
{
    auto* t = new QTableWidget(0, int(Headers.size()), Parent);
    t->setObjectName(QLatin1String(Name));
    t->setHorizontalHeaderLabels(Headers);
    t->verticalHeader()->setVisible(true);  // the row numbers
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

QSpinBox* IntEdit(QWidget* Parent, const char* Name, int Min = 0, int Max = 1000)
{
    auto* s = new QSpinBox(Parent);
    s->setObjectName(QLatin1String(Name));
    s->setRange(Min, Max);
    return s;
}

// The position in this list is the stored time of payment of a fee: 0 for a disbursement, 1 for a
// repayment.
const QStringList& TimeItems()
{
    static const QStringList items = {QStringLiteral("at each disbursement"), QStringLiteral("at each repayment")};
    return items;
}

TDateTime CalcStart()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : 0;
}

// A date cell's text: the locale's date text or the grid's own "d MMM yyyy".
bool ReadDate(const QString& Text, TDateTime& D)
{
    if (TryStrToDate(Text, D)) return true;
    // The C locale makes the month names English whatever the user's locale is, so "1 Jan 2025" is
    // read everywhere.
    const QDate q = QLocale::c().toDate(Text.trimmed(), QStringLiteral("d MMM yyyy"));
    if (!q.isValid()) return false;
    D = EncodeDate(q.year(), q.month(), q.day());
    return true;
}

}  // namespace

// Entry 0 is empty because row 0 of the release table is the opening row, so entry i labels row i.
// A start in March 2024 with 2 years gives "", "2024/2025", "2025/2026"; a start in January 2024
// gives "", "2024", "2025". With 0 years the empty entry stands alone.
QStringList FinancingFiscalYearLabels(TDateTime Start, int32_t Years)
{
    QStringList l{QString()};
    const int y = YearOf(Start);
    const bool january = MonthOf(Start) == 1;
    for (int i = 1; i <= Years; ++i) {
        const int year = y + i - 1;
        l << (january ? QString::number(year) : QStringLiteral("%1/%2").arg(year).arg(year + 1));
    }
    return l;
}

// 17 March 2025 becomes 1 March 2025, written as the locale's date text. Text that is no date
// comes back as typed, and StoreInto later skips its row.
QString FirstOfMonthText(const QString& Typed)
{
    TDateTime d = 0;
    if (!ReadDate(Typed, d)) return Typed;
    return DateToStr(EncodeDate(YearOf(d), MonthOf(d), 1));
}

// The signals are connected after all controls are built and their lists filled, so that adding
// list entries, which already selects the first one, starts no calculation on a half-built form.
TEconomyFinancingform::TEconomyFinancingform(QWidget* parent)
    : TKVBaseSiteForm(parent), FMyLocData(std::make_unique<TFinancingData>())
{
    setObjectName(QStringLiteral("EconomyFinancingform"));
    paTopPanel->show();
    FNewLevel = false;
    DefName = QStringLiteral("Financing");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TEconomyFinancingform");
    DefDataClassName = QStringLiteral("TFinancingData");
    FileExt = QStringLiteral("efi");

    auto* body = new QVBoxLayout();
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(body, 1);
    auto* top = new QHBoxLayout();
    body->addLayout(top, 1);

    auto* desc = new QGroupBox(QStringLiteral("Description of Financing"), gboxBase);
    auto* form = new QFormLayout(desc);
    cboLoanType = new QComboBox(desc);
    cboLoanType->setObjectName(QStringLiteral("cboLoanType"));
    // The positions must follow the values of TLoanType: StoreInto casts the index to it and
    // GetData casts back. Position 4, the grant, is also tested by number in several places.
    cboLoanType->addItems({QStringLiteral("Nominal loan"), QStringLiteral("Foreign loan"),
                           QStringLiteral("Indexed loan"), QStringLiteral("Owners capital"), QStringLiteral("Grant")});
    form->addRow(QStringLiteral("Type:"), cboLoanType);
    cbLoanAmortizationType = new QComboBox(desc);
    cbLoanAmortizationType->setObjectName(QStringLiteral("cbLoanAmortizationType"));
    // StoreInto and GetData translate these positions one by one: 0 serial, 1 annuity, 2 user
    // defined.
    cbLoanAmortizationType->addItems({QStringLiteral("Serial"), QStringLiteral("Annuity"), QStringLiteral("User defined")});
    lblAmortization = new QLabel(QStringLiteral("Amortization:"), desc);
    form->addRow(lblAmortization, cbLoanAmortizationType);
    cbIndexconnection = new QComboBox(desc);
    cbIndexconnection->setObjectName(QStringLiteral("cbIndexconnection"));
    lblIndexconnection = new QLabel(QStringLiteral("Name of index:"), desc);
    form->addRow(lblIndexconnection, cbIndexconnection);
    opfIndexingBooked = IntEdit(desc, "opfIndexingBooked", 0, 100);
    form->addRow(QStringLiteral("Indexing booked as financial expense: [%]"), opfIndexingBooked);
    top->addWidget(desc);

    auto* disb = new QGroupBox(QStringLiteral("Disbursements"), gboxBase);
    auto* dl = new QVBoxLayout(disb);
    auto* db = new QHBoxLayout();
    buAddline = new QPushButton(QStringLiteral("Add line"), disb);
    buAddline->setObjectName(QStringLiteral("buAddline"));
    buRemoveLine = new QPushButton(QStringLiteral("Remove line"), disb);
    buRemoveLine->setObjectName(QStringLiteral("buRemoveLine"));
    db->addWidget(buAddline);
    db->addWidget(buRemoveLine);
    db->addStretch();
    dl->addLayout(db);
    tvDisbursements = Grid(disb, "tvDisbursements", {QStringLiteral("Date"), QStringLiteral("Amount")});
    dl->addWidget(tvDisbursements);
    top->addWidget(disb, 1);

    auto* mid = new QHBoxLayout();
    body->addLayout(mid, 1);
    gbLoanPeriod = new QGroupBox(gboxBase);
    gbLoanPeriod->setObjectName(QStringLiteral("gbLoanPeriod"));
    auto* lp = new QFormLayout(gbLoanPeriod);
    opfLoanPeriodYears = IntEdit(gbLoanPeriod, "opfLoanPeriodYears");
    // Months stop at 11 because a twelfth month is entered as a year.
    OpfLoanPeriodMonths = IntEdit(gbLoanPeriod, "OpfLoanPeriodMonths", 0, 11);
    opfGracePeriodYears = IntEdit(gbLoanPeriod, "opfGracePeriodYears");
    opfGracePeriodMonths = IntEdit(gbLoanPeriod, "opfGracePeriodMonths", 0, 11);
    // Puts a years box and a months box in one form row. Adding them to the layout makes the new
    // widget their parent in place of gbLoanPeriod.
    auto pair = [&](QSpinBox* Y, QSpinBox* M) {
        auto* w = new QWidget(gbLoanPeriod);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(Y);
        h->addWidget(new QLabel(QStringLiteral("Years"), w));
        h->addWidget(M);
        h->addWidget(new QLabel(QStringLiteral("Months"), w));
        return w;
    };
    lp->addRow(QStringLiteral("Loan period:"), pair(opfLoanPeriodYears, OpfLoanPeriodMonths));
    lp->addRow(QStringLiteral("Payment Grace Period:"), pair(opfGracePeriodYears, opfGracePeriodMonths));
    mid->addWidget(gbLoanPeriod);
    pnlannualInterest = new QWidget(gboxBase);
    pnlannualInterest->setObjectName(QStringLiteral("pnlannualInterest"));
    auto* ai = new QFormLayout(pnlannualInterest);
    opfAnnualInterest = new QDoubleSpinBox(pnlannualInterest);
    opfAnnualInterest->setObjectName(QStringLiteral("opfAnnualInterest"));
    opfAnnualInterest->setRange(-100, 1000);
    opfAnnualInterest->setDecimals(2);
    ai->addRow(QStringLiteral("Annual Interest [%]:"), opfAnnualInterest);
    cboPaymentsprYear = new QComboBox(pnlannualInterest);
    cboPaymentsprYear->setObjectName(QStringLiteral("cboPaymentsprYear"));
    cboPaymentsprYear->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"),
                                 QStringLiteral("12")});
    ai->addRow(QStringLiteral("Payment(s) per Year"), cboPaymentsprYear);
    mid->addWidget(pnlannualInterest);

    Panel1 = new QWidget(gboxBase);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* fl = new QVBoxLayout(Panel1);
    auto* fb = new QHBoxLayout();
    btnAddFee = new QPushButton(QStringLiteral("Add line"), Panel1);
    btnAddFee->setObjectName(QStringLiteral("btnAddFee"));
    btnRemoveFee = new QPushButton(QStringLiteral("Remove line"), Panel1);
    btnRemoveFee->setObjectName(QStringLiteral("btnRemoveFee"));
    fb->addWidget(btnAddFee);
    fb->addWidget(btnRemoveFee);
    fb->addStretch();
    fl->addLayout(fb);
    tvFeeGrid = Grid(Panel1, "tvFeeGrid", {QStringLiteral("Name of Fee"), QStringLiteral("Time of Payment"),
                                           QStringLiteral("Value"), QStringLiteral("Unit")});
    fl->addWidget(tvFeeGrid);
    mid->addWidget(Panel1, 1);

    tvPayments = Grid(gboxBase, "tvPayments",
                      {QStringLiteral("Date"), QStringLiteral("Total Payment"), QStringLiteral("Interest Rate"),
                       QStringLiteral("Interest and Fees"), QStringLiteral("Instalment"), QStringLiteral("Remaining Debt")});
    tvPayments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(tvPayments, 3);  // the payment list gets most of the height

    gbDepreciation = new QGroupBox(QStringLiteral("Deferred income"), gboxBase);
    gbDepreciation->setObjectName(QStringLiteral("gbDepreciation"));
    auto* dep = new QFormLayout(gbDepreciation);
    rgDepreciationType = new QComboBox(gbDepreciation);
    rgDepreciationType->setObjectName(QStringLiteral("rgDepreciationType"));
    // Positions 0, 1 and 2 are tested by number in StoreInto and RefreshDeferredIncome, so a new
    // entry must not shift them.
    rgDepreciationType->addItems({QStringLiteral("Linear"), QStringLiteral("Saldo"), QStringLiteral("User defined")});
    dep->addRow(QStringLiteral("Type"), rgDepreciationType);
    opfDepreciationPercentage = new QDoubleSpinBox(gbDepreciation);
    opfDepreciationPercentage->setObjectName(QStringLiteral("opfDepreciationPercentage"));
    dep->addRow(QStringLiteral("Percentage per Year: [%]"), opfDepreciationPercentage);
    opfDepreciationPeriodYears = IntEdit(gbDepreciation, "opfDepreciationPeriodYears");
    dep->addRow(QStringLiteral("Period: Years"), opfDepreciationPeriodYears);
    tvDepreciation = Grid(gbDepreciation, "tvDepreciation",
                          {QStringLiteral("Fiscal Year"), QStringLiteral("Deferred income"), QStringLiteral("Left for income")});
    dep->addRow(tvDepreciation);
    body->addWidget(gbDepreciation);

    auto update = [this] { UpdateLoans(); };
    // The visibility is updated before the calculation because StoreInto takes the chosen index
    // just when its list is not hidden for the loan type.
    connect(cboLoanType, &QComboBox::currentIndexChanged, this, [this] {
        cboLoanTypeChange();
        UpdateLoans();
        // A grant shows its release at once.
        if (cboLoanType->currentIndex() == 4) RefreshDeferredIncome();
    });
    connect(cbLoanAmortizationType, &QComboBox::currentIndexChanged, this, [this] {
        cboLoanTypeChange();
        UpdateLoans();
    });
    connect(cbIndexconnection, &QComboBox::currentIndexChanged, this, update);
    connect(cboPaymentsprYear, &QComboBox::currentIndexChanged, this, update);
    connect(opfAnnualInterest, &QDoubleSpinBox::valueChanged, this, update);
    connect(opfIndexingBooked, &QSpinBox::valueChanged, this, update);
    connect(OpfLoanPeriodMonths, &QSpinBox::valueChanged, this, update);
    connect(opfGracePeriodMonths, &QSpinBox::valueChanged, this, update);
    connect(opfGracePeriodYears, &QSpinBox::valueChanged, this, update);
    // Stepping the years to 0 while the months are 0 keeps the last schedule on show; 0 years with
    // 6 months still recalculates.
    connect(opfLoanPeriodYears, &QSpinBox::valueChanged, this, [this](int Years) {
        if (Years > 0 || OpfLoanPeriodMonths->value() > 0) UpdateLoans();
    });
    connect(rgDepreciationType, &QComboBox::currentIndexChanged, this, [this] { RefreshDeferredIncome(); });
    connect(opfDepreciationPercentage, &QDoubleSpinBox::valueChanged, this, [this] { RefreshDeferredIncome(); });
    connect(opfDepreciationPeriodYears, &QSpinBox::valueChanged, this, [this] { RefreshDeferredIncome(); });
    // A posted row of the user's own release amounts.
    connect(tvDepreciation, &QTableWidget::itemChanged, this, [this] { RefreshDeferredIncome(); });
    // DisbursementsAddLine blocks the table's signals, and removing a row emits no itemChanged, so
    // both buttons ask for the new schedule themselves.
    connect(buAddline, &QPushButton::clicked, this, [this] {
        DisbursementsAddLine();
        UpdateLoans();
    });
    connect(buRemoveLine, &QPushButton::clicked, this, [this] {
        DisbursementremoveLine();
        UpdateLoans();
    });
    // A new fee has the value 0, so no recalculation is started here; the first edit of one of its
    // cells starts it.
    connect(btnAddFee, &QPushButton::clicked, this, [this] { FeesAddLine(); });
    // A removed fee changes the payments: the preview follows.
    connect(btnRemoveFee, &QPushButton::clicked, this, [this] {
        FeeRemoveLine();
        UpdateLoans();
    });
    connect(tvDisbursements, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        if (FGetdataInProgress) return;
        // Column 0 is the date, which is moved to the first of its month; an edited amount goes
        // straight to the calculation.
        if (Item->column() == 0) {
            const QString first = FirstOfMonthText(Item->text());
            if (first != Item->text()) {
                // Without the block, setText would emit itemChanged and enter this handler again.
                const QSignalBlocker block(tvDisbursements);
                Item->setText(first);
            }
        }
        UpdateLoans();
        if (cboLoanType->currentIndex() == 4) RefreshDeferredIncome();
    });
    connect(tvFeeGrid, &QTableWidget::itemChanged, this, [this] {
        if (!FGetdataInProgress) UpdateLoans();
    });
}

// Defined here, where TFinancingData is a complete type, as the unique_ptr in FMyLocData needs in
// order to delete it.
TEconomyFinancingform::~TEconomyFinancingform() = default;

// The position is the stored PercentageOf of a fee: 0 means an amount in the currency, 1 to 3 a
// percentage of the base named. StoreInto finds the position again by comparing the cell's text,
// so the grid has to be filled from this same list.
QStringList TEconomyFinancingform::FeeUnits() const
{
    QString currency;
    if (TKVMain* alt = CurrentKVMain())
        if (auto* eco = dynamic_cast<TecoExtCondBaseData*>(alt->GetDataLevel0(800))) currency = eco->Currency();
    return {currency.isEmpty() ? QStringLiteral("[Currency]") : currency, QStringLiteral("% of Remaining debt"),
            QStringLiteral("% of Total Payment"), QStringLiteral("% of Disbursement")};
}

void TEconomyFinancingform::DisbursementsAddLine()
{
    const int r = tvDisbursements->rowCount();
    // The cells are set one by one, and each would otherwise start a calculation on a row that is
    // still incomplete. The caller recalculates once the row is whole; GetData also uses this to
    // give an empty list its first line.
    const QSignalBlocker block(tvDisbursements);
    tvDisbursements->insertRow(r);
    SetCell(tvDisbursements, r, 0, DateToStr(CalcStart()));
    SetCell(tvDisbursements, r, 1, Num(0, 2));
}

void TEconomyFinancingform::DisbursementremoveLine()
{
    const int r = tvDisbursements->currentRow();
    // currentRow is -1 without a selection; the user is told and the table stays as it is.
    if (r < 0) {
        GetQelDialogs()->ShowMessage(QStringLiteral("No line selected"), QString(), false);
        return;
    }
    tvDisbursements->removeRow(r);
}

void TEconomyFinancingform::FeesAddLine()
{
    const int r = tvFeeGrid->rowCount();
    const QSignalBlocker block(tvFeeGrid);
    tvFeeGrid->insertRow(r);
    SetCell(tvFeeGrid, r, 0, QString());
    // Time and unit get the first text of their lists, which StoreInto maps back to position 0.
    SetCell(tvFeeGrid, r, 1, TimeItems().first());
    SetCell(tvFeeGrid, r, 2, Num(0, 2));
    SetCell(tvFeeGrid, r, 3, FeeUnits().first());
}

void TEconomyFinancingform::FeeRemoveLine()
{
    const int r = tvFeeGrid->currentRow();
    if (r < 0) {
        GetQelDialogs()->ShowMessage(QStringLiteral("No line selected"), QString(), false);
        return;
    }
    tvFeeGrid->removeRow(r);
}

// Sets which parts show for the loan type and the amortization, without calculating. A foreign
// loan with user defined amortization shows the index, the fees and the payments but neither loan
// period nor interest; a grant shows the deferred income and hides the loan parts. With no type
// selected (-1) both groups are hidden. GetData calls it too, as its own changes raise no signals.
void TEconomyFinancingform::cboLoanTypeChange()
{
    const int k = cboLoanType->currentIndex();
    const int a = cbLoanAmortizationType->currentIndex();
    const bool loan = k >= 0 && k <= 3;
    lblIndexconnection->setVisible(k == 1 || k == 2);
    cbIndexconnection->setVisible(k == 1 || k == 2);
    lblAmortization->setVisible(loan);
    cbLoanAmortizationType->setVisible(loan);
    Panel1->setVisible(loan);
    tvPayments->setVisible(loan);
    gbLoanPeriod->setVisible(loan && (a == 0 || a == 1));
    pnlannualInterest->setVisible(loan && (a == 0 || a == 1));
    gbDepreciation->setVisible(k == 4);
}

void TEconomyFinancingform::GetData()
{
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TFinancingData*>(Data());
    if (!item) return;
    // While this is set, UpdateLoans and RefreshDeferredIncome return at once. It covers the
    // controls missing from the blockers below, such as the percentage and the years of the
    // release.
    FGetdataInProgress = true;
    TopPanelUpDate(0, false, true);
    // The blockers last until the end of the method. The flag alone would not do, because the
    // handlers of the two type lists also switch the visibility, which does not look at the flag.
    const QSignalBlocker b1(cboLoanType), b2(cbLoanAmortizationType), b3(cbIndexconnection), b4(tvDisbursements),
        b5(tvFeeGrid), b6(opfLoanPeriodYears), b7(OpfLoanPeriodMonths), b8(opfGracePeriodYears),
        b9(opfGracePeriodMonths), b10(cboPaymentsprYear), b11(opfAnnualInterest), b12(opfIndexingBooked),
        b13(rgDepreciationType);
    cbIndexconnection->clear();
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TObjectStringList names;
        ext->IndexNames(names);
        // The index's ID travels as item data, so the selection is found by ID and not by name or
        // position.
        for (int32_t i = 0; i < names.Count(); ++i) cbIndexconnection->addItem(names.Strings[i], uint32_t(names.Objects[i]));
    }
    // An ID that is not in the list gives position -1, nothing selected, and StoreInto then stores
    // 0.
    cbIndexconnection->setCurrentIndex(cbIndexconnection->findData(item->IndexID()));
    opfIndexingBooked->setValue(item->IndexingBooked());

    tvDisbursements->setRowCount(0);
    const TTimeValue& d = item->Disbursement();
    for (int32_t i = 0; i < d.Count(); ++i) {
        tvDisbursements->insertRow(i);
        SetCell(tvDisbursements, i, 0, DateToStr(d.Times()[size_t(i)]));
        SetCell(tvDisbursements, i, 1, Num(d.ValuesArray()[size_t(i)], 2));
    }
    // An empty list still offers one line to type in, dated at the start of the calculation with
    // the amount 0.
    if (d.Count() == 0) DisbursementsAddLine();

    const QStringList units = FeeUnits();
    tvFeeGrid->setRowCount(0);
    for (int32_t i = 0; i < item->Fee().Count(); ++i) {
        const TFeeItem& f = item->Fee().Items(i);
        tvFeeGrid->insertRow(i);
        SetCell(tvFeeGrid, i, 0, f.Name());
        SetCell(tvFeeGrid, i, 1, TimeItems().value(f.TimeOfPayment()));
        // One column serves both kinds of fee: a fee of 2 % of the disbursement (position 3) shows
        // 2.00 from its percentage, a fee with position 0 shows its amount.
        SetCell(tvFeeGrid, i, 2, Num(f.PercentageOf() != 0 ? f.Percentage() : f.Amount(), 2));
        SetCell(tvFeeGrid, i, 3, units.value(f.PercentageOf()));
    }
    if (item->Fee().Count() == 0) FeesAddLine();

    // A type beyond the list selects nothing, and StoreInto then leaves the stored type untouched.
    cboLoanType->setCurrentIndex(item->LoanType() <= ltGrant ? int(item->LoanType()) : -1);
    const TAmortizationType am = item->Amortization();
    cbLoanAmortizationType->setCurrentIndex(am == atSerial ? 0 : am == atAnnuity ? 1 : 2);
    // These boxes are hidden for this type, and StoreInto stores zeros for it whatever they hold.
    // The values are the starting point if the user switches to serial or annuity: one year, one
    // payment a year, no interest.
    if (am == atUserDefined) {
        opfLoanPeriodYears->setValue(1);
        OpfLoanPeriodMonths->setValue(0);
        opfGracePeriodYears->setValue(0);
        opfGracePeriodMonths->setValue(0);
        cboPaymentsprYear->setCurrentIndex(0);
        opfAnnualInterest->setValue(0);
    } else {
        // A loan without any period is shown as 1 year. A period of 0 years and 6 months is left
        // as it is.
        const bool none = item->LoanPeriodYears() == 0 && item->LoanPeriodMonths() == 0;
        opfLoanPeriodYears->setValue(none ? 1 : item->LoanPeriodYears());
        OpfLoanPeriodMonths->setValue(item->LoanPeriodMonths());
        opfGracePeriodYears->setValue(item->GracePeriodYears());
        opfGracePeriodMonths->setValue(item->GracePeriodMonths());
        const int ppy = item->PaymentsprYear();
        // A stored number outside the table is reported, and the list keeps the selection it had.
        const auto* at = std::find(std::begin(kPaymentsPerYear), std::end(kPaymentsPerYear), ppy);
        if (at != std::end(kPaymentsPerYear))
            cboPaymentsprYear->setCurrentIndex(int(at - std::begin(kPaymentsPerYear)));
        else
            GetQelDialogs()->ShowMessage(QStringLiteral("error in payments per year conversion"), QString(), false);
        opfAnnualInterest->setValue(item->AnnualInterest());
    }
    if (item->StoreDepreciation()) {
        // Every type other than saldo and user defined is shown as linear.
        rgDepreciationType->setCurrentIndex(item->DepreciationType() == dtSaldo         ? 1
                                            : item->DepreciationType() == dtUserDefined ? 2
                                                                                        : 0);
        opfDepreciationPeriodYears->setValue(item->DepreciationType() == dtLinear && item->DepreciationPeriodYears() != 0
                                                 ? item->DepreciationPeriodYears()
                                                 : 1);
        opfDepreciationPercentage->setValue(item->DepreciationType() == dtSaldo ? item->DepreciationSaldoPercentage() : 0);
    }
    // The hook may be unset; 0 years then leaves just the empty label of the opening row.
    const int32_t years = KVMainHooks().YearsInCalculation ? KVMainHooks().YearsInCalculation() : 0;
    FFiscalyearlist = FinancingFiscalYearLabels(CalcStart(), years);
    // Has to be empty before StoreInto runs below, which takes the opening debt from row 0 of this
    // table and would pick up the figure of the item shown before.
    tvPayments->setRowCount(0);
    // Also needed before StoreInto, which looks at whether the index list is hidden.
    cboLoanTypeChange();
    // Assign comes first so that the working copy also has the values the controls do not show;
    // StoreInto then lays the controls' values over them.
    FMyLocData->Assign(*item);
    FMyLocData->SetUniqueID(1);
    StoreInto(*FMyLocData);
    // Cleared before the two calls below, which would otherwise return without filling anything.
    FGetdataInProgress = false;
    RefreshDeferredIncome();
    UpdateLoans();
}

// Takes the controls over into X, which is the working copy during editing and the item itself in
// SetData. Nothing is calculated here. Choices that do not apply are stored as zeros or skipped,
// so hidden boxes do not leak into the data.
void TEconomyFinancingform::StoreInto(TFinancingData& X)
{
    // 1. Disbursements.
    TTimeValue points;
    bool warned = false;
    const TDateTime start = CalcStart();
    for (int r = 0; r < tvDisbursements->rowCount(); ++r) {
        TDateTime t = 0;
        // A row whose date cannot be read is left out together with its amount.
        if (!ReadDate(CellText(tvDisbursements, r, 0), t)) continue;
        // The warning appears once per call however many rows are early, and the early rows are
        // still stored.
        if (t < start && !warned) {
            ReportEventMessage(QStringLiteral("Disbursements before planning period will not be included in the calculations"),
                               etWarning);
            warned = true;
        }
        points.InsertTimeValue(t, CellNumber(tvDisbursements, r, 1));
    }
    // The series is replaced as a whole, and X is marked as changed if SetTimeseriesChanged
    // reports a difference.
    if (X.Disbursement().SetTimeseriesChanged(points)) X.SetChanged(true);
    // 2. Type, amortisation, index.
    const int k = cboLoanType->currentIndex();
    if (k >= 0) X.SetLoanType(TLoanType(k));
    const int a = cbLoanAmortizationType->currentIndex();
    // No selection (-1) falls under user defined, and the period fields below are then stored as
    // zeros.
    X.SetAmortization(a == 0 ? atSerial : a == 1 ? atAnnuity : atUserDefined);
    // isVisibleTo asks whether the list would show if the form did, so the index is kept even
    // while the form itself is not on screen. For types without an index the list is hidden and 0
    // is stored.
    X.SetIndexID(cbIndexconnection->isVisibleTo(this) && cbIndexconnection->currentIndex() >= 0
                     ? cbIndexconnection->currentData().toUInt()
                     : 0);
    X.SetIndexingBooked(opfIndexingBooked->value());
    // 3. Periods, payments, interest.
    if (a == 0 || a == 1) {
        X.SetLoanPeriodYears(opfLoanPeriodYears->value());
        X.SetLoanPeriodMonths(OpfLoanPeriodMonths->value());
        X.SetGracePeriodYears(opfGracePeriodYears->value());
        X.SetGracePeriodMonths(opfGracePeriodMonths->value());
        // With nothing selected (-1) the clamp gives position 0, one payment a year, instead of
        // reading outside the table.
        X.SetPaymentsprYear(kPaymentsPerYear[std::clamp(cboPaymentsprYear->currentIndex(), 0, 4)]);
        X.SetAnnualInterest(opfAnnualInterest->value());
    } else {
        X.SetLoanPeriodYears(0);
        X.SetLoanPeriodMonths(0);
        X.SetGracePeriodYears(0);
        X.SetGracePeriodMonths(0);
        X.SetPaymentsprYear(0);
        X.SetAnnualInterest(0);
    }
    // 4. Fees.
    const QStringList units = FeeUnits();
    // A different number of rows rebuilds the list, so that the loop below finds one item per row.
    // With equal numbers the items are reused in place.
    if (tvFeeGrid->rowCount() != X.Fee().Count()) {
        X.SetChanged(true);
        X.Fee().Clear();
        for (int r = 0; r < tvFeeGrid->rowCount(); ++r) X.Fee().AddItem();
    }
    for (int r = 0; r < tvFeeGrid->rowCount(); ++r) {
        TFeeItem& f = X.Fee().Items(r);
        // Cleared per fee so that, after the setters, it tells whether this fee was touched; that
        // is then passed on to X.
        f.FLChanged = false;
        f.SetName(CellText(tvFeeGrid, r, 0));
        f.SetTimeOfPayment(0);
        // Text that is not in the list gives -1, which is raised to 0, the first entry. The unit
        // below is treated alike.
        f.SetTimeOfPayment(std::max(0, int(TimeItems().indexOf(CellText(tvFeeGrid, r, 1)))));
        const int unit = std::max(0, int(units.indexOf(CellText(tvFeeGrid, r, 3))));
        f.SetPercentageOf(0);
        f.SetPercentageOf(unit);
        const double v = CellNumber(tvFeeGrid, r, 2);
        // The value goes to one of two fields and the other becomes 0: 500 in the currency gives
        // amount 500 and percentage 0, while 2 with a percentage unit gives amount 0 and
        // percentage 2.
        f.SetAmount(unit == 0 ? v : 0);
        f.SetPercentage(unit == 0 ? 0 : v);
        if (f.FLChanged) X.SetChanged(true);
    }
    // 5. Grants.
    if (k == 4 && X.StoreDepreciation()) {
        const int t = rgDepreciationType->currentIndex();
        if (t == 0) {
            X.SetDepreciationType(dtLinear);
            X.SetDepreciationPeriodYears(opfDepreciationPeriodYears->value());
        } else if (t == 1) {
            X.SetDepreciationType(dtSaldo);
            X.SetDepreciationSaldoPercentage(opfDepreciationPercentage->value());
        } else {
            X.SetDepreciationType(dtUserDefined);
            // The user's amounts are rebuilt from the table. Row 0, the opening row, adds an item
            // that is left unfilled, so that item i keeps matching row i when
            // RefreshDeferredIncome reads the list back from index 1.
            X.Depreciation().Clear();
            for (int r = 0; r < tvDepreciation->rowCount(); ++r) {
                TFinDepreciationItem& e = static_cast<TFinDepreciationItem&>(X.Depreciation().AddItem());
                if (r > 0) {
                    e.SetFiscalYear(CellText(tvDepreciation, r, 0));
                    e.SetAmount(CellNumber(tvDepreciation, r, 1));
                }
            }
            // The list was rebuilt without comparing it with the old one, so X counts as changed.
            X.SetChanged(true);
        }
        // The opening row holds this figure in its last column, where the user can type it. Before
        // the table has its first row the stored value stays.
        if (tvDepreciation->rowCount() > 0) X.SetOldRemainDep(CellNumber(tvDepreciation, 0, 2));
    }
    // 7. The opening debt.
    X.SetOldDebt(tvPayments->rowCount() == 0 ? 0 : CellNumber(tvPayments, 0, 5));
}

void TEconomyFinancingform::SetData()
{
    TKVBaseSiteForm::SetData();
    if (_Exit) return;
    // A form on a page that is not the active one writes nothing: its edits were taken
    // over when its page was left (StopEditForms runs SetData first).
    QWidget* page = parentWidget();
    // The form's parent is taken as the page and the page's parent as the stack. A form that does
    // not sit in a stack gives null here and goes on to write.
    auto* pages = page ? qobject_cast<QStackedWidget*>(page->parentWidget()) : nullptr;
    if (pages && pages->currentWidget() != page) return;
    auto* item = dynamic_cast<TFinancingData*>(Data());
    if (!item) return;
    StoreInto(*item);
}

// Brings the payment preview in line with the controls: they are read into the working copy, the
// copy calculates its payment list, and the table is rebuilt from that list. The item on file is
// not touched.
void TEconomyFinancingform::UpdateLoans()
{
    if (FGetdataInProgress || !Data()) return;
    StoreInto(*FMyLocData);
    // The call needs these eight series to write to; the preview reads the payment list of the
    // working copy instead.
    TTimeValue s1, s2, s3, s4, s5, s6, s7, s8;
    try {
        FMyLocData->CalcFinancingValues(s1, s2, s3, s4, s5, s6, s7, s8);
    } catch (...) {
        // An incomplete entry shows no schedule.
        FMyLocData->PaymentList().clear();
    }
    const TPaymentList& list = FMyLocData->PaymentList();
    const QSignalBlocker block(tvPayments);
    tvPayments->setRowCount(int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const TPayments& p = list[i];
        const int r = int(i);
        // The first entry is the state at opening, so it has no date or payment. Its remaining
        // debt in column 5 is what StoreInto reads back as the opening debt.
        if (i == 0) {
            SetCell(tvPayments, r, 0, QStringLiteral("at opening"), false);
            for (int c = 1; c < 5; ++c) SetCell(tvPayments, r, c, QString(), false);
            SetCell(tvPayments, r, 5, Num(p.Remainingdebt, 0), false);
            continue;
        }
        SetCell(tvPayments, r, 0, DateToStr(p.Date), false);
        SetCell(tvPayments, r, 1, Num(p.TotalPayment, 0), false);
        SetCell(tvPayments, r, 2, Num(p.Interestrate, 2), false);
        SetCell(tvPayments, r, 3, Num(p.InterestandFee, 0), false);
        SetCell(tvPayments, r, 4, Num(p.Instalment, 0), false);
        SetCell(tvPayments, r, 5, Num(p.Remainingdebt, 0), false);
    }
}

// Rebuilds the release table of a grant. What the user typed is first read into the working copy,
// the schedule is calculated there, and the rows are then written anew; reading later would lose
// the typed amounts.
void TEconomyFinancingform::RefreshDeferredIncome()
{
    if (FGetdataInProgress || !Data()) return;
    const int t = rgDepreciationType->currentIndex();
    opfDepreciationPeriodYears->setVisible(t == 0);
    opfDepreciationPercentage->setVisible(t == 1);
    StoreInto(*FMyLocData);
    // The release schedule of a grant comes from the economy's book values, which
    // write the working copy's entries.
    if (cboLoanType->currentIndex() == 4)
        if (TEconomyDataCalc* eco = GetEconomyDataCalc()) {
            TTimeValue scratch;
            // One series receives all four results because they are not used; what counts is the
            // entries the call writes into the working copy.
            eco->CalcInvestmentValue(*FMyLocData, false, {&scratch, &scratch, &scratch, &scratch});
        }
    // An edit of this table calls this method, so filling it with signals on would call it again
    // from within.
    const QSignalBlocker block(tvDepreciation);
    tvDepreciation->setRowCount(1);
    SetCell(tvDepreciation, 0, 0, QString(), false);
    SetCell(tvDepreciation, 0, 1, QString(), false);
    // This is the one cell of the opening row open to editing; StoreInto takes it from here.
    SetCell(tvDepreciation, 0, 2, Num(FMyLocData->OldRemainDep(), 0));
    const TFinDepreciationcoll& dep = FMyLocData->Depreciation();
    // Starts at 1 because row 0 above stands for entry 0. Rows are added in order, so row i exists
    // just when entry i is reached.
    for (int32_t i = 1; i < dep.Count(); ++i) {
        const TFinDepreciationItem& e = dep.Items(i);
        tvDepreciation->insertRow(i);
        SetCell(tvDepreciation, i, 0, FFiscalyearlist.value(i), false);
        // The yearly amounts can be typed for the user defined release alone; for linear and saldo
        // they are results.
        SetCell(tvDepreciation, i, 1, Num(e.Amount(), 0), t == 2);
        SetCell(tvDepreciation, i, 2, Num(e.LeftForDepreciation, 0), false);
    }
}

// Ties the class names used in the register to functions that create the two forms, and adds the
// entry linking the financing form to its data class.
void RegisterEconomyDataForms()
{
    RegisterDataFormClass(QStringLiteral("TEconomyFinancingform"), [] { return new TEconomyFinancingform(); });
    // The "Financing" category (its entry comes with the register's categories).
    RegisterDataFormClass(QStringLiteral("TEcoFinanceBaseForm"), [] { return new TEcoFinanceBaseForm(); });
    TFormDataRegister& reg = FormDataRegister();
    // A negative position means the class has no entry yet, so a second call adds no duplicate.
    if (reg.NdxFromClassName(QStringLiteral("TEconomyFinancingform")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TEconomyFinancingform"), QStringLiteral("TFinancingData"),
                             QString(), -1, kdNone);
}

}  // namespace kx
