/*
 * Keeps diagram objects as scene items that are drawn once into an off-screen image and repainted
 * from it until something marks the image stale. Size and button points follow each other: moving
 * a button leads to RecalcBounds, which fits the bounds around the buttons, while a new size from
 * outside leads to Resized, which scales the buttons from a saved snapshot. The resize block keeps
 * one of these directions from triggering the other. Changes set flags, and a queued call or the
 * next paint does the work. Solids add connection points on their rim and tell their attached
 * lines when they move or change size, and the text and picture classes build on them.
 */
#include "diagram/ui/DrawObjects.h"

#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DrawLines.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QMetaObject>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {

// Red sits in the low byte and blue in the third, so 0xF0CAA6 gives red 0xA6, green 0xCA and blue
// 0xF0. Anything above the low 24 bits is ignored.
QColor ToQColor(int32_t Color) { return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF); }

// Uses the current floating-point rounding mode, which by default sends ties to the even
// neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int32_t RoundEven(double Value) { return int32_t(std::nearbyint(Value)); }

QRect ButtonRect(QPoint pt, int32_t size)
{
    // A QRect built from two points includes both, so the width is 2 * size + 1 and right() is
    // pt.x() + size. DrawButton and BtnIdxFromPt both count on these edges.
    return QRect(QPoint(pt.x() - size, pt.y() - size), QPoint(pt.x() + size, pt.y() + size));
}

namespace {
// The bitmaps are cleared to this value; every drawn pixel differs from it.
constexpr QRgb TransparentPixel = 0;

}  // namespace

// Tries the exact pixel first, then a square of tolerance pixels around it. A point just outside
// the image can still hit, because the square is clipped to the image and not rejected.
bool BitmapHitTest(const QImage& Bitmap, int32_t x, int32_t y, int32_t tolerance)
{
    const QRect all = Bitmap.rect();
    if (all.contains(x, y) && Bitmap.pixel(x, y) != TransparentPixel) return true;
    if (tolerance < 1) return false;
    // When the square misses the image, the intersection is empty and the loops below do not run.
    const QRect r = QRect(QPoint(x - tolerance, y - tolerance), QPoint(x + tolerance, y + tolerance)) & all;
    for (int32_t j = r.top(); j <= r.bottom(); ++j)
        for (int32_t i = r.left(); i <= r.right(); ++i)
            if (Bitmap.pixel(i, j) != TransparentPixel) return true;
    return false;
}

// The products are taken in 64 bits: a difference of 50000 already squares to 2500000000, more
// than int32_t holds.
int64_t SquaredDistance(QPoint p, QPoint q)
{
    const int64_t dx = q.x() - p.x(), dy = q.y() - p.y();
    return dx * dx + dy * dy;
}

// Gives radians from 0 up to 2 * pi, counter-clockwise as seen on the screen; the y difference is
// reversed because screen y grows downwards. A point straight above gives pi / 2, one straight
// below 3 * pi / 2, and two equal points pi / 2.
float AngleTo(QPoint from, QPoint to)
{
    constexpr float pi = std::numbers::pi_v<float>;
    if (from.x() == to.x()) return to.y() - from.y() < 1 ? pi / 2 : 3 * pi / 2;
    float a = std::atan2(float(from.y() - to.y()), float(to.x() - from.x()));
    if (a < 0) a += 2 * pi;
    return a;
}

// Treats both pairs as endless lines, so the result may lie outside the segments. With a=(0,0),
// b=(10,10), c=(0,10), d=(10,0) the slopes are 1 and -1, the offsets 0 and 10, and x = (0 - 10) /
// (-1 - 1) = 5, which gives (5,5). On false, pt is left at (0,0).
bool LineIntersection(QPoint a, QPoint b, QPoint c, QPoint d, QPoint& pt)
{
    pt = QPoint(0, 0);
    // The slope of c-d exists only when c-d is not vertical: two vertical lines have no
    // intersection, and a vertical c-d is met at its X.
    const bool cdVertical = d.x() == c.x();
    float g = 0, h = 0;
    if (!cdVertical) {
        g = float(d.y() - c.y()) / float(d.x() - c.x());
        h = float(c.y()) - g * float(c.x());
    }
    if (a.x() == b.x()) {
        if (cdVertical) return false;
        pt = QPoint(a.x(), RoundEven(double(a.x()) * g + h));
        return true;
    }
    const float l = float(b.y() - a.y()) / float(b.x() - a.x());
    const float n = float(a.y()) - l * float(a.x());
    if (cdVertical) {
        pt = QPoint(c.x(), RoundEven(double(c.x()) * l + n));
        return true;
    }
    // Equal slopes mean parallel or identical lines; going on would divide by zero.
    if (l == g) return false;
    const double x = (double(n) - h) / (double(g) - l);
    pt = QPoint(RoundEven(x), RoundEven(l * x + n));
    return true;
}

// Vectors have length 1 with y pointing down, hence the factor of about 0.707 on the diagonals. A
// value outside the cases gives the zero vector.
QPointF HeadingVector(TQuadConnection quad)
{
    constexpr double r = std::numbers::sqrt2 / 2;
    switch (quad) {
    case qcLeft: return {-1, 0};
    case qcTopLeft: return {-r, -r};
    case qcTop: return {0, -1};
    case qcTopRight: return {r, -r};
    case qcRight: return {1, 0};
    case qcBottomRight: return {r, r};
    case qcBottom: return {0, 1};
    case qcBottomLeft: return {-r, r};
    }
    return {0, 0};
}

// Integer division drops the half towards zero: 1 and 2 give 1, -1 and -2 give -1.
QPoint MidPoint(QPoint a, QPoint b) { return QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2); }

QPointF UnitVector(QPoint from, QPoint to)
{
    // Equal points have no direction; the zero vector avoids a division by zero, and callers get
    // no shift from it.
    if (from == to) return {0, 0};
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    const double len = std::sqrt(dx * dx + dy * dy);
    return {dx / len, dy / len};
}

// Steps back from the end of a line towards its start: from (0,0) to (10,0) with distance 3 gives
// (7,0). Equal points return that same point, whatever the distance.
QPoint PointBefore(QPoint from, QPoint to, int32_t distance)
{
    QPointF u(0, 0);
    if (from != to) {
        const float dx = float(to.x() - from.x()), dy = float(to.y() - from.y());
        const float len = std::sqrt(dx * dx + dy * dy);
        u = QPointF(dx / len, dy / len);
    }
    return QPoint(to.x() - RoundEven(distance * u.x()), to.y() - RoundEven(distance * u.y()));
}

// The slope must be strictly below 1, so an exact diagonal counts as not horizontal. The vertical
// test also covers equal points and guards the division.
bool IsMoreHorizontal(QPoint a, QPoint b)
{
    if (a.x() == b.x()) return false;
    return std::fabs(double(b.y() - a.y()) / double(b.x() - a.x())) < 1;
}

