/*
 * Builds two modal set-up dialogs and moves their choices into state shared with the report run.
 * Both follow one path: an Execute function creates the form on the stack, InitForm fills it,
 * exec() waits for the user, and only an accepted dialog writes the shared report state. A
 * cancelled one raises ReportSetupCancelled and returns false. The radio groups rest on button ids
 * that run from 0 in the order of the AddRadio calls, since those ids are later used as indexes.
 */
#include "reports/ui/ReportDesignForms.h"

#include "document/KVBaseReportForm.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDDataCalc.h"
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
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <array>

namespace kx {

namespace {

// The box gets its layout here because AddRadio fetches it again through Box->layout(). The button
// group is handed back through Items and is a child of the box, so it goes away with it.
QGroupBox* RadioGroup(QWidget* Parent, const QString& Caption, const QString& Name, QButtonGroup*& Items)
{
    auto* box = new QGroupBox(Caption, Parent);
    box->setObjectName(Name);
    new QVBoxLayout(box);
    Items = new QButtonGroup(box);
    return box;
}

// The new id is the number of buttons already in the group, so three calls on an empty group give
// the ids 0, 1 and 2. A group has to be emptied before it is refilled, or the ids go on from the
// old count.
void AddRadio(QGroupBox* Box, QButtonGroup* Items, const QString& Caption)
{
    auto* b = new QRadioButton(Caption, Box);
    Box->layout()->addWidget(b);
    Items->addButton(b, int(Items->buttons().size()));
}

// Indexed by the id of the checked amount button, so the order has to match the captions InitForm
// adds. Id 2, the 1.000.000 entry, picks 0.000001, which turns 2500000 into 2.5 when multiplied.
constexpr std::array<double, 3> kValueFactors = {1.0, 0.001, 0.000001};

}  // namespace

TecoPrintDesignfrm::TecoPrintDesignfrm(QWidget* Owner) : TAXBaseOkCancelForm(Owner)
{
    // The dialog leaves the design values as they are until OK: a cancelled set-up
    // changes nothing (the values of the next report run stay the user's).
    setObjectName(QStringLiteral("ecoPrintDesignfrm"));
    setWindowTitle(QStringLiteral("Report design"));
    auto* layout = new QVBoxLayout(gbBase);
    gbShowPayLines = new QFrame(gbBase);
    gbShowPayLines->setObjectName(QStringLiteral("gbShowPayLines"));
    auto* payLines = new QVBoxLayout(gbShowPayLines);
    payLines->setContentsMargins(0, 0, 0, 0);
    RgPrintdesign = RadioGroup(gbShowPayLines, QStringLiteral("Report design"), QStringLiteral("RgPrintdesign"),
                               PrintdesignItems);
    AddRadio(RgPrintdesign, PrintdesignItems, QStringLiteral("All Payments"));
    AddRadio(RgPrintdesign, PrintdesignItems, QStringLiteral("Visible payments in the Input data folder structure"));
    // Hidden but still in use: InitForm checks its first button and OkBtnClick reads the group, so
    // PrintDesign comes out as 0 unless code checks the second button.
    RgPrintdesign->setVisible(false);
    rgCurrencyFraction = RadioGroup(gbShowPayLines, QStringLiteral("All amounts in"),
                                    QStringLiteral("rgCurrencyFraction"), CurrencyFractionItems);
    payLines->addWidget(RgPrintdesign);
    payLines->addWidget(rgCurrencyFraction);
    gbShowReportSpecific = new QFrame(gbBase);
    gbShowReportSpecific->setObjectName(QStringLiteral("gbShowReportSpecific"));
    auto* specific = new QVBoxLayout(gbShowReportSpecific);
    specific->setContentsMargins(0, 0, 0, 0);
    cbgrNPV = new QGroupBox(QStringLiteral("Show item in report"), gbShowReportSpecific);
    cbgrNPV->setObjectName(QStringLiteral("cbgrNPV"));
    auto* checks = new QVBoxLayout(cbgrNPV);
    const char* const items[] = {"Show NPV, net present value", "Show IRR, Internal rate of return of a green field project",
                                 "Show Warning"};
    for (size_t i = 0; i < cbgrNPVItems.size(); ++i) {
        cbgrNPVItems[i] = new QCheckBox(QString::fromLatin1(items[i]), cbgrNPV);
        cbgrNPVItems[i]->setChecked(true);
        checks->addWidget(cbgrNPVItems[i]);
    }
    specific->addWidget(cbgrNPV);
    gbShowReportSpecific->setVisible(false);
    layout->addWidget(gbShowPayLines);
    layout->addWidget(gbShowReportSpecific);
    layout->addStretch();
    OkBtn->setDefault(true);
    // Drops every connection from OkBtn to this dialog before adding one, so that a click reaches
    // the dialog through OkBtnClick alone and the choices are stored before accept() closes it.
    disconnect(OkBtn, nullptr, this, nullptr);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

// Decided by the report's class name. With no report set it gives false, and the form then leaves
// the report-specific blocks and their flags alone.
bool TecoPrintDesignfrm::ForKeyFigures() const
{
    return FRepForm && FRepForm->ClassName() == QLatin1String("TecoInvestmentKeynumbers");
}

void TecoPrintDesignfrm::InitForm(TKVBaseReportForm* Report)
{
    FRepForm = Report;
    const TReportSetupConfig& setup = ReportSetupConfig();
    gbShowReportSpecific->setVisible(ForKeyFigures());
    if (ForKeyFigures()) {
        cbgrNPV->setVisible(true);
        cbgrNPVItems[0]->setChecked(setup.ShowNPVFlag);
        cbgrNPVItems[1]->setChecked(setup.ShowIRRFlag);
        cbgrNPVItems[2]->setChecked(setup.ShowNPV_IRRWarningFlag);
    }
    QString currency;
    if (TEconomyDataCalc* eco = GetEconomyDataCalc())
        currency = eco->GetCurrency();
    if (currency.isEmpty())
        currency = QStringLiteral("[Currency]");
    // buttons() returns a list of its own, so taking buttons out of the group inside the loop does
    // not disturb it. The old buttons go first because AddRadio numbers from the group's size:
    // after a second InitForm the ids are again 0 to 2, not 3 to 5.
    for (QAbstractButton* b : CurrencyFractionItems->buttons()) {
        CurrencyFractionItems->removeButton(b);
        delete b;
    }
    for (const char* amount : {"1 ", "1.000 ", "1.000.000 "})
        AddRadio(rgCurrencyFraction, CurrencyFractionItems, QLatin1String(amount) + currency);
    CurrencyFractionItems->button(0)->setChecked(true);
    PrintdesignItems->button(0)->setChecked(true);
    // The captions and the visible frames may just have changed, so the window is fitted to them
    // last.
    adjustSize();
}

void TecoPrintDesignfrm::OkBtnClick()
{
    TEcoReportState& st = EcoReportState();
    // Id 1, the visible payments, gives 2; id 0 and the -1 of a group with nothing checked give 0.
    st.PrintDesign = PrintdesignItems->checkedId() == 1 ? 2 : 0;
    // checkedId() is -1 when no button is checked; the clamp turns that into index 0, factor 1,
    // and keeps the index inside the array.
    st.ValueFactor = kValueFactors[size_t(std::clamp(CurrencyFractionItems->checkedId(), 0, 2))];
    if (ForKeyFigures()) {
        TReportSetupConfig& setup = ReportSetupConfig();
        TProjectIDCalc* pidc = GetProjectIDCalc();
        const TProjectID* pid = pidc ? pidc->GetData() : nullptr;
        // Without project data pid is null, and the else branch takes the check boxes as they
        // stand.
        if (pid && (pid->DesignModuleSelected() || pid->OperationModuleSelected())) {
            setup.ShowNPVFlag = setup.ShowIRRFlag = setup.ShowNPV_IRRWarningFlag = false;
            cbgrNPV->setVisible(false);
        } else {
            setup.ShowNPVFlag = cbgrNPVItems[0]->isChecked();
            setup.ShowIRRFlag = cbgrNPVItems[1]->isChecked();
            setup.ShowNPV_IRRWarningFlag = cbgrNPVItems[2]->isChecked();
            cbgrNPV->setVisible(true);
        }
    }
    accept();
}

bool ExecuteEcoPrintDesign(TKVBaseReportForm* Report)
{
    const TSettings* s = Settings();
    // A command-file run has nobody to answer a dialog, so this returns before a form is made.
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
    setWindowTitle(QStringLiteral("Operation Strategy Report"));
    auto* layout = new QVBoxLayout(gbBase);
    laChooseMonth = new QLabel(QStringLiteral("Choose Month for Strategy calculation"), gbBase);
    laChooseMonth->setObjectName(QStringLiteral("laChooseMonth"));
    layout->addWidget(laChooseMonth);
    cbxMonthSelector = new QComboBox(gbBase);
    cbxMonthSelector->setObjectName(QStringLiteral("cbxMonthSelector"));
    cbxMonthSelector->setMaxVisibleItems(12);
    ShowZeroLines = new QCheckBox(QStringLiteral("Show payments giving zero in balance prices"), gbBase);
    ShowZeroLines->setObjectName(QStringLiteral("ShowZeroLines"));
    ShowZeroLines->setChecked(true);
    layout->addWidget(cbxMonthSelector);
    layout->addWidget(ShowZeroLines);
}

// Each month is counted from Start, not from the month before it, so a start on the 31st does not
// stay on the 28th once February has passed. The test i == 0 lets the first month through whatever
// End is. Start 1 January and End 1 April list January, February and March; 2400 entries are the
// limit.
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

// currentIndex() is -1 for an empty list; callers get 0 then.
int32_t TNPCReportDesignFrm::MonthNdx() const { return std::max(0, cbxMonthSelector->currentIndex()); }

bool ExecuteNPCReportDesign(int32_t& MonthNdx, bool& ShowZero)
{
    TNPCReportDesignFrm form;
    form.InitForm();
    // Has to follow InitForm, which refills the box and selects the first month. A MonthNdx
    // outside the list, say 14 with 12 entries, leaves that first month selected.
    if (MonthNdx >= 0 && MonthNdx < form.cbxMonthSelector->count())
        form.cbxMonthSelector->setCurrentIndex(MonthNdx);
    form.ShowZeroLines->setChecked(ShowZero);
    if (form.exec() != QDialog::Accepted) {
        ReportSetupValues().ReportSetupCancelled = true;
        return false;
    }
    // The two references are written only after OK, so a cancelled dialog leaves the caller's
    // values alone.
    MonthNdx = form.MonthNdx();
    ShowZero = form.ShowZeroLines->isChecked();
    EcoReportState().PrintDesign = 0;
    EcoReportState().ValueFactor = 1.0;
    ReportSetupValues().NPCMonthText = form.cbxMonthSelector->currentText();
    return true;
}

}  // namespace kx
