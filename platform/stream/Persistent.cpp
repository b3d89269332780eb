/*
 * Keeps the table from class names to class descriptions, builds each class's property table on
 * first use, and supplies the default copying of persistent objects. Registry access goes through
 * one mutex and upper-cased keys, so lookups ignore letter case. Assign hands over to the source's
 * AssignTo, which copies by property table when the two classes are related and otherwise raises
 * an error. The registry stores bare pointers, so a description must outlive its registration.
 */
#include "platform/stream/Persistent.h"

#include "platform/stream/TypInfo.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace kx {

namespace {
struct TRegistry {
    QMutex Lock;
    QHash<QString, const TClassInfo*> ByName;  // key: upper-cased name
};
TRegistry& Registry()
{
    // Built on first use, so classes can register from static initialisers in any order.
    static TRegistry r;
    return r;
}
}  // namespace

void RegisterClass(const TClassInfo& info)
{
    TRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    const QString key = info.ClassName().toUpper();
    const auto it = r.ByName.constFind(key);
    if (it != r.ByName.constEnd() && *it != &info)
        throw Exception(QStringLiteral("A class named %1 has already been registered").arg(info.ClassName()));
    r.ByName.insert(key, &info);
}

void UnRegisterClass(const TClassInfo& info)
{
    TRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    const QString key = info.ClassName().toUpper();
    // Removes the entry only if it is this very description; another class registered under the
    // name stays.
    if (r.ByName.value(key) == &info) r.ByName.remove(key);
}

const TClassInfo* GetClass(const QString& name)
{
    TRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    return r.ByName.value(name.toUpper(), nullptr);
}

QStringList RegisteredClassNames()
{
    TRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    QStringList names;
    for (const TClassInfo* c : std::as_const(r.ByName)) names << c->ClassName();
    names.sort();
    return names;
}

const TClassInfo& TPersistent::StaticClassInfo()
{
    static const TClassInfo info{"TPersistent", nullptr};
    return info;
}

void TPersistent::Assign(const TPersistent& source)
{
    source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& dest) const
{
    // Classes with declared properties copy them without code of their own.
    const TClassInfo& mine = ClassType();
    const TClassInfo& theirs = dest.ClassType();
    // The less derived class is the shared part: from a TBase to a TDerived, or back, only TBase's
    // properties are copied. Unrelated classes give nullptr.
    const TClassInfo* shared = theirs.InheritsFrom(mine) ? &mine : mine.InheritsFrom(theirs) ? &theirs : nullptr;
    if (shared && shared->Properties().Count() > 0) {
        CopyProperties(*this, dest);
        return;
    }
    dest.AssignError(this);
}

const TPropList& TClassInfo::Properties() const
{
    if (const TPropList* p = FProperties.load(std::memory_order_acquire)) return *p;
    // One non-recursive lock serves all classes, so a DeclareOwn function must not call
    // Properties() itself.
    static QMutex buildLock;
    QMutexLocker lock(&buildLock);
    // Another thread may have built the table while this one waited.
    if (const TPropList* p = FProperties.load(std::memory_order_acquire)) return *p;
    // Parents first, each class in declaration order. The tables live as long as the
    // program (class descriptions are static).
    auto* list = new TPropList;
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = this; c; c = c->Parent) chain.push_back(c);
    try {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if ((*it)->DeclareOwn) (*it)->DeclareOwn(*list);
    } catch (...) {
        // FProperties is still null here, so the next call builds the table afresh.
        delete list;
        throw;
    }
    // Published only when complete; the release pairs with the acquire loads above, so a reader
    // without the lock sees a filled table.
    FProperties.store(list, std::memory_order_release);
    return *list;
}

TPersistent* TClassInfo::CreateInstance() const
{
    if (!Factory) throw Exception(QStringLiteral("Class %1 cannot be created by name").arg(ClassName()));
    return Factory();
}

void TPersistent::AssignError(const TPersistent* source) const
{
    const QString from = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(from, ClassName()));
}

}  // namespace kx
