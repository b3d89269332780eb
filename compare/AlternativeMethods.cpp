/*
 * Reads each alternative's project identification, the item stored under base id 100, and turns
 * its settings into the method's display text, one entry per alternative.
 */
#include "compare/AlternativeMethods.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "solvers/rOziDSolver.h"

namespace kx {

QString AlternativeMethodName(TKVMain& Alt)
{
    const auto* pid = dynamic_cast<const TProjectID*>(Alt.GetDataLevel0(100));
    return pid ? CalculationMethodName(*pid) : QString();
}

QStringList AlternativeMethodNames()
{
    QStringList names;
    TKVMainList& list = KVMainList();
    for (int32_t a = 0; a < list.Count(); ++a) names << AlternativeMethodName(*list.Items(a));
    return names;
}

}  // namespace kx
