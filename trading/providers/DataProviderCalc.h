// The provider register (the provider kinds that can be created, each with its window
// class) and the provider calculation object of an alternative: the providers of the
// data tree in order, lookups by id and name, the provider variables, and the update of
// the providers for a period that remembers which periods were already fetched.
#pragma once

#include "document/FormDataRegister.h"
#include "document/KVBaseDataTypes.h"
#include "document/RootDataRegister.h"
#include "platform/rtl/DateUtils.h"
#include "trading/providers/DataProviderBase.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

// ---- the provider register --------------------------------------------------------------

struct TDataProviderReg {
    QString Name;
    bool AvailableForAdd = false;
    // Window classes by name (the windows live in the windows layer).
    QString ParentFormClass;
    QString FormClass;
    TDataProviderBaseDataClass DataClass = nullptr;
};

class TDataProviderRegList {
public:
    // Registers the window in the form register (no overview window), then appends an
    // entry with Name = RootNodeText.
    void RegisterFormDataClass(const QString& ParentFormClass, const QString& FormClass,
                               TDataProviderBaseDataClass DataClass, const QString& RootNodeText, int32_t RootBaseID,
                               TKVDataType DataType, const TByteSet& IncludeIn, const TByteSet& SubIncludeIn,
                               const TByteSet& ExcludeIn, bool AvailableForAdd);
    int32_t Count() const { return int32_t(FItems.size()); }
    // A copy of the entry; an index outside raises EListError.
    TDataProviderReg GetItem(int32_t Ndx) const;
    // Program end and tests.
    void Clear() { FItems.clear(); }

private:
    std::vector<TDataProviderReg> FItems;
};

// The process-wide register, created on first call.
TDataProviderRegList& GetDataProviderRegList();

// ---- the provider calculation object ----------------------------------------------------

struct TDataPeriod {
    TDateTime Start = 0;
    TDateTime stop = 0;
};

// Where a failed provider update goes in trading main mode (the trading set-up's
// notifications); unset or outside trading main mode it is reported as an error event.
// Where a provider's debug lines go (the engineering-mode window's memo).
// The block-bid dialog of a traded unit and day (title "Block Bids - <unit> - <date>"):
// read-only unless Editable, with the planner note when ShowPlannerNote; true on OK.
struct TDataProviderServices {
    std::function<void(const QString& ProviderName, const QString& Emsg)> InaccessibleDataProvider;
    std::function<void(const QStringList& Lines)> EngineeringModeLines;
    std::function<bool(const QString& UnitName, TDateTime Date, TDayAheadBlockBids& Bids, bool Editable,
                       bool ShowPlannerNote)>
        ShowBlockBidDialog;
};
TDataProviderServices& DataProviderServices();

class TDataProviderCalc : public TRootBaseData {
public:
    // The fetched periods, in the order fetched.
    using TDataPeriodArr = std::vector<TDataPeriod>;

    TDataProviderCalc();
    ~TDataProviderCalc() override;

    int32_t DataCount() const { return int32_t(FProviders.size()); }
    // Raises "Illegal index in storage" outside 0 .. DataCount-1.
    TDataProviderBaseData* GetData(int32_t Ndx) const;
    TDataProviderBaseData* GetDataFromId(uint32_t aID) const;
    TDataProviderBaseData* GetDataFromName(const QString& aName) const;
    // The group item with the variables, or null.
    TDataProviderBaseBaseData* GroupItem() const { return FGroup; }
    bool AnySupportsRegReserve() const;
    QString ModStrWithVars(const QString& inStr) const;
    void ChangeVar(const QString& lvarname, const QString& lvalue);
    // Cuts off the ends of the period that fetched periods cover; true when some is left.
    bool LimitPeriod(TDateTime& lStartTime, TDateTime& lEndTime) const;
    void UpdateProviderData(TDateTime lStartTime, TDateTime lEndTime, bool clearPeriods);
    const TDataPeriodArr& FetchedPeriods() const { return FPeriods; }

    // When the providers' data last reached the project (written by the external
    // conditions and the trading runs, never by this object).
    TDateTime LastProviderUpdate = 0;

    void Clear() override;
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    void InitializeResultArrays(int32_t /*NMonth*/) {}

private:
    std::vector<TDataProviderBaseData*> FProviders;
    TDataProviderBaseBaseData* FGroup = nullptr;
    TDataPeriodArr FPeriods;
};

// The current alternative's object (id 220), or null; never creates one.
TDataProviderCalc* GetDataProviderCalc();

}  // namespace kx
