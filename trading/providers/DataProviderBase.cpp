#include "trading/providers/DataProviderBase.h"

#include "foundation/QELDataProtection.h"
#include "platform/stream/Filer.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDatProvVariableItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TPriceAmountData, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDayAheadData, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(THeatBidCurveItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDataProviderBaseData, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TDataProviderBaseBaseData, TKVBaseData)

int32_t CheckedIndex(const TCollection& Collection, int32_t Inx)
{
    if (Inx < 0 || Inx >= Collection.Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Inx));
    return Inx;
}

namespace {
TDateTime WholeDay(TDateTime T) { return std::floor(T); }
}  // namespace

// ---- provider items ------------------------------------------------------------------------

void TDataProviderItem::DeclareProperties(TPropertyDecl<TDataProviderItem>& p)
{
    using T = TDataProviderItem;
    p.Prop("Name", &T::FName);
    p.Prop("UID", &T::FUID);
    p.Prop("PrognosisTime", &T::FPrognosisTime);
    p.Prop("TS", &T::FTS);
}

TDataProviderItem& TDataProviderItems::Add(const QString& name, uint32_t uid)
{
    TDataProviderItem& item = TCollectionOf::Add();
    item.SetName(name);
    item.SetUID(uid != 0 ? uid : NewRandomUID());
    return item;
}

void TDataProviderItems::TakeBack(const TDataProviderItems& Kept)
{
    std::vector<std::unique_ptr<TPersistent>> now = std::move(FItems);
    FItems.clear();
    for (int32_t k = 0; k < Kept.Count(); ++k) {
        const TDataProviderItem& kept = Kept.Items(k);
        auto same = std::find_if(now.begin(), now.end(), [&kept](const std::unique_ptr<TPersistent>& p) {
            return p && static_cast<const TDataProviderItem&>(*p).UID() == kept.UID();
        });
        std::unique_ptr<TPersistent> item = same != now.end() ? std::move(*same) : nullptr;
        if (!item) item.reset(kept.ClassType().CreateInstance());
        item->Assign(kept);
        FItems.push_back(std::move(item));
    }
}

TDataProviderItem* TDataProviderItems::GetItem(uint32_t lUID)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).UID() == lUID) return &Items(i);
    return nullptr;
}

const TDataProviderItem* TDataProviderItems::GetItem(uint32_t lUID) const
{
    return const_cast<TDataProviderItems*>(this)->GetItem(lUID);
}

TDataProviderItem* TDataProviderItems::GetItemFromName(const QString& lName)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).Name() == lName) return &Items(i);
    return nullptr;
}

void TDataProviderItems::DeleteFromName(const QString& lName)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).Name() == lName) {
            Delete(i);
            return;
        }
}

void TDataProviderItems::DeleteFromUID(uint32_t lUID)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).UID() == lUID) {
            Delete(i);
            return;
        }
}

// ---- variables ----------------------------------------------------------------------------------

void TDatProvVariableItem::DeclareProperties(TPropertyDecl<TDatProvVariableItem>& p)
{
    using T = TDatProvVariableItem;
    p.Prop("VarName", &T::FVarName);
    p.Prop("Value", &T::FValue);
}

TDatProvVariableItem& TDatProvVariableItems::Add(const QString& varname, const QString& value)
{
    TDatProvVariableItem& v = TCollectionOf::Add();
    v.SetVarName(varname);
    v.SetValue(value);
    return v;
}

void TDatProvVariableItems::ChangeVar(const QString& lvarname, const QString& lvalue)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).VarName() == lvarname) {
            Items(i).SetValue(lvalue);
            return;
        }
}

QString TDatProvVariableItems::ModStrWithVars(const QString& inStr) const
{
    QString result = inStr;
    for (int32_t i = 0; i < Count(); ++i) {
        const TDatProvVariableItem& v = Items(i);
        // QString::replace does not rescan what it put in.
        result.replace(QLatin1Char('%') + v.VarName() + QLatin1Char('%'), v.Value(), Qt::CaseSensitive);
    }
    return result;
}

// ---- bid records -------------------------------------------------------------------------------

