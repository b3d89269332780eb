/*
 * Keeps the process-wide list of provider kinds and runs the update of one alternative's
 * providers. UpdateInternalData collects pointers to the group item and the providers from the
 * data tree; the lookups, the variable calls and UpdateProviderData work on these pointers and
 * find nothing before it has run. UpdateProviderData cuts the asked period by the fetched ones,
 * asks the providers one after the other and then records the period. The objects are reached
 * through the tree's nodes, so dropping the pointers here deletes nothing.
 */
#include "trading/providers/DataProviderCalc.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/KXEventMessagelog.h"

#include <exception>

namespace kx {

// ---- the register -------------------------------------------------------------------------------

void TDataProviderRegList::RegisterFormDataClass(const QString& ParentFormClass, const QString& FormClass,
                                                 TDataProviderBaseDataClass DataClass, const QString& RootNodeText,
                                                 int32_t RootBaseID, TKVDataType DataType, const TByteSet& IncludeIn,
                                                 const TByteSet& SubIncludeIn, const TByteSet& ExcludeIn,
                                                 bool AvailableForAdd)
{
    // The form register comes first: if it raises, no provider entry is appended. A null DataClass
    // is entered there under an empty class name.
    FormDataRegister().RegisterDataForm(ParentFormClass, FormClass, DataClass ? DataClass->ClassName() : QString(),
                                        RootNodeText, RootBaseID, DataType, IncludeIn, SubIncludeIn, ExcludeIn);
    TDataProviderReg r;
    r.Name = RootNodeText;
    r.AvailableForAdd = AvailableForAdd;
    r.ParentFormClass = ParentFormClass;
    r.FormClass = FormClass;
    r.DataClass = DataClass;
    FItems.push_back(std::move(r));
}

TDataProviderReg TDataProviderRegList::GetItem(int32_t Ndx) const
{
    if (Ndx < 0 || Ndx >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Ndx));
    return FItems[size_t(Ndx)];
}

TDataProviderRegList& GetDataProviderRegList()
{
    static TDataProviderRegList list;
    return list;
}

TDataProviderServices& DataProviderServices()
{
    static TDataProviderServices services;
    return services;
}

// ---- the calculation object ----------------------------------------------------------------------

TDataProviderCalc::TDataProviderCalc() : TRootBaseData(ridDataProviderCalc) {}
TDataProviderCalc::~TDataProviderCalc() = default;

TDataProviderBaseData* TDataProviderCalc::GetData(int32_t Ndx) const
{
    if (Ndx < 0 || Ndx >= DataCount()) throw Exception(QStringLiteral("Illegal index in storage"));
    return FProviders[size_t(Ndx)];
}

TDataProviderBaseData* TDataProviderCalc::GetDataFromId(uint32_t aID) const
{
    // If two providers had the same id, the first in tree order would be returned.
    for (TDataProviderBaseData* p : FProviders)
        if (p->UniqueID() == aID) return p;
    return nullptr;
}

TDataProviderBaseData* TDataProviderCalc::GetDataFromName(const QString& aName) const
{
    for (TDataProviderBaseData* p : FProviders)
        if (p->GetDataName() == aName) return p;
    return nullptr;
}

bool TDataProviderCalc::AnySupportsRegReserve() const
{
    for (const TDataProviderBaseData* p : FProviders)
        if (p->SupportsRegulatingReserve(false)) return true;
    return false;
}

QString TDataProviderCalc::ModStrWithVars(const QString& inStr) const
{
    // The variables live in the group item; without one the text comes back unchanged.
    return FGroup ? FGroup->VarItems().ModStrWithVars(inStr) : inStr;
}

void TDataProviderCalc::ChangeVar(const QString& lvarname, const QString& lvalue)
{
    if (FGroup) FGroup->VarItems().ChangeVar(lvarname, lvalue);
}

bool TDataProviderCalc::LimitPeriod(TDateTime& lStartTime, TDateTime& lEndTime) const
{
    for (const TDataPeriod& p : FPeriods) {
        // A fetched period contains its Start but not its stop. With 10 to 12 fetched, 11 to 14
        // becomes 12 to 14 and 8 to 11 becomes 8 to 10; 9 to 13 stays whole, as just the ends are
        // cut. Asking 11 to 12 leaves 12 to 12, which the strict comparison below reports as
        // nothing left.
        if (lStartTime >= p.Start && p.stop > lStartTime) lStartTime = p.stop;
        if (lEndTime >= p.Start && p.stop > lEndTime) lEndTime = p.Start;
    }
    return lStartTime < lEndTime;
}

