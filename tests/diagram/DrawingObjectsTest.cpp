// The drawing objects: a new object, bounds from buttons, zoom, names; the solids'
// connection points, outline points and labels; the connectors' indexes, conditions,
// arrows and points; the corner line's route.
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramSymbols.h"
#include "platform/rtl/SysUtils.h"
#include "tests/diagram/SceneFixture.h"

#include <QtGui/QFontMetrics>

#include <gtest/gtest.h>

namespace kx {
namespace {

using Drawing = test::StartedScene;

// ---- drawing objects ------------------------------------------------------------------

TEST_F(Drawing, ANewObjectAndItsMargins)
{
    TDrawObject o;
    EXPECT_EQ(o.BoundsRect(), QRect(0, 0, 100, 100));
    EXPECT_EQ(o.GetButtonFromIdx(0), QPoint(7, 7));
    EXPECT_EQ(o.GetButtonFromIdx(1), QPoint(93, 93));
    EXPECT_EQ(o.GetButtonFromIdx(2), QPoint(0, 0));
    EXPECT_EQ(o.Margin(), 6);
    o.SetButtonSize(10);
    EXPECT_EQ(o.Margin(), 12);
    TPenEx wide;
    wide.Width = 31;
    o.SetPen(wide);
    EXPECT_EQ(o.Margin(), 18);  // half of 31 rounded up, plus 2
    try {
        o.AllocateButtons(0, true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Not enough buttons");
    }
}

TEST_F(Drawing, BoundsFollowTheButtons)
{
    TDrawObject o;
    o.SetBoundsWithPoints({QPoint(20, 30), QPoint(50, 40)});
    EXPECT_EQ(o.GetButtonFromIdx(0), QPoint(6, 6));
    EXPECT_EQ(o.GetButtonFromIdx(1), QPoint(36, 16));
    EXPECT_EQ(o.BoundsRect(), QRect(14, 24, 42, 22));
    EXPECT_FALSE(o.AwaitingResize());
    // A wrong number of points changes nothing; a button outside the range is refused.
    o.SetBoundsWithPoints({QPoint(0, 0)});
    EXPECT_EQ(o.BoundsRect(), QRect(14, 24, 42, 22));
    EXPECT_FALSE(o.SetButtonFromIdx(2, QPoint(1, 1)));
}

TEST_F(Drawing, ZoomNeedsATransformAndScalesAboutTheCentre)
{
    TDrawObject o;
    try {
        o.Zoom(50);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error: Zoom() without BeginTransform().");
    }
    o.Zoom(1001);  // ignored, even outside a transform
    o.Zoom(-1);
    EXPECT_EQ(o.BoundsRect(), QRect(0, 0, 100, 100));
    o.BeginTransform();
    o.Zoom(50);
    EXPECT_EQ(o.BoundsRect(), QRect(25, 25, 50, 50));
    // Buttons rescale from the saved ones: (7 - 6) * 38/88 + 6 and (93 - 6) * 38/88 + 6.
    EXPECT_EQ(o.GetButtonFromIdx(0), QPoint(6, 6));
    EXPECT_EQ(o.GetButtonFromIdx(1), QPoint(44, 44));
    o.Zoom(100);  // from the same reference, so back exactly
    EXPECT_EQ(o.BoundsRect(), QRect(0, 0, 100, 100));
    EXPECT_EQ(o.GetButtonFromIdx(1), QPoint(93, 93));
    o.EndTransform();
}

TEST_F(Drawing, DefaultNamesTakeTheFirstFreeNumber)
{
    Add<TV5Square>()->SetName("V5Square1");
    Add<TV5Square>()->SetName("v5square2");
    auto* fresh = Add<TV5Square>();
    EXPECT_TRUE(fresh->AssignDefaultName());
    EXPECT_EQ(fresh->Name(), "V5Square3");
    EXPECT_FALSE(fresh->AssignDefaultName());
    EXPECT_EQ(fresh->Name(), "V5Square3");
    TV5Square alone;  // without a scene nothing names it
    EXPECT_FALSE(alone.AssignDefaultName());
}

TEST_F(Drawing, SharedGeometry)
{
    QPoint pt(9, 9);
    EXPECT_FALSE(LineIntersection({0, 0}, {0, 10}, {5, 0}, {5, 10}, pt));  // two vertical lines
    EXPECT_EQ(pt, QPoint(0, 0));
    EXPECT_FALSE(LineIntersection({0, 0}, {10, 10}, {0, 5}, {10, 15}, pt));  // parallel
    EXPECT_TRUE(LineIntersection({0, 0}, {0, 10}, {-5, 3}, {5, 3}, pt));
    EXPECT_EQ(pt, QPoint(0, 3));
    EXPECT_TRUE(LineIntersection({-5, 3}, {5, 3}, {2, 0}, {2, 10}, pt));
    EXPECT_EQ(pt, QPoint(2, 3));
    EXPECT_TRUE(LineIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, pt));
    EXPECT_EQ(pt, QPoint(5, 5));
    EXPECT_FLOAT_EQ(AngleTo({0, 0}, {0, -5}), float(M_PI / 2));
    EXPECT_FLOAT_EQ(AngleTo({0, 0}, {0, 5}), float(3 * M_PI / 2));
    EXPECT_FLOAT_EQ(AngleTo({0, 0}, {5, 5}), float(7 * M_PI / 4));
    EXPECT_EQ(RoundEven(2.5), 2);
    EXPECT_EQ(RoundEven(3.5), 4);
    EXPECT_EQ(PointBefore({0, 0}, {100, 0}, 6), QPoint(94, 0));
    EXPECT_EQ(PointBefore({5, 5}, {5, 5}, 6), QPoint(5, 5));
    EXPECT_FALSE(IsMoreHorizontal({0, 0}, {10, 10}));  // 45 degrees counts as vertical
    EXPECT_TRUE(IsMoreHorizontal({0, 0}, {10, 9}));
}

// ---- solids ---------------------------------------------------------------------------

TEST_F(Drawing, ConnectionPointsOfASolid)
{
    TSolid* s = Solid(0, 0);
    ASSERT_EQ(s->NumberOfConnectionPoints(), 20);
    const int xs[] = {20, 34, 49, 64, 78};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s->ConnectionPoints()[size_t(i)], QPoint(xs[i], 6)) << i;
        EXPECT_EQ(s->ConnectionPoints()[size_t(10 + i)], QPoint(xs[i], 94)) << i;  // bottom, left to right
        EXPECT_EQ(s->ConnectionPoints()[size_t(15 + i)], QPoint(6, xs[i])) << i;   // left, top to bottom
    }
    EXPECT_EQ(s->ConnectionPoints()[5], QPoint(94, 20));
    const struct {
        int Index;
        TQuadConnection Heading;
    } headings[] = {{0, qcTop}, {4, qcTop}, {5, qcRight}, {9, qcRight}, {10, qcBottom},
                    {14, qcBottom}, {15, qcLeft}, {19, qcLeft}, {25, qcLeft}};
    for (const auto& h : headings) EXPECT_EQ(s->GetConnectionHeading(h.Index), h.Heading) << h.Index;
    // Beyond the last point: the last point; a negative index: the first.
    EXPECT_EQ(s->GetConnectionScreenPoint(25), s->GetConnectionScreenPoint(19));
    EXPECT_EQ(s->GetConnectionScreenPoint(-1), s->GetConnectionScreenPoint(0));
    TSolid off;  // no scene: no points to convert
    EXPECT_EQ(off.GetConnectionScreenPoint(0), QPoint(0, 0));
}

