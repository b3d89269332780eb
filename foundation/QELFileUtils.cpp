/*
 * File, folder and process helpers for Linux. Folder checks look at owner and mode before private
 * data goes in. The cleaner keeps a list of temporary files with the id of the process that
 * registered them, and each pass deletes the entries whose process has ended, which ties it to the
 * process queries and the guarded tree deletion further down. Tree deletion works through open
 * folder descriptors and does not descend into links. The list and the ini file are rewritten as a
 * whole, under lock files from QELFileLock; for the ini file the caller may turn the lock off.
 */
#include "foundation/QELFileUtils.h"

#include "foundation/QELFileLock.h"
#include "foundation/QELUtils.h"
#include "foundation/SharedTimer.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/Streams.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

namespace kx {

QString GetTempDirectory()
{
    // Settled at the first call. Callers append names directly, so the closing slash is part of
    // the contract.
    static const QString temp = [] {
        QString path = QDir::tempPath();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        return path;
    }();
    return temp;
}

namespace {

QString withSlash(const QString& Path)
{
    return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

// The folder's status, not following a link; false when there is none.
bool folderStatus(const QString& Folder, struct stat& St)
{
    // With a slash at the end lstat would follow a link to its folder, so the slashes are taken
    // off first.
    QString path = Folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return ::lstat(QFile::encodeName(path).constData(), &St) == 0;
}

}  // namespace

// Mode 0700 passes and 0750 does not. A link fails even when it leads to a private folder, because
// its own status is examined.
bool IsPrivateFolder(const QString& Folder)
{
    struct stat st {};
    return folderStatus(Folder, st) && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString GetUserTempDirectory(const QString& ProductFolder)
{
    // The product's folder may be missing (it is made private when made) but never foreign.
    const auto productFolderFits = [&](const QString& base) {
        struct stat st {};
        // Only a missing folder is acceptable without a look at it; any other failure to read its
        // status rejects the base.
        if (!folderStatus(base + ProductFolder, st)) return errno == ENOENT;
        return IsPrivateFolder(base + ProductFolder);
    };
    // Returns the base folder with a closing slash, not the product's folder in it. The runtime
    // folder is taken only when it is absolute, owned by this user, closed to others and free of
    // an unfit product folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        struct stat st {};
        if (::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 && productFolderFits(withSlash(runtime)))
            return withSlash(runtime);
    }
    // The second choice, made when missing. The general temporary folder serves only when Qt names
    // no cache location.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return GetTempDirectory();
    QDir().mkpath(cache);
    return withSlash(cache);
}

// Returns an empty string when all is well, otherwise the reason as text. With Create false
// nothing is made, and a missing component is an error.
QString PrivateFolderError(const QString& Base, const QString& Folder, bool Create)
{
    const QString base = withSlash(Base);
    const QString target = withSlash(Folder);
    // Folders outside Base are checked from their parent on.
    QString path = target.startsWith(base) ? base : withSlash(QFileInfo(target.chopped(1)).path());
    // For base "/run/x" and folder "/run/x/app/logs" the parts are "app" and "logs"; the base
    // itself is not checked.
    const QStringList parts = target.mid(path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The base is no folder of the program's: made as any folder when missing.
    if (Create && !QFileInfo(path).isDir()) QDir().mkpath(path);
    for (const QString& part : parts) {
        path += part + QLatin1Char('/');
        const QByteArray native = QFile::encodeName(path.chopped(1));
        // An existing folder is no error here, but it must pass the checks below; its mode is not
        // corrected. Each level is checked before the next one is made, so a new folder is put
        // only into one that others cannot write to.
        if (Create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("The folder \"%1\" cannot be created: %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        // lstat, so a link in place of a folder fails the S_ISDIR test.
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) return QStringLiteral("The folder \"%1\" does not exist").arg(path);
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
            return QStringLiteral("The folder \"%1\" is not the user's own (a folder of this user with mode 0700 "
                                  "is expected); it is not used")
                .arg(path);
    }
    return QString();
}

// The raising form of PrivateFolderError; missing folders are created.
void ForcePrivateFolder(const QString& Base, const QString& Folder)
{
    const QString error = PrivateFolderError(Base, Folder, true);
    if (!error.isEmpty()) throw EInOutError(error);
}

QString ExecutableFileName()
{
    // The kernel's link to the running program, so the result depends neither on the current
    // folder nor on how the program was called.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetExeFolder()
{
    return QFileInfo(ExecutableFileName()).absolutePath() + QLatin1Char('/');
}

// ---------------------------------------------------------------------------
// Unique names and the temporary-file cleaner

QString GetUniqueFileName(const QString& Folder, const QString& Prefix, const QString& Extension)
{
    QString folder = Folder.isEmpty() ? GetTempDirectory() : Folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Only a name is chosen. Nothing is created, so nothing reserves the name until the caller
    // makes the file.
    for (;;) {
        const QString name = folder + Prefix + QLatin1Char('-') + NewGUIDString() + Extension;
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString GetUniqueFileNameDeletedOnRestart(const QString& Folder, const QString& Prefix, const QString& Extension)
{
    const QString name = GetUniqueFileName(Folder, Prefix, Extension);
    if (Folder != GetTempDirectory())
        RegisterForDeleteOnRestart(name);
    return name;
}

namespace {

// Empty until RegisterForDeleteOnRestart builds the cleaner, and empty again after
// FinalizeFileCleanUp.
std::unique_ptr<TFileCleanUp>& cleanerSlot()
{
    static std::unique_ptr<TFileCleanUp> cleaner;
    return cleaner;
}

QString lockFileOf(const QString& listFile)
{
    // "/tmp/app.txt" gives "/tmp/app.lock". A dot counts only after the last slash, so
    // "/tmp/a.b/list" gives "/tmp/a.b/list.lock".
    const int dot = listFile.lastIndexOf(QLatin1Char('.'));
    const int slash = listFile.lastIndexOf(QLatin1Char('/'));
    return (dot > slash ? listFile.left(dot) : listFile) + QStringLiteral(".lock");
}

// The list names files to delete, so only a list of our own is acted on: in a
// temporary folder shared between users another user could plant one.
bool isOwnRegularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

void deleteEntryPath(const QString& path)
{
    // Folders go through DeleteTempFolderTree, which refuses anything outside the temporary
    // folder; files are unlinked wherever they lie. A link to a folder is removed as a link.
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        DeleteTempFolderTree(path);
    else
        ::unlink(QFile::encodeName(path).constData());
}

}  // namespace

// A line is "process id, TAB, path". One without TAB is all path and gets id 0, which stands for
// no owner. Entry is left unchanged when the result is false.
bool ParseCleanUpLine(const QString& Line, TCleanUpEntry& Entry)
{
    const int tab = Line.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        Entry.ProcessId = 0;
        Entry.Path = Line;
        return true;
    }
    bool ok = false;
    // "1234", TAB, "/tmp/a" gives 1234 and "/tmp/a". Text that is no number, a negative one, or
    // one beyond 32 bits makes the line malformed.
    const qlonglong id = Line.left(tab).trimmed().toLongLong(&ok);
    if (!ok || id < 0 || id > 4294967295LL)
        return false;
    Entry.ProcessId = static_cast<uint32_t>(id);
    Entry.Path = Line.mid(tab + 1);
    return true;
}

QString TFileCleanUp::DefaultListFile()
{
    return GetTempDirectory() + QFileInfo(ExecutableFileName()).fileName() + QStringLiteral(".AutoDelTempFiles.txt");
}

TFileCleanUp::TFileCleanUp(const QString& ListFile)
    : FListFile(ListFile.isEmpty() ? DefaultListFile() : ListFile)
{
    // Not the same file as the append lock that AddStringToFile takes for the list, so
    // DeleteOnRestart can hold both. The list lock is taken first.
    FileLock = std::make_unique<TFileLock>(lockFileOf(FListFile), AppendLockAttempts());
    // An object made on another thread gets no timer to call CountDown.
    if (IsMainThread())
        SecondsTimer = std::make_unique<TSharedTimer>(true, 1000, [this](TSharedTimer*) { CountDown(); });
    // Removes what earlier runs left behind.
    CleaningPass();
}

TFileCleanUp::~TFileCleanUp()
{
    // An exception leaving a destructor would end the program, so it is logged instead. This
    // process is still running during the pass, so its own entries stay listed for a later one.
    try {
        CleaningPass();
    } catch (const std::exception& e) {
        LogSwallowedException(QStringLiteral("TFileCleanUp.Destroy"), e);
    }
}

void TFileCleanUp::DeleteOnRestart(const QString& Filename)
{
    // Keeps the new line out of the time between reading and rewriting the list in CleaningPass,
    // where it would be lost.
    FileLock->Lock();
    try {
        AddStringToFile(QString::number(QCoreApplication::applicationPid()) + QLatin1Char('\t') + Filename, FListFile,
                        true);
    } catch (...) {
        FileLock->UnLock();
        throw;
    }
    FileLock->UnLock();
}

void TFileCleanUp::DeleteAfterSeconds(const QString& Filename, int32_t Seconds)
{
    DeleteAfterSecondsList.push_back({Filename, Seconds});
}

void TFileCleanUp::CountDown()
{
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (int i = static_cast<int>(DeleteAfterSecondsList.size()) - 1; i >= 0; --i) {
        TTimedFile& f = DeleteAfterSecondsList[static_cast<size_t>(i)];
        // An entry with 2 seconds goes to 1 and then to 0 on the first two ticks and is deleted on
        // the third.
        if (f.Seconds > 0) {
            --f.Seconds;
        } else {
            ::unlink(QFile::encodeName(f.Filename).constData());
            DeleteAfterSecondsList.erase(DeleteAfterSecondsList.begin() + i);
        }
    }
}

void TFileCleanUp::CleaningPass()
{
    FileLock->Lock();
    // Gives the lock back on every way out, including the early returns and exceptions.
    struct Unlock {
        TFileLock& L;
        ~Unlock() { L.UnLock(); }
    } unlock{*FileLock};

    if (!QFileInfo::exists(FListFile))
        return;
    if (!isOwnRegularFile(FListFile)) {
        WriteDebugLog(QStringLiteral("TFileCleanUp: the list \"%1\" is not a file of this user; left alone")
                          .arg(FListFile));
        return;
    }
    QFile file(FListFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);

    QStringList kept;
    // Goes from the newest entry to the oldest, so a file registered after its folder is deleted
    // before it. Prepending restores the original order of the kept lines.
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
        const QString& line = lines.at(i);
        if (line.isEmpty())
            continue;
        TCleanUpEntry entry;
        if (!ParseCleanUpLine(line, entry)) {
            // Nothing is known about the owner, so nothing is deleted; dropping
            // the line keeps it from standing in the way of every later pass.
            WriteDebugLog(QStringLiteral("TFileCleanUp: malformed line dropped: ") + line);
            continue;
        }
        // An id that the system has meanwhile given to another process only delays the deletion to
        // a later pass.
        if (entry.ProcessId != 0 && IsProcessRunning(entry.ProcessId))
            kept.prepend(line);
        else
            deleteEntryPath(entry.Path);
    }

    QByteArray out;
    for (const QString& l : kept)
        out += l.toUtf8() + "\r\n";
    // Written after the deletions: if the process dies in between, the old list survives and the
    // next pass finds those paths already gone.
    WriteWholeFile(FListFile, out);
}

TFileCleanUp* FileCleanUp()
{
    return cleanerSlot().get();
}

// Destroying the cleaner runs its last pass. Does nothing when there is none.
void FinalizeFileCleanUp()
{
    cleanerSlot().reset();
}

void RegisterForDeleteOnRestart(const QString& Filename)
{
    // On other threads the call has no effect and the file is not registered.
    if (!IsMainThread())
        return;
    auto& slot = cleanerSlot();
    if (!slot) {
        slot = std::make_unique<TFileCleanUp>();
        static bool postRoutineAdded = false;
        // Post routines run while the application object is being destroyed, so the cleaner and
        // its timer go then and not among the statics at exit. The flag keeps the routine from
        // being added twice when the cleaner is built again.
        if (!postRoutineAdded && QCoreApplication::instance()) {
            postRoutineAdded = true;
            qAddPostRoutine(&FinalizeFileCleanUp);
        }
    }
    slot->DeleteOnRestart(Filename);
}

// ---------------------------------------------------------------------------
// Guarded deletes

namespace {

// Removes the entry Name of the open folder ParentFd and, for a real folder,
// everything below it first. Links are removed as entries, never followed.
bool deleteAt(int parentFd, const QByteArray& name, const QString& path, const TConfirmDelete& confirm)
{
    // False means that an entry was not found, here or further down, and it stops the whole walk.
    // Removals that were declined or that failed count as true.
    struct stat st {};
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Without a callback the answer is yes. For a folder the question comes after its contents
    // have been dealt with.
    auto confirmed = [&] {
        bool del = true;
        if (confirm)
            confirm(path, del);
        return del;
    };
    if (S_ISDIR(st.st_mode)) {
        // Opened relative to the parent and without following links: if the entry is exchanged for
        // a link after the status check, the open fails instead of leading elsewhere.
        int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES && st.st_uid == ::getuid()) {
            // A folder of ours without read or search permission: make it
            // listable, as a read-only file is cleared before deletion.
            ::fchmodat(parentFd, name.constData(), (st.st_mode & 07777) | S_IRWXU, 0);
            fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
            return true;  // cannot be listed: like a failed removal, not reported
        // Entries can be removed only from a folder that its owner may write to.
        if ((st.st_mode & S_IWUSR) == 0 && st.st_uid == ::getuid())
            ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
        // closedir closes the descriptor it was given; the copy leaves fd open for the recursion.
        DIR* dir = ::fdopendir(::dup(fd));
        // All names are gathered before anything is deleted, because removing entries during
        // readdir may disturb the listing.
        std::vector<QByteArray> names;
        if (dir) {
            while (dirent* e = ::readdir(dir)) {
                const QByteArray n(e->d_name);
                if (n != "." && n != "..")
                    names.push_back(n);
            }
            ::closedir(dir);
        }
        for (const QByteArray& n : names) {
            if (!deleteAt(fd, n, path + QLatin1Char('/') + QFile::decodeName(n), confirm)) {
                ::close(fd);
                return false;
            }
        }
        ::close(fd);
        // Only an empty folder can be removed this way, so a single declined or failed entry below
        // also keeps the folders above it.
        if (confirmed())
            ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR);
        return true;
    }
    if (confirmed())
        ::unlinkat(parentFd, name.constData(), 0);
    return true;
}

// Path with every link and ".." of its folder part resolved; the last component
// itself is kept as it is (a link there is the thing to delete, not its target).
QString resolvedParent(const QString& path, QString& leaf)
{
    // With current folder "/data", the path "a/b/" becomes "/data/a/b", leaf "b" and parent
    // "/data/a". For "/" the leaf is empty, which DeletePathTree refuses.
    QString p = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    leaf = p.mid(slash + 1);
    const QString parent = slash <= 0 ? QStringLiteral("/") : p.left(slash);
    // These names cannot be removed as entries, so the whole path is resolved first and then split
    // at its real last name.
    if (leaf == QLatin1String(".") || leaf == QLatin1String("..")) {
        const QString whole = QFileInfo(p).canonicalFilePath();
        if (whole.isEmpty())
            return QString();
        const int s = whole.lastIndexOf(QLatin1Char('/'));
        leaf = whole.mid(s + 1);
        return s <= 0 ? QStringLiteral("/") : whole.left(s);
    }
    // Empty when the parent does not exist; the callers take that as failure.
    return QFileInfo(parent).canonicalFilePath();
}

bool isSameOrBelow(const QStringList& inner, const QStringList& outer)
{
    // Compares whole components, so "/tmp2/x" does not count as below "/tmp", which a comparison
    // of text beginnings would accept.
    if (inner.size() < outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (inner.at(i) != outer.at(i))
            return false;
    return true;
}

}  // namespace

bool DeletePathTree(const QString& Path, const TConfirmDelete& Confirm)
{
    QString leaf;
    const QString parent = resolvedParent(Path, leaf);
    if (parent.isEmpty() || leaf.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Confirm sees the path as the caller wrote it, without closing slashes, and not the resolved
    // one.
    QString shown = Path;
    while (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    const bool result = deleteAt(fd, QFile::encodeName(leaf), shown, Confirm);
    ::close(fd);
    return result;
}

bool DeleteTempFolderTree(const QString& Folder, const TConfirmDelete& Confirm)
{
    // Both sides are compared with their links resolved; otherwise a temporary folder reached
    // through a link would not match, and a link inside it could lead the deletion outside.
    const QString temp = QFileInfo(GetTempDirectory()).canonicalFilePath();
    QString leaf;
    const QString parent = resolvedParent(Folder, leaf);
    if (temp.isEmpty() || parent.isEmpty() || leaf.isEmpty())
        return false;
    const QString target = parent == QLatin1String("/") ? parent + leaf : parent + QLatin1Char('/') + leaf;
    const QStringList tempParts = temp.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList targetParts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!isSameOrBelow(targetParts, tempParts))
        return false;
    // The resolved path is handed on, so the folder that was checked is the one deleted, and
    // Confirm sees resolved names.
    return DeletePathTree(target, Confirm);
}

bool IsReadOnlyPath(const QString& Path)
{
    const QFileInfo info(Path);
    // A missing path raises an exception instead of giving an answer.
    if (!info.exists())
        throw Exception(QCoreApplication::translate("QELFileUtils", "Unknown file/dir:") + Path);
    if (info.isDir()) {
        // A probe of our own that cannot collide with the user's files.
        const QString probe = Path + (Path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                              + QStringLiteral(".kx-write-probe-") + NewGUIDString() + QStringLiteral(".tmp");
        const QByteArray native = QFile::encodeName(probe);
        // For a folder the answer comes from really creating a file. Any failure counts as
        // read-only, a full disk included.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    return ::access(QFile::encodeName(Path).constData(), W_OK) != 0;
}

// ---------------------------------------------------------------------------
// The application ini file

QString ReadFromIniFile(const QString& Folder, const QString& Key, const QString& IniFileName, bool AddIfMissing,
                        const QString& Default, bool UseLock)
{
    QString result;
    QString iniFile = IniFileName;
    if (iniFile.isEmpty()) {
        QString folder = Folder;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // Folder matters only when no ini file name is given.
        iniFile = folder + QFileInfo(ExecutableFileName()).completeBaseName() + QStringLiteral(".ini");
    }
    std::unique_ptr<TFileLock> lock;
    if (UseLock) {
        // Held from the read to the rewrite, so two processes cannot overwrite each other's
        // additions. The suffix is the one AddStringToFile uses, so its locked appends wait as
        // well.
        lock = std::make_unique<TFileLock>(iniFile + AppendLockSuffix(), AppendLockAttempts());
        lock->Lock();
    }
    struct Unlock {
        TFileLock* L;
        ~Unlock()
        {
            if (L)
                L->UnLock();
        }
    } unlock{lock.get()};

    QStringList lines;
    QFile file(iniFile);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            // A byte order mark left in place would become part of the first key, which would then
            // not be found.
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
            for (QString& l : lines)
                if (l.endsWith(QLatin1Char('\r')))
                    l.chop(1);
            // The split leaves an empty item after the last line end; kept, it would turn into a
            // blank line at each rewrite.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
        }
    } else if (AddIfMissing) {
        try {
            // Created empty so that the check for a writable file below has something to test. A
            // failure here is only logged, but IsReadOnlyPath then raises because the file is
            // missing.
            WriteWholeFile(iniFile, QByteArray());
        } catch (const Exception& e) {
            LogSwallowedException(QStringLiteral("error in ReadFromApplIniBF in misc_util:3981"), e);
        }
    }

    for (const QString& l : lines) {
        // The first match wins and letter case is ignored. Only the first "=" separates, so
        // "Key=a=b" gives "a=b"; blanks are kept and section headings play no part.
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq >= 0 && l.left(eq).compare(Key, Qt::CaseInsensitive) == 0) {
            result = l.mid(eq + 1);
            break;
        }
    }

    if (AddIfMissing && result.isEmpty() && !IsReadOnlyPath(iniFile)) {
        result = Default;
        // When a line with exactly this key is there but empty, Default is returned and the file
        // stays as it is.
        for (const QString& l : lines) {
            const int eq = l.indexOf(QLatin1Char('='));
            if (eq >= 0 && l.left(eq) == Key)
                return result;
        }
        lines.append(Key + QLatin1Char('=') + Default);
        // The whole file is written back with LF line ends, also where it had CR LF before.
        QByteArray out;
        for (const QString& l : lines)
            out += l.toUtf8() + '\n';
        WriteWholeFile(iniFile, out);
    }
    return result;
}

QString ReadFromApplIni(const QString& Key, const QString& IniFileName, bool UseLock)
{
    // The default is empty, so a missing key is added as "Key=" for someone to fill in.
    return ReadFromIniFile(GetExeFolder(), Key, IniFileName, true, QString(), UseLock);
}

// ---------------------------------------------------------------------------
// Documents and processes

namespace {

bool isLink(const QString& name)
{
    return name.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive);
}

}  // namespace

// Returns 2 when the file is missing, 33 when xdg-open was started and 31 when it was not. Whether
// the document then opened is not known here.
int32_t ExecuteFile(const QString& FileName, int32_t ShowCommand)
{
    (void)ShowCommand;  // the desktop decides how a window first shows
    QString target = FileName;
    if (!isLink(FileName)) {
        const QFileInfo info(FileName);
        if (!info.exists())
            return 2;
        // An absolute path cannot be mistaken for an option, even when the file name begins with
        // "-".
        target = info.absoluteFilePath();
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target}) ? 33 : 31;
}

int64_t ExecuteProgram(const QString& Program, const QStringList& Arguments, const QString& WorkingFolder)
{
    // The process runs detached; its id is the result, and 0 means that it did not start.
    qint64 pid = 0;
    if (!QProcess::startDetached(Program, Arguments, WorkingFolder, &pid))
        return 0;
    return pid;
}

void ShowInExplorer(const QString& Path, int32_t ShowCommand)
{
    const QFileInfo info(Path);
    if (!info.exists())
        return;
    // A folder is opened itself; for a file the folder around it is opened.
    ExecuteFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath(), ShowCommand);
}

namespace {

// State letter and parent of a process from /proc/<pid>/stat; false when gone.
bool readProcStat(int64_t pid, char& state, int64_t& ppid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    // In "42 (a) b) S 1 0" the last ")" ends the name; two characters on, the fields begin with
    // state "S" and parent 1.
    const int close = text.lastIndexOf(')');  // the command name may hold blanks and ")"
    if (close < 0 || close + 4 > text.size())
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 2 || fields.at(0).isEmpty())
        return false;
    state = fields.at(0).at(0);
    ppid = fields.at(1).toLongLong();
    return true;
}

bool validPid(int64_t pid)
{
    // kill takes 0 and negative ids as whole groups of processes, so they must not get through.
    // The upper bound fits pid_t.
    return pid >= 1 && pid <= 0x7FFFFFFF;
}

// The process and all its descendants, found through their parent ids.
std::set<pid_t> processTree(pid_t root)
{
    // Builds a map from parent to children in one sweep over /proc, then walks down from root.
    // Root is in the result even when it has no children.
    std::multimap<int64_t, pid_t> children;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool ok = false;
        // Skips the six characters of "/proc/"; entries that are not numbers fail the conversion
        // and are left out.
        const int64_t pid = it.next().mid(6).toLongLong(&ok);
        char state = 0;
        int64_t ppid = 0;
        if (ok && readProcStat(pid, state, ppid))
            children.emplace(ppid, static_cast<pid_t>(pid));
    }
    std::set<pid_t> tree{root};
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        const auto range = children.equal_range(p);
        // Only ids not seen before are queued, so the walk ends even if ids changed hands during
        // the sweep and the map holds a circle.
        for (auto c = range.first; c != range.second; ++c)
            if (tree.insert(c->second).second)
                todo.push_back(c->second);
    }
    return tree;
}

}  // namespace

