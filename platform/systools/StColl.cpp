#include "platform/systools/StColl.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TStCollection, TStContainer)
KX_DEFINE_PERSISTENT_CLASS(TStSortedCollection, TStCollection)

void TStCollection::StoreToStream(TStream& s) const
{
    stcontainer::TReserveGuard reserve(s, StoreSizeHint());
    TWriter w(s);
    w.WriteString(ClassName());
    w.WriteInteger(FPageSize);
    StoreHeader(w);
    w.WriteListBegin();
    StoreItems(w);
    w.WriteListEnd();
}

void TStCollection::StoreItems(TWriter& w) const
{
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        w.WriteInteger(i);
        StoreItem(w, i);
    }
}

void TStCollection::LoadItems(TReader& r)
{
    while (!r.EndOfList()) {
        r.ReadInt64();  // the running index carries no information
        LoadItem(r);
    }
}

void TStCollection::LoadFromStream(TStream& s)
{
    Clear();
    TReader r(s);
    stcontainer::ReadAndCheckClass(r, ClassType(), TStCollection::StaticClassInfo());
    const int32_t pageSize = r.ReadInteger();
    if (pageSize != FPageSize) FPageSize = pageSize;
    LoadHeader(r);
    r.ReadListBegin();
    LoadItems(r);
    r.ReadListEnd();
}

void TStSortedCollection::StoreHeader(TWriter& w) const
{
    w.WriteBoolean(FDuplicates);
}

void TStSortedCollection::LoadHeader(TReader& r)
{
    r.ReadBoolean();
}

}  // namespace kx
