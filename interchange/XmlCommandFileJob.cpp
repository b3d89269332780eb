#include "interchange/XmlCommandFileJob.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/KXVerRegDM.h"
#include "foundation/QELVerRegDm.h"
#include "platform/files/FileNames.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kx {

namespace {

QString ProductVersionText()
{
    const TQELVerReg* reg = QELVerRegOrNil();
    const QString version = reg ? reg->ExefileVersion() : QString();
    return version.isEmpty() ? QStringLiteral("Kalorimax") : QStringLiteral("Kalorimax ") + version;
}

// Holds a non-blocking exclusive lock on a file for as long as it lives; Locked() is
// false when another process holds one.
class TTryFileLock {
public:
    explicit TTryFileLock(const QString& FileName)
    {
        FFd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
        if (FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~TTryFileLock()
    {
        if (FFd >= 0) {
            ::flock(FFd, LOCK_UN);
            ::close(FFd);
        }
    }
    TTryFileLock(const TTryFileLock&) = delete;
    TTryFileLock& operator=(const TTryFileLock&) = delete;
    bool Locked() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// Why the job's save to Target would fail, found before the job changes and calculates
// anything; empty when it may save. The save writes a new file beside the
// target and then replaces it: the folder must take the new file, and a write-protected
// project stays protected even in a folder that would let it be replaced.
QString SaveRefusal(const QString& Target)
{
    const QFileInfo target(Target);
    if (target.exists() && !target.isWritable())
        return QStringLiteral("The project file \"%1\" cannot be saved: Permission denied").arg(Target);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The project file \"%1\" cannot be saved: the folder \"%2\" does not exist")
            .arg(Target, folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("The project file \"%1\" cannot be saved in the folder \"%2\": Permission denied")
            .arg(Target, folder.filePath());
    return {};
}

// Why the data check refused the alternative: its own list and every item's (an item
// keeps the reasons of its own status).
QStringList ReadyCheckErrors(TKVMain& Alt)
{
    QStringList errors = Alt.ErrorList();
    for (int32_t i = 0; i < Alt.Root().Count(); ++i)
        ForEachNodePreOrder(Alt.Root().Items(i), [&errors](TKVSubData& n) {
            if (n.BaseData()) errors << n.BaseData()->ErrorList();
        });
    errors.removeDuplicates();
    return errors;
}

}  // namespace

TXmlCommandOutputHooks& XmlCommandOutputHooks()
{
    static TXmlCommandOutputHooks hooks;
    return hooks;
}

TXmlJobMode XmlJobModeOf(const QString& ModeWord)
{
    if (ModeWord.compare(QLatin1String("FromMenu"), Qt::CaseInsensitive) == 0) return TXmlJobMode::jmFromMenu;
    if (ModeWord.compare(QLatin1String("nohide"), Qt::CaseInsensitive) == 0) return TXmlJobMode::jmNoHide;
    return TXmlJobMode::jmCommandLine;
}

QString ReadXmlCopyName(const QString& XMLFileName)
{
    const QFileInfo fi(XMLFileName);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".ReadXML");
}

QString ProjectBackupCopyName(const QString& ProjectFile)
{
    const QFileInfo fi(ProjectFile);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".bcu");
}

TXmlCommandJob::TXmlCommandJob(IXmlJobWindow& Window, QObject* Parent) : QObject(Parent), FWindow(Window)
{
    FSpoolTimer.setSingleShot(true);
    QObject::connect(&FSpoolTimer, &QTimer::timeout, this, [this] { XMLSpoolTimerTimer(); });
}

TXmlCommandJob::~TXmlCommandJob() = default;

void TXmlCommandJob::Report(const QString& Text, TEventType Kind)
{
    if (Kind == etError) {
        ++FErrors;
        ++FJobErrors;
        FErrorTexts << Text;
    }
    const TLoggingType lt = KXAppContext().XMLLoggingType();
    if (!FWindow.Headless()) {
        ReportEventMessage(Text, Kind);
        return;
    }
    // Nobody sees a box: the log as the job asked, and what a box would show on stderr.
    if (lt != ltNologging) KXEventMessagelog().AddLineStamped(Text, Kind);
    if (Kind == etError)
        FWindow.StdErr(QStringLiteral("Error: ") + Text);
    else if (Kind == etWarning)
        FWindow.StdErr(QStringLiteral("Warning: ") + Text);
    else if (Kind == etInfo)
        FWindow.StdErr(Text);
}

TXmlJobReport TXmlCommandJob::Reporter()
{
    return [this](const QString& Text, TEventType Kind) { Report(Text, Kind); };
}

void TXmlCommandJob::MarkForRecalculation(TKVMain& Alt)
{
    Alt.ResetDataChanged();
    if (TKVBaseData* pid = Alt.GetDataLevel0(100)) pid->SetCalcChanged(true);
}

void TXmlCommandJob::MarkAllForRecalculation()
{
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        SetCurrentKVMain(list.Items(i));
        MarkForRecalculation(*list.Items(i));
    }
    if (list.Count() > 0) SetCurrentKVMain(list.Items(0));
}