TEST_F(Drawing, TheNextFreePointOfASide)
{
    TSolid* s = Solid(0, 0);
    const int32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
    EXPECT_EQ(s->GetNextAvailableConnectionIndex(qcRight, red), 7);
    auto attach = [&](int32_t colour, int32_t index) {
        auto* l = Add<TV5StraightLine>();
        l->SetColor(colour);
        l->SetConnectionIndex1(index);
        l->SetConnection1(s);
        return l;
    };
    TV5StraightLine* a = attach(blue, 7);
    EXPECT_EQ(s->GetNextAvailableConnectionIndex(qcRight, red), 8);
    EXPECT_EQ(s->GetNextAvailableConnectionIndex(qcRight, blue), 7);  // one colour shares a point
    attach(green, 8);
    attach(green, 9);
    EXPECT_EQ(s->GetNextAvailableConnectionIndex(qcRight, red), 9);
    delete a;  // a line going away frees its point
    EXPECT_EQ(s->GetNextAvailableConnectionIndex(qcRight, red), 7);
    TSolid none;
    EXPECT_EQ(none.GetNextAvailableConnectionIndex(qcRight, red), -1);
}

TEST_F(Drawing, ClosestPointAndOutline)
{
    TSolid* s = Solid(0, 0);
    EXPECT_EQ(s->GetIndexOfClosestConnectionPoint({2000, 2000}), -1);
    EXPECT_EQ(s->GetClosestConnectionPoint({2000, 2000}), QPoint(0, 0));
    // Halfway between points 3 (64, 6) and 4 (78, 6): the lower index wins.
    EXPECT_EQ(s->GetIndexOfClosestConnectionPoint({71, 0}), 3);
    // The outline toward a point right of the centre is on the right side.
    EXPECT_EQ(s->ClosestScreenPt({300, 50}), QPoint(94, 50));
    EXPECT_EQ(s->ClosestScreenPt({50, -300}), QPoint(50, 6));
    EXPECT_EQ(s->ClosestScreenPt({50, 50}), QPoint(50, 50));
    EXPECT_EQ(s->QuadScreenPt(qcBottom), QPoint(50, 94));
}