void TPriceAmountData::DeclareProperties(TPropertyDecl<TPriceAmountData>& p)
{
    using T = TPriceAmountData;
    p.Prop("Price", &T::FPrice);
    p.Prop("Amount", &T::FAmount);
}

void TDayAheadData::DeclareProperties(TPropertyDecl<TDayAheadData>& p)
{
    using T = TDayAheadData;
    p.Prop("HourlyBids", &T::FHourlyBids);
    p.Prop("BlockBids", &T::FBlockBids);
}

void THeatBidCurveItem::DeclareProperties(TPropertyDecl<THeatBidCurveItem>& p)
{
    p.Prop("Date", &THeatBidCurveItem::FDate);
}

void THeatBidCurveItem::DefineProperties(TFiler& Filer)
{
    auto array = [&Filer](const char* Name, std::vector<double>& A) {
        Filer.DefineProperty(
            QString::fromLatin1(Name),
            [&A](TReader& r) {
                A.clear();
                r.ReadListBegin();
                while (!r.EndOfList()) A.push_back(r.ReadFloat());
                r.ReadListEnd();
            },
            [&A](TWriter& w) {
                w.WriteListBegin();
                for (double v : A) w.WriteFloat(v);
                w.WriteListEnd();
            },
            !A.empty());
    };
    array("Amount", FAmount);
    array("PriceAvg", FPriceAvg);
    array("PriceMarginal", FPriceMarginal);
}

void THeatBidCurveItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<THeatBidCurveItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FDate = FDate;
    d->FAmount = FAmount;
    d->FPriceAvg = FPriceAvg;
    d->FPriceMarginal = FPriceMarginal;
}

void THeatBidCurveItem::AddValues(double lAmount, double lPriceAvg, double lPriceMarginal, bool first)
{
    const size_t at = first ? 0 : FAmount.size();
    for (std::vector<double>* a : {&FAmount, &FPriceAvg, &FPriceMarginal})
        if (a->size() <= at) a->resize(at + 1, 0.0);
    FAmount[at] = lAmount;
    FPriceAvg[at] = lPriceAvg;
    FPriceMarginal[at] = lPriceMarginal;
}

THeatBidCurveItem& THeatBidCurveItems::Add(TDateTime lDt)
{
    THeatBidCurveItem& item = TCollectionOf::Add();
    item.SetDate(WholeDay(lDt));
    return item;
}

void THeatBidCurveItems::DeleteDay(TDateTime lDt)
{
    const TDateTime day = WholeDay(lDt);
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (WholeDay(Items(i).Date()) == day) Delete(i);
}

THeatBidCurveItem* THeatBidCurveItems::GetFromDate(TDateTime lDt)
{
    const TDateTime day = WholeDay(lDt);
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (WholeDay(Items(i).Date()) == day) return &Items(i);
    return nullptr;
}

const THeatBidCurveItem* THeatBidCurveItems::GetFromDate(TDateTime lDt) const
{
    return const_cast<THeatBidCurveItems*>(this)->GetFromDate(lDt);
}

// ---- secrets -------------------------------------------------------------------------------------

void TProviderSecret::SetClear(const QString& Value)
{
    if (Value == FClear && FUnopened.isEmpty()) return;
    FClear = Value;
    FUnopened.clear();
    FSealedCache.clear();
}

QString TProviderSecret::Sealed() const
{
    if (!FUnopened.isEmpty()) return FUnopened;
    if (FClear.isEmpty()) return QString();
    // Sealing draws a fresh nonce; one sealed form per value keeps saves stable.
    if (FSealedCache.isEmpty()) FSealedCache = ProtectUserSecret(FClear);
    return FSealedCache;
}

void TProviderSecret::SetSealed(const QString& Stored)
{
    FClear.clear();
    FUnopened.clear();
    FSealedCache.clear();
    if (!IsProtectedUserSecret(Stored)) {
        FClear = Stored;  // an older file kept it in clear; it is sealed on the next save
        return;
    }
    try {
        FClear = UnprotectUserSecret(Stored);
        FSealedCache = Stored;
    } catch (const EQELDataProtection&) {
        FUnopened = Stored;
    }
}

// ---- the provider --------------------------------------------------------------------------------

