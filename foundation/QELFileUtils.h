// File and process utilities of the foundation library: temporary files and
// their cleaner, guarded deletes, the application ini file, opening documents,
// starting and ending processes, mail and small stream helpers.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace kx {
class TStream;
}

namespace kx {

class TFileLock;
class TSharedTimer;

// The system's temporary folder with a trailing "/"; read once per process.
QString GetTempDirectory();
// The user's own folder for the program's per-user temporary data (current project,
// backups, undo), with a trailing "/": XDG_RUNTIME_DIR where it is set, belongs to the
// user and is closed to others, else the user's cache folder. A candidate whose
// ProductFolder exists but is not private to the user is passed over: another user
// may have put files there.
QString GetUserTempDirectory(const QString& ProductFolder);
// True when Folder is a folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const QString& Folder);
// Empty when Folder and every folder between Base and it belong to this user alone;
// with Create, missing ones are made with mode 0700 first. Otherwise the message naming
// the first folder that does not (or cannot be made).
QString PrivateFolderError(const QString& Base, const QString& Folder, bool Create);
// PrivateFolderError with Create, raising EInOutError with its message.
void ForcePrivateFolder(const QString& Base, const QString& Folder);
// Full path of the running executable ("" when the system cannot tell).
QString ExecutableFileName();
// The executable's folder with a trailing "/".
QString GetExeFolder();

// Folder (the temporary folder when empty) + Prefix + "-" + a braced GUID +
// Extension, drawn again until no file of that name exists.
QString GetUniqueFileName(const QString& Folder, const QString& Prefix, const QString& Extension);
// GetUniqueFileName, registered for deletion after this process unless Folder is
// literally GetTempDirectory().
QString GetUniqueFileNameDeletedOnRestart(const QString& Folder, const QString& Prefix, const QString& Extension);
// On the main thread: the file goes once this process has ended (at a later
// process's first registration). On other threads nothing is registered.
void RegisterForDeleteOnRestart(const QString& Filename);

// One line of the cleaner's list: the registering process and the path.
struct TCleanUpEntry {
    uint32_t ProcessId = 0;  // 0: no owner, deleted by the next pass
    QString Path;
};
// Reads a list line ("<pid>\t<path>", or a path alone). A line whose id is not a
// decimal number fitting an unsigned 32-bit id is malformed: false.
bool ParseCleanUpLine(const QString& Line, TCleanUpEntry& Entry);

// The temporary-file cleaner of the process: files registered by a process are
// deleted by the first cleaning pass (in any process of the same executable)
// after that process has ended; timed files are deleted after some seconds.
class TFileCleanUp {
public:
    // The list file and lock of this executable in the temporary folder; runs the
    // cleaning pass. ListFile overrides the list file (tests).
    explicit TFileCleanUp(const QString& ListFile = QString());
    ~TFileCleanUp();
    TFileCleanUp(const TFileCleanUp&) = delete;
    TFileCleanUp& operator=(const TFileCleanUp&) = delete;

    void DeleteOnRestart(const QString& Filename);
    // Deleted at the (Seconds+1)-th tick of the one-second countdown.
    void DeleteAfterSeconds(const QString& Filename, int32_t Seconds);

    // Deletes the paths of entries whose process has ended and rewrites the list.
    // Malformed lines are dropped (and logged) without deleting anything.
    void CleaningPass();
    // One step of the countdown of timed files.
    void CountDown();

    const QString& ListFile() const { return FListFile; }
    int TimedFileCount() const { return static_cast<int>(DeleteAfterSecondsList.size()); }