bool TXmlCommandJob::CopyCommandFile(const QString& FileName)
{
    // The command file goes only once its copy is complete: a job never loses it.
    // By the names' bytes: a command file whose name is no UTF-8 is taken as well.
    const QString copy = ReadXmlCopyName(FileName);
    try {
        CopyWholeFile(FileName, copy);
    } catch (const EWholeFileError& e) {
        // Why, for one, a folder the job may not write to.
        Report(QStringLiteral("The command file \"%1\" could not be copied to \"%2\": %3").arg(FileName, copy, e.Reason()),
               etError);
        return false;
    }
    if (!RemoveFileNamed(FileName))
        Report(QStringLiteral("The command file \"%1\" could not be deleted").arg(FileName), etWarning);
    FCurrentXMLFile = copy;
    return true;
}

bool TXmlCommandJob::MaySave()
{
    if (!FHead.Save) return true;
    const QString refusal = SaveRefusal(FHead.SaveTarget());
    if (refusal.isEmpty()) return true;
    Report(refusal, etError);
    return false;
}

bool TXmlCommandJob::CopyProjectBeforeChanges()
{
    if (!FHead.Save) return true;
    const QString copy = ProjectBackupCopyName(FHead.ProjectFile);
    try {
        CopyWholeFile(FHead.ProjectFile, copy);
        return true;
    } catch (const EWholeFileError& e) {
        Report(QStringLiteral("The project file \"%1\" could not be copied to \"%2\": %3").arg(FHead.ProjectFile, copy, e.Reason()),
               etError);
        return false;
    }
}

bool TXmlCommandJob::ApplyInput()
{
    const int before = FJobErrors;
    TXmlInputOutcome outcome;
    try {
        ApplyConvertAndSaveXml(FCurrentXMLFile, Reporter(), &outcome);
    } catch (const Exception& e) {
        Report(e.Message(), etError);
        return false;
    }
    if (outcome.Failed > 0 || outcome.Stopped || FJobErrors > before) {
        Report(QStringLiteral("%1 of %2 data elements of \"%3\" were not applied: the project is not saved")
                   .arg(outcome.Failed)
                   .arg(outcome.Elements)
                   .arg(QFileInfo(FCurrentXMLFile).fileName()),
               etWarning);
        return false;
    }
    Report(QFileInfo(FHead.ProjectFile).fileName() + QStringLiteral(" is read and modified"), etInfoSilent);
    return true;
}

