// The taxation base node's item of the economy tree: the group under which the taxation
// items are kept. It carries nothing beyond the base data item (name, id, description,
// colour, change flags) and is stored like every data item.
#pragma once

#include "document/KVBaseData.h"

namespace kx {

class TEcoTaxationBaseData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
public:
    bool GetChanged() const override { return TKVBaseData::GetChanged(); }
    void SetChanged(bool Value) override { TKVBaseData::SetChanged(Value); }

protected:
    // The base assignment, whatever the destination's class.
    void AssignTo(TPersistent& Dest) const override { TKVBaseData::AssignTo(Dest); }
};

}  // namespace kx
