// The calculation method of each alternative of the project, in the project's order, as
// the comparison reports name it beside the alternative's figures: alternatives may be
// calculated by different methods, and their results then differ by the method too.
#pragma once

#include <QtCore/QStringList>

namespace kx {

class TKVMain;

// "Analytic" or "MILP (<solver>)"; empty for an alternative without a project
// identification.
QString AlternativeMethodName(TKVMain& Alt);
QStringList AlternativeMethodNames();

}  // namespace kx