void TXmlCommandJob::RunXMLCommandFile(const QString& XMLFileName, const QString& ModeWord)
{
    TSettings* settings = Settings();
    KXAppContext().SetXMLModCMD(true);
    // 1
    if (settings) settings->NewUICMD = false;
    FBusy = true;
    FMode = XmlJobModeOf(ModeWord);
    FCurrentXMLFile = XMLFileName;
    FCommandFile = XMLFileName;
    FFailedAlternatives.clear();
    FFinished = false;
    FJobErrors = 0;
    // 2
    if (FMode == TXmlJobMode::jmFromMenu)
        FWindow.ShowNormal();
    else
        FWindow.Minimise();
    // 3
    if (TKVMain* alt = CurrentKVMain()) MarkForRecalculation(*alt);
    // 4: the whole head and the sections are checked before anything changes.
    QDomDocument doc;
    try {
        doc = LoadCommandDocument(FCurrentXMLFile);
        FHead = ReadCommandHead(doc, FCurrentXMLFile);
    } catch (const Exception& e) {
        Report(e.Message(), etError);
        FinishXMLJob();
        return;
    }
    FSpooling = FHead.Spool;
    if (FHead.Spool) FSpoolPath = FHead.SpoolPath;
    // 5, 6
    SetUpXMLJobLogging(FHead.LoggingType, FHead.LogFilePath, FHead.ProjectFile, Now());
    Report(ProductVersionText() + QStringLiteral(" started"), etInfoSilent);
    // 7
    if (!QFileInfo(FHead.ProjectFile).isFile()) {
        Report(QStringLiteral("Projectfile : \"%1\" specified in XML-file does not exist.|Kalorimax will close")
                   .arg(FHead.ProjectFile),
               etError);
        FSpooling = false;
        FinishXMLJob();
        return;
    }
    // 8, 9; the project is held before the command file is taken: a job refused for
    // another's hold leaves its command file to be run again.
    Report(XMLFileName + QStringLiteral(" read"), etInfoSilent);
    if (const QString refusal = FWindow.HoldProject(FHead.ProjectFile); !refusal.isEmpty()) {
        Report(refusal, etError);
        FSpooling = false;
        FinishXMLJob();
        return;
    }
    if (!CopyCommandFile(XMLFileName)) {
        FSpooling = false;
        FinishXMLJob();
        return;
    }
    // 10
    if (!FWindow.LoadProject(FHead.ProjectFile)) {
        Report(QStringLiteral("The project \"%1\" could not be loaded").arg(FHead.ProjectFile), etError);
        FSpooling = false;
        FinishXMLJob();
        return;
    }
    FOldProjectFile = FHead.ProjectFile;
    // 11, 12
    const bool applied = MaySave() && CopyProjectBeforeChanges() && ApplyInput();
    MarkAllForRecalculation();
    if (applied && FHead.Calculate)
        CalculateXMLJob();
    else
        FBusy = false;
    // Saved last, and only when everything before succeeded and the project passes its
    // data check: a job that ends with exit code 1 leaves the file as it was.
    if (applied && FJobErrors == 0) {
        if (FHead.Save && ReadyToSave()) SaveJob();
    } else {
        // The project in memory is not what the file holds: the next job loads it anew.
        FOldProjectFile.clear();
    }
    if (XMLIsSpooling()) {
        ScheduleNextPoll();
        return;
    }
    // 13
    FinishXMLJob();
}

TXmlKeptFiles TXmlCommandJob::KeptFiles() const
{
    TXmlKeptFiles kept{{FHead.ProjectFile, QStringLiteral("the job's project")},
                       {FHead.SaveTarget(), QStringLiteral("the file the job saves the project to")},
                       {ProjectBackupCopyName(FHead.ProjectFile), QStringLiteral("the project's copy before the changes")},
                       {FCurrentXMLFile, QStringLiteral("the command file's copy")},
                       {FCommandFile, QStringLiteral("the command file")}};
    // The series files the input section reads, bare names in the command file's folder
    // as the input reads them.
    try {
        const QDomDocument doc = LoadCommandDocument(FCurrentXMLFile);
        const QString folder = FolderPart(FCurrentXMLFile);
        const QDomNodeList names = CommandSection(doc, QStringLiteral("InputDataElements"))
                                       .elementsByTagName(QStringLiteral("TimeSeriesFileName"));
        for (int i = 0; i < names.count(); ++i) {
            QString file = names.at(i).toElement().text();
            if (file.isEmpty()) continue;
            if (FolderPart(file).isEmpty()) file = folder + file;
            kept.push_back({file, QStringLiteral("a series file the job reads")});
        }
    } catch (const Exception&) {
        // The input was read from this file already; a file gone since keeps the rest.
    }
    return kept;
}

