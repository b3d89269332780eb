// The symbols of the plant diagram (squares, rectangles, circles, ellipses with the
// item's picture, its input and output dots and the restriction markers of its lines)
// and the bus bar that collects one energy carrier.
#pragma once

#include "diagram/ui/DrawLines.h"

namespace kx {

struct TRestrictedConnectionPoint {
    QPoint Position;
    TConnectionCondition RestrictionType = ccNone;
};

// The colour of a plain connection dot: every channel darkened by 40, more where the
// other two channels are dark.
int32_t DarkenDotColor(int32_t Color);
// The diagram background "GUIBackground" plus one, which stays opaque on the bitmaps.
int32_t BackgroundPlusOne();
// A connection dot: highlighted 12 pixels wide on the background with an 8-pixel core,
// or plain 4 pixels wide in the darkened colour.
void DrawConnectionDot(QPainter& P, QPoint pt, int32_t Color, bool Highlighted);

class TV5BaseIcon : public TPic {
    Q_OBJECT
public:
    explicit TV5BaseIcon(QGraphicsItem* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TV5BaseIcon"); }

    bool DrawAsSite() const { return fDrawAsSite; }
    void SetDrawAsSite(bool Value) { fDrawAsSite = Value; }
    TNotifyEvent OnSizeChange;
    std::vector<int32_t> InputDotColors, OutputDotColors;
    int32_t HighlightedConnectionPointIndex() const { return fHighlightedConnectionPointIndex; }
    void SetHighlightedConnectionPointIndex(int32_t Value);
    int32_t HighlightedConnectionPointColor = 0;
    const std::vector<TRestrictedConnectionPoint>& RestrictedConnectionList() const { return fRestrictedConnectionList; }
    bool Hovered() const { return fHovered; }
    void SetHovered(bool Value);
    double IconMargins() const { return FIconMargins; }
    bool SkipIconNextDraw = false;
    // The hint for the mouse at a client point: the first label line, or the text of a
    // restriction marker closer than 10 pixels.
    QString HintAt(QPoint pt) const;

    virtual bool KeepSquare() const { return true; }
    virtual void FillShape(QPainter& P, const QColor& Brush, QRect r) = 0;

    int32_t ShapeInset() const { return fFocused || fHovered ? 0 : 2; }
    QRect GetShapeRect() const;
    void CalcMargins() override;
    void RecalcBounds() override;
    void DrawShape(QPainter& P) override;
    void PlaceButton(int32_t index, QPoint clientPt) override;
    void PaintConnectionPoints(QPainter& P) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void MouseMoved(QPoint pt, Qt::MouseButtons buttons) override;
    QPoint ConnectionPoint(int32_t idx) const;
    void DrawRestrictionMarker(QPainter& P, QPoint pt, TConnectionCondition condition, int32_t lineColor);
    void DrawIconPicture(QPainter& P);
    bool fDrawAsSite = false;
    int32_t fHighlightedConnectionPointIndex = -1;
    std::vector<TRestrictedConnectionPoint> fRestrictedConnectionList;
    bool fHovered = false;
    double FIconMargins = 0.05;
};

class TV5Square : public TV5BaseIcon {
    Q_OBJECT
public:
    using TV5BaseIcon::TV5BaseIcon;
    QString ClassName() const override { return QStringLiteral("TV5Square"); }
    void FillShape(QPainter& P, const QColor& Brush, QRect r) override;
    void CalcConnectionPoints() override;
    void GetCandidateConnectionIndexes(std::vector<int32_t>& indexes, int32_t colour) const override;
};

class TV5Rectangle : public TV5Square {
    Q_OBJECT
public:
    using TV5Square::TV5Square;
    QString ClassName() const override { return QStringLiteral("TV5Rectangle"); }
    bool KeepSquare() const override { return false; }
};

class TV5Circle : public TV5BaseIcon {
    Q_OBJECT
public:
    using TV5BaseIcon::TV5BaseIcon;
    QString ClassName() const override { return QStringLiteral("TV5Circle"); }
    void FillShape(QPainter& P, const QColor& Brush, QRect r) override;
    void CalcConnectionPoints() override;
    TQuadConnection GetConnectionHeading(int32_t idx) const override;
};

class TV5Ellipse : public TV5Circle {
    Q_OBJECT
public:
    using TV5Circle::TV5Circle;
    QString ClassName() const override { return QStringLiteral("TV5Ellipse"); }
    bool KeepSquare() const override { return false; }
};

class TConnectionBus : public TSolidWithText {
    Q_OBJECT
public:
    explicit TConnectionBus(QGraphicsItem* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TConnectionBus"); }

    int32_t HighlightedConnectionPointIndex() const { return fHighlightedConnectionPointIndex; }
    void SetHighlightedConnectionPointIndex(int32_t Value);
    TNotifyEvent OnSizeChange;
    TOrientation Orientation() const { return fOrientation; }
    void SetOrientation(TOrientation Value);
    bool IsHorizontal() const { return fOrientation == oHorizontal; }
    void SetIsHorizontal(bool Value) { SetOrientation(Value ? oHorizontal : oVertical); }
    int32_t BusThickness() const { return fZoomInPercent * 5 / 100; }
    int32_t VerticalSideMargin() const { return fZoomInPercent * 38 / 100; }
    int32_t LeftMargin() const { return fXMargin; }
    QRect BarRect() const;

    bool IsContinuousConnectionSurface() const override { return true; }
    TQuadConnection GetConnectionHeading(int32_t idx) const override;
    void CalcMargins() override {}
    void RecalcBounds() override;
    void DrawShape(QPainter& P) override;
    void PlaceButton(int32_t index, QPoint clientPt) override;
    void CalcConnectionPoints() override;
    void PaintConnectionPoints(QPainter& P) override;
    void GetCandidateConnectionIndexes(std::vector<int32_t>& indexes, int32_t colour) const override;

private:
    int32_t fHighlightedConnectionPointIndex = -1;
    TOrientation fOrientation = oHorizontal;
};

// The drawing class of a stored shape, made by its factory.
struct TDrawObjectClass {
    QString ClassName;
    std::function<TSolidWithText*()> Create;
};
TDrawObjectClass ShapeToDrawObjectClass(TGraphicalShapes Shape);

}  // namespace kx