bool IsProcessRunning(int64_t ProcessId)
{
    if (!validPid(ProcessId))
        return false;
    char state = 0;
    int64_t ppid = 0;
    if (!readProcStat(ProcessId, state, ppid))
        return false;
    // A zombie has ended and only waits for its parent to collect it. KillProcess relies on this:
    // a killed child of this program may stay in that state.
    return state != 'Z' && state != 'X' && state != 'x';
}

// True only when every victim is seen to have ended; false also when the process was not running
// to begin with.
bool KillProcess(int64_t ProcessId, bool WholeTree)
{
    if (!IsProcessRunning(ProcessId))
        return false;
    const auto root = static_cast<pid_t>(ProcessId);
    std::set<pid_t> victims{root};
    if (WholeTree) {
        // Stop the tree first so that no member forks a child we would miss,
        // then look again and kill every member.
        for (pid_t p : processTree(root))
            ::kill(p, SIGSTOP);
        victims = processTree(root);
    }
    bool sent = true;
    // SIGKILL also ends stopped processes. A victim that has vanished in the meantime is no
    // failure.
    for (pid_t p : victims)
        if (::kill(p, SIGKILL) != 0 && errno != ESRCH)
            sent = false;
    if (!sent)
        return false;
    // Waits up to 200 times 10 ms, about 2 seconds.
    for (int i = 0; i < 200; ++i) {
        bool anyAlive = false;
        for (pid_t p : victims)
            anyAlive = anyAlive || IsProcessRunning(p);
        if (!anyAlive)
            return true;
        QThread::msleep(10);
    }
    return false;
}

