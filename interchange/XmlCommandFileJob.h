// One run of an XML command file: read the head, open the project, apply the input
// changes, calculate what the outputs need, write the outputs, save, log; and in spool
// mode the further command files of a spool folder, one per poll. The window steps
// (load, save, minimise, show, close and reopen, end the program) go through
// IXmlJobWindow, which the main window fills at start-up and tests may fake.
//
// A job whose input changes did not all apply (an element that failed, an item,
// alternative or group not found) saves nothing and ends with exit code 1; every
// failure is logged with its element's place.
#pragma once

#include "interchange/XmlCommandFile.h"
#include "interchange/XmlCommandFileInput.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

namespace kx {

class TKVMain;

// What a job asks of the main window.
class IXmlJobWindow {
public:
    virtual ~IXmlJobWindow() = default;
    // Opens the project (its version conversion runs); false when it could not be
    // read (the window has reported why).
    virtual bool LoadProject(const QString& FileName) = 0;
    // Writes the whole project to Target; raises with the reason on failure, and the
    // file on disk is then as before.
    virtual void SaveProject(const QString& Target) = 0;
    // Holds the project for the job from its load to its save, so that no other job
    // changes it meanwhile (another job's hold is waited for, bounded); empty when held,
    // else why not, naming the holder.
    virtual QString HoldProject(const QString& /*FileName*/) { return {}; }
    // Whether the hold of FileName has lasted since it was taken (a spooled file may then
    // work on the project as it is open).
    virtual bool HoldsProject(const QString& /*FileName*/) const { return true; }
    // The job is over: a window that stays open keeps the project as an open project.
    virtual void EndProjectHold() {}
    virtual void Minimise() = 0;
    virtual void ShowNormal() = 0;
    // Closes the project and opens FileName again (after a "SaveAs" in spool mode).
    virtual void CloseAndReopen(const QString& FileName) = 0;
    virtual void ProcessMessages() = 0;
    // A menu job after its calculation: the top item of the data tree is shown.
    virtual void ShowTopItem() {}
    // Ends the program with this exit code.
    virtual void EndProgram(int ExitCode) = 0;
    // Nobody sees the window (no display): messages go to stderr instead of boxes and
    // a job that would keep the program open ends it instead.
    virtual bool Headless() const = 0;
    // Where stderr lines go (tests catch them).
    virtual void StdErr(const QString& Text) = 0;
};

// The outputs of a command file ("OutputDataElements") plug in here: whether an
// alternative (index in the project list) must be calculated for them, and writing
// them once the calculation is done and before the save. Empty: every alternative is
// calculated when the file has output elements, and such outputs are reported as not
// written.
struct TXmlCommandOutputHooks {
    // Empty, or the error that makes the job write none of its outputs (read before
    // anything is calculated). Kept: the files of the job no output may replace.
    std::function<QString(const QString& XMLFileName, const TXmlKeptFiles& Kept)> CheckOutputDataElements;
    std::function<bool(const QString& XMLFileName, int32_t AlternativeIndex)> AlternativeNeedsCalculation;
    // False when an output could not be written (its error reported through Report).
    // The outputs of the alternatives at FailedAlternatives (indexes of the project
    // list, whose calculation did not succeed) are left out and named.
    std::function<bool(const QString& XMLFileName, const TXmlJobReport& Report, const QList<int32_t>& FailedAlternatives)>
        GenerateOutputFilesXMLMod;
};
TXmlCommandOutputHooks& XmlCommandOutputHooks();

// The mode word of a job.
enum class TXmlJobMode { jmCommandLine, jmNoHide, jmFromMenu };
TXmlJobMode XmlJobModeOf(const QString& ModeWord);

// The name a taken command file is kept under: job.xml -> job.ReadXML.
QString ReadXmlCopyName(const QString& XMLFileName);
// The copy of a project before a saving job changes it: plant.kxpx -> plant.bcu.
QString ProjectBackupCopyName(const QString& ProjectFile);

class TXmlCommandJob : public QObject {
public:
    explicit TXmlCommandJob(IXmlJobWindow& Window, QObject* Parent = nullptr);
    ~TXmlCommandJob() override;

    // Runs the job. Without spooling it ends with FinishXMLJob before it returns; with
    // spooling it returns once the first job is saved and the spool timer polls on.
    void RunXMLCommandFile(const QString& XMLFileName, const QString& ModeWord);
    void CalculateXMLJob();
    void FinishXMLJob();
    // One poll of the spool folder (the timer's shot).
    void XMLSpoolTimerTimer();
    // Takes the spool file: false (and left for a later poll) while another process
    // holds a lock on it or its size changed since the last poll.
    bool TakeSpoolFile(const QString& FileName);

    // --- state ------------------------------------------------------------------------
    const QString& CurrentFile() const { return FHead.ProjectFile; }
    const QString& CurrentXMLFile() const { return FCurrentXMLFile; }
    const QString& OldProjectFile() const { return FOldProjectFile; }
    bool XMLIsSpooling() const { return FHead.Spool && FSpooling; }
    const QString& XMLSpoolPath() const { return FSpoolPath; }
    bool Busy() const { return FBusy; }
    bool Finished() const { return FFinished; }
    // 0, or 1 once a job of this run reported an error.
    int ExitCode() const { return FErrors > 0 ? 1 : 0; }
    const QStringList& Errors() const { return FErrorTexts; }
    int SpoolIntervalMs = 1000;

private:
    void Report(const QString& Text, TEventType Kind);
    TXmlJobReport Reporter();
    void MarkForRecalculation(TKVMain& Alt);
    void MarkAllForRecalculation();
    bool CopyCommandFile(const QString& FileName);
    // False (and reported) when the save the head asks for cannot succeed.
    bool MaySave();
    bool CopyProjectBeforeChanges();
    // Applies the input section; false when something did not apply.
    bool ApplyInput();
    // The files of the job that its outputs never write over.
    TXmlKeptFiles KeptFiles() const;
    // Before a save: the project as the job left it passes the data check, else each
    // error is reported and the save refused.
    bool ReadyToSave();
    void SaveJob();
    void SpoolJob();
    void ScheduleNextPoll();
    // A log the job writes that could not be written is the job's error: said on stderr
    // (the log cannot take it) and counted for the exit code.
    void CheckLogWritten();

    IXmlJobWindow& FWindow;
    TXmlJobMode FMode = TXmlJobMode::jmCommandLine;
    TXmlCommandHead FHead;
    QString FCurrentXMLFile;
    QString FCommandFile;  // the command file as given, before it was moved to its copy
    QList<int32_t> FFailedAlternatives;  // of the last calculation, indexes of the project list
    QString FOldProjectFile;
    QString FSpoolPath;
    bool FSpooling = false;
    bool FBusy = false;
    bool FCalculating = false;
    bool FFinished = false;
    int FErrors = 0;
    int FJobErrors = 0;  // errors of the job (or spooled file) now running
    QStringList FErrorTexts;
    // Spool candidates and their sizes at the last poll.
    QHash<QString, qint64> FSeenSizes;
    QTimer FSpoolTimer;
};

}  // namespace kx
