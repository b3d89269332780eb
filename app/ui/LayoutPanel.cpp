#include "app/ui/LayoutPanel.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QPalette>

#include <cmath>

namespace kx {

namespace {
// The panel that answers its parent's resizes (the last one created on it).
constexpr const char* ResizeOwnerProperty = "kxLayoutResizeOwner";

QColor ParentColor(const QWidget* Parent)
{
    return Parent ? Parent->palette().color(Parent->backgroundRole()) : QColor();
}
}  // namespace

TLayoutPanel::TLayoutPanel(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop)
    : QFrame(Parent)
{
    Init(Parent, rWidth, rHeight, rLeft, rTop, true);
}

TLayoutPanel::TLayoutPanel(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop, TNoResizeTakeover)
    : QFrame(Parent)
{
    Init(Parent, rWidth, rHeight, rLeft, rTop, false);
}

void TLayoutPanel::Init(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop, bool TakeResize)
{
    setFrameShape(QFrame::NoFrame);
    if (auto* parentPanel = qobject_cast<TLayoutPanel*>(Parent)) {
        parentPanel->AssignChildPanel(this);
        BackgroundColor = parentPanel->PanelColor.isValid() ? parentPanel->PanelColor : ParentColor(Parent);
    } else {
        if (Parent && TakeResize) {
            Parent->setProperty(ResizeOwnerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
            Parent->installEventFilter(this);
        }
        // A parent without a colour of its own gives gray corners.
        const bool ownColor = Parent && Parent->testAttribute(Qt::WA_SetPalette);
        BackgroundColor = ownColor ? ParentColor(Parent) : QColor(128, 128, 128);
    }
    relWidth = rWidth;
    relHeight = rHeight;
    relLeft = rLeft;
    relTop = rTop;
    timeDelayedAlignment = new QTimer(this);
    timeDelayedAlignment->setSingleShot(true);
    timeDelayedAlignment->setInterval(50);
    connect(timeDelayedAlignment, &QTimer::timeout, this, &TLayoutPanel::Align);
    SetRelPosition(rLeft, rTop);
    SetRelSize(rWidth, rHeight);
}

TLayoutPanel::~TLayoutPanel() = default;

void TLayoutPanel::SetRelSize(double Width, double Height)
{
    relWidth = Width;
    relHeight = Height;
    RequestAlignment();
}

void TLayoutPanel::SetRelPosition(double Left, double Top)
{
    relLeft = Left;
    relTop = Top;
    RequestAlignment();
}

void TLayoutPanel::RequestAlignment()
{
    if (!timeDelayedAlignment) return;
    timeDelayedAlignment->stop();
    timeDelayedAlignment->start();
}

void TLayoutPanel::SetRoundCorners(const std::vector<bool>& Corners)
{
    auto at = [&Corners](size_t i) { return i < Corners.size() && Corners[i]; };
    fRoundTLCorner = at(0);
    fRoundTRCorner = at(1);
    fRoundBLCorner = at(2);
    fRoundBRCorner = at(3);
    update();
}

void TLayoutPanel::AssignChildPanel(TLayoutPanel* Child)
{
    if (Child) childPanels.append(Child);
}

bool TLayoutPanel::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::Resize && Watched == parentWidget()
        && Watched->property(ResizeOwnerProperty).value<QObject*>() == this)
        RequestAlignment();
    return QFrame::eventFilter(Watched, e);
}

void TLayoutPanel::Align()
{
    if (!AllowResize) return;
    setUpdatesEnabled(false);
    timeDelayedAlignment->stop();
    try {
        if (UseAlignment && parentWidget()) {
            const QSize p = parentWidget()->size();
            // A fraction that is not positive leaves that side as it is.
            const int w = relWidth > 0 ? int(std::lround(relWidth * p.width())) : width();
            const int h = relHeight > 0 ? int(std::lround(relHeight * p.height())) : height();
            resize(w, h);
            move(int(std::lround(relLeft * p.width())), int(std::lround(relTop * p.height())));
        }
        for (const QPointer<TLayoutPanel>& child : childPanels)
            if (child) child->Align();
    } catch (...) {
        setUpdatesEnabled(true);
        throw;
    }
    setUpdatesEnabled(true);
    repaint();
    if (parentWidget()) parentWidget()->update();
}

QPainterPath TLayoutPanel::Shape(int W, int H) const
{
    const qreal s = RoundCornerSize;
    QPainterPath path;
    if (fRoundTLCorner) {
        path.arcMoveTo(0, 0, s, s, 180);
        path.arcTo(0, 0, s, s, 180, -90);
    } else {
        path.moveTo(0, 0);
    }
    if (fRoundTRCorner) {
        path.arcTo(W - s, 0, s, s, 90, -90);
    } else {
        path.lineTo(W, 0);
    }
    if (fRoundBRCorner) {
        path.arcTo(W - s, H - s, s, s, 0, -90);
    } else {
        path.lineTo(W, H);
    }
    if (fRoundBLCorner) {
        path.arcTo(0, H - s, s, s, 270, -90);
    } else {
        path.lineTo(0, H);
    }
    path.closeSubpath();
    return path;
}

void TLayoutPanel::paintEvent(QPaintEvent* e)
{
    UpdateColors();
    if (ShowParentBackground || !PanelColor.isValid()) {
        QFrame::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect(), BackgroundColor);
    const QPainterPath shape = Shape(width(), height());
    p.fillPath(shape, PanelColor);
    if (frameShape() != QFrame::NoFrame) {
        p.setPen(QPen(palette().color(QPalette::WindowText), lineWidth()));
        p.drawPath(shape);
    }
}

std::function<QColor(const QString& Name)>& TSkinnedLayoutPanel::SkinColorLookup()
{
    static std::function<QColor(const QString& Name)> lookup;
    return lookup;
}

TSkinnedLayoutPanel::TSkinnedLayoutPanel(QWidget* Parent, const QString& aGroupName, const QString& aElementName,
                                         const QString& aPropertyName)
    : TLayoutPanel(Parent, 1.0, 1.0, 0, 0), GroupName(aGroupName), ElementName(aElementName), PropertyName(aPropertyName)
{
}

void TSkinnedLayoutPanel::SetBackgroundSkinColor(const QString& aGroupName, const QString& aElementName,
                                                 const QString& aPropertyName)
{
    BackgroundGroupName = aGroupName;
    BackgroundElementName = aElementName;
    BackgroundPropertyName = aPropertyName;
}

void TSkinnedLayoutPanel::UpdateColors()
{
    const auto& lookup = SkinColorLookup();
    auto find = [&lookup](const QString& Element, const QString& Property) {
        if (!lookup) return QColor();
        return lookup(Property.isEmpty() ? Element : Property);
    };
    QColor c = find(ElementName, PropertyName);
    if (!c.isValid()) c = find(QStringLiteral("FormContent"), QString());
    if (!c.isValid()) c = QColor(Qt::white);
    PanelColor = c;
    if (!BackgroundGroupName.isEmpty()) {
        const QColor b = find(BackgroundElementName, BackgroundPropertyName);
        if (b.isValid()) BackgroundColor = b;
    }
}

}  // namespace kx
