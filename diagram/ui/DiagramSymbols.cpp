/*
 * Draws the symbols of the diagram and decides where lines may attach to them. An icon's DrawShape
 * fills the outline through the virtual FillShape, then adds the dots of its connectors and free
 * colours, the picture and the label. The connection points come from CalcConnectionPoints, which
 * caches them by shape size, and the dots, headings and candidate indexes rely on the index order
 * it lays down. PlaceButton holds the two corner buttons to the rules of the shape before the base
 * class takes them over. Drawing also records the restriction markers, which HintAt searches
 * later, so hints match the last full paint. ShapeToDrawObjectClass picks the class for a stored
 * shape.
 */
#include "diagram/ui/DiagramSymbols.h"

#include "diagram/KXSkinController.h"
#include "diagram/KXV5GraphicData.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {

// Each channel loses 40 plus whatever the other two fall short of 40, and stops at 0. White gives
// 215 in each channel; a colour with 255 in the low byte and 0 elsewhere gives 255 - 40 - 40 - 40
// = 135 there and 0 in the others.
int32_t DarkenDotColor(int32_t Color)
{
    const int32_t ch[3] = {Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF};
    int32_t out[3];
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t o1 = ch[(i + 1) % 3], o2 = ch[(i + 2) % 3];
        out[i] = std::max(0, ch[i] - 40 - std::max(0, 40 - o1) - std::max(0, 40 - o2));
    }
    return out[0] | (out[1] << 8) | (out[2] << 16);
}

// The skin's colour comes first, then the one in GraphicData; with neither available the result is
// 0xFEFEFE + 1 = 0xFEFEFF.
int32_t BackgroundPlusOne()
{
    int32_t c = 0xFEFEFE;
    if (KXSkinController() && KXSkinController()->GetSkinColor(QStringLiteral("GUIBackground"), c)) return c + 1;
    if (GraphicData()) c = GraphicData()->GUIBackgroundColor();
    return c + 1;
}

// The 12-pixel disc under the 8-pixel core leaves a background ring 2 pixels wide, which sets the
// dot off from the shape and the line. Pen and brush are restored, so callers can draw on with
// their own.
void DrawConnectionDot(QPainter& P, QPoint pt, int32_t Color, bool Highlighted)
{
    P.save();
    P.setPen(Qt::NoPen);
    if (Highlighted) {
        P.setBrush(ToQColor(BackgroundPlusOne()));
        P.drawEllipse(QRect(pt.x() - 6, pt.y() - 6, 12, 12));
        P.setBrush(ToQColor(Color));
        P.drawEllipse(QRect(pt.x() - 4, pt.y() - 4, 8, 8));
    } else {
        P.setBrush(ToQColor(DarkenDotColor(Color)));
        P.drawEllipse(QRect(pt.x() - 2, pt.y() - 2, 4, 4));
    }
    P.restore();
}

// ---- TV5BaseIcon -----------------------------------------------------------------------

TV5BaseIcon::TV5BaseIcon(QGraphicsItem* Parent) : TPic(Parent) { CalcMargins(); }

void TV5BaseIcon::SetHighlightedConnectionPointIndex(int32_t Value)
{
    if (Value == fHighlightedConnectionPointIndex) return;
    fHighlightedConnectionPointIndex = Value;
    UpdateNeeded();
}

// Hovering changes ShapeInset from 2 to 0 unless the icon is focused, so the shape grows by 4
// pixels each way. The connection points have to follow before the repaint, otherwise the dots
// would sit 2 pixels off the edge.
void TV5BaseIcon::SetHovered(bool Value)
{
    if (Value == fHovered) return;
    fHovered = Value;
    CalcConnectionPoints();
    UpdateNeeded();
}

// The buttons are the outer corners and the inset comes off every side. With buttons at 12 and 112
// and inset 2 the shape starts at 14 and is 96 wide.
QRect TV5BaseIcon::GetShapeRect() const
{
    const int32_t s = ShapeInset();
    const QPoint a = Btn(0), b = Btn(1);
    return QRect(a.x() + s, a.y() + s, b.x() - a.x() - 2 * s, b.y() - a.y() - 2 * s);
}

// The constructor runs this too, so the margin is set from the start. A restriction marker reaches
// 11 pixels from its point, which a margin of 12 still holds.
void TV5BaseIcon::CalcMargins()
{
    SetMargin(12);
    ResizeNeeded();
}

