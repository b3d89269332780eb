#include "reports/ui/ReportDesignForms.h"

#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyServices.h"
#include "platform/rtl/DateUtils.h"
#include "reports/engine/ReportSetupValues.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <array>

namespace kx {

namespace {

QGroupBox* RadioGroup(QWidget* Parent, const QString& Caption, const QString& Name, QButtonGroup*& Items)
{
    auto* box = new QGroupBox(Caption, Parent);
    box->setObjectName(Name);
    new QVBoxLayout(box);
    Items = new QButtonGroup(box);
    return box;
}

void AddRadio(QGroupBox* Box, QButtonGroup* Items, const QString& Caption)
{
    auto* b = new QRadioButton(Caption, Box);
    Box->layout()->addWidget(b);
    Items->addButton(b, int(Items->buttons().size()));
}

constexpr std::array<double, 3> kValueFactors = {1.0, 0.001, 0.000001};

}  // namespace

TecoPrintDesignfrm::TecoPrintDesignfrm(QWidget* Owner) : TAXBaseOkCancelForm(Owner)
{
    setObjectName(QStringLiteral("ecoPrintDesignfrm"));
    setWindowTitle(QStringLiteral("Economy Report Setup"));
    auto* layout = new QVBoxLayout(gbBase);
    rgCurrencyFraction = RadioGroup(gbBase, QStringLiteral("All amounts in"), QStringLiteral("rgCurrencyFraction"),
                                    CurrencyFractionItems);
    RgPrintdesign = RadioGroup(gbBase, QStringLiteral("Report design"), QStringLiteral("RgPrintdesign"), PrintdesignItems);
    AddRadio(RgPrintdesign, PrintdesignItems, QStringLiteral("All Payments"));
    AddRadio(RgPrintdesign, PrintdesignItems, QStringLiteral("Visible payments in the Input data folder structure"));
    layout->addWidget(rgCurrencyFraction);
    layout->addWidget(RgPrintdesign);
    disconnect(OkBtn, nullptr, this, nullptr);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

void TecoPrintDesignfrm::InitForm(TKVBaseReportForm*)
{
    QString currency;
    if (TEconomyDataCalc* eco = GetEconomyDataCalc())
        currency = eco->GetCurrency();
    if (currency.isEmpty())
        currency = QStringLiteral("[Currency]");
    for (QAbstractButton* b : CurrencyFractionItems->buttons()) {
        CurrencyFractionItems->removeButton(b);
        delete b;
    }
    for (const char* amount : {"1 ", "1.000 ", "1.000.000 "})
        AddRadio(rgCurrencyFraction, CurrencyFractionItems, QLatin1String(amount) + currency);
    CurrencyFractionItems->button(0)->setChecked(true);
    PrintdesignItems->button(0)->setChecked(true);
}

void TecoPrintDesignfrm::OkBtnClick()
{
    TEcoReportState& st = EcoReportState();
    st.PrintDesign = PrintdesignItems->checkedId() == 1 ? 2 : 0;
    st.ValueFactor = kValueFactors[size_t(std::clamp(CurrencyFractionItems->checkedId(), 0, 2))];
    accept();
}

bool ExecuteEcoPrintDesign(TKVBaseReportForm* Report)
{
    const TSettings* s = Settings();
    if (s && s->XMLModCMD()) {
        EcoReportState().PrintDesign = 0;
        EcoReportState().ValueFactor = 1;
        return true;
    }
    TecoPrintDesignfrm form;
    form.InitForm(Report);
    if (form.exec() == QDialog::Accepted)
        return true;
    ReportSetupValues().ReportSetupCancelled = true;
    return false;
}

TNPCReportDesignFrm::TNPCReportDesignFrm(QWidget* Owner) : TAXBaseOkCancelForm(Owner)
{
    setObjectName(QStringLiteral("NPCReportDesignFrm"));
    setWindowTitle(QStringLiteral("Operation Strategy Report Setup"));
    auto* layout = new QVBoxLayout(gbBase);
    cbxMonthSelector = new QComboBox(gbBase);
    cbxMonthSelector->setObjectName(QStringLiteral("cbxMonthSelector"));
    ShowZeroLines = new QCheckBox(QStringLiteral("Show payments giving zero in balance prices"), gbBase);
    ShowZeroLines->setObjectName(QStringLiteral("ShowZeroLines"));
    layout->addWidget(cbxMonthSelector);
    layout->addWidget(ShowZeroLines);
}

QStringList CalculationMonthTexts(double Start, double End)
{
    QStringList months;
    TDateTime m = Start;
    // A period of many decades still lists every month; a broken one lists one.
    for (int32_t i = 0; i < 12 * 200 && (i == 0 || m < End); ++i, m = IncMonth(Start, i))
        months << FormatDateTime(QStringLiteral("mmmm yyyy"), m);
    return months;
}

void TNPCReportDesignFrm::InitForm()
{
    cbxMonthSelector->clear();
    cbxMonthSelector->addItems(CalculationMonthTexts(EcoCalcStartTime(), EcoCalcEndTime()));
    cbxMonthSelector->setCurrentIndex(0);
    ShowZeroLines->setChecked(true);
}

int32_t TNPCReportDesignFrm::MonthNdx() const { return std::max(0, cbxMonthSelector->currentIndex()); }

bool ExecuteNPCReportDesign(int32_t& MonthNdx, bool& ShowZero)
{
    TNPCReportDesignFrm form;
    form.InitForm();
    if (MonthNdx >= 0 && MonthNdx < form.cbxMonthSelector->count())
        form.cbxMonthSelector->setCurrentIndex(MonthNdx);
    form.ShowZeroLines->setChecked(ShowZero);
    if (form.exec() != QDialog::Accepted) {
        ReportSetupValues().ReportSetupCancelled = true;
        return false;
    }
    MonthNdx = form.MonthNdx();
    ShowZero = form.ShowZeroLines->isChecked();
    EcoReportState().PrintDesign = 0;
    EcoReportState().ValueFactor = 1.0;
    ReportSetupValues().NPCMonthText = form.cbxMonthSelector->currentText();
    return true;
}

}  // namespace kx
