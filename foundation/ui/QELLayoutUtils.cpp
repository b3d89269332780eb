/*
 * Turns fractions of the parent's current size into pixels and applies them to a control's
 * margins, size or position. The public functions first fetch the parent through parentOf, which
 * throws before anything is changed. The result is computed once per call, so a later resize of
 * the parent needs a new call.
 */
#include "foundation/ui/QELLayoutUtils.h"

#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

#include <QtWidgets/QWidget>

#include <cmath>

namespace kx {

namespace {

QWidget* parentOf(QWidget* Control)
{
    // A null control raises the same exception as one without a parent.
    if (!Control || !Control->parentWidget())
        throw Exception(QStringLiteral("Control has no parent"));
    return Control->parentWidget();
}

int floorPixels(double v)
{
    // Rounds towards minus infinity: 33.3 gives 33, but -0.5 gives -1, so even a slightly negative
    // margin factor reaches the range check.
    return TruncChecked<int>(std::floor(v));
}

enum TSide { sLeft, sRight, sTop, sBottom };

void setMargin(QWidget* Control, TSide side, int value)
{
    if (value < 0)
        throw ERangeError(QStringLiteral("Margin %1 is out of range").arg(value));
    // Starts from the present margins so that the other three sides keep their values.
    QMargins m = Control->contentsMargins();
    switch (side) {
    case sLeft:
        m.setLeft(value);
        break;
    case sRight:
        m.setRight(value);
        break;
    case sTop:
        m.setTop(value);
        break;
    case sBottom:
        m.setBottom(value);
        break;
    }
    Control->setContentsMargins(m);
}

}  // namespace

void SetMarginsRelative(QWidget* Control, double Left, double Right, double Top, double Bottom)
{
    const QWidget* parent = parentOf(Control);
    setMargin(Control, sLeft, floorPixels(parent->width() * Left));
    setMargin(Control, sRight, floorPixels(parent->width() * Right));
    setMargin(Control, sTop, floorPixels(parent->height() * Top));
    setMargin(Control, sBottom, floorPixels(parent->height() * Bottom));
}

void SetMarginsInPixels(QWidget* Control, int Left, int Right, int Top, int Bottom)
{
    // Called only for its exception; pixel margins do not need the parent's size.
    parentOf(Control);
    setMargin(Control, sLeft, Left);
    setMargin(Control, sRight, Right);
    setMargin(Control, sTop, Top);
    setMargin(Control, sBottom, Bottom);
}

void SetSizeRelative(QWidget* Control, double Width, double Height)
{
    const QWidget* parent = parentOf(Control);
    // Each side is resized separately with the other read from the control. In an 800 x 600
    // parent, factors 0.5 and 0 give width 400 and the old height.
    if (Width > 0)
        Control->resize(floorPixels(parent->width() * Width), Control->height());
    if (Height > 0)
        Control->resize(Control->width(), floorPixels(parent->height() * Height));
}

void SetPositionRelative(QWidget* Control, double X, double Y)
{
    const QWidget* parent = parentOf(Control);
    Control->move(floorPixels(parent->width() * X), floorPixels(parent->height() * Y));
}

}  // namespace kx