TDataProviderBaseData::TDataProviderBaseData() = default;
TDataProviderBaseData::~TDataProviderBaseData() = default;

void TDataProviderBaseData::DeclareProperties(TPropertyDecl<TDataProviderBaseData>& p)
{
    using T = TDataProviderBaseData;
    p.Prop("Enabled", &T::FEnabled, &T::SetEnabled);
    p.Prop("RegulatingDeadlineMinutes", &T::FRegulatingDeadlineMinutes, &T::SetRegulatingDeadlineMinutes);
    p.Prop("ProviderItems", &T::FProviderItems);
    p.Prop("DayAheadItems", &T::FDayAheadItems);
    p.Prop("PriceAmountItems", &T::FPriceAmountItems);
}

void TDataProviderBaseData::SetEnabled(bool Value) { StoreCalc(FEnabled, Value); }

void TDataProviderBaseData::SetRegulatingDeadlineMinutes(int32_t Value) { StoreCalc(FRegulatingDeadlineMinutes, Value); }

void TDataProviderBaseData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TDataProviderBaseData*>(&Dest);
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    AssignBaseFieldsTo(*d);
    d->FEnabled = FEnabled;
    d->FProviderItems.Assign(FProviderItems);
    d->FDayAheadItems.Assign(FDayAheadItems);
    d->FPriceAmountItems.Assign(FPriceAmountItems);
    // The regulating deadline stays the target's own (its constructor's); what the
    // concrete providers declare beyond the base copies as every data class's does.
    const TClassInfo& sc = ClassType();
    const TClassInfo& dc = d->ClassType();
    const TClassInfo* shared = dc.InheritsFrom(sc) ? &sc : sc.InheritsFrom(dc) ? &dc : nullptr;
    if (!shared) return;
    const int32_t baseCount = StaticClassInfo().Properties().Count();
    const TPropList& props = shared->Properties();
    auto& src = const_cast<TDataProviderBaseData&>(*this);
    for (int32_t i = baseCount; i < props.Count(); ++i) {
        const TPropInfo& pi = props[i];
        switch (pi.Kind) {
        case TPropKind::pkFloat: pi.SetFloat(*d, pi.GetFloat(*this)); break;
        case TPropKind::pkString: pi.SetStr(*d, pi.GetStr(*this)); break;
        case TPropKind::pkStrings: *pi.GetStrings(*d) = *pi.GetStrings(src); break;
        case TPropKind::pkObject:
        case TPropKind::pkCollection: {
            TPersistent* s = pi.GetObj(src);
            TPersistent* t = pi.GetObj(*d);
            if (s && t) t->Assign(*s);
            break;
        }
        default: pi.SetOrd(*d, pi.GetOrd(*this)); break;
        }
    }
}

bool TDataProviderBaseData::SupportsPriceDepHourlyBids(bool) const { return false; }
bool TDataProviderBaseData::SupportsBlockBid(bool) const { return true; }
bool TDataProviderBaseData::SupportsPrimary(bool) const { return true; }
bool TDataProviderBaseData::SupportsRegulating(bool) const { return true; }
bool TDataProviderBaseData::SupportsRegulatingReserve(bool) const { return false; }
bool TDataProviderBaseData::SupportsDayAheadProg(bool) const { return false; }

void TDataProviderBaseData::UpdateInternal(TDateTime, TDateTime) {}

// A provider without a read answers false and leaves the text alone.
bool TDataProviderBaseData::ReadProviderData(TDateTime, TDateTime, QString&) { return false; }

namespace {

// What a provider's items held before a read: put back when the read fails.
class TItemsKept {
public:
    explicit TItemsKept(const TDataProviderItems& Items) { FKept.Assign(Items); }
    // Also the items a failed read deleted (a reply's header without them) come back.
    void Restore(TDataProviderItems& Items) const { Items.TakeBack(FKept); }

private:
    TDataProviderItems FKept;
};

// Runs one read of a provider: true when it went through. It failed when it answered
// false, raised (its words become Emsg) or put a text of its own into Emsg. A read that
// fails without a word leaves Emsg as it was given (a provider without such a read, or one
// that found nothing to read); the caller's text also stays when the read leaves it alone.
template <typename F>
bool RunProviderRead(QString& Emsg, F&& Read)
{
    const QString given = Emsg;
    bool ok = false;
    try {
        ok = Read();
    } catch (const Exception& e) {
        Emsg = e.Message().isEmpty() ? QStringLiteral("Unknown error") : e.Message();
    } catch (const std::exception& e) {
        Emsg = *e.what() ? QString::fromUtf8(e.what()) : QStringLiteral("Unknown error");
    } catch (...) {
        Emsg = QStringLiteral("Unknown error");
    }
    return ok && (Emsg.isEmpty() || Emsg == given);
}

}  // namespace