// Text is both input and output: it keeps the part that fits and Rest receives the remainder. The
// cut falls after the last blank or control character within the fitting part, or inside the word
// if there is none. If "ab cd ef" has room for 7 characters, the blank at position 5 is found,
// Text becomes "ab cd" and Rest "ef".
void SplitTextToWidth(const QFont& Font, QString& Text, QString& Rest, int32_t MaxWidth)
{
    Rest.clear();
    if (Text.isEmpty()) return;
    const QFontMetrics fm(Font);
    qsizetype n = 0;
    while (n < Text.size() && fm.horizontalAdvance(Text.left(n + 1)) <= MaxWidth) ++n;
    if (n == Text.size()) return;
    // Not even one character fits. Rest then holds the whole text again, and WrapText recognises
    // this by its unchanged length.
    if (n == 0) {
        Rest = Text;
        Text.clear();
        return;
    }
    qsizetype p = n;
    for (qsizetype i = n; i >= 1; --i)
        if (Text.at(i - 1).unicode() <= 32) {
            p = i;
            break;
        }
    // Blanks at the cut are skipped so that the next line does not start with them. The limit of
    // size - 1 leaves at least one character in Rest.
    qsizetype s = p;
    while (s < Text.size() - 1 && Text.at(s) == QLatin1Char(' ')) ++s;
    Rest = Text.mid(s);
    Text = Text.left(p);
    while (Text.endsWith(QLatin1Char(' '))) Text.chop(1);
}

QStringList WrapText(const QFont& Font, const QString& Text, int32_t MaxWidth)
{
    QStringList lines;
    QString rest = Text;
    while (!rest.isEmpty()) {
        // The text goes in as a separate copy because SplitTextToWidth clears Rest before it reads
        // Text; one string for both would be lost.
        QString line = rest;
        const qsizetype before = rest.size();
        SplitTextToWidth(Font, line, rest, MaxWidth);
        if (rest.size() >= before) {
            // Nothing fitted: one character per line keeps the wrapping finite.
            line = rest.left(1);
            rest = rest.mid(1);
        }
        lines << line;
    }
    return lines;
}

// Replaces the contents of Path instead of adding to them. The corner diameter is limited to the
// shorter side, so a large value rounds a small rectangle as far as it can.
void AddRoundedRectangle(QPainterPath& Path, QRect Rect, int32_t Diameter)
{
    int32_t W = Rect.width(), H = Rect.height();
    const int32_t d = std::min({Diameter, W, H});
    Path = QPainterPath();
    int32_t a = d;
    // Diameter 20 uses a 21 pixel arc box and takes the extra pixel off the sides. For a width of
    // 100 the right box starts at 99 - 20 - 1 = 78 and ends at 99, the same edge that a diameter
    // of 10 reaches with 89 + 10.
    if (d == 20) {
        a = 21;
        --W;
        --H;
    }
    // The vector library counts angles clockwise on the screen, Qt counter-clockwise.
    QRectF sq(Rect.x(), Rect.y(), a, a);
    // Starts at the left end of the top-left corner and runs clockwise. arcTo first draws a
    // straight line from the current point to the arc's start, and that is how the sides between
    // the corners appear.
    Path.arcMoveTo(sq, -180);
    Path.arcTo(sq, -180, -90);
    sq.translate(W - d - 1, 0);
    Path.arcTo(sq, -270, -90);
    sq.translate(0, H - d - 1);
    Path.arcTo(sq, 0, -90);
    sq.translate(-(W - d - 1), 0);
    Path.arcTo(sq, -90, -90);
    Path.closeSubpath();
}

void FillRoundedRectangle(QPainter& P, const QColor& Brush, QRect Rect, const QColor& Outline, int32_t Radius)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // The helper takes a diameter, so the radius is doubled here.
    AddRoundedRectangle(path, Rect, 2 * Radius);
    P.save();
    P.setPen(QPen(Outline, 1));
    P.setBrush(Brush);
    P.drawPath(path);
    P.restore();
}

// x and y give the top-left corner of the text before rotation, whereas drawText wants the
// baseline; the ascent makes up the difference. Moving the origin before rotating makes the text
// turn about (x, y) and not about the painter's origin.
void TextOutRotated(QPainter& P, int32_t x, int32_t y, int32_t angle, const QString& Text)
{
    P.save();
    P.translate(x, y);
    P.rotate(angle);
    P.drawText(0, QFontMetrics(P.font()).ascent(), Text);
    P.restore();
}

// Writes Text along the line from anchor to toward, beginning 5 pixels from the anchor. Equal
// points give no direction, so nothing is drawn.
void DrawLineText(QPainter& P, QPoint anchor, QPoint toward, TConnectorTextPlacement placement, const QString& Text)
{
    if (anchor == toward) return;
    const QPointF u = UnitVector(anchor, toward);
    double theta = std::atan2(u.y(), u.x()) * 180 / std::numbers::pi;
    const QFontMetrics fm(P.font());
    const double W = fm.horizontalAdvance(Text), H = fm.height();
    QPointF start, n;
    // A line that runs to the left would put its text upside down. The text then starts at its far
    // end and is turned by another 180 degrees: with W = 40 it starts 45 pixels along the line and
    // reads back to 5 pixels from the anchor. In both branches n points to the upper side of the
    // letters.
    if (theta >= -90 && theta <= 90) {
        start = QPointF(anchor) + 5 * u;
        n = QPointF(u.y(), -u.x());
    } else {
        start = QPointF(anchor) + (W + 5) * u;
        theta += 180;
        n = QPointF(-u.y(), u.x());
    }
    // start is the top-left corner of the text, so placing it above needs a lift by the full
    // height, below a gap of 2, and on the line half the height plus 1: for H = 14 that is 8.
    switch (placement) {
    case tcpAboveLine: start += H * n; break;
    case tcpBelowLine: start -= 2 * n; break;
    case tcpOnLine: start += (int32_t(H) / 2 + 1) * n; break;
    }
    TextOutRotated(P, RoundEven(start.x()), RoundEven(start.y()), RoundEven(theta), Text);
}

// ---- TDrawObject ---------------------------------------------------------------------

TBlockResizeGuard::TBlockResizeGuard(TDrawObject& Obj) : FObj(Obj), FOld(Obj.BlockResize()) { Obj.SetBlockResize(true); }
// Puts back the earlier value and not plain false, so an inner guard does not release the block an
// outer one still holds.
TBlockResizeGuard::~TBlockResizeGuard() { FObj.SetBlockResize(FOld); }

TDrawObject::TDrawObject(QGraphicsItem* Parent) : QGraphicsObject(Parent)
{
    setAcceptHoverEvents(true);
    fFont.setPixelSize(11);
    AllocateButtons(2, true);
    fSavedInfo.ZoomAsPercent = 100;
    // The image gets its size before the bounds do. Resized then finds both equal and returns
    // before it scales buttons from a snapshot that does not exist yet.
    SetBitmapSize(100, 100);
    SetBounds(0, 0, 100, 100);
    TDrawObject::CalcMargins();
    // Half the pen width rounded up, 2 for a pen of 3, so that the stroke around the outermost
    // points stays within the margin.
    const int32_t h = fPen.Width / 2 + (fPen.Width % 2);
    Btn(0) = QPoint(h + fXMargin, h + fYMargin);
    Btn(1) = QPoint(fWidth - fXMargin - h, fHeight - fYMargin - h);
    fUpdateNeeded = true;
}

TDrawObject::~TDrawObject() = default;

