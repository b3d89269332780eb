// The drawing objects of the plant diagram: every symbol and line is an item on a
// QGraphicsScene whose geometry is a set of grab buttons in integer pixels at the
// current zoom. The view stays 1:1, so "screen" points here are scene points and a
// zoom rescales the buttons with the rounding below, never through a transform.
#pragma once

#include "document/GraphicalTypes.h"

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtWidgets/QGraphicsObject>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QGraphicsSceneMouseEvent;
class QPainterPath;

namespace kx {

KX_ENUM(TQuadConnection, qcLeft, qcTopLeft, qcTop, qcTopRight, qcRight, qcBottomRight, qcBottom, qcBottomLeft)
KX_ENUM(TTextPlacement, tpInside, tpBelow)
KX_ENUM(TConnectorTextPlacement, tcpAboveLine, tcpBelowLine, tcpOnLine)
// A bus bar's orientation. Its own namespace: the printed reports' page orientation is
// also kx::TOrientation (another type in other translation units, which the linker would
// take for one).
namespace draw {
KX_ENUM(TOrientation, oHorizontal, oVertical)
}  // namespace draw
using draw::oHorizontal;
using draw::oVertical;
using draw::TOrientation;

class TDrawObject;
using TNotifyEvent = std::function<void(TDrawObject* Sender)>;

// A colour value 0x00BBGGRR as an opaque QColor.
QColor ToQColor(int32_t Color);

// ---- shared routines ----------------------------------------------------------------
// Halves go to the even neighbour, as every rounding of the diagram does.
int32_t RoundEven(double Value);
QRect ButtonRect(QPoint pt, int32_t size);  // inclusive corners pt -/+ size
bool BitmapHitTest(const QImage& Bitmap, int32_t x, int32_t y, int32_t tolerance);
int64_t SquaredDistance(QPoint p, QPoint q);
float AngleTo(QPoint from, QPoint to);
// False for parallel lines (and for two vertical ones); pt is then (0, 0).
bool LineIntersection(QPoint a, QPoint b, QPoint c, QPoint d, QPoint& pt);
QPointF HeadingVector(TQuadConnection quad);
QPoint MidPoint(QPoint a, QPoint b);
QPoint PointBefore(QPoint from, QPoint to, int32_t distance);
QPointF UnitVector(QPoint from, QPoint to);
bool IsMoreHorizontal(QPoint a, QPoint b);
// Splits off what of Text fits MaxWidth with Font: Text keeps the head, Rest the tail.
void SplitTextToWidth(const QFont& Font, QString& Text, QString& Rest, int32_t MaxWidth);
// The lines a label text wraps into; at least one character per line, so that a width
// narrower than a single character still ends.
QStringList WrapText(const QFont& Font, const QString& Text, int32_t MaxWidth);
void AddRoundedRectangle(QPainterPath& Path, QRect Rect, int32_t Diameter);
void FillRoundedRectangle(QPainter& P, const QColor& Brush, QRect Rect, const QColor& Outline, int32_t Radius);
void TextOutRotated(QPainter& P, int32_t x, int32_t y, int32_t angle, const QString& Text);
void DrawLineText(QPainter& P, QPoint anchor, QPoint toward, TConnectorTextPlacement placement, const QString& Text);

// The outline pen; its width defaults to 2.
struct TPenEx {
    int32_t Width = 2;
    int32_t Color = 0;
};

struct TSavedSizeInfo {
    int32_t SavedLeft = 0, SavedTop = 0, SavedWidth = 0, SavedHeight = 0;
    std::vector<QPoint> SavedPts;
    bool isTransforming = false;
    int32_t ZoomAsPercent = 100;
};

// Holds an object's resize block for a scope, released also when the scope throws.
class TBlockResizeGuard {
public:
    explicit TBlockResizeGuard(TDrawObject& Obj);
    ~TBlockResizeGuard();
    TBlockResizeGuard(const TBlockResizeGuard&) = delete;
    TBlockResizeGuard& operator=(const TBlockResizeGuard&) = delete;

private:
    TDrawObject& FObj;
    bool FOld;
};

class TDrawObject : public QGraphicsObject {
    Q_OBJECT
public:
    explicit TDrawObject(QGraphicsItem* Parent = nullptr);
    ~TDrawObject() override;
    virtual QString ClassName() const { return QStringLiteral("TDrawObject"); }

