/*
 * Edits a taxation item and offers the taxation category's window for adding such items. In the
 * item window the rate, the years and the kind of tax feed UpdateTaxFormular, which builds the
 * formula text for the standard kind and leaves it to the user for the other. GetData fills the
 * widgets with that update held back by a flag and then runs it once; SetData passes the widgets
 * to FormToTaxationData. Formulas are stored with a tab as decimal mark and shown with the user's
 * own.
 */
#include "ecoforms/ui/EcoTaxationForms.h"

#include "economy/EcoInvestData.h"
#include "formula/FunctionList.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <QtGui/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace kx {

// With a decimal comma, a rate of 25.5 and 5 years give
// "25,5/100*Max(ResultBeforeTax-LossCarriedForward(5);0)". Max with 0 means that a loss gives no
// tax, and the semicolon keeps the arguments apart from a decimal comma.
QString BuiltTaxFormula(double Rate, int32_t Years)
{
    return FloatToStr(Rate) + QStringLiteral("/100*Max(ResultBeforeTax-LossCarriedForward(") + QString::number(Years) +
           QStringLiteral(");0)");
}

namespace {

// The tab makes the stored text independent of the user's settings: "25<tab>5/100" is shown as
// "25,5/100" or "25.5/100".
QString TaxFormulaFromStorage(const QString& Stored)
{
    QString s = Stored;
    return s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// The reverse of TaxFormulaFromStorage. It replaces the decimal mark wherever it stands in the
// text, not just inside numbers.
QString TaxFormulaToStorage(const QString& Shown)
{
    QString s = Shown;
    return s.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

}  // namespace

TecoTaxationFrm::TecoTaxationFrm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("ecoTaxationFrm"));
    paTopPanel->show();
    FNewLevel = false;
    DefName = QStringLiteral("Taxation");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TecoTaxationFrm");
    DefDataClassName = QStringLiteral("TTaxationData");
    FileExt = QStringLiteral("eta");
    ShowFunctionListEnabled = true;
    meUserDescription->show();

    gboTaxation = new QGroupBox(QStringLiteral("Taxation"), gboxBase);
    gboTaxation->setObjectName(QStringLiteral("gboTaxation"));
    auto* g = new QGridLayout(gboTaxation);
    rgrTaxpaymentType = new QGroupBox(QStringLiteral("Tax payment is:"), gboTaxation);
    rgrTaxpaymentType->setObjectName(QStringLiteral("rgrTaxpaymentType"));
    auto* rl = new QVBoxLayout(rgrTaxpaymentType);
    rgrTypeButtons = new QButtonGroup(rgrTaxpaymentType);
    const QStringList kinds{QStringLiteral("reduced by Loss Carried Forward"), QStringLiteral("user defined")};
    // The button ids are the loop index: 0 is the standard tax and 1 the user's formula. The other
    // methods test checkedId() against 0, so the order of the two texts matters.
    for (int i = 0; i < kinds.size(); ++i) {
        auto* b = new QRadioButton(kinds[i], rgrTaxpaymentType);
        rgrTypeButtons->addButton(b, i);
        rl->addWidget(b);
    }
    rgrTypeButtons->button(0)->setChecked(true);
    lblTaxRate = new QLabel(QStringLiteral("Tax rate:"), gboTaxation);
    opfTaxRate = new QDoubleSpinBox(gboTaxation);
    opfTaxRate->setObjectName(QStringLiteral("opfTaxRate"));
    opfTaxRate->setDecimals(1);
    // With one decimal the box rounds what it is given: a stored rate of 25.26 is shown, and
    // written back, as 25.3.
    opfTaxRate->setRange(-1e6, 1e6);
    lblPercent = new QLabel(QStringLiteral("%"), gboTaxation);
    lblLossCarriedForward = new QLabel(QStringLiteral("Loss carried forward:"), gboTaxation);
    opfLossCarriedForward = new QSpinBox(gboTaxation);
    opfLossCarriedForward->setObjectName(QStringLiteral("opfLossCarriedForward"));
    opfLossCarriedForward->setRange(0, 1000);
    lblLossForwardYears = new QLabel(QStringLiteral("Years"), gboTaxation);
    cboPayMonthInFinancialYear = new QComboBox(gboTaxation);
    cboPayMonthInFinancialYear->setObjectName(QStringLiteral("cboPayMonthInFinancialYear"));
    // The entry index is the month less one, so January is index 0; GetData and FormToTaxationData
    // convert between the two.
    for (const QString& m : FormatSettings().LongMonthNames) cboPayMonthInFinancialYear->addItem(m);
    cboPayMonthInFinancialYear->setCurrentIndex(0);
    opfTaxFormular = new QLineEdit(QStringLiteral("1"), gboTaxation);
    opfTaxFormular->setObjectName(QStringLiteral("opfTaxFormular"));
    opfTaxFormular->setProperty("tag", 100);
    g->addWidget(rgrTaxpaymentType, 0, 0, 1, 3);
    g->addWidget(lblTaxRate, 1, 0);
    g->addWidget(opfTaxRate, 1, 1);
    g->addWidget(lblPercent, 1, 2);
    g->addWidget(lblLossCarriedForward, 2, 0);
    g->addWidget(opfLossCarriedForward, 2, 1);
    g->addWidget(lblLossForwardYears, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Tax is paid in next financial year in:"), gboTaxation), 3, 0);
    g->addWidget(cboPayMonthInFinancialYear, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Tax formula:"), gboTaxation), 4, 0);
    g->addWidget(opfTaxFormular, 4, 1, 1, 2);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(gboTaxation);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addStretch();

    // Connected last, so that filling the widgets above triggers no update on a half-built window.
    // idClicked reports user clicks but not setChecked, which is why GetData calls
    // UpdateTaxFormular itself.
    connect(rgrTypeButtons, &QButtonGroup::idClicked, this, [this] { UpdateTaxFormular(); });
    connect(cboPayMonthInFinancialYear, &QComboBox::currentIndexChanged, this, [this] { UpdateTaxFormular(); });
    connect(opfTaxRate, &QDoubleSpinBox::valueChanged, this, [this] { UpdateTaxFormular(); });
    connect(opfLossCarriedForward, &QSpinBox::valueChanged, this, [this] { UpdateTaxFormular(); });
}

void TecoTaxationFrm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"AddItem", "LoadItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

void TecoTaxationFrm::GetData()
{
    TKVBaseSiteForm::GetData();
    if (auto* item = dynamic_cast<TTaxationData*>(Data())) {
        // The setters below fire the change signals. Without this flag each of them would rebuild
        // the formula from fields that are only partly filled.
        FGetDataInProgress = true;
        TopPanelUpDate(0, false, true);
        // A month outside 1 to 12 shows the first month, as in the taxation grid (index 12
        // would select nothing, and the write-back would store month 0).
        const int32_t month = item->TaxPaymentMonth();
        cboPayMonthInFinancialYear->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : 0);
        if (item->TaxPaymentType() == ttUserDefined) {
            rgrTypeButtons->button(1)->setChecked(true);
            // The zeros are for display: FormToTaxationData does not write rate or years for a
            // user-defined tax, so the item keeps its own.
            opfTaxRate->setValue(0);
            opfLossCarriedForward->setValue(0);
        } else {
            opfLossCarriedForward->setValue(item->LossCarriedForward());
            opfTaxRate->setValue(item->TaxRate());
            rgrTypeButtons->button(0)->setChecked(true);
        }
        opfTaxFormular->setText(TaxFormulaFromStorage(item->TaxFormular()));
        FGetDataInProgress = false;
    }
    // Must follow the clearing of the flag, or it would return at once. For the standard tax it
    // replaces the stored text just shown by one built from rate and years.
    UpdateTaxFormular();
}

void TecoTaxationFrm::UpdateTaxFormular()
{
    if (FGetDataInProgress) return;
    const bool standard = rgrTypeButtons->checkedId() == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{lblTaxRate, opfTaxRate, lblPercent, lblLossCarriedForward,
                                                      opfLossCarriedForward, lblLossForwardYears})
        w->setVisible(standard);
    opfTaxFormular->setEnabled(!standard);
    // Switching to the user's formula leaves the last built text in the field, as a starting point
    // for editing.
    if (standard) opfTaxFormular->setText(BuiltTaxFormula(opfTaxRate->value(), opfLossCarriedForward->value()));
}

