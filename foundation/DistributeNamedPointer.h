// The process-wide broadcaster of named notifications with a pointer
// argument (for example "SkinChanged").
#pragma once

#include "foundation/DistributeEvent.h"

#include <QtCore/QString>

namespace kx {

using TSendNamedPointer = TEventMethod<const QString& /*ID*/, void* /*P*/>;

class TDistributeNamedPointer : public TDistributeEvent {
public:
    void RegisterPrc(const TSendNamedPointer& Callback) { Add(Callback.Raw()); }
    void UnRegisterPrc(const TSendNamedPointer& Callback) { Remove(Callback.Raw()); }
    void SendNamedPointer(const QString& ID, void* P);
};

// The one instance of the process, created at the first call.
TDistributeNamedPointer& DistributeNamedPointer();

}  // namespace kx