TEST_F(Drawing, LabelsWrapAtBlanks)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    const QFontMetrics fm(f);
    const QString text = QStringLiteral("Gas boiler house");
    auto fitting = [&](int n) { return fm.horizontalAdvance(text.left(n)); };
    EXPECT_EQ(WrapText(f, text, fitting(12)), QStringList({"Gas boiler", "house"}));
    EXPECT_EQ(WrapText(f, text, fitting(10)), QStringList({"Gas", "boiler", "house"}));
    EXPECT_EQ(WrapText(f, text, fm.horizontalAdvance(text)), QStringList({text}));
    // One word wider than the width: a hard break after the last character that fits.
    const QString word = QStringLiteral("Cogeneration");
    const QStringList cut = WrapText(f, word, fm.horizontalAdvance(word.left(5)));
    ASSERT_GE(cut.size(), 2);
    EXPECT_EQ(cut.at(0), "Cogen");
    EXPECT_EQ(cut.join(QString()), word);
    // Narrower than any character: one character per line, and the wrapping ends.
    EXPECT_EQ(WrapText(f, QStringLiteral("Gas"), 1), QStringList({"G", "a", "s"}));
    QString head = text, rest;
    SplitTextToWidth(f, head, rest, 1);
    EXPECT_EQ(head, "");
    EXPECT_EQ(rest, text);
}

TEST_F(Drawing, AttributeTextAndLabelHeight)
{
    const struct {
        QStringList Before;
        QStringList After;
    } cases[] = {{{"a", "b", "c"}, {"a", "b", "c"}}, {{"a"}, {"a", "5 MW"}}, {{"a", "b"}, {"a", "5 MW"}}};
    for (const auto& c : cases) {
        TSolidWithText s;
        s.SetStrings(c.Before);
        s.SetAttributeString("5 MW");
        EXPECT_EQ(s.Strings(), c.After);
    }
    // A label below the symbol makes the control taller by its lines; inside it does not.
    auto* s = Add<TSolidWithText>();
    s->SetStrings({"Boiler"});
    s->SetButtonPoints({0, 0}, {80, 80});
    const int32_t below = s->Height();
    s->SetTextPlacement(tpInside);
    s->RecalcBounds();
    EXPECT_EQ(s->Height(), 80 + 2 * s->Margin());
    EXPECT_EQ(below - s->Height(), QFontMetrics(s->Font()).height());
    EXPECT_EQ(s->BtnTopLeft(), QPoint(0, 0));
    EXPECT_EQ(s->BtnBottomRight(), QPoint(80, 80));
}

TEST_F(Drawing, APictureSizesItsSymbol)
{
    TPic p;
    const int32_t m = p.Margin();
    p.SetBoundsWithPoints({QPoint(m, m), QPoint(m + 10, m + 10)});
    const QImage pic(32, 32, QImage::Format_ARGB32);
    p.SetPicture(&pic);
    EXPECT_EQ(p.GetButtonFromIdx(1), QPoint(m + 32, m + 32));
    EXPECT_EQ(p.Width(), 32 + 2 * m);
    EXPECT_FALSE(p.IsValidBtnDown(0));  // a picture that does not stretch keeps its size
    p.SetStretch(true);
    EXPECT_TRUE(p.IsValidBtnDown(0));
}

