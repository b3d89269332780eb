// The report buttons of the ribbon: each fixed button is bound to its report in the
// report register by report id. A report the register does not hold, or whose window
// is not part of the program, disables its button; a bound button is bound again to the report's current place; the click
// opens the report through MainFormServices().OpenReport.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

class QAction;

namespace kx {

class TKXRibbon;
class TKXMainForm;

struct TRibbonReportButton {
    QAction* Button = nullptr;
    int32_t ReportID = 0;
    int32_t RegisterIndex = -1;  // the report's place in the register
    bool ProjectReports = false;
};

class TReportsRibbon : public QObject {
public:
    TReportsRibbon(TKXMainForm& Form, TKXRibbon& Ribbon);
    // False when the register holds no report of that id (the button is then disabled).
    bool CreateReportButton(QAction* Button, int32_t ReportID, bool OverrideCaption);
    bool CreateProjectReports(QAction* Button);
    void CollapseDisabledSubGroups(const QString& TabCaption);
    const QHash<QAction*, TRibbonReportButton>& RibbonReportButtons() const { return FButtons; }

private:
    bool Bind(QAction* Button, int32_t ReportID, bool OverrideCaption, bool ProjectReports);
    TKXMainForm& FForm;
    TKXRibbon& FRibbon;
    QHash<QAction*, TRibbonReportButton> FButtons;
};

}  // namespace kx
