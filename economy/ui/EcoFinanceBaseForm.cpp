/*
 * Moves three cash account values between the category's data and spin boxes placed above the rest
 * of the base form's content. GetData fills the boxes and labels and locks them outside the
 * reference alternative; SetData writes the boxes back. Both run the base class first and leave
 * the cash account alone when the data is of another class.
 */
#include "economy/ui/EcoFinanceBaseForm.h"

#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoInvestData.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtGui/QAction>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace kx {

namespace {

QDoubleSpinBox* Amount(QWidget* Parent, const char* Name, int Decimals)
{
    auto* s = new QDoubleSpinBox(Parent);
    s->setObjectName(QLatin1String(Name));
    s->setDecimals(Decimals);
    // A QDoubleSpinBox starts with the range 0 to 99.99 and clamps what it is given, so without
    // this a negative or larger balance could not be shown.
    s->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    s->setGroupSeparatorShown(true);
    return s;
}

}  // namespace

TEcoFinanceBaseForm::TEcoFinanceBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("EcoFinanceBaseForm"));
    FNewLevel = true;
    DefName = QStringLiteral("Financing");
    DefNew = QStringLiteral("New");
    // These two names belong to the financing items created below the category, not to this form
    // and its own data.
    DefFormClassName = QStringLiteral("TEconomyFinancingform");
    DefDataClassName = QStringLiteral("TFinancingData");
    FileExt = QStringLiteral("efi");
    EditBtn->setText(QStringLiteral("Add new financing"));
    EditBtn->hide();

    GroupBox1 = new QGroupBox(QStringLiteral("Cash Account"), gboxBase);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(GroupBox1);
    g->addWidget(new QLabel(QStringLiteral("Annual interest"), GroupBox1), 0, 0, 1, 3);
    opfPositiveAmount = Amount(GroupBox1, "opfPositiveAmount", 2);
    opfNegativeAmount = Amount(GroupBox1, "opfNegativeAmount", 2);
    opfOpeningCashAccount = Amount(GroupBox1, "opfOpeningCashAccount", 0);
    g->addWidget(new QLabel(QStringLiteral("at positive amount:"), GroupBox1), 1, 0);
    g->addWidget(opfPositiveAmount, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("[%]"), GroupBox1), 1, 2);
    g->addWidget(new QLabel(QStringLiteral("at negative amount:"), GroupBox1), 2, 0);
    g->addWidget(opfNegativeAmount, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("[%]"), GroupBox1), 2, 2);
    labOpeningCashAccount = new QLabel(GroupBox1);
    labOpeningCashAccount->setObjectName(QStringLiteral("labOpeningCashAccount"));
    labCurrency = new QLabel(GroupBox1);
    labCurrency->setObjectName(QStringLiteral("labCurrency"));
    g->addWidget(labOpeningCashAccount, 3, 0);
    g->addWidget(opfOpeningCashAccount, 3, 1);
    g->addWidget(labCurrency, 3, 2);
    // Position 0 puts the cash account above what the base form has already laid out; the cast
    // relies on the layout of gboxBase being a QVBoxLayout.
    static_cast<QVBoxLayout*>(gboxBase->layout())->insertWidget(0, GroupBox1);
}

void TEcoFinanceBaseForm::GetData()
{
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TEcoFinanceBaseData*>(Data());
    if (!item) return;
    TopPanelUpDate(0, false, true);
    TKVMain* alt = Alternative();
    // Without a current alternative this is false, and the form is locked just as for an
    // alternative that is not the reference.
    const bool reference = alt && alt->IsReference();
    setEnabled(reference);
    for (QDoubleSpinBox* e : {opfPositiveAmount, opfNegativeAmount, opfOpeningCashAccount}) e->setValue(0);
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const QString currency = eco ? eco->GetCurrency() : QString();
    // The placeholder stands in both when there is no economy calculation and when its currency is
    // empty.
    labCurrency->setText(currency.isEmpty() ? QStringLiteral("[Currency]") : currency);
    TExtCondCalc* ext = GetExtCondCalc();
    labOpeningCashAccount->setText(QStringLiteral("Cash account at: ") +
                                   FormatDateTime(QStringLiteral("dd/mm/yyyy"), ext ? ext->CalcStartTime() : 0));
    opfNegativeAmount->setValue(item->CashAccountNegative());
    opfPositiveAmount->setValue(item->CashAccountPositive());
    opfOpeningCashAccount->setValue(item->OpeningCashAccount());
    // Sets the state on the labels and boxes themselves, in addition to the one given to the whole
    // form above.
    for (QWidget* w : GroupBox1->findChildren<QWidget*>()) w->setEnabled(reference);
}

void TEcoFinanceBaseForm::SetData()
{
    TKVBaseSiteForm::SetData();
    // Read after the base class has run; when it is set, the cash account of the item stays as it
    // is.
    if (_Exit) return;
    auto* item = dynamic_cast<TEcoFinanceBaseData*>(Data());
    if (!item) return;
    item->SetCashAccountNegative(opfNegativeAmount->value());
    item->SetCashAccountPositive(opfPositiveAmount->value());
    item->SetOpeningCashAccount(opfOpeningCashAccount->value());
}

void TEcoFinanceBaseForm::SetUpMenuLocal()
{
    // The base class has to build the menu first, because the entries are then looked up by name;
    // a name without an entry is skipped.
    TKVBaseSiteForm::SetUpMenuLocal();
    // The category itself is neither copied, renamed, deleted nor saved.
    for (const char* name : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

}  // namespace kx
