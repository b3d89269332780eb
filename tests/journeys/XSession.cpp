/*
 * Sends pointer, button and key events over one Xlib connection, and reads the screen and the
 * window manager's root-window properties back over it. Open must have succeeded before the other
 * calls that use the display, since they pass Dpy on unchecked. The input calls only flush their
 * requests; a caller that needs them handled by the server calls Sync afterwards.
 */
#include "tests/journeys/XSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace kx::journey {

struct TXSession::TImpl {
    Display* Dpy = nullptr;
};

TXSession::TXSession() : F(std::make_unique<TImpl>()) {}

TXSession::~TXSession()
{
    if (F->Dpy) XCloseDisplay(F->Dpy);
}

bool TXSession::Open(const QString& DisplayName, QString& Error)
{
    const QByteArray name = DisplayName.toLocal8Bit();
    F->Dpy = XOpenDisplay(name.constData());
    if (!F->Dpy) {
        Error = QStringLiteral("cannot open the display %1").arg(DisplayName);
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // Where XTest is missing, Open fails with the connection still held in Dpy; the destructor
    // closes it.
    if (!XTestQueryExtension(F->Dpy, &event, &error, &major, &minor)) {
        Error = QStringLiteral("the display %1 has no XTest extension").arg(DisplayName);
        return false;
    }
    return true;
}

void TXSession::MovePointer(int X, int Y)
{
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0: no delay.
    XTestFakeMotionEvent(F->Dpy, -1, X, Y, CurrentTime);
    XFlush(F->Dpy);
}

void TXSession::Button(int Number, bool Down)
{
    XTestFakeButtonEvent(F->Dpy, unsigned(Number), Down ? True : False, CurrentTime);
    XFlush(F->Dpy);
}

bool TXSession::Key(uint32_t KeySym, bool Down)
{
    const KeyCode code = XKeysymToKeycode(F->Dpy, KeySym);
    if (code == 0) return false;
    XTestFakeKeyEvent(F->Dpy, code, Down ? True : False, CurrentTime);
    XFlush(F->Dpy);
    return true;
}

bool TXSession::NeedsShift(uint32_t Sym)
{
    const KeyCode code = XKeysymToKeycode(F->Dpy, Sym);
    if (code == 0) return false;
    // Compares the first two levels of the first group: on a US map "A" sits at level 1 above "a",
    // so it needs Shift, while "a" does not. Key does not press Shift itself.
    return XkbKeycodeToKeysym(F->Dpy, code, 0, 0) != Sym && XkbKeycodeToKeysym(F->Dpy, code, 0, 1) == Sym;
}

void TXSession::Sync()
{
    XSync(F->Dpy, False);
}

QImage TXSession::GrabScreen()
{
    const int screen = DefaultScreen(F->Dpy);
    const Window root = RootWindow(F->Dpy, screen);
    const int w = DisplayWidth(F->Dpy, screen), h = DisplayHeight(F->Dpy, screen);
    XImage* x = XGetImage(F->Dpy, root, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!x) return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The pixel is taken as 0xRRGGBB as it stands; the top byte is filled to make it opaque.
        for (int i = 0; i < w; ++i) line[i] = QRgb(XGetPixel(x, i, y)) | 0xff000000u;
    }
    XDestroyImage(x);
    return image;
}

bool TXSession::HasWindowManager()
{
    // True looks the atom up without creating it: None means that no client has ever used the name
    // on this server.
    const Atom check = XInternAtom(F->Dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(F->Dpy, DefaultRootWindow(F->Dpy), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &items, &after, &data);
    const bool found = status == Success && data && items > 0;
    if (data) XFree(data);
    return found;
}

std::vector<uint64_t> TXSession::StackedClients()
{
    std::vector<uint64_t> out;
    const Atom list = XInternAtom(F->Dpy, "_NET_CLIENT_LIST_STACKING", True);
    if (list == None) return out;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 windows are read.
    if (XGetWindowProperty(F->Dpy, DefaultRootWindow(F->Dpy), list, 0, 4096, False, XA_WINDOW, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands format 32 data over as an array of C longs, 8 bytes each on 64-bit Linux, so
        // the items must not be read as uint32_t.
        const auto* w = reinterpret_cast<const unsigned long*>(data);
        out.assign(w, w + items);
    }
    if (data) XFree(data);
    return out;
}

uint32_t TXSession::KeySymOf(const QString& Name)
{
    const KeySym sym = XStringToKeysym(Name.toLatin1().constData());
    return sym == NoSymbol ? 0 : uint32_t(sym);
}

}  // namespace kx::journey