// An equal size keeps the old pixels, so RedrawBitmap has to clear them itself. A new QImage
// starts with undefined contents and is filled at once; negative sizes become 0, which gives a
// null image.
void TDrawObject::SetBitmapSize(int32_t w, int32_t h)
{
    if (fBitmap.width() == w && fBitmap.height() == h) return;
    fBitmap = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    fBitmap.fill(TransparentPixel);
}

void TDrawObject::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    const bool changed = ALeft != fLeft || ATop != fTop || AWidth != fWidth || AHeight != fHeight;
    if (changed) {
        // Qt must hear of a new bounding rectangle before the size fields change, or the scene
        // would keep stale areas. A plain move needs no such call, since setPos reports it.
        if (AWidth != fWidth || AHeight != fHeight) prepareGeometryChange();
        fLeft = ALeft;
        fTop = ATop;
        fWidth = AWidth;
        fHeight = AHeight;
        setPos(ALeft, ATop);
        // Runs for a plain move as well. The base version then has nothing to scale, but the
        // TSolid version uses the call to bring its attached lines along.
        Resized();
    }
    if ((fMoving || fPressedBtnIdx != -1) && OnObjectBeingMoved) OnObjectBeingMoved(this);
}

// Without Reallocate a smaller count keeps the spare points, and a later increase up to
// fRealBtnCount finds them again. fBtnPoints may therefore be longer than fBtnCount, and loops
// must stop at fBtnCount.
void TDrawObject::AllocateButtons(int32_t Count, bool Reallocate)
{
    if (Count < 1) throw Exception(QStringLiteral("Not enough buttons"));
    fBtnCount = Count;
    if (Reallocate || Count > fRealBtnCount) {
        fBtnPoints.resize(size_t(Count));
        fSavedInfo.SavedPts.resize(size_t(Count));
        fRealBtnCount = Count;
    }
}

// clientPt is in the object's own coordinates. RecalcBounds may shift both the object and its
// buttons, so the stored point can differ from clientPt afterwards, though its place in the
// diagram is kept.
bool TDrawObject::SetButtonFromIdx(int32_t BtnIdx, QPoint clientPt)
{
    const bool ok = BtnIdx >= 0 && BtnIdx < fBtnCount;
    if (ok) Btn(BtnIdx) = clientPt;
    RecalcBounds();
    return ok;
}

QPoint TDrawObject::GetButtonFromIdx(int32_t idx) const
{
    return idx >= 0 && idx < fBtnCount ? Btn(idx) : QPoint(0, 0);
}

// Finds a button only while the object has the focus. The search runs from the last button down,
// because paint draws the last one on top. With ignoreDisabled, buttons that IsValidBtnDown
// refuses are skipped. For fBtnSize 4 and a button at x = 50, the hits run from 46 to 53.
bool TDrawObject::BtnIdxFromPt(QPoint pt, bool ignoreDisabled, int32_t& BtnIdx) const
{
    BtnIdx = -1;
    if (!fFocused) return false;
    for (int32_t i = fBtnCount - 1; i >= 0; --i) {
        const QRect r = ButtonRect(Btn(i), fBtnSize);
        // Left and top edges inside, right and bottom outside.
        if (pt.x() >= r.left() && pt.x() < r.right() && pt.y() >= r.top() && pt.y() < r.bottom() &&
            (!ignoreDisabled || IsValidBtnDown(i))) {
            BtnIdx = i;
            return true;
        }
    }
    return false;
}

bool TDrawObject::MoveBtnTo(int32_t BtnIdx, QPoint screenPt)
{
    const QPoint p = ScreenToClient(screenPt);
    const bool ok = CanMoveButton(BtnIdx, p);
    if (ok) PlaceButton(BtnIdx, p);
    ResizeNeeded();
    return ok;
}

bool TDrawObject::PointOverObject(QPoint ScreenPt)
{
    const QPoint p = ScreenToClient(ScreenPt);
    if (!QRect(0, 0, fWidth, fHeight).contains(p)) return false;
    // Goes through Bitmap() so that a stale image is redrawn before its pixels are read.
    const QImage& b = Bitmap();
    if (!b.rect().contains(p) || b.isNull()) return false;
    // The pixel in the bottom-right corner stands for the background: the point counts as over the
    // object when its pixel differs from that one.
    return b.pixel(p) != b.pixel(b.width() - 1, b.height() - 1);
}

void TDrawObject::ApplyPendingResize()
{
    // A direct RecalcBounds may have cleared the flag since this call was queued; then there is
    // nothing left to do.
    if (fReSizeNeeded) RecalcBounds();
}

void TDrawObject::BackgroundChanged()
{
    UpdateNeeded();
    ResizeNeeded();
}

// Builds the name from the class name without its first letter and the lowest free number, so
// TV5StraightLine gives V5StraightLine1. Names are compared without regard to case. An object
// outside a scene, or one that already has a name, is left alone.
bool TDrawObject::AssignDefaultName()
{
    if (!scene() || !fName.isEmpty()) return false;
    const QString base = ClassName().mid(1);
    QStringList taken;
    for (QGraphicsItem* it : scene()->items())
        if (auto* o = dynamic_cast<TDrawObject*>(it); o && o != this) taken << o->Name().toLower();
    for (int32_t n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken.contains(candidate.toLower())) {
            fName = candidate;
            return true;
        }
    }
}

void TDrawObject::SetButtonSize(int32_t Value)
{
    if (Value == fBtnSize) return;
    fBtnSize = Value;
    // The margin must hold a whole button around the outermost points, so it depends on the button
    // size.
    CalcMargins();
}

void TDrawObject::SetColor(int32_t Value)
{
    if (Value == fColor) return;
    fColor = Value;
    UpdateNeeded();
}

void TDrawObject::SetPen(const TPenEx& Value)
{
    fPen = Value;
    CalcMargins();
    UpdateNeeded();
}

void TDrawObject::SetFont(const QFont& Value)
{
    fFont = Value;
    UpdateNeeded();
    ResizeNeeded();
}

void TDrawObject::SetFontHeight(int32_t Value)
{
    fFontHeight = Value;
    // fFontHeight keeps its sign, while the font gets the absolute value and at least 1, since Qt
    // rejects pixel sizes of 0 or less.
    fFont.setPixelSize(std::max(1, std::abs(Value)));
    UpdateNeeded();
    ResizeNeeded();
}

void TDrawObject::SetCanFocus(bool Value)
{
    if (Value == fCanFocus) return;
    fCanFocus = Value;
    // An object that can no longer take the focus must not keep it. SetFocused refuses only the
    // value true in this state, so the call goes through.
    if (!Value) SetFocused(false);
}

void TDrawObject::SetFocused(bool Value)
{
    if (Value == fFocused || (Value && !fCanFocus)) return;
    fFocused = Value;
    // The handler runs after the field has changed and so sees the new state.
    if (FocusChangedEvent) FocusChangedEvent(this);
    update();
}

const QImage& TDrawObject::Bitmap()
{
    if (fUpdateNeeded) RedrawBitmap();
    return fBitmap;
}