bool MoveFileWithRetry(const QString& Source, const QString& Target)
{
    // Ten tries with 100 ms between them, so about 0.9 seconds of waiting at most.
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            QThread::msleep(100);
        const QFileInfo info(Source);
        // An existing target is not overwritten, but it may disappear before a later try. exists
        // follows links, so a link that leads nowhere needs the second test.
        if (!QFileInfo::exists(Target) && !QFileInfo(Target).isSymLink()) {
            if (info.isDir() && !info.isSymLink() ? QDir().rename(Source, Target) : QFile::rename(Source, Target))
                return true;
        }
    }
    return false;
}

QStringList XdgEmailArguments(const QStringList& Recipients, const QString& Subject, const QString& Body,
                              const QStringList& Attachments)
{
    // Options come first and plain recipients last. An empty list means that a recipient was
    // refused; a valid result holds at least the subject and body options.
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), Subject, QStringLiteral("--body"), Body};
    QStringList to;
    for (const QString& entry : Recipients) {
        QString address = entry.trimmed();
        const char* option = nullptr;
        // The prefix in ASCII capitals; "BCC:" before "CC:", which it ends with.
        if (address.left(4).toUpper() == QLatin1String("BCC:")) {
            option = "--bcc";
            address = address.mid(4).trimmed();
        } else if (address.left(3).toUpper() == QLatin1String("CC:")) {
            option = "--cc";
            address = address.mid(3).trimmed();
        }
        if (address.isEmpty()) continue;
        // An address that looks like an option would change what xdg-email does.
        if (address.startsWith(QLatin1Char('-'))) return {};
        if (option)
            args << QLatin1String(option) << address;
        else
            to << address;
    }
    // Made absolute, so a name beginning with "-" is not read as an option.
    for (const QString& a : Attachments)
        args << QStringLiteral("--attach") << QFileInfo(a).absoluteFilePath();
    return args + to;
}

