#include "document/RootDataRegister.h"

#include <QtCore/QMutex>

#include <algorithm>
#include <atomic>

namespace kx {

TRootDataRegister::~TRootDataRegister()
{
    // Freed in array order, as the objects were registered or sorted.
    for (auto& item : FItems) item.reset();
}

void TRootDataRegister::RegisterRootData(std::unique_ptr<TRootBaseData> Data)
{
    if (!Data) return;
    TRootBaseData* raw = Data.get();
    FItems.push_back(std::move(Data));
    const int32_t id = raw->RegisterSortOrderByBaseID();
    if (FById.contains(id)) throw EListError(QStringLiteral("Duplicates not allowed"));
    FById.insert(id, raw);
}

TRootBaseData* TRootDataRegister::GetFromId(int32_t Id) const
{
    for (const auto& item : FItems)
        if (item->RegisterSortOrderByBaseID() == Id) return item.get();
    return nullptr;
}

void TRootDataRegister::Clear()
{
    for (const auto& item : FItems) item->Clear();
}

void TRootDataRegister::FillMetaInformation()
{
    for (const auto& item : FItems) item->FillMetaInformation();
}

bool TRootDataRegister::NeedsFullPeriodCalculation() const
{
    for (const auto& item : FItems)
        if (item->NeedsFullPeriodCalculation()) return true;
    return false;
}

void TRootDataRegister::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    // Ids are unique (the dictionary), so a stable sort by id is the id order.
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
        return a->RegisterSortOrderByBaseID() < b->RegisterSortOrderByBaseID();
    });
    for (const auto& item : FItems) item->UpdateInternalData(CalcBegin, CalcEnd);
}

namespace {
QMutex& FactoryLock()
{
    static QMutex lock;
    return lock;
}
std::vector<TRootDataRegisterCB>& Factories()
{
    static std::vector<TRootDataRegisterCB> list;
    return list;
}
std::atomic<TRootDataRegister*> GCurrentRegister{nullptr};
}  // namespace

int32_t RegisterRootDataCB(TRootDataRegisterCB Fn)
{
    QMutexLocker lock(&FactoryLock());
    Factories().push_back(std::move(Fn));
    return int32_t(Factories().size()) - 1;
}

int32_t RootDataCBCount()
{
    QMutexLocker lock(&FactoryLock());
    return int32_t(Factories().size());
}

void ClearRootDataCBs()
{
    QMutexLocker lock(&FactoryLock());
    Factories().clear();
}

void FillRootDataRegister(TRootDataRegister& Register)
{
    std::vector<TRootDataRegisterCB> copy;
    {
        QMutexLocker lock(&FactoryLock());
        copy = Factories();
    }
    for (const auto& fn : copy) Register.RegisterRootData(fn());
}

void SetCurrentRootDataRegister(TRootDataRegister* Register) { GCurrentRegister.store(Register); }
TRootDataRegister* CurrentRootDataRegister() { return GCurrentRegister.load(); }

}  // namespace kx
