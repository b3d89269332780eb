#include "program/ShownReport.h"

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "economy/ui/KVBaseReportEcoWnd.h"
#include "reports/ui/AXPreviewForm.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

namespace kx {
namespace {

// The report window a top-level window shows: a chart window is one; a preview and the
// economy reports' table stand for the current alternative's window of their report
// (none for a preview of a chart, which has no report window of its own, or of an
// opened snapshot).
TKVBaseReportForm* ReportOfWindow(QWidget* W)
{
    if (!W) return nullptr;
    if (auto* report = dynamic_cast<TKVBaseReportForm*>(W)) return report;
    if (auto* preview = qobject_cast<TAXPreviewForm*>(W))
        return preview->ReportID() > 0 ? OpenedReportForm(preview->ReportID()) : nullptr;
    if (auto* table = qobject_cast<TKVBaseReportEcoWnd*>(W))
        return table->ReportID > 0 ? OpenedReportForm(table->ReportID) : nullptr;
    return nullptr;
}

// Follows which report window was activated last, and lets the main window's print
// button follow whether one is still shown.
class TShownReportTracker : public QObject {
public:
    TKVBaseReportForm* Shown() const
    {
        return FLast && FLast->isVisible() ? ReportOfWindow(FLast.data()) : nullptr;
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        const QEvent::Type t = E->type();
        if (t != QEvent::WindowActivate && t != QEvent::Show && t != QEvent::Hide) return false;
        auto* w = qobject_cast<QWidget*>(Watched);
        if (!w || !w->isWindow()) return false;
        if (t != QEvent::Hide && ReportOfWindow(w)) FLast = w;
        if (t == QEvent::Hide && w != FLast) return false;
        UpdatePrintButton();
        return false;
    }

private:
    void UpdatePrintButton()
    {
        // Hidden now: the hide event comes before the window counts as hidden.
        const bool on = FLast && FLast->isVisible() && !FLast->testAttribute(Qt::WA_WState_Hidden) &&
                        ReportOfWindow(FLast.data());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = dynamic_cast<TKXMainForm*>(w))
                if (auto* b = main->Ribbon()->findChild<QToolButton*>(QStringLiteral("PrintButton"))) b->setEnabled(on);
    }

    QPointer<QWidget> FLast;
};

QPointer<TShownReportTracker>& Tracker()
{
    static QPointer<TShownReportTracker> t;
    return t;
}

}  // namespace

TKVBaseReportForm* ShownReport() { return Tracker() ? Tracker()->Shown() : nullptr; }

void InstallShownReport(TStartup& Startup)
{
    MainFormServices().ActiveReport = [](TKXMainForm&) { return ShownReport(); };
    if (QCoreApplication* app = QCoreApplication::instance(); app && !Tracker()) {
        Tracker() = new TShownReportTracker();
        app->installEventFilter(Tracker().data());
    }
    Startup.UnitList().Add(QStringLiteral("ShownReport"), [] {
        MainFormServices().ActiveReport = nullptr;
        delete Tracker().data();
    });
}

}  // namespace kx