// Out-of-range indexes are clamped to the nearest end, so -1 gives the first point. Before the
// points have been calculated the answer is (0, 0).
QPoint TV5BaseIcon::ConnectionPoint(int32_t idx) const
{
    if (fConnectionPoints.empty()) return QPoint(0, 0);
    return fConnectionPoints[size_t(std::clamp(idx, 0, int32_t(fConnectionPoints.size()) - 1))];
}

// Draws a 22-pixel background disc, an 18-pixel disc in the line's colour, then the condition's
// icon and the frame if those images exist. The point is stored as drawn, with the caller's offset
// already in it, for HintAt to compare with the mouse position.
void TV5BaseIcon::DrawRestrictionMarker(QPainter& P, QPoint pt, TConnectionCondition condition, int32_t lineColor)
{
    P.save();
    P.setPen(Qt::NoPen);
    P.setBrush(ToQColor(BackgroundPlusOne()));
    P.drawEllipse(QRect(pt.x() - 11, pt.y() - 11, 22, 22));
    P.setBrush(ToQColor(lineColor + 1));
    P.drawEllipse(QRect(pt.x() - 9, pt.y() - 9, 18, 18));
    // A QRect made from two points includes both corners, so this one is 19 by 19 pixels and the
    // icon, 2 pixels in on each side, gets 15 by 15.
    const QRect R(QPoint(pt.x() - 9, pt.y() - 9), QPoint(pt.x() + 9, pt.y() + 9));
    const QImage icon = ConnectionConditionIcon(condition);
    if (!icon.isNull()) P.drawImage(R.adjusted(2, 2, -2, -2), icon);
    const QImage frame = ConnectionMarkerFrameIcon();
    if (!frame.isNull()) P.drawImage(R, frame);
    P.restore();
    fRestrictedConnectionList.push_back({pt, condition});
}

// Fits the picture into the button rectangle, centres it and then enforces the icon margin on each
// axis separately. For a 100 by 100 rectangle, margin 0.05 and a 200 by 100 picture, the scale is
// 0.5 and the size 100 by 50. The side gap of 0 is below 5, so the width shrinks to 90; the
// vertical gap of 25 is enough and the height stays. While fBlockResize is set neither picture nor
// label is drawn.
void TV5BaseIcon::DrawIconPicture(QPainter& P)
{
    if (fBlockResize) return;
    if (fPic && !fPic->isNull() && fPic->width() > 0 && fPic->height() > 0) {
        const QRect r(Btn(0), QSize(Btn(1).x() - Btn(0).x(), Btn(1).y() - Btn(0).y()));
        const double s = std::min(double(r.width()) / fPic->width(), double(r.height()) / fPic->height());
        QRect p(r.topLeft(), QSize(int32_t(std::floor(fPic->width() * s)), int32_t(std::floor(fPic->height() * s))));
        const int32_t mx = RoundEven(r.width() * FIconMargins), my = RoundEven(r.height() * FIconMargins);
        const int32_t gx = (r.width() - p.width()) / 2, gy = (r.height() - p.height()) / 2;
        p.translate(gx, gy);
        if (gx < mx) p.adjust(mx - gx, 0, -(mx - gx), 0);
        if (gy < my) p.adjust(0, my - gy, 0, -(my - gy));
        if (p.width() > 0 && p.height() > 0) P.drawImage(p, *fPic);
    }
    DrawLabel(P, fStrings);
}