    // ---- geometry -------------------------------------------------------------------
    int32_t Left() const { return fLeft; }
    int32_t Top() const { return fTop; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    QRect BoundsRect() const { return QRect(fLeft, fTop, fWidth, fHeight); }
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    bool HasParent() const { return scene() != nullptr; }
    QPoint ClientToScreen(QPoint p) const { return p + QPoint(fLeft, fTop); }
    QPoint ScreenToClient(QPoint p) const { return p - QPoint(fLeft, fTop); }

    void AllocateButtons(int32_t Count, bool Reallocate);
    int32_t ButtonCount() const { return fBtnCount; }
    const std::vector<QPoint>& BtnPoints() const { return fBtnPoints; }
    bool SetButtonFromIdx(int32_t BtnIdx, QPoint clientPt);
    QPoint GetButtonFromIdx(int32_t idx) const;
    bool BtnIdxFromPt(QPoint pt, bool ignoreDisabled, int32_t& BtnIdx) const;
    bool MoveBtnTo(int32_t BtnIdx, QPoint screenPt);
    QPoint ObjectMidPoint() const { return QPoint(fWidth / 2, fHeight / 2); }
    bool PointOverObject(QPoint ScreenPt);
    void ApplyPendingResize();
    void BackgroundChanged();
    bool AssignDefaultName();
    const QString& Name() const { return fName; }
    void SetName(const QString& Value) { fName = Value; }

    int32_t Margin() const { return fXMargin; }
    void SetMargin(int32_t Value) { fXMargin = fYMargin = Value; }
    void SetMargins(int32_t X, int32_t Y)
    {
        fXMargin = X;
        fYMargin = Y;
    }
    int32_t XMargin() const { return fXMargin; }
    int32_t YMargin() const { return fYMargin; }
    int32_t ButtonSize() const { return fBtnSize; }
    void SetButtonSize(int32_t Value);
    int32_t ZoomInPercent() const { return fZoomInPercent; }
    void SetZoomInPercent(int32_t Value) { fZoomInPercent = Value; }
    const TSavedSizeInfo& SavedInfo() const { return fSavedInfo; }

    // ---- state ----------------------------------------------------------------------
    int32_t Color() const { return fColor; }
    virtual void SetColor(int32_t Value);
    const TPenEx& Pen() const { return fPen; }
    void SetPen(const TPenEx& Value);
    const QFont& Font() const { return fFont; }
    void SetFont(const QFont& Value);
    // The platform's font height: negative is the character height in pixels.
    void SetFontHeight(int32_t Value);
    int32_t FontHeight() const { return fFontHeight; }
    bool CanFocus() const { return fCanFocus; }
    void SetCanFocus(bool Value);
    bool Focused() const { return fFocused; }
    void SetFocused(bool Value);
    bool UseHitTest() const { return fUseHitTest; }
    virtual void SetUseHitTest(bool Value) { fUseHitTest = Value; }
    bool LockHorizontalMovement = false;
    bool LockVerticalMovement = false;
    int32_t ObjectID = 0, SubType = 0;
    bool BlockResize() const { return fBlockResize; }
    void SetBlockResize(bool Value) { fBlockResize = Value; }
    bool AwaitingResize() const { return fReSizeNeeded; }
    bool UpdatePending() const { return fUpdateNeeded; }
    int32_t PressedBtnIdx() const { return fPressedBtnIdx; }
    bool Moving() const { return fMoving; }
    bool CanMove() const { return GetCanMove(); }
    const QImage& Bitmap();
    QByteArray* DataStream() const { return fDataStream.get(); }

    TNotifyEvent FocusChangedEvent, OnMouseEnter, OnMouseLeave, OnObjectBeingMoved;
    // The diagram window's mouse handlers, run before the object's own: a press or a move
    // answered true is not handled by the object (the window moves several at once).
    std::function<bool(TDrawObject*, QGraphicsSceneMouseEvent*)> OnMouseDownEvent, OnMouseMoveEvent;
    std::function<void(TDrawObject*, QGraphicsSceneMouseEvent*)> OnMouseUpEvent;
    // A double click (the object does nothing else with it while this is set).
    TNotifyEvent OnDblClickEvent;

    // ---- virtual operations, in the order the drawing objects override them ---------
    virtual void RedrawBitmap();
    virtual void OffsetButtonPoints(int32_t dx, int32_t dy);
    virtual void ResizeNeeded();
    virtual void ClearResizeNeeded() { fReSizeNeeded = false; }
    virtual void UpdateNeeded();
    virtual void CalcMargins();
    virtual void SaveSizeInfo();
    virtual bool GetCanMove() const { return fFocused; }
    virtual void DrawButton(QPainter& P, QPoint pt, int32_t index, bool pressed, bool distinctive);
    virtual void RecalcBounds();
    virtual void DrawFocusExtras(QPainter&) {}
    virtual void DrawShape(QPainter& P);
    virtual bool IsValidBtnDown(int32_t) const { return true; }
    virtual bool CanMoveButton(int32_t index, QPoint clientPt) const;
    virtual void PlaceButton(int32_t index, QPoint clientPt);
    virtual void BeginTransform();
    virtual void EndTransform();
    virtual void Zoom(int32_t percent);
    virtual void RelativeZoom(int32_t OldZoomInPercent, int32_t NewZoomInPercent, bool adjustBounds);
    virtual void SetBoundsWithPoints(const std::vector<QPoint>& PointArr);

    // Paints onto any painter, the buttons shifted by the offset for the time.
    void Draw(QPainter& P, int32_t offsetX, int32_t offsetY);

    // ---- QGraphicsItem --------------------------------------------------------------
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    bool contains(const QPointF& point) const override;
    // The view finds the item under the cursor with a one-pixel square: the object's
    // pixels decide there as in contains(), so clicks on transparent parts fall through.
    bool collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode mode) const override;

protected:
    // The size changed: the buttons are rescaled from the saved geometry.
    virtual void Resized();
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    virtual void MouseMoved(QPoint pt, Qt::MouseButtons buttons);
    // What a bounds recalculation adds below the buttons (a label below the symbol).
    virtual int32_t BoundsExtraHeight(int32_t NewWidth) const;
    void SetBitmapSize(int32_t w, int32_t h);
    QPoint& Btn(int32_t i) { return fBtnPoints[size_t(i)]; }
    QPoint Btn(int32_t i) const { return fBtnPoints[size_t(i)]; }

