// The overview host: its size rules with a grid that reports its sizes, closing,
// the single grid object moving between hosts, and the read-only modal show.
#include "document/FormDataRegister.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "tests/support/UiTestSupport.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

// A grid with fixed sizes that can refuse to close.
class THostTestGrid : public TKXDataOverviewBaseForm {
public:
    int MinW = 200, IdealW = 700, IdealH = 800;
    bool MayClose = true;
    int Loads = 0;
    int GetMinWidth() const override { return MinW; }
    int GetIdealWidth() const override { return IdealW; }
    int GetIdealHeight() const override { return IdealH; }
    bool OkToClose() override { return MayClose; }
    void UpdateData(TKVSubData* Node, bool Full, void* ExtraData) override
    {
        TKXDataOverviewBaseForm::UpdateData(Node, Full, ExtraData);
        ++Loads;
    }
};

class OverviewHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedRegister = FormDataRegister();
        FormDataRegister().Clear();
        RegisterProgramDataForms(FormDataRegister());
        OverviewFormRegister().RegisterOverviewFormClass("TKXDataOverviewSitesForm", [this] {
            FGrid = new THostTestGrid();
            return FGrid;
        });
        FParent = std::make_unique<QWidget>();
        FParent->resize(1000, 600);
        FHost = new TKXDataOverviewForm(FParent.get());
        FHost->hide();
        FHost->OnOverviewClosed = [this](QObject*) { ++FClosed; };
        FParent->show();
    }
    void TearDown() override
    {
        FParent.reset();
        OverviewFormRegister().ClearOverviewForms();
        OverviewFormRegister().UnregisterOverviewFormClass("TKXDataOverviewSitesForm");
        FormDataRegister() = FSavedRegister;
    }
    TFormDataRegister FSavedRegister;
    std::unique_ptr<QWidget> FParent;
    TKXDataOverviewForm* FHost = nullptr;
    THostTestGrid* FGrid = nullptr;
    int FClosed = 0;
};

TEST_F(OverviewHost, SizesItselfFromTheGridAndReopensAtItsLastWidth)
{
    FHost->move(100, 0);
    FHost->ShowForm(nullptr, 350);
    ASSERT_NE(FGrid, nullptr);
    EXPECT_TRUE(FHost->isVisible());
    EXPECT_EQ(FHost->ActiveGrid(), FGrid);
    EXPECT_EQ(FGrid->Loads, 1);
    EXPECT_FALSE(FGrid->FIsReadOnly);
    EXPECT_EQ(FGrid->MaxHeight, 590);
    // Never taller than the parent's client height minus 10; first opened at the ideal width
    // (the data columns beside the fixed band), within 95 % of the room.
    EXPECT_EQ(FHost->height(), 590);
    EXPECT_EQ(FHost->width(), 700);
    // Expanded: the maximum, the smaller of the ideal width and 95 % of the room (855).
    FGrid->FExpanded = true;
    FGrid->FOnExpandButtonClicked(FGrid);
    EXPECT_EQ(FHost->width(), 700);
    FGrid->IdealW = 2000;
    FGrid->FOnExpandButtonClicked(FGrid);
    EXPECT_EQ(FHost->width(), 855);
    FGrid->FExpanded = false;
    FGrid->FOnExpandButtonClicked(FGrid);
    EXPECT_EQ(FHost->width(), 200);
    // A fitting ideal height after the rows changed.
    FGrid->IdealH = 300;
    FGrid->FOnNodeAmountChanged(FGrid);
    EXPECT_EQ(FHost->height(), 300);
    // Given 640 with a grip and closed: reopened at 640.
    FHost->SetGeometryByHand(QRect(FHost->pos(), QSize(640, 300)));
    EXPECT_TRUE(FHost->TryToClose());
    EXPECT_FALSE(FHost->isVisible());
    EXPECT_EQ(FClosed, 1);
    EXPECT_EQ(FGrid->FPreviousWidth, 640);
    EXPECT_EQ(FHost->ActiveGrid(), nullptr);
    FHost->ShowForm(nullptr, 350);
    EXPECT_EQ(FHost->width(), 640);
    // Given a width that is no longer above the grid's minimum: reopened at the ideal width.
    FHost->SetGeometryByHand(QRect(FHost->pos(), QSize(200, 300)));
    FHost->TryToClose();
    FGrid->MinW = 250;
    FHost->ShowForm(nullptr, 350);
    EXPECT_EQ(FHost->width(), 855);
    // Closed without a width chosen: the ideal width again, which follows the grid's while open.
    FHost->TryToClose();
    FGrid->IdealW = 600;
    FHost->ShowForm(nullptr, 350);
    EXPECT_EQ(FHost->width(), 600);
    FGrid->IdealW = 650;
    FGrid->FOnIdealWidthChanged(FGrid);
    EXPECT_EQ(FHost->width(), 650);
    // One page per category, reused.
    EXPECT_EQ(FHost->Pages()->count(), 1);
}