    // "<executable file name>.AutoDelTempFiles.txt" in the temporary folder.
    static QString DefaultListFile();

private:
    struct TTimedFile {
        QString Filename;
        int32_t Seconds;
    };
    std::vector<TTimedFile> DeleteAfterSecondsList;
    std::unique_ptr<TSharedTimer> SecondsTimer;
    std::unique_ptr<TFileLock> FileLock;
    QString FListFile;
};

// The process's cleaner, or null before the first registration.
TFileCleanUp* FileCleanUp();
// End of the process: runs the last cleaning pass and frees the cleaner.
void FinalizeFileCleanUp();

// Asked before each file or folder is removed; clear Delete to keep it.
using TConfirmDelete = std::function<void(const QString& Path, bool& Delete)>;

// Deletes Folder and everything below it, but only when Folder is the temporary
// folder or lies inside it; false otherwise. Paths are compared by components
// after resolving links and "..", and links inside the tree are removed, never
// followed.
bool DeleteTempFolderTree(const QString& Folder, const TConfirmDelete& Confirm = {});
// The recursive delete behind it: false when Path does not exist (or a part of
// the tree vanished meanwhile); failures of a removal itself are not reported.
bool DeletePathTree(const QString& Path, const TConfirmDelete& Confirm = {});

// A folder: whether a file cannot be created in it (probed with a unique name
// that is removed again). A file: whether this user may not write it. Neither:
// Exception "Unknown file/dir:" + Path.
bool IsReadOnlyPath(const QString& Path);

// Reads Key of a flat name=value ini file (no sections); names compare without
// regard to letter case. IniFileName empty: Folder + executable name + ".ini".
// With AddIfMissing a missing file is created and a missing key is appended
// with Default; with UseLock the file's append lock is held throughout.
QString ReadFromIniFile(const QString& Folder, const QString& Key, const QString& IniFileName, bool AddIfMissing,
                        const QString& Default, bool UseLock);
// ReadFromIniFile in the executable's folder, adding a missing key as "Key=".
QString ReadFromApplIni(const QString& Key, const QString& IniFileName = QString(), bool UseLock = true);

// Opens a document, folder or link (http..., ftp...) with the desktop's opener
// (xdg-open). Documents are made absolute first. Above 32 means started; 2: the
// file does not exist; 31: no opener could be started.
int32_t ExecuteFile(const QString& FileName, int32_t ShowCommand = 1);
// Starts Program with Arguments (never through a shell) in WorkingFolder (the
// current folder when empty), detached. The process id, or 0 when it could not
// be started.
int64_t ExecuteProgram(const QString& Program, const QStringList& Arguments = {},
                       const QString& WorkingFolder = QString());
// Opens the folder that holds Path (or Path itself when it is a folder) in the
// desktop's file manager; does nothing when Path does not exist.
void ShowInExplorer(const QString& Path, int32_t ShowCommand = 1);

// Whether a process with this id exists and has not ended (a zombie has ended).
bool IsProcessRunning(int64_t ProcessId);
// Ends the process (WholeTree: with all its descendants) by SIGKILL. True only
// when every process of the tree is found ended afterwards; false for an id that
// does not exist and for ids below 1.
bool KillProcess(int64_t ProcessId, bool WholeTree);

// Moves (renames) Source to Target, up to 10 tries 100 ms apart; an existing
// Target is not replaced. True at the first success.
bool MoveFileWithRetry(const QString& Source, const QString& Target);

// The arguments of xdg-email for a prepared message: recipients beginning "CC:" or
// "BCC:" (any letter case, prefix removed) as --cc and --bcc, the others as plain
// addresses. Empty when an address would read as an option.
QStringList XdgEmailArguments(const QStringList& Recipients, const QString& Subject, const QString& Body,
                              const QStringList& Attachments);
// The meaning of an exit status of xdg-email (empty for 0).
QString XdgEmailExitText(int ExitCode);
// Hands a message to the desktop's mail client (xdg-email) for the user to edit
// and send. 0 when the mail client was started, else 2 (failure).
int32_t SendMapiMail(const QString& RecipientName, const QString& RecipientAddress, const QString& Subject,
                     const QString& Body, const QStringList& Attachments);
int32_t SendMapiMail(const QString& RecipientName, const QString& RecipientAddress, const QString& Subject,
                     const QString& Body, const QString& Attachment);

// MD5 of the whole stream from position 0 as 32 lower-case hexadecimal digits.
QString StreamMD5Hex(QIODevice& Stream);
// The length in characters (32-bit little-endian), then the UTF-16LE units.
void WriteStringToStream(QIODevice& Stream, const QString& S);
void WriteStringToStream(TStream& Stream, const QString& S);

}  // namespace kx
