/*
 * Draws and routes the diagram's connector lines: a base with arrows and end texts, a connector
 * that attaches its two ends to solids, and two drawn shapes, straight and cornered. Setting a
 * connection or an index picks the connection points, moves the end buttons and queues a deferred
 * resize. The straight line strokes from button to button. The cornered line derives a six-point
 * route from its ends, the headings there and one draggable corner, which is kept as a fraction so
 * that it follows the ends. Buttons are in client coordinates, so anything shared between items is
 * compared in screen coordinates.
 */
#include "diagram/ui/DrawLines.h"

#include "diagram/KXSkinController.h"
#include "diagram/KXV5GraphicData.h"

#include <QtCore/QMetaObject>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
// These helpers may run before the graphic data exists and then fall back to fixed values, so a
// line can be drawn without it.
int32_t LineWidth() { return GraphicData() ? GraphicData()->LineWidth() : 3; }
int32_t CornerSize() { return GraphicData() ? GraphicData()->CornerSize() : 8; }
bool UseFuelBus() { return GraphicData() && GraphicData()->UseFuelBusInCurrentProject(); }
QPoint LastRightClick() { return GraphicData() ? GraphicData()->LastRightClick() : QPoint(0, 0); }
QPoint Floor(QPointF p) { return QPoint(int32_t(std::floor(p.x())), int32_t(std::floor(p.y()))); }
double Distance(QPoint a, QPoint b) { return std::sqrt(double(SquaredDistance(a, b))); }

// The line texts take the skin's text colour when there is one.
void TakeTextColour(QPainter& P)
{
    // Without a skin colour the pen stays as the caller left it, so the text is drawn in the
    // line's own colour.
    P.setBrush(Qt::NoBrush);
    int32_t c;
    if (KXSkinController() && KXSkinController()->GetSkinColor(QStringLiteral("GeneralText"), c))
        P.setPen(ToQColor(c));
}

// The triangle has its tip at the line's end, its base 10 pixels back and 8 pixels to either side.
// From (0, 0) to the tip (100, 0), u is (1, 0), the base is (90, 0) and the other two corners are
// (90, -8) and (90, 8).
void FillArrowHead(QPainter& P, QPoint from, QPoint tip, const QColor& colour)
{
    const QPointF u = UnitVector(from, tip);
    const QPointF v(u.y(), -u.x());
    const QPoint base(tip.x() - RoundEven(8 * u.x() * 1.25), tip.y() - RoundEven(8 * u.y() * 1.25));
    const QPoint w(RoundEven(8 * v.x()), RoundEven(8 * v.y()));
    P.save();
    P.setPen(Qt::NoPen);
    P.setBrush(colour);
    P.drawPolygon(QPolygon({tip, base + w, base - w}));
    P.restore();
}

QColor LineColour(const TPenEx& Pen) { return ToQColor(Pen.Color == -1 ? 0 : Pen.Color); }
}  // namespace

// ---- TBaseLine -------------------------------------------------------------------------

TBaseLine::TBaseLine(QGraphicsItem* Parent) : TDrawObject(Parent)
{
    fFont.setFamily(QStringLiteral("Arial"));
    fFontHeight = 10;
    fFont.setPixelSize(10);
    CalcMargins();
    fDistinctiveLastBtn = true;
    // Qt stacks siblings by z value and the default is 0, so lines lie above sibling items that
    // keep the default.
    setZValue(1);
}

void TBaseLine::SetArrow1(bool Value)
{
    if (Value == fArrow1) return;
    fArrow1 = Value;
    CalcMargins();
}

void TBaseLine::SetArrow2(bool Value)
{
    if (Value == fArrow2) return;
    fArrow2 = Value;
    CalcMargins();
}

// Unlike the arrow setters these do not compare with the old value: each call works out the
// margins again and asks for an update.
#define KX_LINE_SETTER(Name, Field, Type)  \
    void TBaseLine::Name(Type Value)       \
    {                                      \
        Field = Value;                     \
        CalcMargins();                     \
        UpdateNeeded();                    \
    }
KX_LINE_SETTER(SetStartText, fStartText, const QString&)
KX_LINE_SETTER(SetEndText, fEndText, const QString&)
KX_LINE_SETTER(SetStartTextVisible, fStartTextVisible, bool)
KX_LINE_SETTER(SetEndTextVisible, fEndTextVisible, bool)
KX_LINE_SETTER(SetStartTextPlacement, fStartTextPlacement, TConnectorTextPlacement)
KX_LINE_SETTER(SetEndTextPlacement, fEndTextPlacement, TConnectorTextPlacement)
#undef KX_LINE_SETTER

