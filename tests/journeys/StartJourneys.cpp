// The first minutes of a new user: the program starts, takes the data-protection policy,
// opens a new project and ends again when its window is closed.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

using namespace kx::journey;

KX_JOURNEY(ANewUserStartsANewProjectAndCloses)
{
    BeginNewProject(P);
    P.Screenshot(QStringLiteral("new-project"));
    EndProgram(P);
}