    QImage fBitmap;
    TPenEx fPen;
    QFont fFont;
    int32_t fFontHeight = -11;
    int32_t fBtnCount = 0;
    int32_t fRealBtnCount = 0;
    int32_t fBtnSize = 4;
    bool fFocused = false;
    bool fCanFocus = true;
    bool fDistinctiveLastBtn = false;
    bool fUseHitTest = true;
    bool fDblClickPressed = false;
    bool fBlockResize = false;
    bool fUpdateNeeded = true;
    bool fReSizeNeeded = false;
    bool fMoving = false;
    QPoint fMovingPt;
    std::unique_ptr<QByteArray> fDataStream;
    int32_t fXMargin = 2, fYMargin = 2;
    std::vector<QPoint> fBtnPoints;
    int32_t fPressedBtnIdx = -1;
    int32_t fZoomInPercent = 100;
    QPoint fTempButtonOffset;
    TSavedSizeInfo fSavedInfo;
    int32_t fColor = 0xFFFFFF;
    int32_t fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
    QString fName;
};

class TConnector;

class TSolid : public TDrawObject {
    Q_OBJECT
public:
    explicit TSolid(QGraphicsItem* Parent = nullptr);
    ~TSolid() override;
    QString ClassName() const override { return QStringLiteral("TSolid"); }

    bool fCanConnect = true;
    const QList<TConnector*>& ConnectorList() const { return fConnectorList; }
    bool DrawConnectionPoints() const { return fDrawConnectionPoints; }
    void SetDrawConnectionPoints(bool Value);
    TNotifyEvent OnConnectionPointsChanged;
    int32_t NumberOfConnectionPoints() const { return fNumberOfConnectionPoints; }
    const std::vector<QPoint>& ConnectionPoints() const { return fConnectionPoints; }
    void SetConnectionPointCount(int32_t n);
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

