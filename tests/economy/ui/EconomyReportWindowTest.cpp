// The economy report window: a report opened from a node shows in it, with the rows of
// its copy table; a report gathered for printing or a command file opens no window.
#include "document/RepFormDataRegister.h"
#include "economy/KVBaseReportEcoForm.h"
#include "foundation/ReportClipBoardData.h"
#include "economy/ui/KVBaseReportEcoWnd.h"
#include "tests/economy/EconomyFixture.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QTableWidget>

namespace kx::test {
namespace {

class EcoReportWindowTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        RegisterEconomyUi();
        AddPayment(*Revenues, QStringLiteral("Heat sales"), std::vector<double>(36, 1000));
        Eco();
    }
    void TearDown() override
    {
        UnregisterEconomyUi();
        EconomyFixture::TearDown();
    }
};

TEST_F(EcoReportWindowTest, AReportOpenedFromANodeShowsItsCopyTable)
{
    std::unique_ptr<TKVBaseReportForm> form = std::make_unique<TKVBaseReportEcoForm>();
    form->GetData(true, false);
    TKVBaseReportEcoWnd* w = EconomyReportWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("KVBaseReportEcoForm"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w->minimumSize(), QSize(592, 447));
    EXPECT_TRUE(w->NeedCalculation);
    ASSERT_NE(w->findChild<QGroupBox*>(QStringLiteral("cxGroupBox1")), nullptr);
    // The copy table's heading lines: file name, an empty line, version and date.
    const QStringList lines = form->ClipBoardData()->Lines();
    ASSERT_EQ(w->tvReportTable->rowCount(), lines.size());
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(w->tvReportTable->item(3, 0)->text(), lines[3].section(form->ClipBoardData()->delim, 0, 0));
    // The main window's Copy on the report: its table, a line each; a report that
    // gathered nothing leaves the clipboard alone.
    SetClipboardText(QStringLiteral("before"));
    TKVBaseReportEcoForm().CopyToClb();
    EXPECT_EQ(HeadlessClipboardText(), QStringLiteral("before"));
    form->CopyToClb();
    EXPECT_EQ(HeadlessClipboardText(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The window keeps what it shows when the report goes.
    form.reset();
    EXPECT_EQ(w->tvReportTable->rowCount(), lines.size());
    // Opened again, the same window comes to the front.
    form = std::make_unique<TKVBaseReportEcoForm>();
    form->GetData(true, false);
    EXPECT_EQ(EconomyReportWindow(), w);
    UnregisterEconomyUi();
    EXPECT_EQ(EconomyReportWindow(), nullptr);
}

TEST_F(EcoReportWindowTest, AReportGatheredForPrintingOpensNoWindow)
{
    TKVBaseReportEcoForm form;
    form.GetData(false, true);
    EXPECT_EQ(EconomyReportWindow(), nullptr);
}

}  // namespace
}  // namespace kx::test