// Order matters here: later steps paint over earlier ones, and FillShape may change the icon
// margin that DrawIconPicture reads at the end.
void TV5BaseIcon::DrawShape(QPainter& P)
{
    const QColor colour = ToQColor(fColor);
    const QRect r = GetShapeRect();
    // Reset before FillShape, because the circle's FillShape raises it to 0.15 for its own
    // picture.
    FIconMargins = 0.05;
    QColor brush = colour;
    // A site is drawn as an outline: a larger shape in the item's colour, then the normal shape in
    // the background colour on top. The border is 3 pixels wide, or 7 when the icon is skipped.
    if (fDrawAsSite) {
        const int32_t w = SkipIconNextDraw ? 7 : 3;
        FillShape(P, brush, r.adjusted(-w, -w, w, w));
        brush = ToQColor(BackgroundPlusOne());
    }
    FillShape(P, brush, r);
    if (!SkipIconNextDraw) {
        const QPoint off = fTempButtonOffset;
        // Colours that already have a line get no free dot. A connector starting here with an
        // arrow at its start counts as incoming, and the loop further down enters it as outgoing
        // too.
        std::vector<int32_t> connectedIn, connectedOut;
        for (TConnector* c : fConnectorList)
            if (c->Connection2() == this || (c->Connection1() == this && c->Arrow1())) connectedIn.push_back(c->Color());
        auto has = [](const std::vector<int32_t>& v, int32_t c) { return std::find(v.begin(), v.end(), c) != v.end(); };
        if (!InputDotColors.empty() && !fDrawConnectionPoints)
            for (int32_t c : InputDotColors)
                if (!has(connectedIn, c))
                    DrawConnectionDot(P, ConnectionPoint(GetNextAvailableConnectionIndex(qcLeft, c)) + off, c, true);
        // The markers are collected anew on each full draw; without this the list would grow with
        // every repaint and keep hints for lines that are gone.
        fRestrictedConnectionList.clear();
        for (TConnector* c : fConnectorList) {
            if (c->Connection1() != this) continue;
            if (!c->Arrow1() && c->ConnectionIndex1() != -1) {
                const QPoint pt = ConnectionPoint(c->ConnectionIndex1()) + off;
                if (c->ConnectionCondition() != ccNone)
                    DrawRestrictionMarker(P, pt, c->ConnectionCondition(), c->Color());
                else
                    DrawConnectionDot(P, pt, c->Color(), true);
            }
            connectedOut.push_back(c->Color());
        }
        if (!OutputDotColors.empty() && !fDrawConnectionPoints && !fDrawAsSite)
            for (int32_t c : OutputDotColors)
                if (!has(connectedOut, c))
                    DrawConnectionDot(P, ConnectionPoint(GetNextAvailableConnectionIndex(qcRight, c)) + off, c, true);
        DrawIconPicture(P);
    }
    // Both flags hold for one draw only, so a caller sets them again before each draw that should
    // leave something out.
    SkipIconNextDraw = false;
    SkipStringsNextDraw = false;
    if (fDrawConnectionPoints) PaintConnectionPoints(P);
}

// Button 0 is the upper left corner, any other index the lower right one. A move that would leave
// less than 10 pixels of width, or cross the other corner, is dropped and the old position stays.
// For square shapes the height follows the width: with button 0 at (12, 12), a drag to (112, 80)
// becomes (112, 112).
void TV5BaseIcon::PlaceButton(int32_t index, QPoint pt)
{
    const QPoint b0 = Btn(0), b1 = Btn(1);
    if (index != 0) {
        if (std::abs(pt.x() - b0.x()) < 10 || pt.x() <= b0.x()) return;
        if (KeepSquare()) pt.setY(b0.y() + std::abs(pt.x() - b0.x()));
    } else {
        if (std::abs(b1.x() - pt.x()) < 10 || pt.x() >= b1.x()) return;
        if (KeepSquare()) pt.setY(b1.y() - std::abs(b1.x() - pt.x()));
    }
    TPic::PlaceButton(index, pt);
}

// Placing the second button where it already is applies the square rule again before the base
// class computes the bounds. OnSizeChange comes last, so its listener runs after that.
void TV5BaseIcon::RecalcBounds()
{
    PlaceButton(1, Btn(1));
    TPic::RecalcBounds();
    if (OnSizeChange) OnSizeChange(this);
}

void TV5BaseIcon::PaintConnectionPoints(QPainter& P)
{
    for (int32_t i = 0; i < int32_t(fConnectionPoints.size()); ++i) {
        if (i == fHighlightedConnectionPointIndex)
            DrawConnectionDot(P, fConnectionPoints[size_t(i)], HighlightedConnectionPointColor, true);
        else
            DrawConnectionDot(P, fConnectionPoints[size_t(i)], fColor, false);
    }
}

// The distance is compared squared and strictly: a mouse 6 and 8 pixels away gives 36 + 64 = 100
// and misses. Where markers overlap, the one drawn last wins.
QString TV5BaseIcon::HintAt(QPoint pt) const
{
    QString hint = fStrings.isEmpty() ? QString() : fStrings.at(0);
    for (const TRestrictedConnectionPoint& r : fRestrictedConnectionList)
        if (SquaredDistance(r.Position, pt) < 100)
            hint = ConnectionConditionHint(r.RestrictionType)
                       .replace(QLatin1String("%s"), QCoreApplication::translate("KXV5GUIGraphics", "Production"));
    return hint;
}

void TV5BaseIcon::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    TPic::hoverEnterEvent(event);
    SetHovered(true);
}

