// Services looked up at run time: the base interface of every registered
// service, the thread-safe registry list, and a base for service objects
// whose owner, not reference counting, decides their lifetime.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace kx {

// Interface identifier of IQELInterface, kept for callers that compare it.
inline constexpr const char* IID_IQELInterface = "{C44E5522-98A8-42CF-88DF-09865F1EA582}";

// The base of every service interface. References are shared pointers.
class IQELInterface {
public:
    virtual ~IQELInterface() = default;
    virtual QString GetImplementationID() = 0;
    virtual QString GetLongDescription() = 0;
    virtual QString GetShortDescription() = 0;
};
using IQELInterfacePtr = std::shared_ptr<IQELInterface>;

// An index outside a registry list.
class EInterfaceListError : public Exception {
public:
    using Exception::Exception;
};

// A registry: a list of implementations, each access under the list's own
// lock. Every entry holds one reference; clearing or freeing the list
// releases them.
class TQELInterfaceList {
public:
    int Count() const;
    void Add(const IQELInterfacePtr& Intf);             // duplicates allowed
    void Remove(const IQELInterfacePtr& Intf);          // the first equal entry; absent: nothing
    IQELInterfacePtr Get(int Index) const;             // EInterfaceListError when out of range
    void Put(int Index, const IQELInterfacePtr& Value);  // the same
    IQELInterfacePtr First() const;                    // null when empty
    void Clear();

private:
    mutable QMutex FLock;
    std::vector<IQELInterfacePtr> FItems;
};

// A service object owned by someone: registering it hands the registry a
// reference that never frees it (see Unowned). Its identity answers are meant
// to be overridden.
class TQELInterfaceStub : public IQELInterface {
public:
    // The decimal text of the object's address.
    QString GetImplementationID() override;
    // The class name followed by ". Undefined LongDescription".
    QString GetLongDescription() override;
    // The class name followed by ". Undefined ShortDescription".
    QString GetShortDescription() override;

    // The class name used by the descriptions.
    virtual QString ClassName() const { return QStringLiteral("TQELInterfaceStub"); }

    // A reference to Stub that does not own it, for registries.
    static IQELInterfacePtr Unowned(TQELInterfaceStub* Stub);
};

// The request registry of the online data client's requests: the client takes
// the first entry (or nothing when none is registered).
TQELInterfaceList& RequestRegistry();
void RegisterRequestImplementation(const IQELInterfacePtr& Intf);
void UnregisterRequestImplementation(const IQELInterfacePtr& Intf);

}  // namespace kx