void TBaseLine::CalcMargins()
{
    // The base margin is set first and the tests below only raise it, so the order matters. A pen
    // width of 3 with an arrow needs at least 8, and a visible text of height 10 needs at least
    // 15. The height is taken as an absolute value because RelativeZoom sets negative ones.
    TDrawObject::CalcMargins();
    if (fArrow1 || fArrow2) {
        if (fXMargin < fPen.Width + 5) SetMargin(fPen.Width + 5);
        ResizeNeeded();
    }
    if ((fStartTextVisible && !fStartText.isEmpty()) || (fEndTextVisible && !fEndText.isEmpty())) {
        if (fXMargin < std::abs(fFontHeight) + 5) SetMargin(std::abs(fFontHeight) + 5);
        ResizeNeeded();
    }
}

// ---- TConnector ------------------------------------------------------------------------

TConnector::TConnector(QGraphicsItem* Parent) : TBaseLine(Parent) { ConnectionConditions.Include(ccNone); }

TConnector::~TConnector()
{
    // Detaching goes through the setters so that neither solid keeps this connector in its list
    // after it is gone.
    SetConnection1(nullptr);
    SetConnection2(nullptr);
}

// End is a reference to one of the two connection fields. It is cleared before the old solid is
// told, so that the test on both fields sees only what is still attached. A new solid that cannot
// connect leaves the end free, since the old one has already been let go.
void TConnector::SetConnection(TSolid*& End, TSolid* Value)
{
    if (End) {
        TSolid* old = End;
        End = nullptr;
        // The other end may hold the same solid: it stays listed there.
        if (fConnection1 != old && fConnection2 != old) old->RemoveConnector(this);
    }
    if (Value && Value->fCanConnect) {
        End = Value;
        Value->AddConnector(this);
        if (!fBlockResize) UpdateConnectionPoints();
    }
    ResizeNeeded();
}

void TConnector::SetConnection1(TSolid* Value) { SetConnection(fConnection1, Value); }
void TConnector::SetConnection2(TSolid* Value) { SetConnection(fConnection2, Value); }

void TConnector::SolidDestroyed(TSolid* Solid)
{
    // With the same solid on both ends, the first call only clears its end and the second one
    // takes the connector off the solid's list.
    if (fConnection1 == Solid) SetConnection1(nullptr);
    if (fConnection2 == Solid) SetConnection2(nullptr);
}

// Solid must be attached to one of the ends, because whatever is not the first connection is
// treated as the second. The field is written directly, so no points move and no handler is
// called.
void TConnector::LimitRawIndexAt(const TSolid* Solid, int32_t Max)
{
    if (fConnection1 == Solid)
        fConnectionIndex1 = std::min(fConnectionIndex1, Max);
    else
        fConnectionIndex2 = std::min(fConnectionIndex2, Max);
}

// A user index wins and is returned as it is. Otherwise an open index (-1) is first resolved by
// distance when the project uses a fuel bus, so this read can move buttons and call
// OnConnectionIndexChange. The stored index is then limited to the solid's points: 5 on a solid
// with 4 points gives 3, while the field keeps 5.
int32_t TConnector::ConnectionIndex1()
{
    if (fUserConnectionIndex1 != -1) return fUserConnectionIndex1;
    const int32_t raw = fConnectionIndex1;
    if (raw == -1 && UseFuelBus()) SetConnectionIndexesBasedOnShortestDistance();
    if (fConnection1) return std::min(fConnectionIndex1, fConnection1->NumberOfConnectionPoints() - 1);
    return raw;
}

int32_t TConnector::ConnectionIndex2()
{
    if (fUserConnectionIndex2 != -1) return fUserConnectionIndex2;
    const int32_t raw = fConnectionIndex2;
    if (raw == -1 && UseFuelBus()) SetConnectionIndexesBasedOnShortestDistance();
    if (fConnection2) return std::min(fConnectionIndex2, fConnection2->NumberOfConnectionPoints() - 1);
    return raw;
}

void TConnector::SetConnectionIndex1(int32_t Value)
{
    // The early return also ends the recursion that could arise when a handler sets the same index
    // again.
    if (Value == fConnectionIndex1) return;
    fConnectionIndex1 = Value;
    UpdateConnectionPoints();
    ResizeNeeded();
    if (OnConnectionIndexChange) OnConnectionIndexChange(this);
}

void TConnector::SetConnectionIndex2(int32_t Value)
{
    if (Value == fConnectionIndex2) return;
    fConnectionIndex2 = Value;
    UpdateConnectionPoints();
    ResizeNeeded();
    if (OnConnectionIndexChange) OnConnectionIndexChange(this);
}

// Setting -1 hands the choice back to the automatic index, as ConnectionIndex1 reads it.
void TConnector::SetUserConnectionIndex1(int32_t Value)
{
    if (Value == fUserConnectionIndex1) return;
    fUserConnectionIndex1 = Value;
    if (IsConnected() && !fBlockResize) UpdateConnectionPoints();
    ResizeNeeded();
    if (OnConnectionIndexChange) OnConnectionIndexChange(this);
}

void TConnector::SetUserConnectionIndex2(int32_t Value)
{
    if (Value == fUserConnectionIndex2) return;
    fUserConnectionIndex2 = Value;
    if (IsConnected() && !fBlockResize) UpdateConnectionPoints();
    ResizeNeeded();
    if (OnConnectionIndexChange) OnConnectionIndexChange(this);
}

