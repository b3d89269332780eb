// A busy cursor that restores itself: THourGlass sets the cursor of a control
// (or of the whole screen) while it lives and puts the previous one back.
//
// The core sets no real cursor: the screen cursor and controls are reached
// through the hook and interface below, which the windows layer provides
// (QGuiApplication's override cursor, a widget's cursor). Without a hook the
// screen cursor is a value in memory, so headless code and tests can see it.
#pragma once

#include <cstdint>
#include <functional>

namespace kx {

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crHourGlass = -11;

// A control whose cursor a THourGlass may change.
class ICursorControl {
public:
    virtual ~ICursorControl() = default;
    virtual TCursor Cursor() const = 0;
    virtual void SetCursor(TCursor Cursor) = 0;
};

// The whole screen's cursor (Screen.Cursor). Main thread only.
struct TScreenCursorHooks {
    std::function<TCursor()> Get;
    std::function<void(TCursor)> Set;
};
void SetScreenCursorHooks(TScreenCursorHooks hooks);
const TScreenCursorHooks& ScreenCursorHooks();
TCursor ScreenCursor();
void SetScreenCursor(TCursor Cursor);

class THourGlass {
public:
    // On the main thread: remembers the cursor of Control (of the screen when
    // null) and sets tmpCursor. With AutoDestroy the object frees itself 2 ms
    // later from the event loop (use Create for that). Elsewhere nothing changes.
    explicit THourGlass(ICursorControl* Control = nullptr, TCursor tmpCursor = crHourGlass);
    // Restores the old cursor unless somebody changed it meanwhile.
    ~THourGlass();
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

    // An hour glass that frees itself when the main thread returns to its
    // event loop (off the main thread: none).
    static void CreateAutoDestroy(ICursorControl* Control = nullptr, TCursor tmpCursor = crHourGlass);

private:
    TCursor OldCursor = crDefault;
    TCursor tmpCursor = crHourGlass;
    ICursorControl* Control = nullptr;
    bool FActive = false;  // created on the main thread
};

}  // namespace kx
