#include "document/ReferenceRegistry.h"

#include "document/KVBaseData.h"
#include "foundation/axsDialogs.h"

namespace kx {

void TReferenceRegistry::AddReference(TKVBaseData* Data)
{
    QList<TKVBaseData*> list = Data->GetReferencesToOtherBaseData();
    // From the end: a repeated item loses its last occurrence, a null entry its first.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (i >= list.size()) continue;
        TKVBaseData* d = list[i];
        if (!d) {
            list.removeAt(list.indexOf(nullptr));
        } else if (list.count(d) > 1) {
            list.removeAt(list.lastIndexOf(d));
        }
    }
    if (list.isEmpty()) return;
    for (const auto& e : FReferences)
        if (e.first == Data)
            throw Exception(QStringLiteral("Duplicates not allowed"));
    FReferences.emplace_back(Data, std::move(list));
}

void TReferenceRegistry::DelReference(const TKVBaseData* Data)
{
    DelReferencesToData(Data);
    for (auto it = FReferences.begin(); it != FReferences.end(); ++it)
        if (it->first == Data) {
            FReferences.erase(it);
            return;
        }
}

void TReferenceRegistry::DelReferencesToData(const TKVBaseData* Data)
{
    for (auto& e : FReferences)
        if (e.first != Data) e.second.removeOne(const_cast<TKVBaseData*>(Data));
}

QList<TKVBaseData*> TReferenceRegistry::GetReferences(const TKVBaseData* Data) const
{
    for (const auto& e : FReferences)
        if (e.first == Data) return e.second;
    return {};
}

QList<TKVBaseData*> TReferenceRegistry::GetReferencesToData(const TKVBaseData* Data) const
{
    QList<TKVBaseData*> result;
    for (const auto& e : FReferences)
        if (e.first != Data && e.second.contains(const_cast<TKVBaseData*>(Data))) result << e.first;
    return result;
}

QString TReferenceRegistry::ContentText() const
{
    if (FReferences.empty()) return QString();
    QString text = QStringLiteral("All editable data:");
    for (const auto& e : FReferences) {
        text += QStringLiteral("\r\n") + e.first->GetDataName();
        if (e.second.isEmpty()) continue;
        text += QStringLiteral(" : {");
        for (const TKVBaseData* d : e.second) text += d->GetDataName() + QStringLiteral(", ");
        text.chop(2);
        text += QLatin1Char('}');
    }
    return text;
}

void TReferenceRegistry::ShowContent() const
{
    if (!FReferences.empty()) axsShowMessage(ContentText());
}

}  // namespace kx