void TDrawObject::RedrawBitmap()
{
    SetBitmapSize(fWidth, fHeight);
    // SetBitmapSize returns early for an equal size, so the old drawing has to be wiped here.
    fBitmap.fill(TransparentPixel);
    // A width or height of 0 gives a null image, on which no painter can be opened.
    if (!fBitmap.isNull()) {
        QPainter p(&fBitmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        Draw(p, 0, 0);
    }
    fUpdateNeeded = false;
}

void TDrawObject::OffsetButtonPoints(int32_t dx, int32_t dy)
{
    for (int32_t i = 0; i < fBtnCount; ++i) Btn(i) += QPoint(dx, dy);
}

// While the resize block is held, a request is dropped and not kept for later. Passing this object
// as the context makes Qt discard the queued call if the object is deleted first.
void TDrawObject::ResizeNeeded()
{
    if (fBlockResize) return;
    if (!fReSizeNeeded) {
        fReSizeNeeded = true;
        // One recalculation for any number of changes, on the next turn of the loop.
        QMetaObject::invokeMethod(this, [this] { ApplyPendingResize(); }, Qt::QueuedConnection);
    }
    update();
}

void TDrawObject::UpdateNeeded()
{
    fUpdateNeeded = true;
    update();
}

void TDrawObject::CalcMargins()
{
    // Either the pen or the button decides, whichever reaches further: a pen of 3 needs 2 + 2 = 4,
    // a button size of 4 needs 6, so the margin is 6.
    const int32_t h = fPen.Width / 2 + (fPen.Width % 2);
    SetMargin(std::max(h + 2, fBtnSize + 2));
    ResizeNeeded();
}

// Takes the snapshot from which Resized and Zoom scale. During a transform it stays frozen, so
// repeated zoom steps start from the same original and rounding errors do not add up.
void TDrawObject::SaveSizeInfo()
{
    if (fSavedInfo.isTransforming) return;
    fSavedInfo.SavedLeft = fLeft;
    fSavedInfo.SavedTop = fTop;
    fSavedInfo.SavedWidth = fBitmap.width();
    fSavedInfo.SavedHeight = fBitmap.height();
    fSavedInfo.SavedPts = fBtnPoints;
}

// Draws a raised square with light top and left edges and shadowed right and bottom ones; pressing
// swaps the two colours.
void TDrawObject::DrawButton(QPainter& P, QPoint pt, int32_t index, bool pressed, bool distinctive)
{
    Q_UNUSED(index);
    QRect r = ButtonRect(pt, fBtnSize);
    const bool active = fFocused || fPressedBtnIdx != -1 || fMoving;
    const int32_t outline = active ? (distinctive ? 0x008000 : 0x808080) : 0xF0CAA6;
    P.save();
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(ToQColor(outline), 1));
    // A one pixel pen makes drawRect cover one pixel more than the rectangle's size, hence the
    // reduction.
    P.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    const QColor shadow(0xA0, 0xA0, 0xA0), light(0xFF, 0xFF, 0xFF);
    P.setPen(pressed ? shadow : light);
    P.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
    P.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    P.setPen(pressed ? light : shadow);
    P.drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom() - 1);
    P.drawLine(r.right() - 1, r.bottom() - 1, r.left() - 1, r.bottom() - 1);
    P.restore();
}

// Fits the bounds to the buttons without moving them in the diagram. With margin 6, position
// (100,100) and buttons at (2,10) and (50,40), the buttons shift by (4,-4) to (6,6) and (54,36).
// The object moves to (96,104) and gets 48 + 12 = 60 by 30 + 12 = 42 plus any extra height. The
// first button stays at (102,110).
void TDrawObject::RecalcBounds()
{
    if (fBtnCount < 1) return;
    int32_t minX = Btn(0).x(), minY = Btn(0).y(), maxX = minX, maxY = minY;
    for (int32_t i = 1; i < fBtnCount; ++i) {
        minX = std::min(minX, Btn(i).x());
        minY = std::min(minY, Btn(i).y());
        maxX = std::max(maxX, Btn(i).x());
        maxY = std::max(maxY, Btn(i).y());
    }
    OffsetButtonPoints(fXMargin - minX, fYMargin - minY);
    const int32_t l = fLeft + minX - fXMargin, t = fTop + minY - fYMargin;
    const int32_t w = maxX - minX + 2 * fXMargin;
    const int32_t h = maxY - minY + 2 * fYMargin + BoundsExtraHeight(w);
    if (l != fLeft || t != fTop || w != fWidth || h != fHeight) {
        // The buttons already have their final places. Sizing the image first and holding the
        // block both stop Resized from scaling them a second time.
        SetBitmapSize(w, h);
        TBlockResizeGuard hold(*this);
        SetBounds(l, t, w, h);
    }
    // The fitted state becomes the new basis for scaling, and clearing the flag turns a still
    // queued request into a no-op.
    SaveSizeInfo();
    fReSizeNeeded = false;
    UpdateNeeded();
}

void TDrawObject::DrawShape(QPainter& P)
{
    QPolygon poly;
    for (int32_t i = 0; i < fBtnCount; ++i) poly << Btn(i);
    P.drawPolygon(poly);
}

bool TDrawObject::CanMoveButton(int32_t index, QPoint) const
{
    // Buttons stay put while the resize block is held, because the ResizeNeeded that would have to
    // follow is ignored then.
    return index >= 0 && index < fBtnCount && !fBlockResize;
}

// The point may lie outside the bounds for a while: the bounds catch up in the queued
// RecalcBounds, after OnObjectBeingMoved has run.
void TDrawObject::PlaceButton(int32_t index, QPoint clientPt)
{
    if (index < 0 || index >= fBtnCount) return;
    Btn(index) = clientPt;
    if ((fMoving || fPressedBtnIdx != -1) && OnObjectBeingMoved) OnObjectBeingMoved(this);
    ResizeNeeded();
}

void TDrawObject::BeginTransform()
{
    // The snapshot must come before the flag, since SaveSizeInfo does nothing once the flag is
    // set. EndTransform reverses the order for the same reason.
    SaveSizeInfo();
    fSavedInfo.isTransforming = true;
}

void TDrawObject::EndTransform()
{
    fSavedInfo.isTransforming = false;
    SaveSizeInfo();
}

// percent refers to the saved size and not to the current one, and the centre stays in place. From
// left 100 and width 80, 50 percent gives left 100 + 40 - 20 = 120 and width 40. Values outside 0
// to 1000 are ignored, and a call without BeginTransform throws.
void TDrawObject::Zoom(int32_t percent)
{
    if (percent < 0 || percent > 1000) return;
    if (!fSavedInfo.isTransforming) throw Exception(QStringLiteral("Error: Zoom() without BeginTransform()."));
    fSavedInfo.ZoomAsPercent = percent;
    const TSavedSizeInfo& s = fSavedInfo;
    SetBounds(s.SavedLeft + s.SavedWidth / 2 - (percent * s.SavedWidth) / 200,
              s.SavedTop + s.SavedHeight / 2 - (percent * s.SavedHeight) / 200, (percent * s.SavedWidth) / 100,
              (percent * s.SavedHeight) / 100);
}

