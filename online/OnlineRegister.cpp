#include "online/OnlineRegister.h"

namespace kx {

void RegisterOnlineUnits()
{
}

void FinalizeOnlineUnits()
{
}

}  // namespace kx
