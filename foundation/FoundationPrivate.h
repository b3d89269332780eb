// The diagnostic channel of the foundation's event-loop services (timers, idle
// events, file watcher, dialogs); not meant for use outside the foundation.
#pragma once

#include <QtCore/QString>

namespace kx::foundation_private {

// One diagnostic line for the test log.
void TestLog(const QString& line);

}  // namespace kx::foundation_private
