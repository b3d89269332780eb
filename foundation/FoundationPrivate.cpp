#include "foundation/FoundationPrivate.h"


namespace kx::foundation_private {

void TestLog(const QString& line)
{
    // The test log is written by the file-lock unit; until it is linked in here
    // the lines are dropped, which is what the test log does when it is off.
    (void)line;
}

}  // namespace kx::foundation_private