bool TXmlCommandJob::ReadyToSave()
{
    // What a newer version stored and this one does not know, and a value refused on load
    // (a newer version's choice, a number out of its range), are lost by a save; the
    // windows ask, a job says in its head whether it may.
    const auto mayLose = [&](const QStringList& Lost, const QString& Separator, const QString& What) {
        if (Lost.isEmpty()) return true;
        const QString list = Lost.mid(0, 10).join(Separator) +
                             (Lost.size() > 10 ? QStringLiteral(" and %1 more").arg(Lost.size() - 10) : QString());
        const QString text = What.arg(FHead.ProjectFile, list);
        if (!FHead.DropUnknownDataFields) {
            Report(text + QStringLiteral(", so \"%1\" is not saved (\"DropUnknownDataFields\" in the head allows it)")
                              .arg(FHead.SaveTarget()),
                   etError);
            return false;
        }
        Report(text + QStringLiteral(", as the head allows"), etWarning);
        return true;
    };
    if (!mayLose(KVMainList().UnknownDataFieldsRead(), QStringLiteral(", "),
                 QStringLiteral("\"%1\" holds data fields unknown to this version (it was probably saved by a newer "
                                "one): %2; a save loses them")))
        return false;
    if (!mayLose(KVMainList().RejectedValuesRead(), QStringLiteral("; "),
                 QStringLiteral("\"%1\" holds values this program refuses (%2); a save stores the keys' values in "
                                "their place")))
        return false;
    TKVMain* alt = CurrentKVMain();
    if (!alt) return true;
    alt->CalcGetStatus();
    if (alt->ReadyForCalculation(false)) return true;
    for (const QString& e : ReadyCheckErrors(*alt)) Report(e, etError);
    Report(QStringLiteral("the project is not ready for calculation; \"%1\" is not saved").arg(FHead.SaveTarget()), etError);
    return false;
}

void TXmlCommandJob::SaveJob()
{
    TKVMainList& list = KVMainList();
    if (TKVMain* alt = CurrentKVMain()) alt->ResetDataChanged();
    const QString target = FHead.SaveTarget();
    try {
        FWindow.SaveProject(target);
        list.ResetDataChanged();
        Report(target + QStringLiteral(" saved"), etInfoSilent);
    } catch (const Exception& e) {
        Report(QStringLiteral("Failed to save ") + target + QStringLiteral(": ") + e.Message(), etError);
    }
}

void TXmlCommandJob::CalculateXMLJob()
{
    TKVMainList& list = KVMainList();
    // 1
    FCalculating = true;
    if (TKVMain* alt = CurrentKVMain()) MarkForRecalculation(*alt);
    // 2
    const TXmlCommandOutputHooks& hooks = XmlCommandOutputHooks();
    bool outputs = false;
    try {
        outputs = HasOutputDataElements(FCurrentXMLFile);
        // An output that names an unknown report stops all of them before a calculation
        // is spent on them.
        if (outputs && hooks.CheckOutputDataElements) {
            const QString error = hooks.CheckOutputDataElements(FCurrentXMLFile, KeptFiles());
            if (!error.isEmpty()) {
                Report(error, etError);
                outputs = false;
            }
        }
    } catch (const Exception& e) {
        Report(e.Message(), etError);
    }
    FFailedAlternatives.clear();
    if (FMode == TXmlJobMode::jmFromMenu || outputs) {
        TKVMain* previous = CurrentKVMain();
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain& alt = *list.Items(i);
            SetCurrentKVMain(&alt);
            const bool needed =
                hooks.AlternativeNeedsCalculation ? hooks.AlternativeNeedsCalculation(FCurrentXMLFile, i) : outputs;
            if (!needed) continue;
            try {
                if (!alt.CalculateQornNew()) {
                    FFailedAlternatives << i;
                    QStringList errors = alt.ErrorList();
                    errors.removeDuplicates();
                    Report(QStringLiteral("The calculation of the alternative \"%1\" did not succeed%2")
                               .arg(alt.GetAltName(), errors.isEmpty() ? QString() : QStringLiteral(": ") + errors.join(QStringLiteral("; "))),
                           etError);
                }
            } catch (const Exception& e) {
                FFailedAlternatives << i;
                Report(QStringLiteral("The calculation of the alternative \"%1\" failed: %2").arg(alt.GetAltName(), e.Message()),
                       etError);
            }
        }
        SetCurrentKVMain(previous);
        Report(QStringLiteral("Kalorimax calculation done"), etInfoSilent);
        // The outputs: after the calculation, before the save.
        if (outputs) {
            if (hooks.GenerateOutputFilesXMLMod) {
                TSettings* settings = Settings();
                if (settings) settings->XMLModReport = true;
                try {
                    hooks.GenerateOutputFilesXMLMod(FCurrentXMLFile, Reporter(), FFailedAlternatives);
                } catch (const Exception& e) {
                    Report(QStringLiteral("Writing the outputs failed: ") + e.Message(), etError);
                }
                if (settings) settings->XMLModReport = false;
            } else {
                Report(QStringLiteral("The output elements of \"%1\" are not written: this build has no output writer")
                           .arg(QFileInfo(FCurrentXMLFile).fileName()),
                       etError);
            }
        }
        if (FMode == TXmlJobMode::jmFromMenu) FWindow.ShowTopItem();
    }
    // 3
    FBusy = false;
    FCalculating = false;
}