void TConnector::SetAutoOrientation(bool Value)
{
    if (Value == fAutoOrientation) return;
    fAutoOrientation = Value;
    if (IsConnected() && !fBlockResize) UpdateConnectionPoints();
}

TConnectionCondition TConnector::ConnectionCondition() const
{
    // The set is reduced to a single value. Both restrictions together count as the multiple one;
    // otherwise the highest member wins, so the result depends on the order of the enumeration's
    // values.
    if (ConnectionConditions.Contains(ccNoStorage) && ConnectionConditions.Contains(ccNoTransmission))
        return ccMultipleRestrictions;
    for (int32_t c = ccMultipleRestrictions; c >= ccNone; --c)
        if (ConnectionConditions.Contains(TConnectionCondition(c))) return TConnectionCondition(c);
    return ccNone;
}

// Tries each pair of candidate points and keeps the closest one on the screen, leaving out points
// that another connector of the same solid holds. Both indexes become 0 when no pair is left.
void TConnector::SetConnectionIndexesBasedOnShortestDistance()
{
    if (!fConnection1 || !fConnection2) return;
    std::vector<int32_t> L1, L2;
    fConnection1->GetCandidateConnectionIndexes(L1, fColor);
    fConnection2->GetCandidateConnectionIndexes(L2, fColor);
    auto usedByOther = [this](const TSolid* s, int32_t idx) {
        for (const TConnector* c : s->ConnectorList())
            if (c != this && s->GetConnectionIdx(c) == idx) return true;
        return false;
    };
    float best = 1e8f;
    int32_t bi = 0, bj = 0;
    for (int32_t i : L1) {
        if (usedByOther(fConnection1, i)) continue;
        for (int32_t j : L2) {
            if (usedByOther(fConnection2, j)) continue;
            const float d = std::sqrt(float(SquaredDistance(fConnection1->GetConnectionScreenPoint(i),
                                                            fConnection2->GetConnectionScreenPoint(j))));
            if (d < best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    }
    // The first setter already updates the connection points, which may fill an open second index
    // for the moment; the second setter then puts the chosen one in place.
    SetConnectionIndex1(bi);
    SetConnectionIndex2(bj);
}

void TConnector::MarkResizePending()
{
    // The flag folds repeated requests into one queued call until it is cleared. With this object
    // as the context, Qt drops the call if the connector is destroyed first.
    if (fReSizeNeeded) return;
    fReSizeNeeded = true;
    QMetaObject::invokeMethod(this, [this] { ApplyPendingResize(); }, Qt::QueuedConnection);
}

// Fills indexes that are still -1, looking first to the right of the first solid and to the left
// of the second. All three items must be in a scene, as screen points are needed next. The fields
// are written directly, because the setters would call UpdateConnectionPoints again. A failure at
// the second end leaves the first index filled.
bool TConnector::ResolveOpenIndexes()
{
    if (!scene() || !fConnection1 || !fConnection2 || !fConnection1->scene() || !fConnection2->scene()) return false;
    if (fConnectionIndex1 == -1) {
        fConnectionIndex1 = fConnection1->GetNextAvailableConnectionIndex(qcRight, fColor);
        if (fConnectionIndex1 == -1) return false;
    }
    if (fConnectionIndex2 == -1) {
        fConnectionIndex2 = fConnection2->GetNextAvailableConnectionIndex(qcLeft, fColor);
        if (fConnectionIndex2 == -1) return false;
    }
    return true;
}

void TConnector::UpdateConnectionPoints()
{
    if (!ResolveOpenIndexes()) return;
    if (ConnectToConnectionPoints)
        AttachToConnectionPoints();
    else if (QuadPtConnect)
        ConnectToQuadPoints();
    else {
        // Without fixed points each end goes to the spot on its solid that is closest to the other
        // solid's middle.
        const QPoint c1 = fConnection1->ClientToScreen(fConnection1->ObjectMidPoint());
        const QPoint c2 = fConnection2->ClientToScreen(fConnection2->ObjectMidPoint());
        PlaceButton(0, ScreenToClient(fConnection1->ClosestScreenPt(c2)));
        PlaceButton(fBtnCount - 1, ScreenToClient(fConnection2->ClosestScreenPt(c1)));
    }
    MarkResizePending();
}

void TConnector::AttachToConnectionPoints()
{
    // While an inner button is being dragged the ends stay where they are.
    if (fPressedBtnIdx >= 1 && fPressedBtnIdx <= fBtnCount - 2) return;
    if (!fConnection1 || !fConnection2) return;
    const QPoint p1 = ScreenToClient(fConnection1->GetConnectionScreenPoint(ConnectionIndex1()));
    const QPoint p2 = ScreenToClient(fConnection2->GetConnectionScreenPoint(ConnectionIndex2()));
    if (fBlockResize) return;
    PlaceButton(0, p1);
    PlaceButton(fBtnCount - 1, p2);
}

// Chooses facing sides from the middles of the solids. With A at (0, 0) and B at (100, 20) the
// distance is mainly horizontal, so the line leaves A on the right and enters B on the left. The
// buttons are written directly, which leaves the corner of a cornered line to the next BuildPath.
void TConnector::ConnectToQuadPoints()
{
    const QPoint A = fConnection1->ClientToScreen(fConnection1->ObjectMidPoint());
    const QPoint B = fConnection2->ClientToScreen(fConnection2->ObjectMidPoint());
    TQuadConnection q1, q2;
    if (IsMoreHorizontal(A, B)) {
        q1 = A.x() < B.x() ? qcRight : qcLeft;
        q2 = A.x() < B.x() ? qcLeft : qcRight;
    } else {
        q1 = A.y() < B.y() ? qcBottom : qcTop;
        q2 = A.y() < B.y() ? qcTop : qcBottom;
    }
    Btn(0) = ScreenToClient(fConnection1->QuadScreenPt(q1));
    Btn(fBtnCount - 1) = ScreenToClient(fConnection2->QuadScreenPt(q2));
}

bool TConnector::GetCanMove() const
{
    return fFocused && !IsConnected() && !LockStartButton && !LockEndButton;
}

bool TConnector::IsValidBtnDown(int32_t BtnIdx) const
{
    // An attached end is placed by its solid, so only a free and unlocked end can be grabbed;
    // inner buttons always can.
    if (BtnIdx == 0) return !fConnection1 && !LockStartButton;
    if (BtnIdx == fBtnCount - 1) return !fConnection2 && !LockEndButton;
    return true;
}

void TConnector::RelativeZoom(int32_t, int32_t NewZoomInPercent, bool adjustBounds)
{
    // The factor is relative to the zoom held now, which must not be zero, and not to the ignored
    // first argument. Going from 100 to 150 gives 1.5 and a font height of -15.
    const double f = double(NewZoomInPercent) / fZoomInPercent;
    if (adjustBounds) {
        for (int32_t i = 0; i < fBtnCount; ++i) {
            if (i == 0 && fConnection1 && fConnection1->IsContinuousConnectionSurface()) continue;
            if (i == fBtnCount - 1 && fConnection2 && fConnection2->IsContinuousConnectionSurface()) continue;
            const QPoint p = ClientToScreen(Btn(i));
            Btn(i) = ScreenToClient(QPoint(RoundEven(p.x() * f), RoundEven(p.y() * f)));
        }
    }
    // The new zoom must be stored before the bounds are worked out, since the stub length of a
    // cornered line depends on it, and the font height before the margins, which read it.
    fZoomInPercent = NewZoomInPercent;
    SetFontHeight(RoundEven(NewZoomInPercent / 100.0 * -10));
    CalcMargins();
    RecalcBounds();
    ResizeNeeded();
}

void TConnector::Resized()
{
    TBaseLine::Resized();
    // A new size shifts the client coordinates, so attached ends are placed again. Code that sets
    // the bounds itself holds fBlockResize to keep this from running.
    if (IsConnected() && !fBlockResize) UpdateConnectionPoints();
}

void TConnector::MouseMoved(QPoint pt, Qt::MouseButtons buttons)
{
    TBaseLine::MouseMoved(pt, buttons);
    if (fPressedBtnIdx != -1) {
        // The button next to an attached end has been dragged, so that end may have to move too;
        // moving a connected line as a whole leaves this out.
        if (!(fMoving && IsConnected()) &&
            ((fPressedBtnIdx == 1 && fConnection1) || (fPressedBtnIdx == fBtnCount - 2 && fConnection2)))
            UpdateConnectionPoints();
        if (OnObjectBeingMoved) OnObjectBeingMoved(this);
    }
    ResizeNeeded();
}

// ---- TV5StraightLine -------------------------------------------------------------------

TV5StraightLine::TV5StraightLine(QGraphicsItem* Parent) : TConnector(Parent) { SaveSizeInfo(); }

void TV5StraightLine::SetButtonCount(int32_t Value)
{
    // Two ends are the least a line can have. Shrink refuses to go below two, so a smaller target
    // would never end the second loop.
    Value = std::max(Value, 2);
    while (fBtnCount < Value) Grow(false);
    while (fBtnCount > Value) Shrink(-1, false);
}

// Adds a button in the middle of the segment nearest the last right click, measured as the sum of
// the distances to its two buttons. With buttons at x = 0, 100 and 200 and a click at 150 the sums
// are 200 and 100, so the new button goes to index 2 at x = 150.
bool TV5StraightLine::Grow(bool)
{
    const int32_t N = fBtnCount;
    AllocateButtons(N + 1, true);
    const QPoint M = ScreenToClient(LastRightClick());
    int32_t chosen = -1;
    double best = 10000;
    for (int32_t k = 0; k <= N - 2; ++k) {
        const double d = float(Distance(M, Btn(k))) + float(Distance(M, Btn(k + 1)));
        if (d < best) {
            best = d;
            chosen = k;
        }
    }
    // When no sum is below the starting limit a middle position is used. The result lies between 1
    // and N - 1, so both neighbours read below exist.
    const int32_t a = chosen >= 0 ? chosen + 1 : (N + 1) / 2;
    for (int32_t i = N; i > a; --i) Btn(i) = Btn(i - 1);
    Btn(a) = MidPoint(Btn(a - 1), Btn(a + 1));
    ResizeNeeded();
    return true;
}

// A connected line loses the inner button nearest the last right click, because its ends belong to
// the solids. A free line loses an end instead, the first or the last as TopEnd says. The first
// argument is not used.
bool TV5StraightLine::Shrink(int32_t, bool TopEnd)
{
    const int32_t count = fBtnCount;
    if (count < 3) return false;
    const QPoint M = ScreenToClient(LastRightClick());
    int32_t a = count / 2;
    double best = 10000;
    for (int32_t i = 1; i <= count - 2; ++i) {
        const double d = float(Distance(M, Btn(i)));
        if (d < best) {
            best = d;
            a = i;
        }
    }
    if (!IsConnected()) a = TopEnd ? 0 : count - 1;
    // The point is erased before the count is reduced, so that the points behind it move down
    // instead of the last one being cut off.
    fBtnPoints.erase(fBtnPoints.begin() + a);
    AllocateButtons(count - 1, true);
    ResizeNeeded();
    return true;
}

void TV5StraightLine::DrawShape(QPainter& P)
{
    const int32_t n = fBtnCount;
    const QPoint first = Btn(0), last = Btn(n - 1);
    // The ends are pulled back by the arrow gap only while the line and the texts are drawn, so
    // that the flat stroke stops behind the arrow's tip.
    if (fArrow2) Btn(n - 1) = PointBefore(Btn(n - 2), Btn(n - 1), ArrowGap());
    if (fArrow1) Btn(0) = PointBefore(Btn(1), Btn(0), ArrowGap());
    const QColor c = LineColour(fPen);
    P.save();
    P.setPen(QPen(c, LineWidth(), Qt::SolidLine, Qt::FlatCap));
    for (int32_t i = 0; i + 1 < n; ++i) P.drawLine(Btn(i), Btn(i + 1));
    TakeTextColour(P);
    if (fStartTextVisible && !fStartText.isEmpty()) {
        const QPointF u = UnitVector(Btn(0), Btn(1));
        const QPoint anchor(Btn(0).x() + int32_t(std::floor(7 * u.x())), Btn(0).y() + int32_t(std::floor(7 * u.y())));
        DrawLineText(P, anchor, Btn(1), fStartTextPlacement, fStartText);
    }
    if (fEndTextVisible && !fEndText.isEmpty()) DrawLineText(P, Btn(n - 1), Btn(n - 2), fEndTextPlacement, fEndText);
    // The real ends must be back before the arrow heads are drawn, as their tips belong there, and
    // because the buttons are the line's stored geometry.
    Btn(0) = first;
    Btn(n - 1) = last;
    if (fArrow2) FillArrowHead(P, Btn(n - 2), Btn(n - 1), c);
    if (fArrow1) FillArrowHead(P, Btn(1), Btn(0), c);
    P.restore();
}

// ---- TV5CornerLine ---------------------------------------------------------------------

TV5LinePiece MakeLinePiece(QPoint start, QPoint corner, QPoint end, int32_t CornerSize)
{
    TV5LinePiece p;
    p.startPt = start;
    p.cornerPt = corner;
    p.endPt = end;
    // The radius is kept at least one pixel shorter than either leg, so a leg of 5 pixels limits
    // it to 4.
    int32_t r = CornerSize, dirX = 0, dirY = 0;
    // The end leg comes last and sets the direction when both legs run along one axis. For (0, 0),
    // (50, 0), (100, 0) both corner points fall on (58, 0) and the line simply goes on.
    for (const QPoint pt : {start, end}) {
        if (corner.x() != pt.x()) {
            dirX = corner.x() > pt.x() ? 1 : -1;
            r = std::min(r, std::abs(corner.x() - pt.x()) - 1);
        }
        if (corner.y() != pt.y()) {
            dirY = corner.y() > pt.y() ? 1 : -1;
            r = std::min(r, std::abs(corner.y() - pt.y()) - 1);
        }
    }
    auto at = [&](QPoint pt, int32_t k) {
        if (corner == pt) {
            p.isStraight = true;
            return corner;
        }
        if (corner.x() == pt.x()) return QPoint(corner.x(), corner.y() - r * dirY * k);
        return QPoint(corner.x() - r * dirX * k, corner.y());
    };
    p.cornerStart = at(start, 1);
    p.cornerEnd = at(end, 1);
    p.ArcStart = at(start, 2);
    p.ArcEnd = at(end, 2);
    // This is the box corner opposite the bend: one arc point gives its x and the other its y.
    p.antiCorner = QPoint(0, 0);
    for (const QPoint a : {p.ArcStart, p.ArcEnd}) {
        if (a.x() != corner.x())
            p.antiCorner.setX(a.x());
        else if (a.y() != corner.y())
            p.antiCorner.setY(a.y());
    }
    p.ArcPoint = QPoint(std::min(corner.x(), p.antiCorner.x()), std::min(corner.y(), p.antiCorner.y()));
    const int32_t w = 2 * std::abs(p.cornerStart.x() - p.cornerEnd.x());
    const int32_t h = 2 * std::abs(p.cornerStart.y() - p.cornerEnd.y());
    // The angle follows from which corner of the box holds the bend, counted clockwise from three
    // o'clock. In the example above the bend (50, 0) is the top right corner, which gives 269: the
    // arc runs from the top of the circle to its right side.
    if (corner == p.ArcPoint)
        p.StartAngle = 179;
    else if (corner == p.ArcPoint + QPoint(w, 0))
        p.StartAngle = 269;
    else if (corner == p.ArcPoint + QPoint(w, h))
        p.StartAngle = 359;
    else if (corner == p.ArcPoint + QPoint(0, h))
        p.StartAngle = 89;
    else
        p.StartAngle = 0;
    auto diagonal = [&](QPoint q) { return q.x() != corner.x() && q.y() != corner.y(); };
    // The rounding only works for legs parallel to the axes; a slanted leg is drawn with a sharp
    // corner.
    p.NonRounded = diagonal(end) || diagonal(start);
    return p;
}

namespace {
// A piece draws its first leg and its bend. The second leg is left to the next piece, which starts
// at cornerEnd, so only the last piece draws it.
void DrawLinePiece(QPainter& P, const TV5LinePiece& p, bool isLast)
{
    if (p.NonRounded) {
        P.drawLine(p.startPt, p.cornerPt);
        P.drawLine(p.cornerPt, isLast ? p.endPt : p.cornerEnd);
        return;
    }
    P.drawLine(p.startPt, p.cornerStart);
    if (isLast) P.drawLine(p.cornerEnd, p.endPt);
    if (p.isStraight) {
        P.drawLine(p.cornerStart, p.cornerEnd);
        return;
    }
    // Qt counts angles in sixteenths of a degree. The sweep of 92 from a start one degree early
    // overlaps each leg by a degree, so no gap shows at the joins.
    const int32_t w = 2 * std::abs(p.cornerStart.x() - p.cornerEnd.x());
    const int32_t h = 2 * std::abs(p.cornerStart.y() - p.cornerEnd.y());
    // Clockwise on the screen in the vector library, counter-clockwise in Qt.
    P.drawArc(QRect(p.ArcPoint.x(), p.ArcPoint.y(), w, h), -p.StartAngle * 16, -92 * 16);
}
}  // namespace

TV5CornerLine::TV5CornerLine(QGraphicsItem* Parent) : TConnector(Parent)
{
    // The three buttons are the two ends and, at index 1, the corner that the user drags.
    AllocateButtons(3, true);
    QuadPtConnect = true;
    Btn(0) = QPoint(fXMargin, fYMargin);
    Btn(2) = QPoint(fWidth - fXMargin, fHeight - fYMargin);
    Btn(1) = ObjectMidPoint();
}

// A free end has no solid to ask and takes the internal heading. For an attached end the index
// lookup may first resolve an open index.
QPointF TV5CornerLine::Heading1()
{
    return HeadingVector(fConnection1 ? fConnection1->GetConnectionHeading(ConnectionIndex1())
                                      : fInternalConnectionHeading);
}

QPointF TV5CornerLine::Heading2()
{
    return HeadingVector(fConnection2 ? fConnection2->GetConnectionHeading(ConnectionIndex2())
                                      : fInternalConnectionHeading);
}

// The stub is the straight run out of a solid before the first bend: 26 pixels at 100 percent, 13
// at 50.
int32_t TV5CornerLine::StubLength() const { return RoundEven(fZoomInPercent / 100.0 * 26); }

void TV5CornerLine::GetStubPoints(QPoint& S, QPoint& E)
{
    const int32_t s = StubLength();
    S = Floor(QPointF(Btn(0)) + s * Heading1());
    E = Floor(QPointF(Btn(fBtnCount - 1)) + s * Heading2());
}

// Stores the corner as its share of the way between the two stub points, so that it keeps its
// relative place when the solids move. With stubs at x = 100 and 200 a corner at 125 is stored as
// 0.25. Stubs on the same coordinate give 0.5, which avoids dividing by zero.
void TV5CornerLine::CaptureCornerState()
{
    if (fBtnCount <= 2) return;
    QPoint S, E;
    GetStubPoints(S, E);
    const QPoint C = Btn(1);
    fCornerAlongX = S.x() == E.x() ? 0.5 : std::clamp(double(C.x() - S.x()) / double(E.x() - S.x()), 0.0, 1.0);
    fCornerAlongY = S.y() == E.y() ? 0.5 : std::clamp(double(C.y() - S.y()) / double(E.y() - S.y()), 0.0, 1.0);
    fCornerAlongValid = true;
}

void TV5CornerLine::PlaceCornerFromState()
{
    if (fBtnCount <= 2) return;
    QPoint S, E;
    GetStubPoints(S, E);
    if (!fCornerAlongValid) CaptureCornerState();
    // Only one axis can be chosen, the other is held midway between the stubs. If the second stub
    // moves from 200 to 300, the stored 0.25 puts the corner at x = 150.
    if (IsWide())
        Btn(1) = QPoint(S.x() + RoundEven(fCornerAlongX * (E.x() - S.x())), MidPoint(S, E).y());
    else
        Btn(1) = QPoint(MidPoint(S, E).x(), S.y() + RoundEven(fCornerAlongY * (E.y() - S.y())));
}

void TV5CornerLine::BuildPath()
{
    const int32_t s = StubLength();
    fPathPtns.assign(6, QPoint(0, 0));
    // While a solid still awaits its resize its end is not final, so the corner is left where it
    // is.
    const bool awaiting = (fConnection1 && fConnection1->AwaitingResize()) ||
                          (fConnection2 && fConnection2->AwaitingResize());
    if (!awaiting) PlaceCornerFromState();
    const QPoint P0 = Btn(0), P5 = Btn(fBtnCount - 1), C = Btn(std::min(1, fBtnCount - 1));
    const QPoint P1 = Floor(QPointF(P0) + s * Heading1());
    const QPoint P4 = Floor(QPointF(P5) + s * Heading2());
    fPathPtns[0] = P0;
    fPathPtns[1] = P1;
    fPathPtns[4] = P4;
    fPathPtns[5] = P5;
    // The two middle points share the corner's x on a wide line and its y on a tall one. From (0,
    // 0) heading right to (200, 100) heading left, with the corner at x = 100, the route is (0,
    // 0), (26, 0), (100, 0), (100, 100), (174, 100), (200, 100).
    if (IsWide()) {
        fPathPtns[2] = QPoint(C.x(), P1.y());
        fPathPtns[3] = QPoint(C.x(), P4.y());
    } else {
        fPathPtns[2] = QPoint(P1.x(), C.y());
        fPathPtns[3] = QPoint(P4.x(), C.y());
    }
    fReCalcNeeded = false;
}

void TV5CornerLine::UpdateConnectionPoints()
{
    TConnector::UpdateConnectionPoints();
    // The ends may have moved, so the stored route no longer matches and the next drawing builds
    // it again.
    fReCalcNeeded = true;
}

// Puts the corner midway between the stubs and stores that as its state, so a later move of the
// ends keeps it centred.
void TV5CornerLine::ResetBtnPoints()
{
    QPoint S, E;
    GetStubPoints(S, E);
    if (fBtnCount > 2) Btn(1) = MidPoint(S, E);
    fCornerAlongX = fCornerAlongY = 0.5;
    fCornerAlongValid = true;
}

void TV5CornerLine::DrawButton(QPainter& P, QPoint pt, int32_t index, bool pressed, bool distinctive)
{
    if (index != 1) {
        TConnector::DrawButton(P, pt, index, pressed, distinctive);
        return;
    }
    // The button may be painted before the line has built its first route, and the stub points are
    // read below.
    if (fPathPtns.size() < 6) BuildPath();
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(Qt::NoPen);
    P.setBrush(ToQColor(fColor));
    P.drawEllipse(QPointF(pt), 8, 8);
    P.setBrush(Qt::white);
    const QPointF c(pt);
    auto triangle = [&](QPointF axis, QPointF side) {
        P.drawPolygon(QPolygonF({c + 6 * axis, c + 1.6 * axis + 4.4 * side, c + 1.6 * axis - 4.4 * side}));
    };
    const QPoint P1 = fPathPtns[1], P4 = fPathPtns[4];
    // The triangles show where the corner can be dragged: sideways on a wide line, up and down on
    // a tall one. A triangle is left out when the corner already stands level with the stub on
    // that side.
    if (IsWide()) {
        if (P4.x() != pt.x()) triangle({1, 0}, {0, 1});
        if (P1.x() != pt.x()) triangle({-1, 0}, {0, 1});
    } else {
        if (P4.y() != pt.y()) triangle({0, 1}, {1, 0});
        if (P1.y() != pt.y()) triangle({0, -1}, {1, 0});
    }
    P.restore();
}

void TV5CornerLine::IncludeTextBox(int32_t& l, int32_t& t, int32_t& r, int32_t& b, QPoint P, QPoint Q,
                                   const QString& Text) const
{
    if (Text.isEmpty() || P == Q) return;
    const QFontMetrics fm(fFont);
    const double w = fm.horizontalAdvance(Text) + 5, h = fm.height();
    // The text runs along the segment and may lie on either side of it, so the box reaches one
    // text height both ways from the line.
    const QPointF u = UnitVector(P, Q), n(-u.y(), u.x());
    const QPointF p(P);
    for (const QPointF q : {p, p + w * u + h * n, p + w * u - h * n, p + h * n, p - h * n}) {
        const int32_t x = RoundEven(q.x()), y = RoundEven(q.y());
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
}

void TV5CornerLine::RecalcBounds()
{
    BuildPath();
    if (fPathPtns.empty()) return;
    int32_t l = fPathPtns[0].x(), t = fPathPtns[0].y(), r = l, b = t;
    for (const QPoint& p : fPathPtns) {
        l = std::min(l, p.x());
        t = std::min(t, p.y());
        r = std::max(r, p.x());
        b = std::max(b, p.y());
    }
    if (fStartTextVisible) IncludeTextBox(l, t, r, b, fPathPtns[0], fPathPtns[1], fStartText);
    if (fEndTextVisible) IncludeTextBox(l, t, r, b, fPathPtns[5], fPathPtns[4], fEndText);
    // Buttons and item are shifted by opposite amounts, so the line stays put on the screen. With
    // l = -20 and a margin of 8 the buttons move right by 28 and the item's left edge moves left
    // by 28.
    OffsetButtonPoints(fXMargin - l, fYMargin - t);
    const int32_t nl = fLeft + l - fXMargin, nt = fTop + t - fYMargin;
    const int32_t nw = r - l + 2 * fXMargin, nh = b - t + 2 * fYMargin;
    if (nl != fLeft || nt != fTop || nw != fWidth || nh != fHeight) {
        SetBitmapSize(nw, nh);
        // Held while the bounds change, so that Resized does not attach the ends again in the
        // middle of it.
        TBlockResizeGuard hold(*this);
        SetBounds(nl, nt, nw, nh);
    }
    SaveSizeInfo();
    ClearResizeNeeded();
    // The route was built before the buttons were shifted and is still in the old client
    // coordinates.
    fReCalcNeeded = true;
    UpdateNeeded();
}

void TV5CornerLine::DrawShape(QPainter& P)
{
    const bool offset = fTempButtonOffset.x() + fTempButtonOffset.y() != 0;
    if (fReCalcNeeded || offset) BuildPath();
    // A copy is shortened for the arrows; the stored route keeps the true ends, which the arrow
    // heads take as their tips.
    std::vector<QPoint> pts = fPathPtns;
    if (pts.size() < 6) return;
    if (fArrow2) pts[5] = PointBefore(pts[4], pts[5], ArrowGap());
    if (fArrow1) pts[0] = PointBefore(pts[1], pts[0], ArrowGap());
    const int32_t corner = CornerSize();
    std::vector<TV5LinePiece> pieces;
    QPoint start = pts[0];
    for (size_t i = 0; i < 4; ++i) {
        // Six points have four inner bends. Each piece starts where the previous bend ended, so
        // the radius is limited by what is left of the leg.
        pieces.push_back(MakeLinePiece(start, pts[i + 1], pts[i + 2], corner));
        start = pieces.back().cornerEnd;
    }
    const QColor c = LineColour(fPen);
    P.save();
    P.setPen(QPen(c, LineWidth(), Qt::SolidLine, Qt::FlatCap));
    P.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < pieces.size(); ++i) DrawLinePiece(P, pieces[i], i + 1 == pieces.size());
    TakeTextColour(P);
    if (fStartTextVisible && !fStartText.isEmpty()) {
        const QPointF u = UnitVector(pts[0], pts[1]);
        const QPoint anchor(pts[0].x() + int32_t(std::floor(5 * u.x())), pts[0].y() + int32_t(std::floor(5 * u.y())));
        DrawLineText(P, anchor, pts[1], fStartTextPlacement, fStartText);
    }
    if (fEndTextVisible && !fEndText.isEmpty()) DrawLineText(P, pts[5], pts[4], fEndTextPlacement, fEndText);
    if (fArrow2) FillArrowHead(P, fPathPtns[4], fPathPtns[5], c);
    if (fArrow1) FillArrowHead(P, fPathPtns[1], fPathPtns[0], c);
    P.restore();
    // A route built with the buttons shifted for another canvas is not this item's own.
    if (offset) fReCalcNeeded = true;
}

void TV5CornerLine::PlaceButton(int32_t index, QPoint clientPt)
{
    if (DuringZoom || index < 0 || index >= fBtnCount) return;
    if (clientPt == Btn(index)) return;
    const int32_t last = fBtnCount - 1;
    if (index == 0 || index == last) {
        Btn(index) = clientPt;
        const TSolid* end = index == 0 ? fConnection1 : fConnection2;
        // The attached solid has yet to settle, so the end moves but the corner waits, as in
        // BuildPath.
        if (end && end->AwaitingResize()) return;
    }
    Btn(index) = clientPt;
    // A dragged corner is stored first and then placed from that state, which clamps it between
    // the stubs and centres it on the other axis.
    if (index > 0 && index < last) CaptureCornerState();
    PlaceCornerFromState();
}

}  // namespace kx
