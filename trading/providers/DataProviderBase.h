// The base of every market data provider: a data item below the data-providers group
// node of the external conditions that reads series and bids from an outside source
// and delivers bids to it. It holds the named series it delivers to the project and the
// bidding objects it offers, and declares the support questions, fetches and deliveries
// that the concrete providers override. Also the records that carry prices, amounts,
// day-ahead bids and heat bid curves, and the group item with the provider variables.
#pragma once

#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"
#include "trading/DayAheadBlockBids.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

// Inx itself when it lies inside the collection, else the collection's index error.
int32_t CheckedIndex(const TCollection& Collection, int32_t Inx);

// ---- the series and bidding objects of a provider ----------------------------------

class TDataProviderItem : public TPersistent {
    KX_STREAMED_CLASS(TDataProviderItem)
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    uint32_t UID() const { return FUID; }
    void SetUID(uint32_t Value) { FUID = Value; }
    TDateTime PrognosisTime() const { return FPrognosisTime; }
    void SetPrognosisTime(TDateTime Value) { FPrognosisTime = Value; }
    TTimeValue& TS() { return FTS; }
    const TTimeValue& TS() const { return FTS; }
    void SetTS(const TTimeValue& Value) { FTS.Assign(Value); }

private:
    QString FName;
    uint32_t FUID = 0;
    TDateTime FPrognosisTime = 0;
    TTimeValue FTS;
};

class TDataProviderItems : public TCollectionOf<TDataProviderItem> {
public:
    // uid 0 draws a random one; no uniqueness check.
    TDataProviderItem& Add(const QString& name, uint32_t uid);
    TDataProviderItem* GetItem(uint32_t lUID);
    const TDataProviderItem* GetItem(uint32_t lUID) const;
    // Case-sensitive.
    TDataProviderItem* GetItemFromName(const QString& lName);
    void DeleteFromName(const QString& lName);
    void DeleteFromUID(uint32_t lUID);
    TDataProviderItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
    const TDataProviderItem& GetItems(int32_t Inx) const { return Items(CheckedIndex(*this, Inx)); }
    // Makes the items again what Kept (an earlier copy) holds, in its order and with all
    // their settings and points: an item still here by UID stays the same object, one
    // that went is made anew, one that was not there goes.
    void TakeBack(const TDataProviderItems& Kept);
};

// ---- the provider variables ("%name%" markers in provider strings) -------------------

class TDatProvVariableItem : public TPersistent {
    KX_STREAMED_CLASS(TDatProvVariableItem)
public:
    const QString& VarName() const { return FVarName; }
    void SetVarName(const QString& Value) { FVarName = Value; }
    const QString& Value() const { return FValue; }
    void SetValue(const QString& Value) { FValue = Value; }

private:
    QString FVarName;
    QString FValue;
};

class TDatProvVariableItems : public TCollectionOf<TDatProvVariableItem> {
public:
    TDatProvVariableItem& Add(const QString& varname, const QString& value);
    TDatProvVariableItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
    const TDatProvVariableItem& GetItems(int32_t Inx) const { return Items(CheckedIndex(*this, Inx)); }
    // Sets the value of the first variable of that exact name; never adds one.
    void ChangeVar(const QString& lvarname, const QString& lvalue);
    // Replaces "%" + VarName + "%" by Value, variable after variable in list order.
    QString ModStrWithVars(const QString& inStr) const;
};

// ---- bid records ------------------------------------------------------------------------

// Prices and amounts of one bid set.
class TPriceAmountData : public TPersistent {
    KX_STREAMED_CLASS(TPriceAmountData)
public:
    TTimeValue& Price() { return FPrice; }
    const TTimeValue& Price() const { return FPrice; }
    void SetPrice(const TTimeValue& Value) { FPrice.Assign(Value); }
    TTimeValue& Amount() { return FAmount; }
    const TTimeValue& Amount() const { return FAmount; }
    void SetAmount(const TTimeValue& Value) { FAmount.Assign(Value); }

private:
    TTimeValue FPrice;
    TTimeValue FAmount;
};

// The two records of one unit and one reserve market: first the upward (positive) set,
// then the downward (negative) set.
using TPriceAmountDataList = std::vector<TPriceAmountData*>;

class TDayAheadData : public TPersistent {
    KX_STREAMED_CLASS(TDayAheadData)
public:
    TPriceAmountData& HourlyBids() { return FHourlyBids; }
    const TPriceAmountData& HourlyBids() const { return FHourlyBids; }
    void SetHourlyBids(const TPriceAmountData& Value) { FHourlyBids.Assign(Value); }
    TDayAheadBlockBids& BlockBids() { return FBlockBids; }
    const TDayAheadBlockBids& BlockBids() const { return FBlockBids; }

private:
    TPriceAmountData FHourlyBids;
    TDayAheadBlockBids FBlockBids;
};

