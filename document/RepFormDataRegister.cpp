#include "document/RepFormDataRegister.h"

#include "document/FormDataRegister.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KXSingletons.h"

#include <QtCore/QHash>


namespace kx {

void TRepFormDataRegister::RegisterReportForm(const QString& FormClassName, const QString& RootNodeText,
                                              int32_t RootBaseID, TExpandType ExpandType,
                                              TRepIsVisibleCb IsVisibleCb, TRepGetListOfChildReports ChildRepCb,
                                              const QString& PrePeriodText)
{
    TRepFormDataRegisterData e;
    e.FormClassName = FormClassName;
    e.RootNodeText = RootNodeText;
    e.RootBaseID = RootBaseID;
    e.ExpandType = ExpandType;
    e.PrePeriodText = PrePeriodText;
    e.IsVisibleCb = IsVisibleCb ? std::move(IsVisibleCb) : TRepIsVisibleCb([] { return true; });
    e.ChildRepCb = ChildRepCb ? std::move(ChildRepCb) : TRepGetListOfChildReports([](QStringList&) {});
    FEntries.push_back(std::move(e));
}

QString TRepFormDataRegister::GetRootNameByFormClass(const QString& AFormClassName) const
{
    for (const auto& e : FEntries)
        if (e.FormClassName == AFormClassName) return e.RootNodeText;
    return QString();
}

int32_t TRepFormDataRegister::GetRootNodeIDByFormClassName(const QString& FormClassName) const
{
    for (const auto& e : FEntries)
        if (e.FormClassName == FormClassName) return e.RootBaseID;
    return -1;
}

void TRepFormDataRegister::FormIdNametoStrings(QStringList& List) const
{
    for (const auto& e : FEntries)
        List.append(QStringLiteral("Reports ;BaseID: ;") + QString::number(e.RootBaseID) +
                    QStringLiteral(";NodeText: ;") + e.RootNodeText);
}

std::vector<int32_t> TRepFormDataRegister::VisitOrder() const
{
    std::vector<int32_t> ids;
    ids.reserve(FEntries.size());
    for (const auto& e : FEntries) ids.push_back(e.RootBaseID);
    return AscendingBaseIDOrder(ids);
}

TRepFormDataRegister& RepFormDataRegister()
{
    static TRepFormDataRegister reg;
    return reg;
}

namespace {

QHash<QString, TReportFormCreator>& ReportFormCreators()
{
    static QHash<QString, TReportFormCreator> creators;
    return creators;
}

}  // namespace

void RegisterReportFormClass(const QString& FormClassName, TReportFormCreator Creator)
{
    if (Creator)
        ReportFormCreators().insert(FormClassName, std::move(Creator));
    else
        ReportFormCreators().remove(FormClassName);
}

void UnregisterReportFormClass(const QString& FormClassName) { ReportFormCreators().remove(FormClassName); }

bool ReportFormClassRegistered(const QString& FormClassName) { return ReportFormCreators().contains(FormClassName); }

std::unique_ptr<TKVBaseReportForm> CreateReportFormByClassName(const QString& FormClassName)
{
    const auto it = ReportFormCreators().constFind(FormClassName);
    return it == ReportFormCreators().constEnd() ? nullptr : (*it)();
}

bool ReportFormAvailable(int32_t RootBaseID)
{
    const TRepFormDataRegister& reg = RepFormDataRegister();
    for (int32_t i = 0; i < reg.Count(); ++i)
        if (reg.Entry(i).RootBaseID == RootBaseID) return ReportFormClassRegistered(reg.Entry(i).FormClassName);
    return false;
}

std::unique_ptr<TKVBaseReportForm> CreateReportFormByID(int32_t RootBaseID)
{
    const TRepFormDataRegister& reg = RepFormDataRegister();
    for (int32_t i = 0; i < reg.Count(); ++i)
        if (reg.Entry(i).RootBaseID == RootBaseID) return CreateReportFormByClassName(reg.Entry(i).FormClassName);
    return nullptr;
}

namespace {
// What a report asks of the show-report operation; its calculation needs depend on
// whether it is shown or exported, so the flag is set first.
TReportCalcNeeds ReportNeedsOf(TKVBaseReportForm& Form, bool FromNode)
{
    ExportConfig().FromNodeFlag = FromNode;
    TReportCalcNeeds n;
    n.NeedCalculationUncond = Form.NeedCalculationUncond();
    n.NeedCalculation = Form.NeedCalculation();
    n.IsCompareReport = Form.IsCompareReport();
    if (n.IsCompareReport) n.ResultsMissing = [&Form] { return Form.NeedCalculationUncond(); };
    n.ReportName = Form.ClassName();
    return n;
}
}  // namespace

TShowReportOutcome OpenReportByID(int32_t RootBaseID, int32_t YearNdx)
{
    TKVMain* alt = CurrentKVMain();
    TKVBaseReportForm* form = alt ? alt->ReportFormByID(RootBaseID) : nullptr;
    if (!form) return TShowReportOutcome::NoReport;
    form->SetYearNdx(YearNdx);
    auto needsOf = [form] { return ReportNeedsOf(*form, true); };
    TReportCalcNeeds needs = needsOf();
    TShowReportOutcome outcome = alt->ShowReport(&needs, true);
    if (outcome == TShowReportOutcome::Calculated) {
        // Freshly calculated: the report is shown now, without a second calculation.
        needs = needsOf();
        needs.NeedCalculationUncond = false;
        needs.NeedCalculation = false;
        outcome = alt->ShowReport(&needs, true);
    }
    if (outcome != TShowReportOutcome::ShowReport) return outcome;
    // The window is the alternative's for good: what it gathered last time goes first.
    if (form->GotData()) form->FreeData();
    form->GetData(true, true);
    form->SetGotData(true);
    return outcome;
}

TShowReportOutcome ExportReportByID(int32_t RootBaseID)
{
    TKVMain* alt = CurrentKVMain();
    TKVBaseReportForm* form = alt ? alt->ReportFormByID(RootBaseID) : nullptr;
    if (!form) return TShowReportOutcome::NoReport;
    TReportCalcNeeds needs = ReportNeedsOf(*form, false);
    // The export set-up first, then the calculation where the report needs one.
    const TShowReportOutcome outcome = alt->ShowReport(&needs, false);
    if (outcome != TShowReportOutcome::Calculated && outcome != TShowReportOutcome::ShowReport) return outcome;
    if (form->GotData()) form->FreeData();
    form->GetData(false, true);
    return outcome;
}

void ReleaseOpenedReportForms()
{
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) list.Items(i)->ReleaseReportForms();
}

TKVBaseReportForm* OpenedReportForm(int32_t RootBaseID)
{
    TKVMain* alt = CurrentKVMain();
    const TRepFormDataRegister& reg = RepFormDataRegister();
    for (int32_t i = 0; alt && i < reg.Count(); ++i)
        if (reg.Entry(i).RootBaseID == RootBaseID)
            return i < alt->ReportFormSlots() ? alt->GetReportForm(i, false) : nullptr;
    return nullptr;
}

}  // namespace kx
