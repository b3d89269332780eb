#include "foundation/QELCollections.h"

#include "platform/rtl/SysUtils.h"

namespace kx {

TIntegerCollectionItem* TIntegerCollection::AddInteger(int32_t value)
{
    FItems.push_back(std::make_unique<TIntegerCollectionItem>(value));
    return FItems.back().get();
}

TIntegerCollectionItem* TIntegerCollection::Items(int inx) const
{
    if (inx < 0 || inx >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(inx));
    return FItems[static_cast<size_t>(inx)].get();
}

int TIntegerCollection::IndexOf(int32_t value) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Value() == value)
            return static_cast<int>(i);
    return -1;
}

void TIntegerCollection::Assign(const TIntegerCollection& other)
{
    std::vector<std::unique_ptr<TIntegerCollectionItem>> items;
    items.reserve(other.FItems.size());
    for (const auto& item : other.FItems)
        items.push_back(std::make_unique<TIntegerCollectionItem>(item->Value()));
    FItems = std::move(items);
}

}  // namespace kx