TEST_F(OverviewHost, ClosingAsksTheGridAndAHiddenHostAnswersTrue)
{
    EXPECT_TRUE(FHost->TryToClose());
    EXPECT_EQ(FClosed, 0);
    FHost->ShowForm(nullptr, 350);
    FGrid->MayClose = false;
    EXPECT_FALSE(FHost->TryToClose());
    EXPECT_TRUE(FHost->isVisible());
    // The grid's own close request goes through the same question.
    FGrid->FOnCloseOverview();
    EXPECT_TRUE(FHost->isVisible());
    FGrid->MayClose = true;
    FGrid->FOnCloseOverview();
    EXPECT_FALSE(FHost->isVisible());
    EXPECT_EQ(FClosed, 1);
    // Hiding the window around it does not close it.
    FHost->ShowForm(nullptr, 350);
    FParent->hide();
    EXPECT_EQ(FClosed, 1);
    // A category without an entry in the register shows nothing.
    FParent->show();
    FHost->ShowForm(nullptr, 123456);
    EXPECT_EQ(FHost->Pages()->count(), 1);
}

TEST_F(OverviewHost, OneGridMovesBetweenTheHostsOfTwoAlternatives)
{
    auto* other = new TKXDataOverviewForm(FParent.get());
    FHost->ShowForm(nullptr, 350);
    THostTestGrid* grid = FGrid;
    QWidget* firstPage = FHost->PageOf(350);
    EXPECT_EQ(grid->parentWidget(), firstPage);
    FHost->TryToClose();
    other->ShowForm(nullptr, 350);
    EXPECT_EQ(FGrid, grid);  // made once
    EXPECT_EQ(OverviewFormRegister().CreatedCount(), 1);
    EXPECT_EQ(grid->parentWidget(), other->PageOf(350));
    EXPECT_EQ(other->ActiveGrid(), grid);
    other->TryToClose();
    FHost->ShowForm(nullptr, 350);
    EXPECT_EQ(grid->parentWidget(), firstPage);
    // The grid outlives a host that goes.
    delete other;
    FHost->TryToClose();
    delete FHost;
    FHost = nullptr;
    EXPECT_EQ(OverviewFormRegister().GetOverviewForm(350), grid);
    EXPECT_EQ(grid->parentWidget(), nullptr);
}

TEST_F(OverviewHost, ModalShowIsReadOnlyAndExpandedAndPutsTheGridBack)
{
    FHost->ShowForm(nullptr, 350);
    FHost->TryToClose();
    bool seen = false;
    test::DriveModal([&](QWidget* modal) {
        seen = true;
        EXPECT_EQ(modal, FHost->ModalForm());
        EXPECT_TRUE(FHost->ShowAsModal());
        EXPECT_TRUE(FGrid->FIsReadOnly);
        EXPECT_TRUE(FGrid->FExpanded);
        EXPECT_EQ(FGrid->parentWidget(), modal);
        EXPECT_EQ(modal->size(), QSize(700, 800));
        // The grid's close request closes the modal window.
        FGrid->FOnCloseOverview();
    });
    FHost->ShowModalForm(nullptr, 350);
    EXPECT_TRUE(seen);
    EXPECT_EQ(FHost->ModalForm(), nullptr);
    EXPECT_FALSE(FHost->ShowAsModal());
    EXPECT_EQ(FGrid->parentWidget(), FHost->PageOf(350));
    EXPECT_FALSE(FHost->isVisible());  // the host's own state is untouched
    EXPECT_EQ(FClosed, 1);
}

}  // namespace
}  // namespace kx