bool TDataProviderBaseData::UpdateProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return UpdateItemsBy(Emsg, [&] { return ReadProviderData(lStartTime, lEndTime, Emsg); });
}

bool TDataProviderBaseData::UpdateItemsBy(QString& Emsg, const std::function<bool()>& Read)
{
    // Every list of items a read may fill is kept; most reads touch ProviderItems only.
    const TItemsKept provider(FProviderItems), dayAhead(FDayAheadItems), priceAmount(FPriceAmountItems);
    if (RunProviderRead(Emsg, Read)) return true;
    provider.Restore(FProviderItems);
    dayAhead.Restore(FDayAheadItems);
    priceAmount.Restore(FPriceAmountItems);
    return false;
}

bool TDataProviderBaseData::UpdateDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                               TDayAheadData& dayAheadData, bool prog, QString& Emsg)
{
    TDayAheadData kept;
    kept.Assign(dayAheadData);
    if (RunProviderRead(Emsg,
                        [&] { return ReadDayAheadData(lUID, lStartTime, lEndTime, dayAheadData, prog, Emsg); }))
        return true;
    dayAheadData.Assign(kept);
    return false;
}

bool TDataProviderBaseData::WriteDeliverData(uint32_t, TDateTime, TDateTime, const TTimeValue&, QString&)
{
    return false;
}

void TDataProviderBaseData::PrepareDayAheadDelivery(TDateTime, TDateTime) {}

bool TDataProviderBaseData::DeliverDayAheadDataFinal(QString& Emsg)
{
    Emsg.clear();
    return true;
}

void TDataProviderBaseData::PrepareReserveDelivery(TDateTime, TDateTime) {}

bool TDataProviderBaseData::DeliverReserveFinal(QString& Emsg)
{
    Emsg.clear();
    return true;
}

bool TDataProviderBaseData::ReadDayAheadData(uint32_t, TDateTime, TDateTime, TDayAheadData&, bool, QString&)
{
    return false;
}

bool TDataProviderBaseData::DeliverDayAheadData(uint32_t, TDateTime, TDateTime, const TDayAheadData&, bool, bool,
                                                QString&)
{
    return false;
}

TDateTime TDataProviderBaseData::DayAheadDeadLine(TDateTime lDate) const
{
    return WholeDay(lDate) + EncodeTime(11, 0, 0, 0);
}

TDateTime TDataProviderBaseData::PrimaryDeadLine(TDateTime lDate) const
{
    return WholeDay(lDate) + EncodeTime(14, 0, 0, 0);
}

bool TDataProviderBaseData::UpdateHeatBidCurve(uint32_t, TDateTime, TDateTime, THeatBidCurveItems&, QString& Emsg)
{
    Emsg.clear();
    return true;
}

void TDataProviderBaseData::PreCalc() {}

// ---- the group item --------------------------------------------------------------------------------

TDataProviderBaseBaseData::TDataProviderBaseBaseData() = default;
TDataProviderBaseBaseData::~TDataProviderBaseBaseData() = default;

void TDataProviderBaseBaseData::DeclareProperties(TPropertyDecl<TDataProviderBaseBaseData>& p)
{
    using T = TDataProviderBaseBaseData;
    p.Prop("VarItems", &T::FVarItems);
}

void TDataProviderBaseBaseData::SetVarItems(const TDatProvVariableItems& Value) { FVarItems.Assign(Value); }

void TDataProviderBaseBaseData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TDataProviderBaseBaseData*>(&Dest);
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    AssignBaseFieldsTo(*d);
    d->FVarItems.Assign(FVarItems);
}

}  // namespace kx
