/*
 * Filters a class's property table for readable, writable strings with either unit mark; the
 * returned pointers still belong to that table.
 */
#include "sites/KXPropertyAttributes.h"

namespace kx {

std::vector<const TPropInfo*> MarkedUnitStringProperties(const TClassInfo& Class)
{
    std::vector<const TPropInfo*> result;
    for (const auto& p : Class.Properties()) {
        if (p->Kind != TPropKind::pkString || !p->SetStr || !p->GetStr) continue;
        if (p->Markers & (EnergyUnitAttr | PowerUnitAttr)) result.push_back(p.get());
    }
    return result;
}

}  // namespace kx