    QPoint GetConnectionScreenPoint(int32_t idx) const;
    int32_t GetConnectionIdx(const TConnector* Connector) const;
    int32_t GetIndexOfClosestConnectionPoint(QPoint fromPoint) const;
    QPoint GetClosestConnectionPoint(QPoint fromPoint) const;
    void RemoveConnector(TConnector* Connector);
    void RepaintNeeded() { UpdateNeeded(); }

    virtual void CalcConnectionPoints();
    virtual int32_t AddConnector(TConnector* Connector);
    virtual void PaintConnectionPoints(QPainter& P);
    virtual void GetCandidateConnectionIndexes(std::vector<int32_t>& indexes, int32_t colour) const;
    virtual QPoint ClosestScreenPt(QPoint FromScreenPt) const;
    virtual QPoint QuadScreenPt(TQuadConnection QuadConnect) const;
    virtual int32_t GetNextAvailableConnectionIndex(TQuadConnection QuadConnect, int32_t targetColor) const;
    virtual TQuadConnection GetConnectionHeading(int32_t idx) const;
    virtual bool IsContinuousConnectionSurface() const { return false; }

protected:
    void Resized() override;
    QList<TConnector*> fConnectorList;
    bool fDrawConnectionPoints = false;
    int32_t fNumberOfConnectionPoints = 0;
    std::vector<QPoint> fConnectionPoints;
    int32_t fConPointWidth = 0, fConPointHeight = 0;
};

class TSolidWithText : public TSolid {
    Q_OBJECT
public:
    explicit TSolidWithText(QGraphicsItem* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TSolidWithText"); }

    QString Action;
    const QStringList& Strings() const { return fStrings; }
    void SetStrings(const QStringList& Value);
    int32_t Padding() const { return fPadding; }
    void SetPadding(int32_t Value);
    TTextPlacement TextPlacement() const { return fPlacement; }
    void SetTextPlacement(TTextPlacement Value);
    const QString& AttributeString() const { return fAttributeString; }
    void SetAttributeString(const QString& Value);
    bool AttributeStringVisible() const { return fAttributeStringVisible; }
    void SetAttributeStringVisible(bool Value);
    bool TextLabelVisible() const { return fTextLabelVisible; }
    void SetTextLabelVisible(bool Value);
    bool SkipStringsNextDraw = false;

    QPoint BtnTopLeft() const;
    QPoint BtnBottomRight() const;
    void SetButtonPoints(QPoint TopLeft, QPoint BottomRight);

    virtual void DrawLabel(QPainter& P, const QStringList& Lines);
    virtual int32_t CountTextLines(const QString& Text, int32_t Width) const;
    virtual bool ResizeObjectToFitText() { return false; }

    void DrawButton(QPainter& P, QPoint pt, int32_t index, bool pressed, bool distinctive) override;
    void RecalcBounds() override;
    bool IsValidBtnDown(int32_t BtnIdx) const override { return BtnIdx < 2; }
    void PlaceButton(int32_t index, QPoint clientPt) override;
    void RelativeZoom(int32_t OldZoomInPercent, int32_t NewZoomInPercent, bool adjustBounds) override;

protected:
    // The label's inner width for a control of the given width.
    int32_t BoundsExtraHeight(int32_t NewWidth) const override;
    int32_t LabelInnerWidth(int32_t Width) const;
    // The label's lines as drawn: line 0 wrapped, then the visible attribute text wrapped.
    QStringList LabelPieces(int32_t Width, int32_t& BoldCount) const;
    int32_t fPadding = 4;
    QStringList fStrings;
    QString fAttributeString;
    bool fAttributeStringVisible = false;
    TTextPlacement fPlacement = tpBelow;
    bool fTextLabelVisible = true;
};

class TPic : public TSolidWithText {
    Q_OBJECT
public:
    explicit TPic(QGraphicsItem* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TPic"); }

    void SetPicture(const QImage* Pic);
    const QImage* Picture() const { return fPic; }
    bool Stretch() const { return fStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return fTransparent; }
    void SetTransparent(bool Value);
    bool TightConnections() const { return fTightConnections; }
    void SetTightConnections(bool Value);
    bool IsValidBtnDown(int32_t) const override { return fStretch; }
    void DrawShape(QPainter& P) override;

protected:
    bool fStretch = false;
    bool fTransparent = false;
    bool fTightConnections = false;
    const QImage* fPic = nullptr;
};

}  // namespace kx
