// The journeys' own connection to the X server: input sent through the XTest extension
// (the server delivers it as if from the keyboard and mouse) and the screen read back.
// Kept apart so that Xlib's macros never meet Qt's headers.
#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx::journey {

class TXSession {
public:
    TXSession();
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    // Display: ":N"; false where the server cannot be reached or lacks XTest.
    bool Open(const QString& Display, QString& Error);
    void MovePointer(int X, int Y);
    // Button 1 left, 2 middle, 3 right, 4/5 wheel up/down, 6/7 wheel left/right.
    void Button(int Number, bool Down);
    // KeySym: an X key symbol (a Latin-1 character's code is its own symbol).
    // False where the keyboard map has no key for it.
    bool Key(uint32_t KeySym, bool Down);
    // Whether typing KeySym needs Shift on the server's keyboard map.
    bool NeedsShift(uint32_t KeySym);
    // Waits until the server has handled everything sent.
    void Sync();
    QImage GrabScreen();
    // Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK set).
    bool HasWindowManager();
    // The client windows as the window manager stacks them, the bottom one first
    // (_NET_CLIENT_LIST_STACKING); empty where it keeps no such list.
    std::vector<uint64_t> StackedClients();
    // Key symbols by name ("Return", "Tab", "Control_L", "F4", ...); 0 where unknown.
    static uint32_t KeySymOf(const QString& Name);

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

}  // namespace kx::journey
