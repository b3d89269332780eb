/*
 * Finds the application's windows and screens for code that has to place or activate a form, and
 * keeps the main form and the two hint timings as process-wide state. That state lives in
 * function-local statics, so it can be used from the first call on.
 */
#include "foundation/ui/QELUiUtils.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace kx {

namespace {

// QPointer turns null when the form is destroyed, so MainForm() never returns a dangling pointer.
QPointer<QWidget>& mainForm()
{
    static QPointer<QWidget> p;
    return p;
}

struct THints {
    int32_t HidePause = 10000;
    int32_t Pause = 500;
};
THints& hints()
{
    static THints h;
    return h;
}

// Tool tips, pop-ups and splash screens are top-level widgets too, so the window type has to be
// tested as well.
bool isForm(const QWidget* w, const QWidget* except)
{
    if (!w || w == except || !w->isWindow() || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen && type != Qt::Desktop;
}

}  // namespace

QWidget* MainForm()
{
    return mainForm().data();
}

void SetMainForm(QWidget* Form)
{
    mainForm() = Form;
}

QWidget* FindVisibleForm(const QWidget* Except)
{
    if (QWidget* modal = QApplication::activeModalWidget(); isForm(modal, Except))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); isForm(active, Except))
        return active;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (isForm(w, Except))
            return w;
    return nullptr;
}

// Uniting with the null start rectangle gives the other one unchanged. Two 1920 x 1080 screens
// side by side give 3840 x 1080.
QRect DesktopRect()
{
    QRect r;
    const auto screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        r = r.united(s->geometry());
    return r;
}

QRect PrimaryWorkArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen a fixed rectangle keeps centring code working.
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QScreen* MonitorOf(const QWidget* W)
{
    if (W) {
        // The centre decides for a window that spans two screens. geometry() is in screen
        // coordinates only for a top-level window.
        if (QScreen* s = QGuiApplication::screenAt(W->geometry().center()))
            return s;
        if (QScreen* s = W->screen())
            return s;
    }
    return QGuiApplication::primaryScreen();
}

// W must not be null. "kx::TQELNumberEdit" gives "TQELNumberEdit".
QString FormClassName(const QWidget* W)
{
    QString name = QString::fromLatin1(W->metaObject()->className());
    const int colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

int32_t HintHidePause()
{
    return hints().HidePause;
}

void SetHintHidePause(int32_t Milliseconds)
{
    hints().HidePause = Milliseconds;
}

int32_t HintPause()
{
    return hints().Pause;
}

void SetHintPause(int32_t Milliseconds)
{
    hints().Pause = Milliseconds;
}

int QtCursorShape(TCursor Cursor)
{
    switch (Cursor) {
    case crHourGlass:
        return Qt::WaitCursor;
    case -3:  // crCross
        return Qt::CrossCursor;
    case -4:  // crIBeam
        return Qt::IBeamCursor;
    case -19:  // crAppStart
        return Qt::BusyCursor;
    case -21:  // crHandPoint
        return Qt::PointingHandCursor;
    case -18:  // crNo
        return Qt::ForbiddenCursor;
    default:
        return Qt::ArrowCursor;
    }
}

}  // namespace kx