// The heat bid curve of one day: entry i of the three arrays belongs together.
class THeatBidCurveItem : public TPersistent {
    KX_STREAMED_CLASS(THeatBidCurveItem)
public:
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime Value) { FDate = Value; }
    std::vector<double>& Amount() { return FAmount; }
    const std::vector<double>& Amount() const { return FAmount; }
    void SetAmount(const std::vector<double>& Value) { FAmount = Value; }
    std::vector<double>& PriceAvg() { return FPriceAvg; }
    const std::vector<double>& PriceAvg() const { return FPriceAvg; }
    void SetPriceAvg(const std::vector<double>& Value) { FPriceAvg = Value; }
    std::vector<double>& PriceMarginal() { return FPriceMarginal; }
    const std::vector<double>& PriceMarginal() const { return FPriceMarginal; }
    void SetPriceMarginal(const std::vector<double>& Value) { FPriceMarginal = Value; }
    // Not stored.
    double BestPrice = 0;
    double BestAmount = 0;

    // At position 0 when first, else appended after the last amount; the arrays grow
    // as needed.
    void AddValues(double lAmount, double lPriceAvg, double lPriceMarginal, bool first);

    // The three arrays, after Date, as lists of floats (written when not empty).
    void DefineProperties(TFiler& Filer) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TDateTime FDate = 0;
    std::vector<double> FAmount;
    std::vector<double> FPriceAvg;
    std::vector<double> FPriceMarginal;
};

class THeatBidCurveItems : public TCollectionOf<THeatBidCurveItem> {
public:
    // An item of the whole day of lDt.
    THeatBidCurveItem& Add(TDateTime lDt);
    void DeleteDay(TDateTime lDt);
    // The last item of the day of lDt, or null.
    THeatBidCurveItem* GetFromDate(TDateTime lDt);
    const THeatBidCurveItem* GetFromDate(TDateTime lDt) const;
    THeatBidCurveItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
    const THeatBidCurveItem& GetItems(int32_t Inx) const { return Items(CheckedIndex(*this, Inx)); }
};

// ---- a secret of a provider (password, token) -----------------------------------------

// Kept clear in memory only; streamed sealed for the user (a clear value of an older
// file is still read). It has no conversion to text, so it cannot slip into a message:
// ask for Clear() where the secret is really needed. A sealed value that does not open
// here (another user's file) is written back unchanged, so it is not lost.
class TProviderSecret {
public:
    const QString& Clear() const { return FClear; }
    void SetClear(const QString& Value);
    bool IsEmpty() const { return FClear.isEmpty() && FUnopened.isEmpty(); }
    // The stored form, and reading one.
    QString Sealed() const;
    void SetSealed(const QString& Stored);
    // A stored value was read that could not be opened for this user.
    bool Unopened() const { return !FUnopened.isEmpty(); }

private:
    QString FClear;
    QString FUnopened;
    mutable QString FSealedCache;
};

// ---- the provider -------------------------------------------------------------------------

class TDataProviderBaseData : public TKVBaseData {
    KX_STREAMED_CLASS(TDataProviderBaseData)
public:
    TDataProviderBaseData();
    ~TDataProviderBaseData() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int32_t RegulatingDeadlineMinutes() const { return FRegulatingDeadlineMinutes; }
    void SetRegulatingDeadlineMinutes(int32_t Value);
    TDataProviderItems& ProviderItems() { return FProviderItems; }
    const TDataProviderItems& ProviderItems() const { return FProviderItems; }
    void SetProviderItems(const TDataProviderItems& Value) { FProviderItems.Assign(Value); }
    TDataProviderItems& DayAheadItems() { return FDayAheadItems; }
    const TDataProviderItems& DayAheadItems() const { return FDayAheadItems; }
    void SetDayAheadItems(const TDataProviderItems& Value) { FDayAheadItems.Assign(Value); }
    TDataProviderItems& PriceAmountItems() { return FPriceAmountItems; }
    const TDataProviderItems& PriceAmountItems() const { return FPriceAmountItems; }
    void SetPriceAmountItems(const TDataProviderItems& Value) { FPriceAmountItems.Assign(Value); }

