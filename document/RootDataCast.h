// GetRootDataAs for the accessors asked at every step of a calculation (the project
// identification, the carriers, the economy, the external conditions): the same
// answer, without a dynamic_cast per call.
#pragma once

#include "document/RootDataRegister.h"

#include <cstddef>
#include <typeinfo>

namespace kx {

// dynamic_cast<T*>(D). Where T lies in an object depends only on the object's class,
// so each thread keeps the answer for the last class it cast; another class (or an
// equal one whose type information sits elsewhere, in another library) is cast afresh.
template <class T>
T* CachedRootDataCast(TRootBaseData* D)
{
    if (!D) return nullptr;
    struct TLastCast {
        const std::type_info* Type = nullptr;
        std::ptrdiff_t Offset = 0;
        bool IsT = false;
    };
    thread_local TLastCast last;
    const std::type_info* type = &typeid(*D);
    if (last.Type != type) {
        T* t = dynamic_cast<T*>(D);
        last = {type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(D) : 0, t != nullptr};
    }
    return last.IsT ? reinterpret_cast<T*>(reinterpret_cast<char*>(D) + last.Offset) : nullptr;
}

// GetRootDataAs<T>(Id) with the cast above.
template <class T>
T* CachedRootDataAs(int32_t Id)
{
    TRootDataRegister* reg = CurrentRootDataRegister();
    if (!reg) return nullptr;
    TRootBaseData* d = reg->GetFromId(Id);
    if (!d) return nullptr;
    T* t = CachedRootDataCast<T>(d);
    if (!t) throw EInvalidCast();
    return t;
}

}  // namespace kx