void TXmlCommandJob::FinishXMLJob()
{
    FSpoolTimer.stop();
    FSpooling = false;
    FBusy = false;
    FWindow.ProcessMessages();
    KXAppContext().SetXMLModCMD(false);
    if (TSettings* settings = Settings()) settings->NewUICMD = true;
    FWindow.ProcessMessages();
    FWindow.EndProjectHold();
    FFinished = true;
    // A job from the menu leaves the window to the person using it; without a display
    // there is none, and every mode ends the run.
    const bool ends = FMode == TXmlJobMode::jmCommandLine || FWindow.Headless();
    if (ends && (FMode != TXmlJobMode::jmFromMenu || FWindow.Headless())) {
        Report(QStringLiteral("Kalorimax closed"), etInfoSilent);
        CheckLogWritten();
        FWindow.ShowNormal();
        TKVMain* alt = CurrentKVMain();
        // The statuses as the job's changes left them.
        if (FErrors == 0 && alt) alt->CalcGetStatus();
        if (FErrors == 0 && alt && !alt->ReadyForCalculation(false)) {
            const QStringList errors = ReadyCheckErrors(*alt);
            if (!FWindow.Headless()) return;  // the user sees the project's errors
            // Headless the program would hang unseen: it ends and says why.
            for (const QString& e : std::as_const(errors)) FWindow.StdErr(QStringLiteral("Error: ") + e);
            FWindow.StdErr(QStringLiteral("Error: the project is not ready for calculation"));
            FWindow.EndProgram(1);
            return;
        }
        FWindow.EndProgram(ExitCode());
        return;
    }
    FWindow.ShowNormal();
}

void TXmlCommandJob::CheckLogWritten()
{
    const TKXAppContext& ctx = KXAppContext();
    if (ctx.XMLLoggingType() == ltNologging) return;
    const QString problem = KXEventMessagelog().LastSaveProblem();
    if (problem.isEmpty()) return;
    const QString text = QStringLiteral("The job's log \"%1\" could not be written: %2").arg(ctx.LogFileName(), problem);
    if (FErrorTexts.contains(text)) return;
    ++FErrors;
    ++FJobErrors;
    FErrorTexts << text;
    FWindow.StdErr(QStringLiteral("Error: ") + text);
}

void TXmlCommandJob::ScheduleNextPoll()
{
    FSpoolTimer.start(SpoolIntervalMs);
}

