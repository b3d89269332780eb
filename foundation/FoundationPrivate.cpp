#include "foundation/FoundationPrivate.h"

#include "foundation/QELFileLock.h"


namespace kx::foundation_private {

void TestLog(const QString& line)
{
    // Callers are timers, watchers and finalisers that must go on whatever
    // happens to their diagnostics, so a line that cannot be written is dropped.
    try {
        WriteDebugLog(line);
    } catch (const std::exception&) {
    }
}

}  // namespace kx::foundation_private