    // Set by each concrete provider's constructor.
    bool Updatable() const { return FUpdatable; }
    bool HeatTrader() const { return FHeatTrader; }
    bool LockUnitProdToPlanProd() const { return FLockUnitProdToPlanProd; }

    // ---- support questions (consUnit: the question concerns a consuming unit) ----------
    virtual bool SupportsPriceDepHourlyBids(bool consUnit) const;
    virtual bool SupportsBlockBid(bool consUnit) const;
    virtual bool SupportsPrimary(bool consUnit) const;
    virtual bool SupportsRegulating(bool consUnit) const;
    virtual bool SupportsRegulatingReserve(bool consUnit) const;
    virtual bool SupportsDayAheadProg(bool consUnit) const;

    // ---- fetches and deliveries (Emsg: empty means success) -------------------------------
    virtual void UpdateInternal(TDateTime lStartTime, TDateTime lEndTime);
    // Reads the provider's series for the period into the TS of its ProviderItems (through
    // ReadProviderData). The items keep what they had unless the whole read went through: a
    // failure (false, a message of the read's or a raised error, whose words become Emsg)
    // puts every item back as it was and answers false. A read that fails without a word
    // (none to make, nothing found) leaves Emsg as it was.
    bool UpdateProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg);
    virtual bool WriteDeliverData(uint32_t lDeliverUID, TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& tv,
                                  QString& Emsg);
    virtual void PrepareDayAheadDelivery(TDateTime lStartTime, TDateTime lEndTime);
    virtual bool DeliverDayAheadDataFinal(QString& Emsg);
    virtual void PrepareReserveDelivery(TDateTime lStartTime, TDateTime lEndTime);
    virtual bool DeliverReserveFinal(QString& Emsg);
    // Reads the bids of the day-ahead item lUID back into dayAheadData (through
    // ReadDayAheadData), on the same rule: a failed read leaves dayAheadData as it was.
    bool UpdateDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg);
    virtual bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                     const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg);
    // The day of lDate at 11:00 and at 14:00.
    virtual TDateTime DayAheadDeadLine(TDateTime lDate) const;
    virtual TDateTime PrimaryDeadLine(TDateTime lDate) const;
    // Every concrete provider answers these two, also one that serves no reserve market.
    virtual bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                         const TPriceAmountDataList& PriceAmountData, QString& Emsg) = 0;
    virtual bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                          const TPriceAmountDataList& PriceAmountData, QString& Emsg) = 0;
    virtual bool UpdateHeatBidCurve(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                    THeatBidCurveItems& HeatBidCurve, QString& Emsg);
    virtual void PreCalc();

protected:
    // The reads of the concrete providers, called only by the two updates above: they may
    // clear and fill the items (or dayAheadData) as they go, raise, or answer false with
    // Emsg; the updates keep what was there when they fail.
    virtual bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg);
    virtual bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  TDayAheadData& dayAheadData, bool prog, QString& Emsg);

    // Another read of the items (a window's own choice of what to read) on the rule of
    // UpdateProviderData.
    bool UpdateItemsBy(QString& Emsg, const std::function<bool()>& Read);

    void AssignTo(TPersistent& Dest) const override;
    // For the streamed secrets of concrete providers:
    //     p.Prop("Pass", &T::PassSealed, &T::SetPassSealed);
    // with the two wrapping a TProviderSecret member's Sealed() and SetSealed().
    // A window's setter of a secret: a differing clear value is stored and marks the item.
    void StoreSecret(TProviderSecret& Secret, const QString& Value)
    {
        if (Secret.Clear() == Value && !Secret.Unopened()) return;
        Secret.SetClear(Value);
        SetCalcChanged(true);
    }

    bool FUpdatable = true;
    bool FHeatTrader = false;
    bool FLockUnitProdToPlanProd = true;
    int32_t FRegulatingDeadlineMinutes = 45;

private:
    bool FEnabled = true;
    TDataProviderItems FProviderItems;
    TDataProviderItems FDayAheadItems;
    TDataProviderItems FPriceAmountItems;
};

using TDataProviderBaseDataClass = const TClassInfo*;

// The item of the data-providers group node: the provider variables.
class TDataProviderBaseBaseData : public TKVBaseData {
    KX_STREAMED_CLASS(TDataProviderBaseBaseData)
public:
    TDataProviderBaseBaseData();
    ~TDataProviderBaseBaseData() override;

    TDatProvVariableItems& VarItems() { return FVarItems; }
    const TDatProvVariableItems& VarItems() const { return FVarItems; }
    void SetVarItems(const TDatProvVariableItems& Value);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TDatProvVariableItems FVarItems;
};

}  // namespace kx
