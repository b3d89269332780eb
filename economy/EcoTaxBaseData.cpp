/*
 * Defines the persistent-class part of TEcoTaxationBaseData, with TKVBaseData as its base.
 */
#include "economy/EcoTaxBaseData.h"

#include "platform/stream/TypInfo.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TEcoTaxationBaseData, TKVBaseData)

}  // namespace kx