void TV5BaseIcon::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    TPic::hoverLeaveEvent(event);
    SetHovered(false);
}

// The tooltip depends on the position within the icon, so it is set again on every move.
void TV5BaseIcon::MouseMoved(QPoint pt, Qt::MouseButtons buttons)
{
    TPic::MouseMoved(pt, buttons);
    setToolTip(HintAt(pt));
}

// ---- squares and circles --------------------------------------------------------------

void TV5Square::FillShape(QPainter& P, const QColor& Brush, QRect r)
{
    const int32_t radius = GraphicData() ? GraphicData()->ShapeCornerSize() : 10;
    FillRoundedRectangle(P, Brush, r, Qt::transparent, radius);
}

// Lays out five points per side, clockwise: 0 to 4 along the top, 5 to 9 down the right, 10 to 14
// back along the bottom, 15 to 19 up the left. A width of 96 puts the top ones 16, 32, 48, 64 and
// 80 pixels from the left edge. They are recomputed only when the size changes, but listeners are
// told each time.
void TV5Square::CalcConnectionPoints()
{
    const QRect r = GetShapeRect();
    const int32_t W = r.width(), H = r.height();
    if (W != fConPointWidth || H != fConPointHeight) {
        SetConnectionPointCount(20);
        const int32_t q = 2 * fPen.Width, s = ShapeInset(), mX = fXMargin, mY = fYMargin;
        for (int32_t i = 0; i < 5; ++i) {
            fConnectionPoints[size_t(i)] = QPoint(r.left() + W / 6 + (i * W) / 6, r.top());
            fConnectionPoints[size_t(5 + i)] = QPoint(W + mX - q + s, r.top() + H / 6 + (i * H) / 6);
            fConnectionPoints[size_t(10 + i)] = QPoint(r.left() + W - W / 6 - (i * W) / 6, H + mY - q + s);
            fConnectionPoints[size_t(15 + i)] = QPoint(r.left(), r.top() + H - H / 6 - (i * H) / 6);
        }
        fConPointWidth = W;
        fConPointHeight = H;
    }
    if (OnConnectionPointsChanged) OnConnectionPointsChanged(this);
}

// Asks for one free point per direction and leaves out any answer that is the last index.
void TV5Square::GetCandidateConnectionIndexes(std::vector<int32_t>& indexes, int32_t colour) const
{
    indexes.clear();
    for (int32_t h = qcLeft; h <= qcBottomLeft; ++h) {
        const int32_t idx = GetNextAvailableConnectionIndex(TQuadConnection(h), colour);
        if (idx != fNumberOfConnectionPoints - 1) indexes.push_back(idx);
    }
}

void TV5Circle::FillShape(QPainter& P, const QColor& Brush, QRect r)
{
    P.save();
    P.setPen(Qt::NoPen);
    P.setBrush(Brush);
    P.drawEllipse(r);
    P.restore();
    // A square inscribed in a circle leaves about 15 percent on each side, so the wider margin
    // keeps the picture's corners roughly within the round shape.
    FIconMargins = 0.15;
}

// Spreads the points evenly around the ellipse. With 20 points the angle is 18 * i - 126 degrees
// and y grows downwards, so index 2 is the top, 7 the right, 12 the bottom and 17 the left. Each
// run of five is thus centred on one side, which GetConnectionHeading relies on.
void TV5Circle::CalcConnectionPoints()
{
    const QRect r = GetShapeRect();
    const int32_t W = r.width(), H = r.height();
    if (W != fConPointWidth || H != fConPointHeight) {
        SetConnectionPointCount(20);
        const int32_t s = ShapeInset();
        const int32_t cx = W / 2 + fXMargin + s, cy = H / 2 + fYMargin + s;
        const int32_t n = fNumberOfConnectionPoints;
        for (int32_t i = 0; i < n; ++i) {
            const double a = (18.0 * (i - 1) - (18 + 18 * (n / 4))) * std::numbers::pi / 180;
            fConnectionPoints[size_t(i)] =
                QPoint(cx + RoundEven((W / 2) * std::cos(a)), cy + RoundEven((H / 2) * std::sin(a)));
        }
        fConPointWidth = W;
        fConPointHeight = H;
    }
    if (OnConnectionPointsChanged) OnConnectionPointsChanged(this);
}

