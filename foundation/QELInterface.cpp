/*
 * Holds a mutex-guarded list of service references and one process-wide instance of it, to which
 * the two registration functions forward. Whatever a change drops is moved out under the lock and
 * released after the unlock, so a service's destructor may use the same list. The stub adds
 * default identity texts and references that own nothing.
 */
#include "foundation/QELInterface.h"

#include <QtCore/QMutexLocker>

#include <algorithm>

namespace kx {

namespace {

[[noreturn]] void indexError(int index)
{
    throw EInterfaceListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

}  // namespace

int TQELInterfaceList::Count() const
{
    QMutexLocker locker(&FLock);
    return static_cast<int>(FItems.size());
}

void TQELInterfaceList::Add(const IQELInterfacePtr& Intf)
{
    QMutexLocker locker(&FLock);
    FItems.push_back(Intf);
}

void TQELInterfaceList::Remove(const IQELInterfacePtr& Intf)
{
    IQELInterfacePtr released;  // released outside the lock
    {
        QMutexLocker locker(&FLock);
        // Shared pointers compare by stored address, so a fresh Unowned reference to the same stub
        // finds the entry an earlier one made.
        const auto it = std::find(FItems.begin(), FItems.end(), Intf);
        if (it == FItems.end())
            return;
        released = std::move(*it);
        FItems.erase(it);
    }
}

IQELInterfacePtr TQELInterfaceList::Get(int Index) const
{
    QMutexLocker locker(&FLock);
    if (Index < 0 || Index >= static_cast<int>(FItems.size()))
        indexError(Index);
    return FItems[static_cast<size_t>(Index)];
}

void TQELInterfaceList::Put(int Index, const IQELInterfacePtr& Value)
{
    // Outlives the inner block: QMutex is not recursive, and a destructor that reached this list
    // while it was locked would deadlock.
    IQELInterfacePtr released;
    {
        QMutexLocker locker(&FLock);
        if (Index < 0 || Index >= static_cast<int>(FItems.size()))
            indexError(Index);
        released = std::exchange(FItems[static_cast<size_t>(Index)], Value);
    }
}

IQELInterfacePtr TQELInterfaceList::First() const
{
    QMutexLocker locker(&FLock);
    return FItems.empty() ? IQELInterfacePtr() : FItems.front();
}

void TQELInterfaceList::Clear()
{
    std::vector<IQELInterfacePtr> released;
    {
        QMutexLocker locker(&FLock);
        released.swap(FItems);
    }
}

QString TQELInterfaceStub::GetImplementationID()
{
    // The whole address: on 64-bit systems its low 32 bits alone could repeat.
    return QString::number(static_cast<qint64>(reinterpret_cast<intptr_t>(this)));
}

QString TQELInterfaceStub::GetLongDescription()
{
    return ClassName() + QStringLiteral(". Undefined LongDescription");
}

QString TQELInterfaceStub::GetShortDescription()
{
    return ClassName() + QStringLiteral(". Undefined ShortDescription");
}

IQELInterfacePtr TQELInterfaceStub::Unowned(TQELInterfaceStub* Stub)
{
    // With an empty deleter the last reference frees nothing, so the owner must unregister the
    // stub before destroying it; otherwise the list keeps a dangling pointer.
    return IQELInterfacePtr(Stub, [](IQELInterface*) {});
}

TQELInterfaceList& RequestRegistry()
{
    static TQELInterfaceList list;
    return list;
}

void RegisterRequestImplementation(const IQELInterfacePtr& Intf)
{
    RequestRegistry().Add(Intf);
}

void UnregisterRequestImplementation(const IQELInterfacePtr& Intf)
{
    RequestRegistry().Remove(Intf);
}

}  // namespace kx
