// Panels that size and place themselves as fractions of their parent, re-lay
// themselves out 50 ms after the last change (a burst of resizes gives one layout) and
// draw themselves with individually rounded corners. The skinned panel takes its
// colours by name from the active skin.
#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFrame>

#include <functional>
#include <vector>

class QTimer;

namespace kx {

class TLayoutPanel : public QFrame {
    Q_OBJECT
public:
    // Parent a plain widget: the panel takes over the parent's resizes (a later panel on
    // the same parent takes them over from it). Parent a layout panel: the panel is laid
    // out right after it.
    TLayoutPanel(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop);
    ~TLayoutPanel() override;

    void SetRelSize(double Width, double Height);
    void SetRelPosition(double Left, double Top);
    void RequestAlignment();
    // Entries: top-left, top-right, bottom-left, bottom-right; missing ones are false.
    void SetRoundCorners(const std::vector<bool>& Corners);
    void AssignChildPanel(TLayoutPanel* Child);
    // Lays the panel and its children out now (what the timer runs).
    void Align();

    bool UseAlignment = true;
    bool AllowResize = true;
    int RoundCornerSize = 50;
    QColor BackgroundColor;
    // The panel's own colour; invalid: the parent's background shows.
    QColor PanelColor;
    bool ShowParentBackground = false;

    double relWidth = 0, relHeight = 0, relLeft = 0, relTop = 0;
    bool RoundTL() const { return fRoundTLCorner; }
    bool RoundTR() const { return fRoundTRCorner; }
    bool RoundBL() const { return fRoundBLCorner; }
    bool RoundBR() const { return fRoundBRCorner; }
    // The closed figure of the rounded shape for a panel of W x H.
    QPainterPath Shape(int W, int H) const;
    QTimer* AlignmentTimer() const { return timeDelayedAlignment; }

protected:
    // A chip or other derived panel that sizes itself leaves the parent's resizes alone.
    struct TNoResizeTakeover {};
    TLayoutPanel(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop, TNoResizeTakeover);
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    virtual void UpdateColors() {}

private:
    void Init(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop, bool TakeResize);
    QTimer* timeDelayedAlignment = nullptr;
    QList<QPointer<TLayoutPanel>> childPanels;
    bool fRoundTLCorner = false, fRoundTRCorner = false, fRoundBLCorner = false, fRoundBRCorner = false;
};

class TSkinnedLayoutPanel : public TLayoutPanel {
    Q_OBJECT
public:
    // Fills its parent (fractions 1, 1, 0, 0).
    TSkinnedLayoutPanel(QWidget* Parent, const QString& GroupName, const QString& ElementName,
                        const QString& PropertyName = QString());
    void SetBackgroundSkinColor(const QString& GroupName, const QString& ElementName,
                                const QString& PropertyName = QString());
    QString GroupName, ElementName, PropertyName;
    QString BackgroundGroupName, BackgroundElementName, BackgroundPropertyName;

    // The skin's colour by name; an invalid colour when the skin has none. Empty: no skin.
    static std::function<QColor(const QString& Name)>& SkinColorLookup();

protected:
    void UpdateColors() override;
};

}  // namespace kx