TQuadConnection TV5Circle::GetConnectionHeading(int32_t idx) const
{
    const int32_t k = fNumberOfConnectionPoints / 4;
    if (idx < k) return qcTop;
    if (idx < 2 * k) return qcRight;
    if (idx < 3 * k) return qcBottom;
    if (idx < 4 * k) return qcLeft;
    return qcTop;
}

// ---- TConnectionBus --------------------------------------------------------------------

TConnectionBus::TConnectionBus(QGraphicsItem* Parent) : TSolidWithText(Parent)
{
    // The bus keeps the margins its orientation gives; its buttons start as a new
    // object with margin 2 has them.
    SetMargin(2);
    Btn(0) = QPoint(3, 3);
    Btn(1) = QPoint(fWidth - 3, fHeight - 3);
    // The orientation starts as horizontal, so this call is a real change and sets the vertical
    // margins; with an equal value SetOrientation would return at once.
    SetIsHorizontal(false);
    fPen.Width = 1;
    fPadding = 4;
    fTextLabelVisible = false;
    SaveSizeInfo();
    UpdateNeeded();
}

void TConnectionBus::SetHighlightedConnectionPointIndex(int32_t Value)
{
    if (Value == fHighlightedConnectionPointIndex) return;
    fHighlightedConnectionPointIndex = Value;
    UpdateNeeded();
}

// A vertical bar takes its side margin from the zoom, 38 pixels at 100 percent and 57 at 150.
void TConnectionBus::SetOrientation(TOrientation Value)
{
    if (Value == fOrientation) return;
    fOrientation = Value;
    if (Value == oHorizontal)
        SetMargins(5, 12);
    else
        SetMargins(VerticalSideMargin(), 5);
    UpdateNeeded();
}

// The bar lies centred on the line between the buttons, with BusThickness to each side: 10 pixels
// thick at zoom 100. The cross position comes from button 0 alone, as PlaceButton gives both
// buttons the same one.
QRect TConnectionBus::BarRect() const
{
    const int32_t t = BusThickness();
    const QPoint b0 = Btn(0), b1 = Btn(1);
    if (IsHorizontal()) return QRect(b0.x(), b0.y() - t, b1.x() - b0.x(), 2 * t);
    return QRect(b0.x() - t, b0.y(), 2 * t, b1.y() - b0.y());
}

// Odd indexes lie on the top or left side and even ones opposite, matching the pairs
// CalcConnectionPoints writes.
TQuadConnection TConnectionBus::GetConnectionHeading(int32_t idx) const
{
    if (idx % 2 != 0) return IsHorizontal() ? qcTop : qcLeft;
    return IsHorizontal() ? qcBottom : qcRight;
}

// The longer extent of the drag decides the orientation, and a tie gives a vertical bar. With
// button 0 at (3, 3), a drag of button 1 to (10, 5) is horizontal as 7 exceeds 2; 7 pixels are too
// short, so the button lands at (23, 3).
void TConnectionBus::PlaceButton(int32_t index, QPoint pt)
{
    const QPoint b0 = Btn(0), b1 = Btn(1);
    int32_t dx, dy;
    if (index != 0) {
        dx = std::max(0, pt.x() - b0.x());
        dy = std::max(0, pt.y() - b0.y());
    } else {
        dx = std::max(0, b1.x() - pt.x());
        dy = std::max(0, b1.y() - pt.y());
    }
    SetIsHorizontal(dy < dx);
    // At least 20 pixels along the bar, the cross coordinate of the other button.
    if (IsHorizontal()) {
        if (index != 0) {
            if (!(std::abs(b0.x() - pt.x()) > 19 && b0.x() < pt.x())) pt.setX(b0.x() + 20);
            pt.setY(b0.y());
        } else {
            if (!(std::abs(b1.x() - pt.x()) > 19 && pt.x() < b1.x())) pt.setX(b1.x() - 20);
            pt.setY(b1.y());
        }
    } else {
        if (index != 0) {
            if (!(std::abs(b0.y() - pt.y()) > 19 && b0.y() < pt.y())) pt.setY(b0.y() + 20);
            pt.setX(b0.x());
        } else {
            if (!(std::abs(b1.y() - pt.y()) > 19 && pt.y() < b1.y())) pt.setY(b1.y() - 20);
            pt.setX(b1.x());
        }
    }
    TSolidWithText::PlaceButton(index, pt);
}

void TConnectionBus::RecalcBounds()
{
    if (fBtnCount > 1) PlaceButton(1, Btn(1));
    TSolidWithText::RecalcBounds();
}

