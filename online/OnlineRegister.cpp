#include "online/OnlineRegister.h"

#include "foundation/QELInterface.h"
#include "online/client/HTTPRequest.h"
#include "online/client/OnlineRequest.h"
#include "online/explorers/OnlineTSJSON.h"
#include "online/maps/MapHttpRequest.h"

namespace kx {
namespace {

IQELInterfacePtr& RegisteredRequest()
{
    static IQELInterfacePtr request;
    return request;
}

}  // namespace

void RegisterOnlineUnits()
{
    RegisterOnlinePayloadClasses();
    RegisterOnlineTSJSON();
    // The one request implementation of the online-data service; the requests take
    // the first registered one.
    if (!RegisteredRequest()) {
        RegisteredRequest() = std::make_shared<THTTPRequest>();
        RegisterRequestImplementation(RegisteredRequest());
        // The maps: tile cache, world shape file and the detected proxy.
        InitializeMaps();
    }
}

void FinalizeOnlineUnits()
{
    if (RegisteredRequest()) {
        UnregisterRequestImplementation(RegisteredRequest());
        RegisteredRequest().reset();
    }
    FreeROCompModule();
    // Cuts the tile cache back to its limit.
    FinalizeMaps();
}

}  // namespace kx
