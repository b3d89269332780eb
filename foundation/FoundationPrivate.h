// Small helpers shared by the foundation's event-loop services (timers, idle
// events, file watcher, dialogs); not meant for use outside the foundation.
#pragma once

#include <QtCore/QString>

namespace kx::foundation_private {

// True on the thread of the application object (the thread that runs the
// main event loop). Without an application object every thread counts as the
// main thread, since there is no event loop to protect.
bool IsMainThreadNow();

// One diagnostic line for the test log.
void TestLog(const QString& line);

}  // namespace kx::foundation_private
