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
    while (!AtListEnd(r, Count(), "items")) {
        r.ReadInt64();  // the running index carries no information
        LoadItem(r);
    }
}

bool TStCollection::AtListEnd(TReader& r, int32_t Read, const char* Noun)
{
    if (!r.EndOfList()) return false;
    // The stored form fills its own bytes (a binary value, a memory block), so its list
    // ends at its last byte. A list end before that is a damaged item (a tag made 0),
    // not the end: the items after it would be lost without a word.
    const int64_t left = r.BytesLeft();
    if (left > 1)
        throw EStoredValueError(QStringLiteral("the stored list breaks off after %1 %2: its end at byte %3 of %4 is "
                                               "followed by %5 bytes of data")
                                    .arg(Read)
                                    .arg(QLatin1String(Noun))
                                    .arg(r.Stream().Position())
                                    .arg(r.Stream().Size())
                                    .arg(left - 1));
    return true;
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