void TecoTaxationFrm::FormToTaxationData(TTaxationData& X)
{
    X.SetTaxPaymentMonth(cboPayMonthInFinancialYear->currentIndex() + 1);
    if (rgrTypeButtons->checkedId() == 0) {
        X.SetTaxPaymentType(ttReducedByLossCarriedForward);
        X.SetTaxRate(opfTaxRate->value());
        X.SetLossCarriedForward(opfLossCarriedForward->value());
        // Brings the text in line with the rate and years just written, so that the formula stored
        // below belongs to them.
        UpdateTaxFormular();
    } else {
        X.SetTaxPaymentType(ttUserDefined);
    }
    X.SetTaxFormular(TaxFormulaToStorage(opfTaxFormular->text()));
}

void TecoTaxationFrm::SetData()
{
    TKVBaseSiteForm::SetData();
    // When the base class leaves _Exit set, the item stays untouched.
    if (_Exit) return;
    if (auto* item = dynamic_cast<TTaxationData*>(Data())) FormToTaxationData(*item);
}

void TecoTaxationFrm::ShowFunctionList()
{
    TKVBaseSiteForm::ShowFunctionList();
    if (BaseFormHooks().ShowFunctionList) BaseFormHooks().ShowFunctionList(opfTaxFormular, FlTax, Data());
}

void TecoTaxationFrm::CheckFormula()
{
    // The hook gets the text as shown, with the user's decimal mark and not the stored tab. An
    // unset hook is skipped.
    TKVBaseSiteForm::CheckFormula();
    if (BaseFormHooks().TestFormula) BaseFormHooks().TestFormula(opfTaxFormular->text(), FlTax, Data());
}

// The category's window. Its default classes name the taxation item's window and data, not its
// own, because they describe what is added below it.
TecoTaxationBaseForm::TecoTaxationBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("ecoTaxationBaseForm"));
    paTopPanel->show();
    FNewLevel = true;
    DefFormClassName = QStringLiteral("TecoTaxationFrm");
    DefDataClassName = QStringLiteral("TTaxationData");
    FileExt = QStringLiteral("eta");
    DefName = QStringLiteral("Taxation");
    DefNew = QStringLiteral("New");
    EditBtn->setText(QStringLiteral("Add new tax"));
    EditBtn->show();
}

void TecoTaxationBaseForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TopPanelUpDate(0, false, true);
}

void TecoTaxationBaseForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // The category node itself offers no copying, renaming, deleting or saving; adding and loading
    // stay. A command the menu lacks is passed over.
    for (const char* name : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

}  // namespace kx