// Scales positions about the scene origin, leaving the margin out of the scaling. With fLeft 100,
// margin 6 and a button at x = 6, a factor of 2 turns scene x 100 into 200, stored as 106;
// RecalcBounds then moves the object to 100 + 106 - 6 = 200. OldZoomInPercent is a divisor and
// must not be 0.
void TDrawObject::RelativeZoom(int32_t OldZoomInPercent, int32_t NewZoomInPercent, bool adjustBounds)
{
    const double f = double(NewZoomInPercent) / OldZoomInPercent;
    if (adjustBounds) {
        std::vector<QPoint> pts(fBtnPoints.begin(), fBtnPoints.begin() + fBtnCount);
        for (QPoint& p : pts)
            p = QPoint(RoundEven((fLeft + p.x() - fXMargin) * f) + fXMargin - fLeft,
                       RoundEven((fTop + p.y() - fYMargin) * f) + fYMargin - fTop);
        if (fBtnCount > 1) SetBoundsWithPoints(pts);
    }
    // The base font height is 11 pixels at 100 percent, so 200 percent gives -22.
    SetFontHeight(RoundEven(NewZoomInPercent / 100.0 * -11));
    fZoomInPercent = NewZoomInPercent;
    CalcMargins();
    ResizeNeeded();
    UpdateNeeded();
}

void TDrawObject::SetBoundsWithPoints(const std::vector<QPoint>& PointArr)
{
    // A list of the wrong length is ignored as a whole; no part of it is applied.
    if (int32_t(PointArr.size()) != fBtnCount) return;
    std::copy(PointArr.begin(), PointArr.end(), fBtnPoints.begin());
    RecalcBounds();
}

void TDrawObject::Draw(QPainter& P, int32_t offsetX, int32_t offsetY)
{
    P.setFont(fFont);
    P.setPen(QPen(ToQColor(fPen.Color), fPen.Width));
    P.setBrush(ToQColor(fColor));
    OffsetButtonPoints(offsetX, offsetY);
    if (offsetX + offsetY != 0) fTempButtonOffset = QPoint(offsetX, offsetY);
    // The destructor moves the buttons back even when DrawShape throws, so a shifted drawing
    // leaves no trace in the object.
    struct TRestore {
        TDrawObject* o;
        int32_t dx, dy;
        ~TRestore()
        {
            o->OffsetButtonPoints(-dx, -dy);
            o->fTempButtonOffset = QPoint(0, 0);
        }
    } restore{this, offsetX, offsetY};
    DrawShape(P);
}

// Scales the buttons to a size set from outside, starting from the snapshot. With margin 6, a
// saved width of 112 and a new one of 212, the factor is 200 / 100 = 2, and a button saved at x =
// 56 goes to 50 * 2 + 6 = 106.
void TDrawObject::Resized()
{
    if (fBlockResize) return;
    // The image still has the old size after a real resize. Equal sizes mean a plain move, or a
    // caller that sized the image itself.
    if (fBitmap.width() == fWidth && fBitmap.height() == fHeight) return;
    const int32_t m = fXMargin;
    if (!(m < fWidth && m < fHeight)) return;
    const float dw = float(fSavedInfo.SavedWidth - 2 * m), dh = float(fSavedInfo.SavedHeight - 2 * m);
    // All buttons in one column or row leave no inner size to divide by; that axis then keeps its
    // scale.
    const float fx = dw == 0 ? 1.0f : float(fWidth - 2 * m) / dw;
    const float fy = dh == 0 ? 1.0f : float(fHeight - 2 * m) / dh;
    SetBitmapSize(fWidth, fHeight);
    for (int32_t i = 0; i < fBtnCount && size_t(i) < fSavedInfo.SavedPts.size(); ++i) {
        const QPoint s = fSavedInfo.SavedPts[size_t(i)];
        Btn(i) = QPoint(RoundEven((s.x() - m) * fx) + m, RoundEven((s.y() - m) * fy) + m);
    }
    SaveSizeInfo();
    UpdateNeeded();
    ResizeNeeded();
}

QRectF TDrawObject::boundingRect() const { return QRectF(0, 0, fWidth, fHeight); }

// Without the focus only the stored image is painted. The frame, the extras and the buttons go
// straight onto the scene and are not part of the image, so hit tests on pixels do not see them.
void TDrawObject::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (fUpdateNeeded) RedrawBitmap();
    painter->drawImage(0, 0, fBitmap);
    if (!fFocused) return;
    painter->save();
    painter->setPen(QPen(ToQColor(0x808080), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(0, 0, fWidth - 1, fHeight - 1));
    DrawFocusExtras(*painter);
    if (fBtnSize > 0)
        for (int32_t i = 0; i < fBtnCount; ++i)
            DrawButton(*painter, Btn(i), i, i == fPressedBtnIdx, i == fBtnCount - 1 && fDistinctiveLastBtn);
    painter->restore();
}

// With fUseHitTest the shape counts and not the rectangle: a drawn pixel within 2 pixels of the
// point, or an enabled button, makes a hit. The cast is needed because Bitmap() may have to redraw
// first.
bool TDrawObject::contains(const QPointF& point) const
{
    const QPoint p(int32_t(std::floor(point.x())), int32_t(std::floor(point.y())));
    if (!QRect(0, 0, fWidth, fHeight).contains(p)) return false;
    if (!fUseHitTest) return true;
    auto* self = const_cast<TDrawObject*>(this);
    if (BitmapHitTest(self->Bitmap(), p.x(), p.y(), 2)) return true;
    int32_t idx;
    return BtnIdxFromPt(p, true, idx);
}

// A path of about one pixel is a lookup at a point, so it goes through contains and clear areas
// let the click pass to items below. Larger paths, such as a selection frame, use Qt's own test.
bool TDrawObject::collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode mode) const
{
    const QRectF r = path.boundingRect();
    if (r.width() <= 1.01 && r.height() <= 1.01) return contains(r.topLeft());
    return QGraphicsObject::collidesWithPath(path, mode);
}

namespace {
// Rounds down and not towards zero, so -0.5 becomes -1 and stays outside the object.
QPoint EventPoint(const QPointF& p) { return QPoint(int32_t(std::floor(p.x())), int32_t(std::floor(p.y()))); }
}  // namespace

void TDrawObject::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt sends the moves and the release of a drag only to an item that accepted the press.
    event->accept();
    if (OnMouseDownEvent && OnMouseDownEvent(this, event)) return;
    // Swallows the first press after a double click, so that it starts no drag.
    if (fDblClickPressed) {
        fDblClickPressed = false;
        return;
    }
    fDblClickPressed = false;
    const QPoint pt = EventPoint(event->pos());
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) && fFocused) {
        SetFocused(false);
        return;
    }
    // The press that brings the focus does nothing else; a drag needs another press.
    if (!fFocused && fCanFocus) {
        SetFocused(true);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    int32_t idx = -1;
    if (fFocused && BtnIdxFromPt(pt, true, idx)) {
        fPressedBtnIdx = idx;
        update();
    } else
        fPressedBtnIdx = -1;
    // A press on a button drags that button, and elsewhere it drags the whole object. The two
    // states exclude each other, and MouseMoved relies on that.
    if (fPressedBtnIdx == -1 && GetCanMove()) {
        fMovingPt = pt;
        fMoving = true;
    }
}

void TDrawObject::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (OnMouseMoveEvent && OnMouseMoveEvent(this, event)) return;
    MouseMoved(EventPoint(event->pos()), event->buttons());
}