void TConnectionBus::CalcConnectionPoints()
{
    const QRect r = BarRect();
    const int32_t len = IsHorizontal() ? r.width() : r.height();
    // The length is first brought back to 100 percent zoom, so an index keeps its relative place
    // when zoomed. A bar of 200 pixels at zoom 200 counts as 100 and has 800 points, 400 per side.
    const int32_t n = std::max(2, (len * 100 / std::max(1, fZoomInPercent)) * 8);
    if (r.width() != fConPointWidth || r.height() != fConPointHeight || n != fNumberOfConnectionPoints) {
        SetConnectionPointCount(n);
        // A shorter bar has fewer points, so the attached connectors are held to the new last
        // index.
        for (TConnector* c : fConnectorList) c->LimitRawIndexAt(this, n - 1);
        // With a single pair m - 1 would be 0, so the divisor is kept at 1 or more.
        const int32_t m = n / 2, d = std::max(1, m - 1), t = BusThickness();
        for (int32_t g = 0; g < m; ++g) {
            if (IsHorizontal()) {
                const int32_t x = r.left() + RoundEven(double(g) * (r.width() - 1) / d);
                fConnectionPoints[size_t(2 * g)] = QPoint(x, r.top() + 2 * t);
                fConnectionPoints[size_t(2 * g + 1)] = QPoint(x, r.top());
            } else {
                const int32_t y = r.top() + RoundEven(double(g) * (r.height() - 1) / d);
                fConnectionPoints[size_t(2 * g)] = QPoint(r.left() + 2 * t, y);
                fConnectionPoints[size_t(2 * g + 1)] = QPoint(r.left(), y);
            }
        }
        fConPointWidth = r.width();
        fConPointHeight = r.height();
    }
    if (OnConnectionPointsChanged) OnConnectionPointsChanged(this);
}

void TConnectionBus::PaintConnectionPoints(QPainter& P)
{
    for (int32_t i = 0; i < int32_t(fConnectionPoints.size()); ++i)
        DrawConnectionDot(P, fConnectionPoints[size_t(i)], fColor, i == fHighlightedConnectionPointIndex);
}

// Offers both sides at every fourth position, about one pixel apart at zoom 100, whatever the
// colour. With 800 points the last pair is 792 and 793.
void TConnectionBus::GetCandidateConnectionIndexes(std::vector<int32_t>& indexes, int32_t) const
{
    indexes.clear();
    for (int32_t i = 0; i < fNumberOfConnectionPoints - 1; i += 8) {
        indexes.push_back(i);
        indexes.push_back(i + 1);
    }
}

void TConnectionBus::DrawShape(QPainter& P)
{
    FillRoundedRectangle(P, ToQColor(fColor), BarRect(), Qt::transparent, 2);
    // Without any points the clamp below would have an upper bound under its lower one, so the
    // dots are left out.
    if (!SkipStringsNextDraw && fNumberOfConnectionPoints > 0)
        for (TConnector* c : fConnectorList) {
            if (c->Connection1() != this) continue;
            const int32_t idx = c->ConnectionIndex1();
            if (idx == -1) continue;
            const QPoint pt = fConnectionPoints[size_t(std::clamp(idx, 0, fNumberOfConnectionPoints - 1))];
            DrawConnectionDot(P, pt + fTempButtonOffset, c->Color(), true);
        }
    DrawLabel(P, fStrings);
}

// ---- shapes ----------------------------------------------------------------------------

TDrawObjectClass ShapeToDrawObjectClass(TGraphicalShapes Shape)
{
    // The default shape is resolved before the switch. Stored values the switch does not list end
    // up as a circle, and each call of Create makes a new object that the caller takes over.
    if (Shape == gsKXV5Default) Shape = GraphicData() ? GraphicData()->DefaultKXV5Shape() : gsKXV5Circle;
    switch (Shape) {
    case gsKXV5Square: return {QStringLiteral("TV5Square"), [] { return new TV5Square; }};
    case gsKXV5Rectangle: return {QStringLiteral("TV5Rectangle"), [] { return new TV5Rectangle; }};
    case gsKXV5Ellipse: return {QStringLiteral("TV5Ellipse"), [] { return new TV5Ellipse; }};
    case gsConnectionBus: return {QStringLiteral("TConnectionBus"), [] { return new TConnectionBus; }};
    default: return {QStringLiteral("TV5Circle"), [] { return new TV5Circle; }};
    }
}

}  // namespace kx
