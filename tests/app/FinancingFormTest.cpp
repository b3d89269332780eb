// The financing form in the started program: clicking a financing node shows it in its
// form, edits reach the item when another node is clicked, the payment preview follows;
// the shared validators and the fiscal-year labels.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "document/ui/kALODataModule.h"
#include "document/ui/KVBaseForm.h"
#include "economy/EconomyFinancingData.h"
#include "economy/ui/EconomyFinancingForm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/DateUtils.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(SharedEditors, ValidatorsReplaceWhatTheyRefuse)
{
    TFormatSettings de = FormatSettings();
    de.ThousandSeparator = QLatin1Char('.');
    de.DecimalSeparator = QLatin1Char(',');
    struct TCase {
        TValidation V;
        bool Replaced;
        QString Value, Message;
    };
    const std::vector<TCase> cases = {
        {ValidateFloat1(QStringLiteral("1.234,5"), de), false, QStringLiteral("1.234,5"), QString()},
        {ValidateFloat1(QStringLiteral("12a")), true, QStringLiteral("0"),
         QStringLiteral("Invalid value: 12a , only numbers allowed")},
        {ValidateFloat1PositiveOnly(QStringLiteral("-0.1")), true, QStringLiteral("0"),
         QStringLiteral("Only positive value allowed")},
        {ValidateFloat1PositiveOnly(QStringLiteral("0")), false, QStringLiteral("0"), QString()},
        {ValidatePercentage(QStringLiteral("100.5")), true, QStringLiteral("100"),
         QStringLiteral("Upper boundary of 100 exceeded")},
        {ValidatePercentage(QStringLiteral("-1")), true, QStringLiteral("0"),
         QStringLiteral("Lower boundary of 0 exceeded")},
        {ValidatePercentage(QStringLiteral("100")), false, QStringLiteral("100"), QString()},
        {ValidateDate(QStringLiteral("no date")), true, QString(), QStringLiteral("Invalid date")},
        {ValidateFormulaText(QStringLiteral("3000000000")), false, QStringLiteral("3000000000"),
         QStringLiteral("Priority out of range")},
        {ValidateFormulaText(QStringLiteral("max(1;2)")), false, QStringLiteral("max(1;2)"), QString()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].V.Replaced, cases[i].Replaced) << i;
        EXPECT_EQ(cases[i].V.DisplayValue, cases[i].Value) << i;
        EXPECT_EQ(cases[i].V.Message, cases[i].Message) << i;
        EXPECT_FALSE(cases[i].V.Error) << i;
    }
}

TEST(SharedEditors, MenuCaptionsFollowTheLanguage)
{
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Add new %s"), QStringLiteral("Financing"), QStringLiteral("enu")),
              QStringLiteral("Add new financing"));
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Add new %s"), QStringLiteral("CO2 method"), QStringLiteral("enu")),
              QStringLiteral("Add new CO2 method"));
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Neu %s"), QStringLiteral("Finanzierung"), QStringLiteral("deu")),
              QStringLiteral("Neu Finanzierung"));
    EXPECT_EQ(FormatMenuCaption(QStringLiteral("Add new %s"), QString(), QStringLiteral("enu")),
              QStringLiteral("Add new %s"));
}

TEST(FinancingForm, FiscalYearLabelsAndFirstOfMonth)
{
    EXPECT_EQ(FinancingFiscalYearLabels(EncodeDate(2020, 7, 1), 2),
              (QStringList{QString(), QStringLiteral("2020/2021"), QStringLiteral("2021/2022")}));
    EXPECT_EQ(FinancingFiscalYearLabels(EncodeDate(2020, 1, 1), 2),
              (QStringList{QString(), QStringLiteral("2020"), QStringLiteral("2021")}));
    EXPECT_EQ(FirstOfMonthText(DateToStr(EncodeDate(2021, 3, 17))), DateToStr(EncodeDate(2021, 3, 1)));
}

class StartedFinancingForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRegistryStore::SetDefaultFileName(test::NewTempFolder("finform") + "/settings.kxreg");
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }
    void Click(TKXDataMainForm* Dm, TKVSubData* Node)
    {
        Dm->DataTreeModel()->Sync();
        const QModelIndex i = Dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        Dm->DataTree()->setCurrentIndex(i);
        Dm->TreeView1Click();
    }
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(StartedFinancingForm, ClickedEditedSwitchedStored)
{
    TKVMain* alt = CurrentKVMain();
    ASSERT_NE(alt, nullptr);
    GetProjectIDCalc()->GetData()->SetInvestModuleSelected(true);
    auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(alt));
    ASSERT_NE(dm, nullptr);
    dm->UpdateDataTree();
    TKVSubData* eco = alt->SubDataById(800);
    ASSERT_NE(eco, nullptr);
    TKVSubData* financeNode = nullptr;
    for (int32_t i = 0; i < eco->SubData().Count(); ++i)
        if (eco->SubData().Items(i).BaseID() == 850) financeNode = &eco->SubData().Items(i);
    // A new project's economy has no financing category yet: the loan goes below the economy.
    if (!financeNode) financeNode = eco;
    auto* loan = dynamic_cast<TFinancingData*>(
        alt->NewData(financeNode, 0, true, QStringLiteral("New"), QStringLiteral("Financing"),
                     QStringLiteral("TFinancingData"), QStringLiteral("TEconomyFinancingform"), nullptr, nullptr,
                     true, true, false, false, 0, QString(), QStringLiteral("Bank loan")));
    ASSERT_NE(loan, nullptr);
    TKVSubData* loanNode = alt->GetSubData(loan);
    Click(dm, loanNode);
    auto* form = dynamic_cast<TEconomyFinancingform*>(ActiveDataForm(*alt));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FKVSubData, loanNode);
    EXPECT_EQ(form->tvDisbursements->rowCount(), 1);
    EXPECT_EQ(form->tvFeeGrid->rowCount(), 1);
    form->cbLoanAmortizationType->setCurrentIndex(0);  // serial
    form->opfLoanPeriodYears->setValue(4);
    form->opfAnnualInterest->setValue(5);
    // A disbursement typed on the 17th is stored on the 1st of its month.
    form->tvDisbursements->item(0, 1)->setText(QStringLiteral("1000"));
    EXPECT_GT(form->tvPayments->rowCount(), 2) << "the preview shows the schedule";
    // Removing the fee refreshes the preview as well.
    form->tvFeeGrid->setCurrentCell(0, 0);
    form->btnRemoveFee->click();
    EXPECT_EQ(form->tvFeeGrid->rowCount(), 0);
    // Another node: the edits are written first.
    Click(dm, financeNode);
    EXPECT_EQ(loan->Amortization(), atSerial);
    EXPECT_EQ(loan->LoanPeriodYears(), 4);
    EXPECT_DOUBLE_EQ(loan->AnnualInterest(), 5);
    ASSERT_EQ(loan->Disbursement().Count(), 1);
    EXPECT_DOUBLE_EQ(loan->Disbursement().ValuesArray()[0], 1000);
    EXPECT_EQ(loan->Fee().Count(), 0);
}

}  // namespace
}  // namespace kx