// Serves both dragging and hovering: the cursor is set on each call, while the rest acts only with
// a pressed button or a running move.
void TDrawObject::MouseMoved(QPoint pt, Qt::MouseButtons)
{
    int32_t idx;
    setCursor(BtnIdxFromPt(pt, true, idx) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (fPressedBtnIdx != -1) {
        if (CanMoveButton(fPressedBtnIdx, pt)) PlaceButton(fPressedBtnIdx, pt);
        if (scene() && !BoundsRect().intersects(scene()->sceneRect().toAlignedRect())) RecalcBounds();
    } else if (fMoving) {
        // pt is relative to the object, so after each step the pointer is back at fMovingPt.
        // Shifts of up to 2 pixels are ignored: grabbed at x = 10, a pointer at 12 does nothing
        // and one at 13 moves the object by 3.
        const int32_t newLeft = pt.x() + fLeft - fMovingPt.x();
        const int32_t newTop = pt.y() + fTop - fMovingPt.y();
        int32_t l = fLeft, t = fTop;
        if (!LockHorizontalMovement && std::abs(newLeft - fLeft) > 2) l = newLeft;
        if (!LockVerticalMovement && std::abs(newTop - fTop) > 2) t = newTop;
        if (l != fLeft || t != fTop) SetBounds(l, t, fWidth, fHeight);
    }
}

void TDrawObject::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (fPressedBtnIdx != -1) {
        fPressedBtnIdx = -1;
        update();
    }
    fMoving = false;
    if (OnMouseUpEvent) OnMouseUpEvent(this, event);
}

void TDrawObject::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The window opens the item: the object may be gone when the call returns.
    if (OnDblClickEvent) {
        event->accept();
        OnDblClickEvent(this);
        return;
    }
    QGraphicsObject::mouseDoubleClickEvent(event);
    // Set after the base call, because Qt's default handler passes the event on to
    // mousePressEvent, which would use up the flag at once.
    fDblClickPressed = true;
}

void TDrawObject::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (OnMouseEnter) OnMouseEnter(this);
    QGraphicsObject::hoverEnterEvent(event);
}

void TDrawObject::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    if (OnMouseLeave) OnMouseLeave(this);
    QGraphicsObject::hoverLeaveEvent(event);
}

void TDrawObject::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    MouseMoved(EventPoint(event->pos()), Qt::NoButton);
    QGraphicsObject::hoverMoveEvent(event);
}

// ---- TSolid ----------------------------------------------------------------------------

TSolid::TSolid(QGraphicsItem* Parent) : TDrawObject(Parent) {}

TSolid::~TSolid()
{
    // The attached lines lose their end here, before they could reach a freed solid.
    const QList<TConnector*> attached = fConnectorList;
    // Runs over a copy, so the loop holds even if a line takes itself off fConnectorList on the
    // way.
    for (TConnector* c : attached) c->SolidDestroyed(this);
}

void TSolid::SetDrawConnectionPoints(bool Value)
{
    fDrawConnectionPoints = Value;
    UpdateNeeded();
}

// Resets all points to (0,0), including those that existed before; the caller has to fill them.
void TSolid::SetConnectionPointCount(int32_t n)
{
    fNumberOfConnectionPoints = std::max(n, 0);
    fConnectionPoints.assign(size_t(fNumberOfConnectionPoints), QPoint(0, 0));
}

void TSolid::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    // The diagram's area begins at the scene origin.
    if (scene()) {
        // The limit applies only inside a scene. It changes the position and leaves the size as
        // requested.
        ALeft = std::max(ALeft, 0);
        ATop = std::max(ATop, 0);
    }
    TDrawObject::SetBounds(ALeft, ATop, AWidth, AHeight);
}

QPoint TSolid::GetConnectionScreenPoint(int32_t idx) const
{
    if (fNumberOfConnectionPoints < 1 || !scene()) return QPoint(0, 0);
    // An index out of range is moved to the nearest end, so an open index of -1 gives the first
    // point.
    idx = std::clamp(idx, 0, fNumberOfConnectionPoints - 1);
    return ClientToScreen(fConnectionPoints[size_t(idx)]);
}

// Returns the stored index, which can itself be -1 for an open end. If both ends of the line hold
// this solid, the first end answers.
int32_t TSolid::GetConnectionIdx(const TConnector* Connector) const
{
    if (!fConnectorList.contains(const_cast<TConnector*>(Connector))) return -1;
    if (Connector->Connection1() == this) return Connector->RawConnectionIndex1();
    if (Connector->Connection2() == this) return Connector->RawConnectionIndex2();
    return -1;
}

int32_t TSolid::GetIndexOfClosestConnectionPoint(QPoint fromPoint) const
{
    const QPoint p = ScreenToClient(fromPoint);
    // Points 1000 pixels away or further do not count: a point at distance (600,800) has the
    // square 1000000, which is not below the start value, so the answer stays -1. Among equally
    // near points the lowest index wins.
    int64_t best = 1000000;
    int32_t answer = -1;
    for (int32_t i = 0; i < fNumberOfConnectionPoints; ++i) {
        const int64_t d = SquaredDistance(fConnectionPoints[size_t(i)], p);
        if (d < best) {
            best = d;
            answer = i;
        }
    }
    return answer;
}

QPoint TSolid::GetClosestConnectionPoint(QPoint fromPoint) const
{
    const int32_t i = GetIndexOfClosestConnectionPoint(fromPoint);
    return i < 0 ? QPoint(0, 0) : GetConnectionScreenPoint(i);
}

void TSolid::RemoveConnector(TConnector* Connector) { fConnectorList.removeAll(Connector); }

// Adding a line twice leaves one entry, and the result is its position in the list.
int32_t TSolid::AddConnector(TConnector* Connector)
{
    if (!fConnectorList.contains(Connector)) fConnectorList << Connector;
    return int32_t(fConnectorList.indexOf(Connector));
}

// Places 5 points on each side, in the order top, right, bottom, left that GetConnectionHeading
// depends on. With an inner width of 120 and margin 6, the top points are at x = 26, 46, 66, 86
// and 106. The points are relative to the object, so a plain move keeps them; the event is sent in
// either case.
void TSolid::CalcConnectionPoints()
{
    if (!scene()) return;
    if (fWidth != fConPointWidth || fHeight != fConPointHeight) {
        SetConnectionPointCount(20);
        const int32_t k = fNumberOfConnectionPoints / 4, d = k + 1, m = fXMargin;
        const int32_t w = fWidth - 2 * m, h = fHeight - 2 * m;
        for (int32_t i = 0; i < k; ++i) {
            fConnectionPoints[size_t(i)] = QPoint(m + w / d + (w * i) / d, m);
            fConnectionPoints[size_t(k + i)] = QPoint(fWidth - m, m + h / d + (h * i) / d);
            fConnectionPoints[size_t(2 * k + i)] = QPoint(m + w / d + (w * i) / d, fHeight - m);
            fConnectionPoints[size_t(3 * k + i)] = QPoint(m, m + h / d + (h * i) / d);
        }
        // Moves each point along the ray from the centre onto the rectangle spanned by the first
        // two buttons, so those buttons must be up to date here.
        for (QPoint& p : fConnectionPoints) p = ScreenToClient(ClosestScreenPt(ClientToScreen(p)));
        fConPointWidth = fWidth;
        fConPointHeight = fHeight;
    }
    if (OnConnectionPointsChanged) OnConnectionPointsChanged(this);
}

