#include "document/RepFormDataRegister.h"

#include "document/FormDataRegister.h"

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

}  // namespace kx