void TDataProviderCalc::UpdateProviderData(TDateTime lStartTime, TDateTime lEndTime, bool clearPeriods)
{
    // Emptied before the cut, or a forced update would lose the stretches fetched earlier.
    if (clearPeriods) FPeriods.clear();
    if (!LimitPeriod(lStartTime, lEndTime)) return;
    const bool tradingMain = KVMainHooks().TradingIsMainApplication && KVMainHooks().TradingIsMainApplication();
    // Copied: a provider's update must not see the list change under it.
    const std::vector<TDataProviderBaseData*> providers = FProviders;
    std::exception_ptr raised;
    for (TDataProviderBaseData* p : providers) {
        // A forced update also reaches enabled providers that are not Updatable.
        if (!p->Enabled() || !(clearPeriods || p->Updatable())) continue;
        QString emsg;
        try {
            p->UpdateProviderData(lStartTime, lEndTime, emsg);
        } catch (const Exception& e) {
            emsg = e.Message();
        } catch (const std::exception& e) {
            emsg = QString::fromLocal8Bit(e.what());
        }
        // A failure arrives as text set by the provider or as an exception turned into text above;
        // an empty text counts as success.
        if (emsg.isEmpty()) continue;
        const auto& inaccessible = DataProviderServices().InaccessibleDataProvider;
        try {
            if (tradingMain && inaccessible)
                inaccessible(p->GetDataName(), emsg);
            else
                ReportEventMessage(p->GetDataName() + QStringLiteral(" :") + emsg, etError);
        } catch (...) {
            // An unattended run raises the message: the other providers still run and
            // the period is recorded before the first such message goes on.
            if (!raised) raised = std::current_exception();
        }
    }
    // Recorded even when a provider failed, so later calls without clearPeriods leave this stretch
    // out.
    FPeriods.push_back({lStartTime, lEndTime});
    if (raised) std::rethrow_exception(raised);
}

void TDataProviderCalc::Clear()
{
    TRootBaseData::Clear();
    FProviders.clear();
    FGroup = nullptr;
}

void TDataProviderCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    // Dropped before the search, so that the early return below leaves an empty list and no
    // pointers to former nodes.
    FProviders.clear();
    FGroup = nullptr;
    TKVMain* owner = nullptr;
    const TKVMainList& list = KVMainList();
    // The object holds no link to its project, so the owner is the one whose root register has
    // this very object under the id.
    for (int32_t i = 0; i < list.Count() && !owner; ++i)
        if (list.Items(i)->RootDataRegister().GetFromId(ridDataProviderCalc) == this) owner = list.Items(i);
    TKVSubData* root = owner ? owner->SubDataById(ridExtCondCalc) : nullptr;
    if (!root) return;
    for (int32_t i = 0; i < root->SubData().Count(); ++i) {
        TKVSubData& node = root->SubData().Items(i);
        // Items one level below the root can be the group, and the last match wins; items two
        // levels below are the providers. Their order in the tree becomes the index GetData takes.
        if (auto* g = dynamic_cast<TDataProviderBaseBaseData*>(node.BaseData())) FGroup = g;
        for (int32_t j = 0; j < node.SubData().Count(); ++j)
            if (auto* p = dynamic_cast<TDataProviderBaseData*>(node.SubData().Items(j).BaseData()))
                FProviders.push_back(p);
    }
    // The pointers are fresh by now even with automatic updating off; just the recalculation is
    // left out.
    if (!owner->FUpdateAutomatic) return;
    bool any = false;
    // A CalcBegin above 0 recalculates every provider, otherwise those changed since LastModified.
    // The stamp moves after the loop, so that all of them are compared with the same time.
    for (TDataProviderBaseData* p : FProviders)
        if (CalcBegin > 0 || p->ModifiedTime() > LastModified) {
            p->UpdateInternal(CalcBegin, CalcEnd);
            any = true;
        }
    if (any) {
        LastModified = Now();
        LastCalcBegin = CalcBegin;
        LastCalcEnd = CalcEnd;
    }
}

TDataProviderCalc* GetDataProviderCalc() { return GetRootDataAs<TDataProviderCalc>(ridDataProviderCalc); }

}  // namespace kx