void TSolid::PaintConnectionPoints(QPainter& P)
{
    P.save();
    P.setPen(Qt::NoPen);
    P.setBrush(Qt::black);
    for (const QPoint& p : fConnectionPoints) P.drawEllipse(QPointF(p), 2, 2);
    P.restore();
}

void TSolid::GetCandidateConnectionIndexes(std::vector<int32_t>& indexes, int32_t) const
{
    indexes.clear();
    for (int32_t i = 0; i < fNumberOfConnectionPoints; ++i) indexes.push_back(i);
}

// Sends a ray from the centre through the given point and returns where it crosses the rectangle
// between buttons 0 and 1. For corners (0,0) and (100,100) with centre (50,50), the point (90,50)
// lies at angle 0, selects the right side and gives (100,50).
QPoint TSolid::ClosestScreenPt(QPoint FromScreenPt) const
{
    const QPoint c = ObjectMidPoint();
    if (fBtnCount == 1) return ClientToScreen(c);
    const QPoint p = ScreenToClient(FromScreenPt);
    const QPoint b0 = Btn(0), b1 = Btn(1);
    const QPoint TL(std::min(b0.x(), b1.x()), std::min(b0.y(), b1.y()));
    const QPoint TR(std::max(b0.x(), b1.x()), TL.y());
    const QPoint BL(TL.x(), std::max(b0.y(), b1.y()));
    const QPoint BR(TR.x(), BL.y());
    // A rectangle without extent or a point at the centre gives no direction, so the centre itself
    // is returned.
    if (TR == c || p == c) return ClientToScreen(c);
    constexpr float pi = std::numbers::pi_v<float>;
    const float a = AngleTo(c, TR), b = AngleTo(c, p);
    QPoint s1, s2;
    // a is the angle to the top-right corner. By symmetry the other corners lie at pi - a, pi + a
    // and 2 * pi - a, and these four angles divide the circle into the sides.
    if (b < a || b > 2 * pi - a) {
        s1 = TR;
        s2 = BR;
    } else if (b < pi - a) {
        s1 = TL;
        s2 = TR;
    } else if (b < pi + a) {
        s1 = TL;
        s2 = BL;
    } else {
        s1 = BL;
        s2 = BR;
    }
    QPoint pt;
    if (!LineIntersection(s1, s2, c, p, pt)) pt = QPoint(0, 0);
    return ClientToScreen(pt);
}

// Starts from the middle of an outer edge and projects it onto the button rectangle. The diagonal
// directions fall under default and use the bottom edge.
QPoint TSolid::QuadScreenPt(TQuadConnection QuadConnect) const
{
    QPoint p;
    switch (QuadConnect) {
    case qcLeft: p = QPoint(0, fHeight / 2); break;
    case qcTop: p = QPoint(fWidth / 2, 0); break;
    case qcRight: p = QPoint(fWidth, fHeight / 2); break;
    default: p = QPoint(fWidth / 2, fHeight); break;
    }
    return ClosestScreenPt(ClientToScreen(p));
}

// The first two points of a side are passed over, so the search begins at the middle one: on top,
// index 2 is offered first, then 3 and 4. If all of these are taken, the side's last point is
// returned, and if no point has this heading, the last point of all.
int32_t TSolid::GetNextAvailableConnectionIndex(TQuadConnection QuadConnect, int32_t targetColor) const
{
    int32_t result = fNumberOfConnectionPoints - 1, seen = 0;
    for (int32_t idx = 0; idx < fNumberOfConnectionPoints; ++idx) {
        if (GetConnectionHeading(idx) != QuadConnect) continue;
        result = idx;
        ++seen;
        bool taken = false;
        // A line of the target colour does not occupy its point, so lines of one colour may share
        // it.
        for (const TConnector* c : fConnectorList)
            if (GetConnectionIdx(c) == idx && c->Color() != targetColor) {
                taken = true;
                break;
            }
        if (!taken && seen > 2) return idx;
    }
    return result;
}

TQuadConnection TSolid::GetConnectionHeading(int32_t idx) const
{
    const int32_t k = fNumberOfConnectionPoints / 4;
    if (idx < k) return qcTop;
    if (idx < 2 * k) return qcRight;
    if (idx < 3 * k) return qcBottom;
    return qcLeft;
}

void TSolid::Resized()
{
    // The base call comes first because the connection points are projected onto the buttons it
    // scales. The attached lines come last, when the points are final.
    TDrawObject::Resized();
    CalcConnectionPoints();
    const QList<TConnector*> attached = fConnectorList;
    for (TConnector* c : attached) {
        c->UpdateConnectionPoints();
        c->update();
    }
}

// ---- TSolidWithText ------------------------------------------------------------------

TSolidWithText::TSolidWithText(QGraphicsItem* Parent) : TSolid(Parent)
{
    fFont.setFamily(QStringLiteral("Verdana"));
}

void TSolidWithText::SetStrings(const QStringList& Value)
{
    fStrings = Value;
    // The attribute text is appended here, so callers pass only their own strings.
    if (!fAttributeString.isEmpty()) fStrings << fAttributeString;
    UpdateNeeded();
    ResizeNeeded();
}

void TSolidWithText::SetPadding(int32_t Value)
{
    if (Value == fPadding) return;
    fPadding = Value;
    UpdateNeeded();
}

void TSolidWithText::SetTextPlacement(TTextPlacement Value)
{
    fPlacement = Value;
    UpdateNeeded();
}

void TSolidWithText::SetAttributeString(const QString& Value)
{
    fAttributeString = Value;
    // The list is changed only when it holds one or two strings, with the attribute as the second.
    // The label itself is built from fAttributeString and not from this entry.
    if (!Value.isEmpty()) {
        if (fStrings.size() == 1)
            fStrings << Value;
        else if (fStrings.size() == 2)
            fStrings[1] = Value;
    }
    UpdateNeeded();
    ResizeNeeded();
}

void TSolidWithText::SetAttributeStringVisible(bool Value)
{
    fAttributeStringVisible = Value;
    UpdateNeeded();
    ResizeNeeded();
}

void TSolidWithText::SetTextLabelVisible(bool Value)
{
    fTextLabelVisible = Value;
    UpdateNeeded();
    ResizeNeeded();
}

// Gives scene coordinates without the margin. After RecalcBounds has placed the top-left button at
// the margin, the result equals the object's position.
QPoint TSolidWithText::BtnTopLeft() const { return Btn(0) + QPoint(fLeft - fXMargin, fTop - fYMargin); }
QPoint TSolidWithText::BtnBottomRight() const { return Btn(1) + QPoint(fLeft - fXMargin, fTop - fYMargin); }

// Takes scene points and undoes the shift of BtnTopLeft and BtnBottomRight. PlaceButton keeps the
// second corner from passing the first, and RecalcBounds then moves the object so that TopLeft
// becomes its position.
void TSolidWithText::SetButtonPoints(QPoint TopLeft, QPoint BottomRight)
{
    const QPoint shift(fXMargin - fLeft, fYMargin - fTop);
    Btn(0) = TopLeft + shift;
    Btn(1) = BottomRight + shift;
    PlaceButton(1, Btn(1));
    RecalcBounds();
}

