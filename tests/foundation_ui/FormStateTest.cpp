/*
 * Checks that a window's saved placement survives the trip through the settings and that a child
 * widget is laid out relative to its parent. The placement tests save with SaveFormState or write
 * the values under FormStates directly, then restore into a widget and compare its geometry.
 * Stored positions count from the top left of the primary work area, so the expectations add that
 * origin again. The layout test needs no settings; its calls build on the margins and sizes left
 * by the calls before them.
 */
#include "foundation/ui/QELFormState.h"
#include "foundation/ui/QELLayoutUtils.h"
#include "foundation/ui/QELUiUtils.h"
#include "tests/foundation_ui/UiFixture.h"

#include <QtWidgets/QDialog>

namespace kx {
namespace {

class FormStateTest : public test::UiFixture {
protected:
    QString Stored(const QString& name, const QString& ident)
    {
        return Reg->AXReadString("FormStates\\" + name, ident, "<none>", false);
    }
    int StoredInt(const QString& name, const QString& ident)
    {
        return Reg->AXReadInteger("FormStates\\" + name, ident, -1, false);
    }
};

TEST_F(FormStateTest, SavedPlacementIsRestoredPerWindowClass)
{
    const QPoint work = PrimaryWorkArea().topLeft();
    {
        QWidget w;
        w.setGeometry(work.x() + 40, work.y() + 30, 300, 200);
        for (int i = 0; i < 3; ++i)
            SaveFormState("TReportPreview", &w);
        // Left, top, right and bottom relative to the work area: 40 + 300 = 340 and 30 + 200 =
        // 230.
        EXPECT_EQ(Stored("TReportPreview", "NormalPos"), "40,30,340,230");
        EXPECT_EQ(StoredInt("TReportPreview", "ShowCmd"), 1);
        EXPECT_EQ(StoredInt("TReportPreview", "Flags"), 0);
        EXPECT_EQ(StoredInt("TReportPreview", "ViewCount"), 3);
        EXPECT_EQ(StoredInt("TReportPreview", "PixelsPerInch"), w.logicalDpiY());
    }
    QWidget again;
    again.setGeometry(0, 0, 100, 100);
    RestoreFormState("TReportPreview", &again);
    EXPECT_EQ(again.geometry(), QRect(work.x() + 40, work.y() + 30, 300, 200));

    // Maximised comes back maximised.
    Reg->AXWriteInteger("FormStates\\TReportPreview", "ShowCmd", 3);
    QWidget big;
    RestoreFormState("TReportPreview", &big);
    EXPECT_TRUE(big.windowState() & Qt::WindowMaximized);
}

TEST_F(FormStateTest, AWindowOffTheSmallerScreenIsMovedBack)
{
    const QRect desktop = DesktopRect();
    const QRect work = PrimaryWorkArea();
    // Saved on a larger screen, to the right of what this one shows.
    Reg->AXWriteString("FormStates\\TMainForm", "NormalPos",
                       QString("%1,100,%2,500").arg(desktop.width() + 200).arg(desktop.width() + 700));
    QWidget w;
    RestoreFormState("TMainForm", &w);
    // The size is right minus left and bottom minus top: 700 - 200 = 500 and 500 - 100 = 400. Only
    // the position is replaced.
    EXPECT_EQ(w.size(), QSize(500, 400));
    EXPECT_EQ(w.pos(), QPoint(work.left() + work.width() / 2 - 250, work.top() + work.height() / 2 - 200));
    EXPECT_TRUE(desktop.contains(w.geometry()));
}

TEST_F(FormStateTest, NothingIsRestoredFromAnotherScalingOrAMalformedState)
{
    QWidget w;
    w.setGeometry(10, 10, 200, 150);
    const QRect before = w.geometry();
    Reg->AXWriteString("FormStates\\A", "NormalPos", "50,50,400,300");
    Reg->AXWriteInteger("FormStates\\A", "PixelsPerInch", w.logicalDpiY() * 2);
    RestoreFormState("A", &w);
    EXPECT_EQ(w.geometry(), before);
    // Three numbers instead of four: the whole text is rejected and the geometry stays.
    Reg->AXWriteString("FormStates\\B", "NormalPos", "50,50,400");
    RestoreFormState("B", &w);
    EXPECT_EQ(w.geometry(), before);
    Reg->AXWriteString("FormStates\\C", "NormalPos", "50, 50,400,300");  // a blank is no separator
    RestoreFormState("C", &w);
    EXPECT_EQ(w.geometry().left(), PrimaryWorkArea().left() + 50);

    // A fixed-size dialog takes its position only.
    QDialog d;
    d.setFixedSize(120, 80);
    Reg->AXWriteString("FormStates\\TOptions", "NormalPos", "60,70,600,700");
    RestoreFormState("TOptions", &d);
    // The stored rectangle would be 540 by 630; the fixed 120 by 80 wins.
    EXPECT_EQ(d.geometry(), QRect(PrimaryWorkArea().left() + 60, PrimaryWorkArea().top() + 70, 120, 80));
}

TEST_F(FormStateTest, LayoutRelativeToTheParent)
{
    QWidget parent;
    parent.resize(301, 200);
    auto* child = new QWidget(&parent);
    child->resize(80, 60);
    SetMarginsRelative(child, 0.5, 0.1, 0.25, 0.0);
    // The arguments run left, right, top, bottom, unlike QMargins: 0.5 and 0.1 of 301 give 150 and
    // 30, 0.25 of 200 gives 50.
    EXPECT_EQ(child->contentsMargins(), QMargins(150, 50, 30, 0));  // left, top, right, bottom
    SetSizeRelative(child, 0.5, 0);
    // A factor of 0 leaves that dimension as it was.
    EXPECT_EQ(child->size(), QSize(150, 60));
    SetSizeRelative(child, 0, 0.333);
    // 0.333 * 200 = 66.6 is cut to 66, not rounded.
    EXPECT_EQ(child->size(), QSize(150, 66));
    SetPositionRelative(child, 0.1, 0.5);
    EXPECT_EQ(child->pos(), QPoint(30, 100));
    SetMarginsInPixels(child, 1, 2, 3, 4);
    EXPECT_EQ(child->contentsMargins(), QMargins(1, 3, 2, 4));
    // A negative margin is refused; the ones before it stay set.
    EXPECT_THROW(SetMarginsInPixels(child, 7, 8, -1, 9), ERangeError);
    // The third argument is the top margin, so left 7 and right 8 were already set when -1 threw.
    EXPECT_EQ(child->contentsMargins(), QMargins(7, 3, 8, 4));
    QWidget orphan;
    EXPECT_THROW(SetSizeRelative(&orphan, 0.5, 0.5), Exception);
}

}  // namespace
}  // namespace kx