// ---- connectors -----------------------------------------------------------------------

TEST_F(Drawing, OpenIndexesLeaveRightAndEnterLeft)
{
    TSolid* a = Solid(0, 0);
    TSolid* b = Solid(300, 0);
    auto* l = Add<TV5StraightLine>();
    l->ConnectToConnectionPoints = true;
    l->SetConnectionIndex1(-1);
    l->SetConnectionIndex2(-1);
    l->SetConnection1(a);
    l->SetConnection2(b);
    EXPECT_EQ(l->RawConnectionIndex1(), 7);
    EXPECT_EQ(l->RawConnectionIndex2(), 17);
    l->ApplyPendingResize();
    EXPECT_EQ(l->ClientToScreen(l->GetButtonFromIdx(0)), a->GetConnectionScreenPoint(7));
    EXPECT_EQ(l->ClientToScreen(l->GetButtonFromIdx(1)), b->GetConnectionScreenPoint(17));
    // The user's choice wins; a raw index beyond the points reads as the last one.
    int events = 0;
    l->OnConnectionIndexChange = [&](TDrawObject*) { ++events; };
    l->SetUserConnectionIndex1(3);
    EXPECT_EQ(l->ConnectionIndex1(), 3);
    l->SetUserConnectionIndex1(3);
    EXPECT_EQ(events, 1);
    l->SetUserConnectionIndex1(-1);
    l->SetConnectionIndex1(25);
    EXPECT_EQ(l->ConnectionIndex1(), 19);
    // Attached lines cannot be dragged, nor their attached ends grabbed.
    l->SetFocused(true);
    EXPECT_FALSE(l->CanMove());
    EXPECT_FALSE(l->IsValidBtnDown(0));
    l->SetConnection1(nullptr);
    l->SetConnection2(nullptr);
    EXPECT_TRUE(l->CanMove());
    EXPECT_TRUE(l->IsValidBtnDown(0));
}

TEST_F(Drawing, FuelBusProjectsTakeTheShortestFreePair)
{
    struct TFlag {
        ~TFlag() { GraphicData()->SetUseFuelBusInCurrentProject(false); }
    } restore;
    GraphicData()->SetUseFuelBusInCurrentProject(true);
    TSolid* a = Solid(0, 0);
    TSolid* b = Solid(300, 0);
    auto* l = Add<TV5StraightLine>();
    l->SetConnectionIndex1(-1);
    l->SetConnectionIndex2(-1);
    {
        TBlockResizeGuard hold(*l);  // no update that would settle the open indexes first
        l->SetConnection1(a);
        l->SetConnection2(b);
    }
    // Right side of a against left side of b, the first of the equally short pairs.
    EXPECT_EQ(l->ConnectionIndex1(), 5);
    EXPECT_EQ(l->RawConnectionIndex2(), 15);
    // Every point of b taken by other lines: no free pair, both indexes 0.
    for (int i = 0; i < 20; ++i) {
        auto* other = Add<TV5StraightLine>();
        other->SetConnectionIndex2(i);
        TBlockResizeGuard hold(*other);
        other->SetConnection2(b);
    }
    auto* late = Add<TV5StraightLine>();
    late->SetConnectionIndex1(-1);
    late->SetConnectionIndex2(-1);
    {
        TBlockResizeGuard hold(*late);
        late->SetConnection1(a);
        late->SetConnection2(b);
    }
    EXPECT_EQ(late->ConnectionIndex2(), 0);
    EXPECT_EQ(late->RawConnectionIndex1(), 0);
}

TEST_F(Drawing, ASolidGoingAwayClearsEveryEndOnIt)
{
    TSolid* a = Solid(0, 0);
    TSolid* b = Solid(300, 0);
    auto* toB = Add<TV5StraightLine>();
    toB->SetConnection1(a);
    toB->SetConnection2(b);
    auto* loop = Add<TV5CornerLine>();  // both ends on the one solid
    loop->SetConnection1(b);
    loop->SetConnection2(b);
    delete b;
    EXPECT_EQ(toB->Connection1(), a);
    EXPECT_EQ(toB->Connection2(), nullptr);
    EXPECT_EQ(loop->Connection1(), nullptr);
    EXPECT_EQ(loop->Connection2(), nullptr);
    delete toB;
    EXPECT_TRUE(a->ConnectorList().isEmpty());
}

