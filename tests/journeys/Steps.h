// Steps many journeys share, written as a person takes them.
#pragma once

#include "tests/journeys/Person.h"

namespace kx::journey {

// The data-protection policy of the first start read and accepted page by page.
void AcceptDataProtection(TPerson& P);
// The first start of a new user: the data-protection policy accepted, then the start
// page's "New".
void BeginNewProject(TPerson& P);
// The program closed with its window's close button (Alt+F4), its question answered and
// any offer to save declined.
void EndProgram(TPerson& P);

}  // namespace kx::journey
