#include "app/ui/ReportsRibbon.h"

#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/RepFormDataRegister.h"

#include <QtGui/QAction>

namespace kx {

TReportsRibbon::TReportsRibbon(TKXMainForm& Form, TKXRibbon& Ribbon) : QObject(&Ribbon), FForm(Form), FRibbon(Ribbon)
{
}

bool TReportsRibbon::Bind(QAction* Button, int32_t ReportID, bool OverrideCaption, bool ProjectReports)
{
    if (!Button) return false;
    const TRepFormDataRegister& reg = RepFormDataRegister();
    int32_t index = -1;
    for (int32_t i = 0; i < reg.Count(); ++i)
        if (reg.Entry(i).RootBaseID == ReportID) {
            index = i;
            break;
        }
    if (index < 0) {
        Button->setEnabled(false);
        return false;
    }
    // A report whose window is not part of the program cannot open.
    Button->setEnabled(ReportFormClassRegistered(reg.Entry(index).FormClassName));
    if (OverrideCaption) Button->setText(reg.Entry(index).RootNodeText);
    auto it = FButtons.find(Button);
    if (it == FButtons.end()) {
        it = FButtons.insert(Button, TRibbonReportButton{Button, ReportID, index, ProjectReports});
        // One click handler per button, whatever report it is bound to later.
        connect(Button, &QAction::triggered, this, [this, Button] {
            const TRibbonReportButton& b = FButtons.value(Button);
            if (MainFormServices().OpenReport) MainFormServices().OpenReport(FForm, b.ReportID);
        });
    }
    it->ReportID = ReportID;
    it->RegisterIndex = index;
    it->ProjectReports = ProjectReports;
    return true;
}

bool TReportsRibbon::CreateReportButton(QAction* Button, int32_t ReportID, bool OverrideCaption)
{
    return Bind(Button, ReportID, OverrideCaption, false);
}

bool TReportsRibbon::CreateProjectReports(QAction* Button) { return Bind(Button, 20095, false, true); }

void TReportsRibbon::CollapseDisabledSubGroups(const QString& TabCaption) { FRibbon.CollapseDisabledGroups(TabCaption); }

}  // namespace kx
