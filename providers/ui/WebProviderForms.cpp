/*
 * Builds two provider windows, one for a price service and one for a plant-data service, and moves
 * values between their controls and the provider object being edited. GetData fills the controls
 * from the object and SetData writes them back; both run the base form's step first. The Test
 * button reads with what the controls show at that moment, without going through SetData, and then
 * refreshes the memo from the provider's items. RegisterWebProvidersUi ties the forms' class names
 * to functions that create them.
 */
#include "providers/ui/WebProviderForms.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "document/FormDataRegister.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "providers/ui/ProviderFormParts.h"
#include "providers/web/DataProviderQelDkPrices.h"
#include "providers/web/DataProviderQelPlantData.h"

namespace kx {

namespace {

// "Available data:" with its read-only memo and the "Test" button below it.
void AddAvailableMemo(QWidget* Parent, QVBoxLayout* Body, QPlainTextEdit*& Memo, QPushButton*& Test)
{
    auto* box = new QGroupBox(QStringLiteral("Available data:"), Parent);
    box->setObjectName(QStringLiteral("gbAvail"));
    auto* column = new QVBoxLayout(box);
    // Memo and Test are references to the caller's pointers, so this sets the form's meAvail and
    // btTest. The caller can connect the button once this function has returned, not earlier.
    Memo = new QPlainTextEdit(box);
    Memo->setObjectName(QStringLiteral("meAvail"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setMinimumSize(460, 140);  // a series line with its two times fits
    column->addWidget(Memo, 1);
    auto* row = new QHBoxLayout;
    Test = NewProviderButton(box, "btTest", QStringLiteral("Test"));
    row->addWidget(Test);
    row->addStretch(1);
    column->addLayout(row);
    Body->addWidget(box, 1);
}

// In this format nn stands for minutes, because mm is the month; there is no field for seconds.
QString TimeText(TDateTime T)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), T);
}

}  // namespace

// Keeps the order of the items and puts no line break after the last one; an empty list gives an
// empty text. An hourly series of one day shows its name, 24 values, and the times 00:00 to 23:00
// of that day.
QString AvailableDataText(const TDataProviderItems& Items)
{
    QStringList lines;
    for (int32_t i = 0; i < Items.Count(); ++i) {
        const TDataProviderItem& item = Items.GetItems(i);
        const TTimeValue& ts = item.TS();
        // front() and back() below need at least one point, so an empty series gets its own
        // wording and is done here.
        if (ts.Count() == 0) {
            lines << QStringLiteral("%1: no values").arg(item.Name());
            continue;
        }
        lines << QStringLiteral("%1: %2 values, %3 to %4")
                     .arg(item.Name())
                     .arg(ts.Count())
                     .arg(TimeText(ts.Times().front()), TimeText(ts.Times().back()));
    }
    return lines.join(u'\n');
}

// ---- the price service ---------------------------------------------------------------------

TDataProviderQelDkPricesForm::TDataProviderQelDkPricesForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderQelDkPricesForm"));
    // The same text stands in FormClassName() and in RegisterWebProvidersUi; the three have to
    // stay equal.
    DefFormClassName = QStringLiteral("TDataProviderQelDkPricesForm");
    DefDataClassName = QStringLiteral("TDataProviderQelDkPrices");
    DefName = QStringLiteral(" Price service");

    auto* top = new QHBoxLayout;
    rgDataType = new QGroupBox(QStringLiteral("Data type:"), gboxBase);
    rgDataType->setObjectName(QStringLiteral("rgDataType"));
    auto* radios = new QVBoxLayout(rgDataType);
    // The buttons share rgDataType as their parent, and Qt makes sibling radio buttons exclusive,
    // so checking one clears the others without a button group.
    auto radio = [this, radios](const char* Name, const char* Text) {
        auto* r = new QRadioButton(QLatin1String(Text), rgDataType);
        r->setObjectName(QLatin1String(Name));
        radios->addWidget(r);
        return r;
    };
    rbElPrices = radio("rbElPrices", "Electricity prices");
    rbEexGas = radio("rbEexGas", "Gas prices (EEX)");
    rbQelTax = radio("rbQelTax", "Taxes");
    // Agrees with the fallback in SetData and btTestClick, which take electricity prices when
    // neither of the other two is checked.
    rbElPrices->setChecked(true);
    top->addWidget(rgDataType);
    cbDk2Prices = new QCheckBox(QStringLiteral("DK 2 Prices"), gboxBase);
    cbDk2Prices->setObjectName(QStringLiteral("cbDk2Prices"));
    top->addWidget(cbDk2Prices, 0, Qt::AlignTop);
    top->addStretch(1);
    Body()->addLayout(top);
    AddAvailableMemo(gboxBase, Body(), meAvail, btTest);
    // Passing this as the context ties the connection to the form: Qt drops it when the form is
    // destroyed, so the lambda cannot run with a dead pointer.
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
}