TEST_F(Drawing, ConditionsAndArrows)
{
    TConnector c;
    const struct {
        std::initializer_list<TConnectionCondition> Set;
        TConnectionCondition Answer;
    } cases[] = {{{ccNoStorage, ccNoTransmission}, ccMultipleRestrictions},
                 {{ccNone, ccNoTransmission}, ccNoTransmission},
                 {{ccNone}, ccNone},
                 {{}, ccNone}};
    for (const auto& k : cases) {
        c.ConnectionConditions = TConnectionConditions();
        for (TConnectionCondition m : k.Set) c.ConnectionConditions.Include(m);
        EXPECT_EQ(c.ConnectionCondition(), k.Answer);
    }
    TPenEx pen;
    pen.Width = 3;
    c.SetPen(pen);
    c.SetArrow2(true);
    EXPECT_GE(c.Margin(), 8);
    c.SetEndText("5 MW");
    EXPECT_EQ(c.Margin(), 15);  // the font height 10 plus 5
}

TEST_F(Drawing, GrowAndShrinkAStraightLine)
{
    auto* l = Add<TV5StraightLine>();
    GraphicData()->SetLastRightClick(QPoint(5000, 5000));  // far from every segment
    l->SetBoundsWithPoints({QPoint(0, 0), QPoint(100, 0)});
    auto screen = [&](int i) { return l->ClientToScreen(l->GetButtonFromIdx(i)); };
    const QPoint a = screen(0), b = screen(1);
    ASSERT_TRUE(l->Grow(false));
    ASSERT_EQ(l->ButtonCount(), 3);
    EXPECT_EQ(screen(1), MidPoint(a, b));
    // The right-click near the first segment splits that one.
    GraphicData()->SetLastRightClick(MidPoint(a, screen(1)));
    ASSERT_TRUE(l->Grow(false));
    EXPECT_EQ(screen(1), MidPoint(a, screen(2)));
    EXPECT_EQ(screen(3), b);
    // Unconnected: Shrink drops the last point; two points are the least.
    ASSERT_TRUE(l->Shrink(-1, false));
    EXPECT_EQ(l->ButtonCount(), 3);
    EXPECT_EQ(screen(2), MidPoint(a, b));
    l->SetButtonCount(0);
    EXPECT_EQ(l->ButtonCount(), 2);
    EXPECT_FALSE(l->Shrink(-1, false));
    // Connected: the inner point nearest the click goes, else the middle one.
    TSolid* s1 = Solid(0, 200);
    TSolid* s2 = Solid(400, 200);
    auto* c = Add<TV5StraightLine>();
    c->SetConnection1(s1);
    c->SetConnection2(s2);
    c->SetButtonCount(5);
    c->SetBoundsWithPoints({QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(30, 0), QPoint(40, 0)});
    const QPoint p1 = c->ClientToScreen(c->GetButtonFromIdx(1));
    const QPoint p3 = c->ClientToScreen(c->GetButtonFromIdx(3));
    GraphicData()->SetLastRightClick(p1);
    ASSERT_TRUE(c->Shrink(-1, false));
    EXPECT_EQ(c->ClientToScreen(c->GetButtonFromIdx(2)), p3);
    GraphicData()->SetLastRightClick(QPoint(90000, 90000));
    ASSERT_TRUE(c->Shrink(-1, false));  // four points: the middle is index 2
    EXPECT_EQ(c->ButtonCount(), 3);
    EXPECT_NE(c->ClientToScreen(c->GetButtonFromIdx(1)), p3);
}

// ---- corner line ----------------------------------------------------------------------

class CornerLine : public test::StartedScene {
protected:
    void SetUp() override
    {
        StartedScene::SetUp();
        // Point 7 of the first solid at (100, 50), point 17 of the second at (300, 150).
        A = Solid(6, 1);
        B = Solid(294, 101);
        L = Add<TV5CornerLine>();
        L->ConnectToConnectionPoints = true;
        L->SetConnectionIndex1(7);
        L->SetConnectionIndex2(17);
        L->SetConnection1(A);
        L->SetConnection2(B);
        L->ResetBtnPoints();
        L->ApplyPendingResize();
        L->BuildPath();
    }
    std::vector<QPoint> Route()
    {
        std::vector<QPoint> r;
        for (const QPoint& p : L->PathPtns()) r.push_back(L->ClientToScreen(p));
        return r;
    }
    QPoint Handle() { return L->ClientToScreen(L->GetButtonFromIdx(1)); }
    TSolid* A = nullptr;
    TSolid* B = nullptr;
    TV5CornerLine* L = nullptr;
};

