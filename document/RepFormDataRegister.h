// The report register: the program's table of report windows from which each
// alternative's report tree is built. Filled at start-up, only read afterwards; the
// window classes live in the windows layer, the core keeps their class names.
#pragma once

#include "document/KVBaseDataTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TKVBaseReportForm;
enum class TShowReportOutcome;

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

// The report windows' factory: each folder that owns a report window registers how to
// create it under the class name that the report register lists. The register keeps
// names only, so the core can create any report without knowing its folder.
using TReportFormCreator = std::function<std::unique_ptr<TKVBaseReportForm>()>;
void RegisterReportFormClass(const QString& FormClassName, TReportFormCreator Creator);
void UnregisterReportFormClass(const QString& FormClassName);
bool ReportFormClassRegistered(const QString& FormClassName);
// nullptr for a class that nobody registered.
std::unique_ptr<TKVBaseReportForm> CreateReportFormByClassName(const QString& FormClassName);
// Whether the register holds a report of that id whose window class is registered.
bool ReportFormAvailable(int32_t RootBaseID);
// By the report's root base id in the report register; nullptr for an unknown id or an
// unregistered class.
std::unique_ptr<TKVBaseReportForm> CreateReportFormByID(int32_t RootBaseID);

// Opens a report as its tree node or ribbon button does: the current alternative's
// window of the report (made on first use), the calculation first where the report
// needs it (once more after a calculation), then the data gathered and printed to the
// preview. The window stays the alternative's until ReleaseOpenedReportForms or the
// alternative goes.
TShowReportOutcome OpenReportByID(int32_t RootBaseID, int32_t YearNdx = 0);
// Frees the report windows of every alternative.
void ReleaseOpenedReportForms();
// The current alternative's report window of a root base id, when it was made (none:
// nullptr); makes nothing.
TKVBaseReportForm* OpenedReportForm(int32_t RootBaseID);
// Writes a report's export as the export commands do: the export set-up (a cancelled
// set-up ends it), the calculation where the report needs one, then the report's
// export (its data gathered for an export, not a node).
TShowReportOutcome ExportReportByID(int32_t RootBaseID);

}  // namespace kx
