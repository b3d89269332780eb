// Laying a control out relative to its parent: margins, size or position as
// fractions of the parent's size (rounded down), or margins in pixels. The
// margins are the control's contents margins, the room its layout keeps free
// inside it.
#pragma once

class QWidget;

namespace kx {

// Argument order: left, right, top, bottom. A negative margin raises
// ERangeError; the margins set before it in the same call stay set. A
// control without a parent raises an Exception.
void SetMarginsRelative(QWidget* Control, double Left, double Right, double Top, double Bottom);
void SetMarginsInPixels(QWidget* Control, int Left, int Right, int Top, int Bottom);
// A factor of 0 or below leaves that side as it is.
void SetSizeRelative(QWidget* Control, double Width, double Height);
void SetPositionRelative(QWidget* Control, double X, double Y);

}  // namespace kx
