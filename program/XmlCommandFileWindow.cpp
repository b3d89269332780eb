/*
 * Lets a command-file job drive the main window, and lets the job's output step reach back into
 * the program. RegisterXmlCommandFileRuns fills the output hooks and the main window's run hook;
 * the latter finds or makes a TMainFormJobWindow for the form and hands it the file. That object
 * owns the job and answers its window steps by passing them on to the form. The run hook also
 * records the form in JobForm, through which the output hooks switch its calculating mark.
 */
#include "program/XmlCommandFileWindow.h"

#include "app/CommandLine.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "foundation/ApplicationEvents.h"
#include "foundation/axsDialogs.h"
#include "interchange/XmlCommandFileJob.h"
#include "interchange/XmlCommandOutputs.h"

#include <QtCore/QPointer>

#include <cstdio>
#include <memory>

namespace kx {

namespace {

// The job's window, a child of the main window: it lives while the window does, also
// across the polls of a spooling job.
class TMainFormJobWindow : public QObject, public IXmlJobWindow {
public:
    explicit TMainFormJobWindow(TKXMainForm& Form)
        : QObject(&Form), FForm(Form), FHeadless(RunsWithoutDisplay())
    {
        // The run hook finds this object again by this name. If the two texts differ, each run
        // makes a new object and the check for a running job no longer sees the earlier one.
        setObjectName(QStringLiteral("XmlCommandFileJob"));
    }

    // Refuses a second file while the first job is unfinished. The job is kept in FJob, not in a
    // local, because RunXMLCommandFile can return before the job is finished.
    void Run(const QString& XmlFile, const QString& ModeWord)
    {
        if (FJob && !FJob->Finished()) {
            StdErr(QStringLiteral("A command-file job is running; \"%1\" is not run").arg(XmlFile));
            return;
        }
        if (FHeadless && !FGuard) FGuard = std::make_unique<TUnattendedDialogsGuard>();
        FJob = std::make_unique<TXmlCommandJob>(*this);
        FJob->RunXMLCommandFile(XmlFile, ModeWord);
        // An unfinished job keeps the guard, as its later polls happen outside this call;
        // EndProgram lets go of it too.
        if (FJob->Finished()) FGuard.reset();
    }

    bool LoadProject(const QString& FileName) override
    {
        FForm.SetCurrentFile(FileName);
        return FForm.LoadProject(FileName, false);
    }
    void SaveProject(const QString& Target) override { FForm.SaveProjectForJob(Target); }
    QString HoldProject(const QString& FileName) override { return FForm.HoldProjectForJob(FileName); }
    bool HoldsProject(const QString& FileName) const override { return FForm.HoldsProjectForJob(FileName); }
    void EndProjectHold() override { FForm.EndProjectJobHold(); }
    void Minimise() override
    {
        if (!FHeadless) FForm.setWindowState(Qt::WindowMinimized);
    }
    void ShowNormal() override
    {
        if (!FHeadless) FForm.setWindowState(Qt::WindowNoState);
    }
    void CloseAndReopen(const QString& FileName) override
    {
        FForm.FileCloseClick();
        FForm.LoadRecentFile(FileName);
    }
    void ProcessMessages() override { ProcessEventsWhileWaiting(); }
    void ShowTopItem() override { FForm.UpdateDataTree(); }
    void EndProgram(int ExitCode) override
    {
        // The job has saved what it was to save: closing asks nothing.
        KVMainList().ResetDataChanged();
        FForm.UnMarkDataChanged();
        FForm.EndUnattendedRun(ExitCode);
        // Released last, so the guard still holds while the form ends the run.
        FGuard.reset();
    }
    bool Headless() const override { return FHeadless; }
    void StdErr(const QString& Text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(Text));
        std::fflush(stderr);
    }

private:
    TKXMainForm& FForm;
    bool FHeadless;
    std::unique_ptr<TUnattendedDialogsGuard> FGuard;
    // Declared after the guard, so it is destroyed first and the guard outlasts the job.
    std::unique_ptr<TXmlCommandJob> FJob;
};

}  // namespace

void RegisterXmlCommandFileRuns()
{
    // The main window of the running job, whose "a job calculates" mark the outputs set.
    static QPointer<TKXMainForm> JobForm;
    TXmlCommandOutputHooks& outputs = XmlCommandOutputHooks();
    outputs.CheckOutputDataElements = [](const QString& XmlFile, const TXmlKeptFiles& Kept) {
        return CheckOutputDataElements(XmlFile, Kept);
    };
    outputs.AlternativeNeedsCalculation = [](const QString& XmlFile, int32_t Index) {
        return AlternativeNeedsCalculation(XmlFile, Index);
    };
    // True only when the outputs ran to the end without logging an error: a logged Error does not
    // stop them here, but turns the answer to false.
    outputs.GenerateOutputFilesXMLMod = [](const QString& XmlFile, const TXmlJobReport& Report,
                                           const QList<int32_t>& FailedAlternatives) {
        bool failed = false;
        TXmlOutputContext context;
        context.FailedAlternatives = FailedAlternatives;
        context.Log = [&Report, &failed](const QString& Text, TXmlOutputEvent Kind) {
            if (Kind == TXmlOutputEvent::Error) failed = true;
            // The cast carries the number over unchanged, so both enums must keep matching values.
            if (Report) Report(Text, static_cast<TEventType>(Kind));
        };
        context.SetIsCalculating = [](bool Busy) {
            // The QPointer turns null once the form is destroyed, and the call then does nothing.
            if (JobForm) JobForm->SetXMLIsCalculating(Busy);
        };
        // An error that ends the outputs is logged before it is raised.
        try {
            GenerateOutputFilesXMLMod(XmlFile, context);
        } catch (const Exception&) {
            // The exception may have skipped the call that takes the mark off.
            if (JobForm) JobForm->SetXMLIsCalculating(false);
            return false;
        }
        return !failed;
    };
    MainFormServices().RunXMLCommandFile = [](TKXMainForm& Form, const QString& XmlFile, const QString& ModeWord) {
        JobForm = &Form;
        auto* window = dynamic_cast<TMainFormJobWindow*>(
            Form.findChild<QObject*>(QStringLiteral("XmlCommandFileJob"), Qt::FindDirectChildrenOnly));
        if (!window) window = new TMainFormJobWindow(Form);
        window->Run(XmlFile, ModeWord);
    };
}

}  // namespace kx