QString XdgEmailExitText(int ExitCode)
{
    switch (ExitCode) {
    case 0: return QString();
    case 1: return QStringLiteral("Error in command line syntax");
    case 2: return QStringLiteral("One of the files passed on the command line did not exist");
    case 3: return QStringLiteral("A required tool could not be found");
    case 4: return QStringLiteral("The action failed");
    case 5: return QStringLiteral("No permission to read one of the files passed on the command line");
    default: return QStringLiteral("Unknown Error Code: %1").arg(ExitCode);
    }
}

int32_t SendMapiMail(const QString& RecipientName, const QString& RecipientAddress, const QString& Subject,
                     const QString& Body, const QStringList& Attachments)
{
    (void)RecipientName;  // xdg-email takes bare addresses
    // Without an address the list still holds subject and body, so the mail is prepared with no
    // recipient.
    const QStringList args = XdgEmailArguments(
        RecipientAddress.isEmpty() ? QStringList() : QStringList{RecipientAddress}, Subject, Body, Attachments);
    if (args.isEmpty()) return 2;
    // 0 says only that xdg-email was started; its exit code is not waited for.
    return QProcess::startDetached(QStringLiteral("xdg-email"), args) ? 0 : 2;
}

int32_t SendMapiMail(const QString& RecipientName, const QString& RecipientAddress, const QString& Subject,
                     const QString& Body, const QString& Attachment)
{
    return SendMapiMail(RecipientName, RecipientAddress, Subject, Body,
                        Attachment.isEmpty() ? QStringList() : QStringList{Attachment});
}