// Padding and half the pen are taken off on both sides: width 100, padding 4 and pen 3 leave 100 -
// 2 * (4 + 1) = 90.
int32_t TSolidWithText::LabelInnerWidth(int32_t Width) const { return Width - 2 * (fPadding + fPen.Width / 2); }

// Wraps the first string in bold and, if visible, the attribute text in the normal font; the first
// BoldCount lines are the bold ones. Both the height reservation and DrawLabel use this split, so
// changes here affect both alike.
QStringList TSolidWithText::LabelPieces(int32_t Width, int32_t& BoldCount) const
{
    QStringList pieces;
    BoldCount = 0;
    if (fStrings.isEmpty() || !fTextLabelVisible) return pieces;
    const int32_t inner = LabelInnerWidth(Width);
    QFont bold = fFont;
    bold.setBold(true);
    pieces = WrapText(bold, fStrings.at(0), inner);
    BoldCount = int32_t(pieces.size());
    if (fAttributeStringVisible) pieces << WrapText(fFont, fAttributeString, inner);
    return pieces;
}

int32_t TSolidWithText::CountTextLines(const QString&, int32_t Width) const
{
    int32_t bold;
    return int32_t(LabelPieces(Width == 0 ? fWidth : Width, bold).size());
}

void TSolidWithText::DrawLabel(QPainter& P, const QStringList& Lines)
{
    // The skip holds for one drawing only and clears itself.
    if (SkipStringsNextDraw) {
        SkipStringsNextDraw = false;
        return;
    }
    if (Lines.isEmpty() || !fTextLabelVisible) return;
    int32_t bold;
    const QStringList pieces = LabelPieces(fWidth, bold);
    // The label starts under the lower button, in the strip that BoundsExtraHeight adds. Lines is
    // only tested for being empty; the text comes from LabelPieces.
    int32_t y = Btn(1).y() + fPadding;
    const int32_t mid = (Btn(0).x() + Btn(1).x()) / 2;
    P.save();
    P.setPen(ToQColor(fPen.Color));
    for (int32_t i = 0; i < pieces.size(); ++i) {
        QFont f = fFont;
        f.setBold(i < bold);
        P.setFont(f);
        const QFontMetrics fm(f);
        P.drawText(mid - fm.horizontalAdvance(pieces.at(i)) / 2, y + fm.ascent(), pieces.at(i));
        y += fm.height();
    }
    P.restore();
}

// Only the two corner buttons are drawn; buttons from index 2 on stay invisible.
void TSolidWithText::DrawButton(QPainter& P, QPoint pt, int32_t index, bool pressed, bool distinctive)
{
    if (index < 2) TSolid::DrawButton(P, pt, index, pressed, distinctive);
}

int32_t TDrawObject::BoundsExtraHeight(int32_t) const { return 0; }

// Reserves room for the label below the shape: 3 lines of 14 pixels add 42. RecalcBounds passes
// the coming width because fWidth still holds the old one, and the wrapping depends on it.
int32_t TSolidWithText::BoundsExtraHeight(int32_t NewWidth) const
{
    if (fStrings.isEmpty() || fPlacement != tpBelow) return 0;
    const int32_t lineHeight = QFontMetrics(fFont).height();
    return CountTextLines(fStrings.at(0), NewWidth) * lineHeight;
}

void TSolidWithText::RecalcBounds() { TSolid::RecalcBounds(); }

// Keeps button 0 at the top left and button 1 at the bottom right: with button 0 at (6,6),
// dragging button 1 to (2,40) puts it at (6,40). The corners may meet but not cross.
void TSolidWithText::PlaceButton(int32_t index, QPoint clientPt)
{
    if (index != 0) {
        clientPt.setX(std::max(clientPt.x(), Btn(0).x()));
        clientPt.setY(std::max(clientPt.y(), Btn(0).y()));
    } else if (fBtnCount > 1) {
        clientPt.setX(std::min(clientPt.x(), Btn(1).x()));
        clientPt.setY(std::min(clientPt.y(), Btn(1).y()));
    }
    TSolid::PlaceButton(index, clientPt);
}

// Scales only the two corners, so the label strip is not stretched with the shape. Its height
// follows from the new font, which is why another resize is requested at the end.
void TSolidWithText::RelativeZoom(int32_t OldZoomInPercent, int32_t NewZoomInPercent, bool adjustBounds)
{
    const double f = double(NewZoomInPercent) / OldZoomInPercent;
    if (adjustBounds) {
        const QPoint tl = BtnTopLeft(), br = BtnBottomRight();
        const QPoint ntl(RoundEven(tl.x() * f), RoundEven(tl.y() * f));
        const QPoint nbr(RoundEven(br.x() * f), RoundEven(br.y() * f));
        if (fBtnCount > 1) SetButtonPoints(ntl, nbr);
    }
    SetFontHeight(RoundEven(NewZoomInPercent / 100.0 * -11));
    fZoomInPercent = NewZoomInPercent;
    CalcMargins();
    ResizeNeeded();
    UpdateNeeded();
}

// ---- TPic ----------------------------------------------------------------------------

TPic::TPic(QGraphicsItem* Parent) : TSolidWithText(Parent)
{
    fDataStream = std::make_unique<QByteArray>();
    fTransparent = true;
    fPen.Width = 1;
    // The pen width was changed directly and not through SetPen, so the margin has to be brought
    // up to date by hand.
    CalcMargins();
    SaveSizeInfo();
}

// Stores the pointer and not a copy, so the image must stay alive for as long as the object may
// draw it. A null pointer leaves the size alone and draws no picture.
void TPic::SetPicture(const QImage* Pic)
{
    fPic = Pic;
    if (!fStretch && fPic && !fBlockResize) {
        // Without stretching, the object takes the picture's size: a 32 by 32 picture with button
        // 0 at (6,6) and margin 6 puts button 1 at (38,38) and makes the object 44 wide. The guard
        // keeps Resized from scaling the buttons just placed.
        Btn(1) = Btn(0) + QPoint(fPic->width(), fPic->height());
        TBlockResizeGuard hold(*this);
        SetBounds(fLeft, fTop, Btn(1).x() + fXMargin, Btn(1).y() + fYMargin);
        SetBitmapSize(fWidth, fHeight);
    }
    UpdateNeeded();
}

void TPic::SetStretch(bool Value)
{
    if (Value == fStretch) return;
    fStretch = Value;
    // Turning stretching on keeps the current size. Turning it off returns to the picture's own
    // size, which needs a picture and no resize block.
    if (Value || !fPic || fPic->width() < 1 || fBlockResize) {
        UpdateNeeded();
        return;
    }
    Btn(1) = Btn(0) + QPoint(fPic->width(), fPic->height());
    ResizeNeeded();
}

void TPic::SetTransparent(bool Value)
{
    if (Value == fTransparent) return;
    fTransparent = Value;
    UpdateNeeded();
}

void TPic::SetTightConnections(bool Value)
{
    if (Value == fTightConnections) return;
    fTightConnections = Value;
    if (!fConnectorList.isEmpty()) ResizeNeeded();
}

void TPic::DrawShape(QPainter& P)
{
    // The picture is scaled to the rectangle between the two buttons, whatever its own size.
    if (fPic && !fPic->isNull()) P.drawImage(QRect(Btn(0), Btn(1)), *fPic);
    DrawLabel(P, fStrings);
}

}  // namespace kx
