// The saved axis limits of a chart (the operation strategy's chart keeps the user's
// axes with the strategy item).
#pragma once

#include "platform/stream/TypInfo.h"

namespace kx {

class TGraphSettingData : public TPersistent {
    KX_STREAMED_CLASS(TGraphSettingData)
public:
    double KXButtomAxisMax = 0, KXButtomAxisMin = 0, KXLeftAxisMax = 0, KXLeftAxisMin = 0;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

}  // namespace kx
