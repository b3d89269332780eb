#include "platform/stream/Persistent.h"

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
    if (r.ByName.value(key) == &info) r.ByName.remove(key);
}

const TClassInfo* GetClass(const QString& name)
{
    TRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    return r.ByName.value(name.toUpper(), nullptr);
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
    dest.AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const
{
    const QString from = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(from, ClassName()));
}

}  // namespace kx