TEST_F(CornerLine, RouteAndHandleFollowTheStubs)
{
    ASSERT_EQ(A->GetConnectionScreenPoint(7), QPoint(100, 50));
    ASSERT_EQ(B->GetConnectionScreenPoint(17), QPoint(300, 150));
    EXPECT_TRUE(L->IsWide());
    EXPECT_EQ(Route(), std::vector<QPoint>({{100, 50}, {126, 50}, {200, 50}, {200, 150}, {274, 150}, {300, 150}}));
    L->CaptureCornerState();
    EXPECT_DOUBLE_EQ(L->CornerAlongX(), 0.5);
    // The second solid 100 pixels to the right: the handle keeps its share of the way.
    B->SetBounds(394, 101, 100, 100);
    EXPECT_EQ(Handle(), QPoint(250, 100));
    // A handle dragged beyond the end stub is held at it.
    L->PlaceButton(1, L->ScreenToClient(QPoint(500, 100)));
    EXPECT_DOUBLE_EQ(L->CornerAlongX(), 1.0);
    EXPECT_EQ(Handle().x(), 374);
}

TEST_F(CornerLine, StubsScaleWithTheZoom)
{
    const struct {
        int Zoom, Stub;
    } cases[] = {{50, 13}, {100, 26}, {200, 52}};
    for (const auto& c : cases) {
        L->SetZoomInPercent(c.Zoom);
        EXPECT_EQ(L->StubLength(), c.Stub);
    }
    // Stubs of one X: the share across is a half.
    TV5CornerLine free;
    free.SetBoundsWithPoints({QPoint(10, 10), QPoint(50, 50), QPoint(10, 90)});
    free.CaptureCornerState();
    EXPECT_DOUBLE_EQ(free.CornerAlongX(), 0.5);
}

TEST_F(CornerLine, CornerRadii)
{
    // A 6-pixel leg limits the radius 10 to 5.
    TV5LinePiece p = MakeLinePiece({0, 0}, {6, 0}, {6, 50}, 10);
    EXPECT_EQ(p.cornerStart, QPoint(1, 0));
    EXPECT_EQ(p.cornerEnd, QPoint(6, 5));
    EXPECT_FALSE(p.isStraight);
    EXPECT_FALSE(p.NonRounded);
    EXPECT_EQ(p.StartAngle, 269);
    // A leg of length 0 is straight, a diagonal one unrounded.
    EXPECT_TRUE(MakeLinePiece({0, 0}, {0, 0}, {0, 50}, 10).isStraight);
    EXPECT_TRUE(MakeLinePiece({0, 0}, {20, 0}, {40, 30}, 10).NonRounded);
}

TEST_F(CornerLine, ARouteDrawnForAnotherCanvasIsRebuiltAfterwards)
{
    const std::vector<QPoint> own = L->PathPtns();
    QImage img(800, 400, QImage::Format_ARGB32);
    QPainter p(&img);
    L->Draw(p, 40, 30);
    p.end();
    EXPECT_TRUE(L->ReCalcNeeded());
    L->BuildPath();
    EXPECT_EQ(L->PathPtns(), own);
}

TEST_F(CornerLine, HandleArrowsOnlyTowardAFreeSide)
{
    // With the end stub at the handle's X, only the left-pointing arrow is drawn: the
    // right half of the handle is then plain colour.
    L->SetColor(0x0000FF);
    L->PlaceButton(1, L->ScreenToClient(QPoint(500, 100)));
    L->BuildPath();
    const QPoint h = L->GetButtonFromIdx(1);
    ASSERT_EQ(L->ClientToScreen(h).x(), L->ClientToScreen(L->PathPtns()[4]).x());
    QImage img(L->Width() + 40, L->Height() + 40, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    L->DrawButton(p, h, 1, false, false);
    p.end();
    EXPECT_EQ(img.pixelColor(h + QPoint(4, 0)), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(h - QPoint(4, 0)), QColor(Qt::white));
}

}  // namespace
}  // namespace kx
