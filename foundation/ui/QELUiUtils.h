// Window helpers of the windows layer: the application's main form, the
// top-most visible form, the desktop and work-area rectangles, and the
// application's hint timings that several forms change.
#pragma once

#include "foundation/QELHourGlass.h"

#include <QtCore/QRect>
#include <QtCore/QString>

#include <cstdint>

class QWidget;
class QScreen;

namespace kx {

// The application's main form; none until the main window registers itself.
QWidget* MainForm();
void SetMainForm(QWidget* Form);

// The top-most visible form of the application: the active modal window,
// else the active window, else the first visible top-level window (tool tips,
// pop-ups and Except itself left out); null when none is shown.
QWidget* FindVisibleForm(const QWidget* Except = nullptr);

// The union of every monitor's rectangle.
QRect DesktopRect();
// The work area (the screen less task bars) of the primary monitor.
QRect PrimaryWorkArea();
// The monitor that shows W (the primary one when W is null or not placed).
QScreen* MonitorOf(const QWidget* W);

// The class name of a form without the namespace ("TQelWindowForm").
QString FormClassName(const QWidget* W);

// The application's hint timings in milliseconds: how long a tool tip stays
// up and how long the mouse must rest before it shows. The windows layer's
// tool-tip handler applies them to every tool tip.
int32_t HintHidePause();
void SetHintHidePause(int32_t Milliseconds);
int32_t HintPause();
void SetHintPause(int32_t Milliseconds);

// The Qt cursor shape of a cursor id (crHourGlass is the busy cursor).
int QtCursorShape(TCursor Cursor);

}  // namespace kx