void TXmlCommandJob::XMLSpoolTimerTimer()
{
    // 1
    if (FFinished) return;
    if (FBusy) {
        ScheduleNextPoll();
        return;
    }
    // 2
    const QDir dir(FSpoolPath);
    if (FSpoolPath.isEmpty() || !dir.exists()) {
        ScheduleNextPoll();
        return;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QStringList{QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // A file whose size changed since the last poll is still being written: it waits.
    QHash<QString, qint64> seen;
    QStringList steady;
    for (const QFileInfo& fi : entries) {
        const QString path = fi.absoluteFilePath();
        if (fi.isDir() || path == QFileInfo(FCurrentXMLFile).absoluteFilePath()) continue;
        const qint64 size = fi.size();
        if (FSeenSizes.contains(path) && FSeenSizes.value(path) == size) steady << path;
        seen.insert(path, size);
    }
    FSeenSizes = seen;
    // One file per poll: the first that no other process holds locked.
    for (const QString& path : std::as_const(steady))
        if (TakeSpoolFile(path)) {
            FSeenSizes.remove(path);
            break;
        }
    if (FBusy) SpoolJob();
    if (XMLIsSpooling())
        ScheduleNextPoll();
    else if (!FFinished)
        FinishXMLJob();
}

bool TXmlCommandJob::TakeSpoolFile(const QString& FileName)
{
    const QFileInfo fi(FileName);
    if (fi.fileName() == QLatin1String(".") || fi.fileName() == QLatin1String("..") || fi.isDir()) return false;
    if (fi.absoluteFilePath() == QFileInfo(FCurrentXMLFile).absoluteFilePath()) return false;
    // Another process still writing it holds its lock.
    const TTryFileLock lock(FileName);
    if (!lock.Locked()) return false;
    FJobErrors = 0;
    Report(FileName + QStringLiteral(" read"), etInfoSilent);
    if (!CopyCommandFile(FileName)) return false;
    FCommandFile = FileName;
    FBusy = true;
    return true;
}

void TXmlCommandJob::SpoolJob()
{
    KXAppContext().SetXMLModCMD(true);
    // The head first: a file that cannot be used changes nothing of the open project.
    try {
        const QDomDocument doc = LoadCommandDocument(FCurrentXMLFile);
        FHead = ReadCommandHead(doc, FCurrentXMLFile);
    } catch (const Exception& e) {
        Report(e.Message(), etError);
        FBusy = false;
        return;
    }
    FSpooling = FHead.Spool;
    if (FHead.Spool) FSpoolPath = FHead.SpoolPath;
    SetUpXMLJobLogging(FHead.LoggingType, FHead.LogFilePath, FHead.ProjectFile, Now());
    if (!QFileInfo(FHead.ProjectFile).isFile()) {
        Report(QStringLiteral("Projectfile : \"%1\" specified in XML-file does not exist.|Kalorimax will close")
                   .arg(FHead.ProjectFile),
               etError);
        FSpooling = false;
        FBusy = false;
        return;
    }
    bool ready = true;
    // The open project is worked on only while its hold has lasted since it was loaded or
    // saved; else another job may have changed the file, which is loaded again.
    if (FHead.ProjectFile == FOldProjectFile && !FWindow.HoldsProject(FHead.ProjectFile)) FOldProjectFile.clear();
    if (FHead.ProjectFile != FOldProjectFile) {
        const QString refusal = FWindow.HoldProject(FHead.ProjectFile);
        ready = refusal.isEmpty() && FWindow.LoadProject(FHead.ProjectFile);
        if (ready)
            FOldProjectFile = FHead.ProjectFile;
        else if (!refusal.isEmpty())
            Report(refusal, etError);
        else
            Report(QStringLiteral("The project \"%1\" could not be loaded").arg(FHead.ProjectFile), etError);
    }
    const bool applied = ready && MaySave() && CopyProjectBeforeChanges() && ApplyInput();
    MarkAllForRecalculation();
    if (applied && FHead.Calculate)
        CalculateXMLJob();
    else
        FBusy = false;
    KVMainList().StopEditFormsAll();
    KVMainList().ResetDataChanged();
    if (applied && FJobErrors == 0) {
        if (FHead.Save && ReadyToSave()) {
            SaveJob();
            // The next spooled file starts from the unchanged project file.
            if (!FHead.SaveAs.isEmpty()) FWindow.CloseAndReopen(FHead.ProjectFile);
        }
    } else {
        FOldProjectFile.clear();
    }
    CheckLogWritten();
    FBusy = false;
}

}  // namespace kx
