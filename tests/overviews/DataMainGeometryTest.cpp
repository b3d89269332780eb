// The arithmetic of the overview host and its grips: where the grips go, what a drag
// does to the host, and the rounded sizes (checked against Free Pascal's Round).
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"

#include <gtest/gtest.h>

#include <optional>

namespace kx {
namespace {

#include "tests/data/overviews/HostRoundingReference.inc"

TGripLayout StartGrips()
{
    TGripLayout g;
    g.TopRight = g.BottomRight = QRect(0, 0, 28, 28);
    g.Top = g.Right = g.Bottom = QRect(0, 0, 7, 7);
    return g;
}

TEST(DataMainGeometry, GripsSitAroundTheHost)
{
    // Host at 100,50, 300 x 200; corner grips 28 x 28, edge grips 7 thick.
    const TGripLayout g = PlaceGrips(QRect(100, 50, 300, 200), StartGrips());
    EXPECT_EQ(g.TopRight, QRect(379, 43, 28, 28));
    EXPECT_EQ(g.BottomRight, QRect(379, 229, 28, 28));
    EXPECT_EQ(g.Top, QRect(100, 43, 293, 7));
    EXPECT_EQ(g.Right, QRect(400, 57, 7, 186));
    EXPECT_EQ(g.Bottom, QRect(100, 250, 293, 7));
    // Odd corner sizes: halves are integer divisions (29 / 2 = 14).
    TGripLayout odd = StartGrips();
    odd.TopRight = odd.BottomRight = QRect(0, 0, 29, 29);
    const TGripLayout o = PlaceGrips(QRect(10, 20, 101, 51), odd);
    EXPECT_EQ(o.TopRight, QRect(10 + 101 - 29 + 7, 13, 29, 29));
    EXPECT_EQ(o.BottomRight.y(), 13 + 51 - 14);
    EXPECT_EQ(o.Top.width(), (o.TopRight.x() - 10) + 14);
    EXPECT_EQ(o.Right.y(), 13 + 14);
    EXPECT_EQ(o.Right.height(), o.BottomRight.y() - o.TopRight.y());
}

TEST(DataMainGeometry, DraggingAGripResizesTheHostOrIsIgnored)
{
    const QRect host(100, 50, 300, 200);
    const QPoint down(400, 250);
    const QRect pages(90, 0, 800, 600);
    struct DragCase {
        TGripKind Grip;
        QPoint To;
        std::optional<QRect> Expected;
    };
    const DragCase cases[] = {
        {TGripKind::BottomRight, {450, 300}, QRect(100, 50, 350, 250)},
        {TGripKind::TopRight, {450, 200}, QRect(100, 0, 350, 250)},  // up: taller, top moves
        {TGripKind::Top, {300, 230}, QRect(100, 30, 300, 220)},      // width stays
        {TGripKind::Right, {420, 100}, QRect(100, 50, 320, 200)},    // height stays
        {TGripKind::Bottom, {400, 300}, QRect(100, 50, 300, 250)},
        // 30 pixels are the least; 29 leaves the host as it is.
        {TGripKind::Right, {130, 250}, QRect(100, 50, 30, 200)},
        {TGripKind::Right, {129, 250}, std::nullopt},
        {TGripKind::Bottom, {400, 80}, QRect(100, 50, 300, 30)},
        {TGripKind::Bottom, {400, 79}, std::nullopt},
        {TGripKind::TopRight, {400, 421}, std::nullopt},
        // The width test applies to the top and bottom grips too.
        {TGripKind::Top, {129, 250}, std::nullopt},
        // Outside the data-form area: left + 4 .. left + width, top .. top + height.
        {TGripKind::BottomRight, {93, 250}, std::nullopt},
        {TGripKind::Right, {94, 250}, std::nullopt},  // inside, but the host would be too narrow
        {TGripKind::BottomRight, {890, 600}, QRect(100, 50, 790, 550)},
        {TGripKind::BottomRight, {891, 300}, std::nullopt},
        {TGripKind::BottomRight, {450, 601}, std::nullopt},
        {TGripKind::TopRight, {450, -1}, std::nullopt},
    };
    for (const DragCase& c : cases) {
        const std::optional<QRect> r = DragGripBounds(c.Grip, host, down, c.To, pages);
        EXPECT_EQ(r.has_value(), c.Expected.has_value()) << int(c.Grip) << " to " << c.To.x() << "," << c.To.y();
        if (r && c.Expected) {
            EXPECT_EQ(*r, *c.Expected) << int(c.Grip) << " to " << c.To.x() << "," << c.To.y();
        }
    }
}

TEST(DataMainGeometry, RoundedSizesFollowTheRunTimeLibrary)
{
    // 95 % of the room right of the host's left edge, halves to even (Free Pascal's Round).
    for (const auto& r : HostRoomReference) {
        const TOverviewWidthConstraints c = OverviewWidthConstraints(50, 1000000, 37 + r[0], 37);
        EXPECT_EQ(c.MaxWidth, r[1]) << "room " << r[0];
        EXPECT_EQ(c.MinWidth, 50);
    }
    // A smaller ideal width is the maximum.
    EXPECT_EQ(OverviewWidthConstraints(50, 400, 1000, 0).MaxWidth, 400);
    EXPECT_EQ(OverviewWidthConstraints(50, 2000, 1000, 0).MaxWidth, 950);
    // The host beside a left-side row: its half height rounded to even above the row's centre.
    for (const auto& h : HostHalfReference) {
        if (h[0] < 0) continue;
        EXPECT_EQ(OverviewTopAtItem(2000, h[0], 0, 100000), 2000 - h[1] + 34) << "height " << h[0];
    }
}

TEST(DataMainGeometry, HostTopStaysInsideTheDataFormArea)
{
    // Not above the page area's top + 34, not below its height minus the host's height.
    EXPECT_EQ(OverviewTopAtItem(10, 100, 20, 600), 0 + 20 + 34);
    EXPECT_EQ(OverviewTopAtItem(300, 101, 20, 600), 300 - 50 + 20 + 34);
    EXPECT_EQ(OverviewTopAtItem(300, 103, 20, 600), 300 - 52 + 20 + 34);
    EXPECT_EQ(OverviewTopAtItem(580, 200, 20, 600), 400);
    // Host heights: never taller than the parent's client height minus 10.
    EXPECT_EQ(OverviewHostHeight(500, 400), 390);
    EXPECT_EQ(OverviewHostHeight(300, 400), 300);
    // The width of a reopened host: the width the user gave it unless not above the
    // grid's minimum, else the grid's ideal width; an open host keeps a width the user
    // gave it and else follows the ideal width.
    EXPECT_EQ(OverviewIdealWidth(true, true, 333, 500, 200, 900), 333);
    EXPECT_EQ(OverviewIdealWidth(true, false, 333, 500, 200, 900), 900);
    EXPECT_EQ(OverviewIdealWidth(false, false, 333, 0, 200, 900), 900);
    EXPECT_EQ(OverviewIdealWidth(false, false, 333, 200, 200, 900), 900);
    EXPECT_EQ(OverviewIdealWidth(false, false, 333, 150, 200, 900), 900);
    EXPECT_EQ(OverviewIdealWidth(false, false, 333, 201, 200, 900), 201);
    // The minimum wins over a smaller maximum.
    EXPECT_EQ(ConstrainedWidth(100, {200, 150}), 200);
    EXPECT_EQ(ConstrainedWidth(900, {200, 800}), 800);
    EXPECT_EQ(ConstrainedWidth(500, {200, 800}), 500);
}

TEST(DataMainGeometry, ReportImagesByRootBaseId)
{
    const int cases[][2] = {{100, 1}, {900, 1}, {901, 5}, {5000, 5}, {12000, 1}, {21000, 1}, {21500, 1}, {20090, 1}};
    for (const auto& c : cases) EXPECT_EQ(ReportNodeImage(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace kx