// ---------------------------------------------------------------------------
// Streams

QString StreamMD5Hex(QIODevice& Stream)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Hashes from the beginning wherever the stream stood, and leaves it at its end. The stream
    // must be open and able to seek.
    Stream.seek(0);
    hash.addData(&Stream);
    return QString::fromLatin1(hash.result().toHex());
}

void WriteStringToStream(QIODevice& Stream, const QString& S)
{
    // The length counts UTF-16 units, not bytes: "Hi" is stored as 02 00 00 00 48 00 69 00, and an
    // empty string as four zero bytes.
    const auto n = static_cast<uint32_t>(S.size());
    const char len[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                         static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    Stream.write(len, 4);
    if (n == 0)
        return;
    QByteArray units(static_cast<qsizetype>(n) * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t u = S.at(i).unicode();
        // Low byte first, whatever the byte order of the machine.
        units[2 * i] = static_cast<char>(u & 0xFF);
        units[2 * i + 1] = static_cast<char>(u >> 8);
    }
    Stream.write(units);
}

void WriteStringToStream(TStream& Stream, const QString& S)
{
    // Gives the same bytes as the QIODevice form, so text written by either can be read the same
    // way.
    const int32_t n = static_cast<int32_t>(S.size());
    Stream.WriteBuffer(&n, 4);  // little-endian host: the stored form as is
    if (n > 0) Stream.WriteBuffer(S.utf16(), int64_t(n) * 2);
}

}  // namespace kx
