// The connection lines of the diagram: arrows and end texts (TBaseLine), the ends
// tied to the connection points of two solids (TConnector), the straight chain of
// segments (TV5StraightLine) and the routed line with rounded corners (TV5CornerLine).
#pragma once

#include "diagram/ui/DrawObjects.h"

namespace kx {

class TBaseLine : public TDrawObject {
    Q_OBJECT
public:
    explicit TBaseLine(QGraphicsItem* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TBaseLine"); }

    bool Arrow1() const { return fArrow1; }
    bool Arrow2() const { return fArrow2; }
    virtual void SetArrow1(bool Value);
    virtual void SetArrow2(bool Value);
    virtual void SetButtonCount(int32_t) {}
    virtual bool Grow(bool) { return false; }
    virtual bool Shrink(int32_t, bool) { return false; }

    const QString& StartText() const { return fStartText; }
    const QString& EndText() const { return fEndText; }
    void SetStartText(const QString& Value);
    void SetEndText(const QString& Value);
    bool StartTextVisible() const { return fStartTextVisible; }
    bool EndTextVisible() const { return fEndTextVisible; }
    void SetStartTextVisible(bool Value);
    void SetEndTextVisible(bool Value);
    TConnectorTextPlacement StartTextPlacement() const { return fStartTextPlacement; }
    TConnectorTextPlacement EndTextPlacement() const { return fEndTextPlacement; }
    void SetStartTextPlacement(TConnectorTextPlacement Value);
    void SetEndTextPlacement(TConnectorTextPlacement Value);

    void CalcMargins() override;

protected:
    // The gap between a line's end and its arrowhead's base.
    int32_t ArrowGap() const { return (2 * fPen.Width) / 3 + 5; }
    bool fArrow1 = false, fArrow2 = false;
    QString fStartText, fEndText;
    bool fStartTextVisible = true, fEndTextVisible = true;
    TConnectorTextPlacement fStartTextPlacement = tcpAboveLine, fEndTextPlacement = tcpAboveLine;
};

class TSolid;

class TConnector : public TBaseLine {
    Q_OBJECT
public:
    explicit TConnector(QGraphicsItem* Parent = nullptr);
    ~TConnector() override;
    QString ClassName() const override { return QStringLiteral("TConnector"); }

    TSolid* Connection1() const { return fConnection1; }
    TSolid* Connection2() const { return fConnection2; }
    void SetConnection1(TSolid* Value);
    void SetConnection2(TSolid* Value);
    // A solid going away: every end that holds it becomes empty.
    void SolidDestroyed(TSolid* Solid);

    int32_t RawConnectionIndex1() const { return fConnectionIndex1; }
    // Limits the raw index at the end that holds Solid (the first end first) to Max.
    void LimitRawIndexAt(const TSolid* Solid, int32_t Max);
    int32_t RawConnectionIndex2() const { return fConnectionIndex2; }
    int32_t ConnectionIndex1();
    int32_t ConnectionIndex2();
    void SetConnectionIndex1(int32_t Value);
    void SetConnectionIndex2(int32_t Value);
    int32_t UserConnectionIndex1() const { return fUserConnectionIndex1; }
    int32_t UserConnectionIndex2() const { return fUserConnectionIndex2; }
    void SetUserConnectionIndex1(int32_t Value);
    void SetUserConnectionIndex2(int32_t Value);
    bool AutoOrientation() const { return fAutoOrientation; }
    void SetAutoOrientation(bool Value);

    bool LockStartButton = false, LockEndButton = false;
    bool ConnectToConnectionPoints = false;
    bool QuadPtConnect = false;
    TConnectionConditions ConnectionConditions;
    bool DuringZoom = false;
    TNotifyEvent OnConnectionIndexChange;

    bool IsConnected() const { return fConnection1 || fConnection2; }
    TConnectionCondition ConnectionCondition() const;
    void SetConnectionIndexesBasedOnShortestDistance();

    // Raw indexes still open (-1) take the next free point: right at the first solid,
    // left at the second; false while an end, a solid or a free point is missing.
    bool ResolveOpenIndexes();
    virtual void ConnectToQuadPoints();
    virtual void AttachToConnectionPoints();
    virtual void UpdateConnectionPoints();
    virtual void CaptureCornerState() {}
    virtual void ResetBtnPoints() { SetButtonCount(2); }

    bool GetCanMove() const override;
    bool IsValidBtnDown(int32_t BtnIdx) const override;
    void RelativeZoom(int32_t OldZoomInPercent, int32_t NewZoomInPercent, bool adjustBounds) override;

protected:
    void Resized() override;
    void MouseMoved(QPoint pt, Qt::MouseButtons buttons) override;
    // Marks the bounds for recalculation even while the resize block is held.
    void MarkResizePending();
    TSolid* fConnection1 = nullptr;
    TSolid* fConnection2 = nullptr;
    int32_t fConnectionIndex1 = 0, fConnectionIndex2 = 0;
    int32_t fUserConnectionIndex1 = -1, fUserConnectionIndex2 = -1;
    bool fAutoOrientation = false;
    TOrientation fOrientation = oHorizontal;

private:
    void SetConnection(TSolid*& End, TSolid* Value);
};

class TV5StraightLine : public TConnector {
    Q_OBJECT
public:
    explicit TV5StraightLine(QGraphicsItem* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TV5StraightLine"); }
    void SetButtonCount(int32_t Value) override;
    bool Grow(bool TopEnd) override;
    bool Shrink(int32_t Index, bool TopEnd) override;
    void DrawShape(QPainter& P) override;
};

// One rounded corner of a routed line.
struct TV5LinePiece {
    QPoint startPt, cornerPt, endPt, cornerStart, cornerEnd, antiCorner, ArcPoint, ArcStart, ArcEnd;
    int32_t StartAngle = 0;
    bool isStraight = false;
    bool NonRounded = false;
};
TV5LinePiece MakeLinePiece(QPoint start, QPoint corner, QPoint end, int32_t CornerSize);

class TV5CornerLine : public TConnector {
    Q_OBJECT
public:
    explicit TV5CornerLine(QGraphicsItem* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TV5CornerLine"); }

    TQuadConnection fInternalConnectionHeading = qcLeft;
    const std::vector<QPoint>& PathPtns() const { return fPathPtns; }
    double CornerAlongX() const { return fCornerAlongX; }
    double CornerAlongY() const { return fCornerAlongY; }
    bool ReCalcNeeded() const { return fReCalcNeeded; }
    int32_t StubLength() const;
    void GetStubPoints(QPoint& S, QPoint& E);
    bool IsWide() const { return fHeight < fWidth; }
    void BuildPath();

    void UpdateConnectionPoints() override;
    void CaptureCornerState() override;
    void ResetBtnPoints() override;
    void DrawButton(QPainter& P, QPoint pt, int32_t index, bool pressed, bool distinctive) override;
    void RecalcBounds() override;
    void DrawShape(QPainter& P) override;
    void PlaceButton(int32_t index, QPoint clientPt) override;

private:
    QPointF Heading1();
    QPointF Heading2();
    void PlaceCornerFromState();
    void IncludeTextBox(int32_t& l, int32_t& t, int32_t& r, int32_t& b, QPoint P, QPoint Q, const QString& Text) const;
    bool fReCalcNeeded = true;
    double fCornerAlongX = 0.5, fCornerAlongY = 0.5;
    bool fCornerAlongValid = false;
    std::vector<QPoint> fPathPtns;
};

}  // namespace kx
