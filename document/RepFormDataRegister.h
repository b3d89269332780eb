// The report register: the program's table of report windows from which each
// alternative's report tree is built. Filled at start-up, only read afterwards; the
// window classes live in the windows layer, the core keeps their class names.
#pragma once

#include "document/KVBaseDataTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

using TRepIsVisibleCb = std::function<bool()>;
using TRepGetListOfChildReports = std::function<void(QStringList& List)>;

struct TRepFormDataRegisterData {
    QString FormClassName;
    QString RootNodeText;
    int32_t RootBaseID = 0;
    TExpandType ExpandType = etNone;
    QString PrePeriodText;
    TRepIsVisibleCb IsVisibleCb;
    TRepGetListOfChildReports ChildRepCb;
};

// Report ids from here on get no node in the report tree.
inline constexpr int32_t kHiddenReportBaseID = 10000000;

class TRepFormDataRegister {
public:
    // Missing callbacks become "always shown" and "no children".
    void RegisterReportForm(const QString& FormClassName, const QString& RootNodeText, int32_t RootBaseID,
                            TExpandType ExpandType, TRepIsVisibleCb IsVisibleCb = {},
                            TRepGetListOfChildReports ChildRepCb = {}, const QString& PrePeriodText = QString());

    int32_t Count() const { return int32_t(FEntries.size()); }
    const TRepFormDataRegisterData& Entry(int32_t Index) const { return FEntries.at(size_t(Index)); }

    QString GetRootNameByFormClass(const QString& AFormClassName) const;
    int32_t GetRootNodeIDByFormClassName(const QString& FormClassName) const;
    void FormIdNametoStrings(QStringList& List) const;
    // Positions in ascending base id from 0; of equal ids the first registered only.
    std::vector<int32_t> VisitOrder() const;

    void Clear() { FEntries.clear(); }

private:
    std::vector<TRepFormDataRegisterData> FEntries;
};

TRepFormDataRegister& RepFormDataRegister();

}  // namespace kx