// Null when the form holds no data or an object of another class, so callers have to test the
// result.
TDataProviderQelDkPrices* TDataProviderQelDkPricesForm::Prices() const
{
    return dynamic_cast<TDataProviderQelDkPrices*>(Data());
}

void TDataProviderQelDkPricesForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    TDataProviderQelDkPrices* p = Prices();
    // Without a matching provider the controls and the memo keep their state. With one, a data
    // type other than gas or tax checks the electricity button.
    if (!p) return;
    (p->DataType() == eodEexGas ? rbEexGas : p->DataType() == eodQelTax ? rbQelTax : rbElPrices)->setChecked(true);
    cbDk2Prices->setChecked(p->Dk2Prices());
    FillAvailable();
}

void TDataProviderQelDkPricesForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    // When _Exit is set after the base step, nothing from this form's own controls reaches the
    // provider.
    if (_Exit) return;
    if (TDataProviderQelDkPrices* p = Prices()) {
        p->SetDataType(rbEexGas->isChecked() ? eodEexGas : rbQelTax->isChecked() ? eodQelTax : eodElPrices);
        p->SetDk2Prices(cbDk2Prices->isChecked());
    }
}

void TDataProviderQelDkPricesForm::FillAvailable()
{
    TDataProviderQelDkPrices* p = Prices();
    // Shows what the items hold at this moment, so it has to run again after a read; without a
    // provider the memo is emptied.
    meAvail->setPlainText(p ? AvailableDataText(p->ProviderItems()) : QString());
}

void TDataProviderQelDkPricesForm::btTestClick()
{
    TDataProviderQelDkPrices* p = Prices();
    if (!p) return;
    // Taken from the buttons and not from DataType(), so a changed choice can be tried before
    // SetData stores it.
    const TQelOnlineDataType kind = rbEexGas->isChecked() ? eodEexGas : rbQelTax->isChecked() ? eodQelTax : eodElPrices;
    QString emsg;
    const bool ok = p->UpdateProviderDataInt(kind, cbDk2Prices->isChecked(), 0, 0, emsg);
    // Refilled before the message, so the memo is already current while the dialog is open, after
    // a failure too.
    FillAvailable();
    if (!ok) axsMessageDlg(emsg, mtError, TMsgDlgButtons{mbOK}, 0);
}

// ---- the plant-data service ----------------------------------------------------------------

TDataProviderQelPlantDataForm::TDataProviderQelPlantDataForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderQelPlantDataForm"));
    DefFormClassName = QStringLiteral("TDataProviderQelPlantDataForm");
    DefDataClassName = QStringLiteral("TDataProviderQelPlantData");
    DefName = QStringLiteral(" Plant-data service");
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Base URL:"), gboxBase);
    teBaseURL = NewProviderEdit(gboxBase, "teBaseURL");
    teBaseURL->setMinimumWidth(360);  // a whole address with its query stays readable
    label->setBuddy(teBaseURL);
    row->addWidget(label);
    row->addWidget(teBaseURL, 1);
    Body()->addLayout(row);
    AddAvailableMemo(gboxBase, Body(), meAvail, btTest);
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
}

TDataProviderQelPlantData* TDataProviderQelPlantDataForm::Plant() const
{
    return dynamic_cast<TDataProviderQelPlantData*>(Data());
}

void TDataProviderQelPlantDataForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    // Without a provider the address field stays as it is, while FillAvailable still runs and
    // empties the memo.
    if (TDataProviderQelPlantData* p = Plant()) teBaseURL->setText(p->BaseURL());
    FillAvailable();
}

void TDataProviderQelPlantDataForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    // Blanks around a pasted address are cut here and in btTestClick alike, so the tested and the
    // stored address agree.
    if (TDataProviderQelPlantData* p = Plant()) p->SetBaseURL(teBaseURL->text().trimmed());
}

void TDataProviderQelPlantDataForm::FillAvailable()
{
    TDataProviderQelPlantData* p = Plant();
    meAvail->setPlainText(p ? AvailableDataText(p->ProviderItems()) : QString());
}

void TDataProviderQelPlantDataForm::btTestClick()
{
    TDataProviderQelPlantData* p = Plant();
    if (!p) return;
    QString emsg;
    // A TDateTime counts days, so today - 7 is midnight a week back: on the 15th the period runs
    // from the 8th 00:00 to the 15th 00:00.
    const TDateTime today = Date();
    const bool ok = p->fetchAndParse(teBaseURL->text().trimmed(), today - 7, today, emsg);
    FillAvailable();
    if (!ok) axsMessageDlg(emsg, mtError, TMsgDlgButtons{mbOK}, 0);
}

// Registers the provider first and then its form, for both services. The creators return a new
// form without a parent, so whoever calls one has to take care of its lifetime.
void RegisterWebProvidersUi()
{
    RegisterQelDkPricesProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderQelDkPricesForm"),
                          [] { return new TDataProviderQelDkPricesForm(); });
    RegisterQelPlantDataProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderQelPlantDataForm"),
                          [] { return new TDataProviderQelPlantDataForm(); });
}

}  // namespace kx
