// What the monthly report windows of the energy conversion and of the cash flow give
// the comparison reports: their export written into a list at a resolution, with ","
// as decimal mark, ";" between fields and "dd/mm/yyyy" "hh:nn" dates, whatever the
// user's export settings (which stay as they were).
#pragma once

#include "document/KXSingletons.h"

#include <QtCore/QStringList>

namespace kx {

class IInternalHourlyValues {
public:
    virtual ~IInternalHourlyValues() = default;
    virtual void ExtractInternalHourlyValues(QStringList& SL, TResolution ARes) = 0;
};

}  // namespace kx
