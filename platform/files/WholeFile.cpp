#include "platform/files/WholeFile.h"

#include "platform/files/FileNames.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kx {

// A buffered file on the temporary file's descriptor that remembers its first failure:
// Qt clears a device's error at the next write or seek, and a short write is no error to
// it at all.
class TWholeFileWriter::TDevice : public QFile {
public:
    QString Failure;

    bool seek(qint64 Pos) override
    {
        const bool ok = QFile::seek(Pos);
        if (!ok) Remember();
        return ok;
    }

protected:
    qint64 writeData(const char* Data, qint64 Length) override
    {
        const qint64 written = QFile::writeData(Data, Length);
        if (written != Length && Failure.isEmpty() && error() == QFileDevice::NoError && written >= 0) {
            // A short write is no error to Qt: the rest, written once more, tells why.
            const ssize_t again = ::write(handle(), Data + written, size_t(Length - written));
            Failure = again < 0 ? SystemErrorText(errno) : QStringLiteral("the data could not all be written");
        }
        if (written != Length) Remember();
        return written;
    }

private:
    void Remember()
    {
        if (!Failure.isEmpty()) return;
        Failure = error() != QFileDevice::NoError ? errorString() : QStringLiteral("the data could not all be written");
    }
};

namespace {

EWholeFileError CreateError(const QString& Name, const QString& Reason)
{
    return EWholeFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(Name, Reason), Name, Reason);
}

EWholeFileError WriteError(const QString& Name, const QString& Reason)
{
    return EWholeFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(Name, Reason), Name, Reason);
}

// The file a chain of links ends at; the name itself when it is no link (or the chain
// is broken: the new file then takes the link's place, as a plain write would not).
QByteArray FollowLinks(const QByteArray& Name)
{
    struct stat st {};
    if (::lstat(Name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return Name;
    char resolved[PATH_MAX];
    if (!::realpath(Name.constData(), resolved)) return Name;
    return QByteArray(resolved);
}

QByteArray RandomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray s(6, 'X');
    for (char& c : s) c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return s;
}

// The folder's entry of a renamed file reaches the disk too; a file system that cannot
// sync a folder has nothing more to do.
void SyncFolderOf(const QByteArray& Name)
{
    const qsizetype slash = Name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : Name.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

TWholeFileWriter::TWholeFileWriter(const QString& FileName)
{
    FTarget = FileName;
    FTargetBytes = FollowLinks(FileNameBytes(FileName));
    if (FileName.isEmpty()) throw CreateError(FileName, QStringLiteral("The file has no name"));
    struct stat existing {};
    const bool exists = ::stat(FTargetBytes.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw CreateError(FTarget, QStringLiteral("It is a folder"));
    if (exists && ::access(FTargetBytes.constData(), W_OK) != 0)
        throw CreateError(FTarget, SystemErrorText(errno));
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        FTempBytes = FTargetBytes + '.' + RandomSuffix();
        do {
            // 0666 as any new file, less the process's mask.
            fd = ::open(FTempBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int why = errno;
        FTempBytes.clear();
        throw CreateError(FTarget, SystemErrorText(why));
    }
    FHandle = fd;
    if (exists) ::fchmod(fd, existing.st_mode & 07777);
    FDevice = std::make_unique<TDevice>();
    if (!FDevice->open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        const QString why = FDevice->errorString();
        Cancel();
        throw CreateError(FTarget, why);
    }
}

TWholeFileWriter::~TWholeFileWriter() { Cancel(); }

QIODevice& TWholeFileWriter::Device()
{
    if (!FDevice || FFinished) throw WriteError(FTarget, QStringLiteral("It is closed"));
    return *FDevice;
}

void TWholeFileWriter::Write(const QByteArray& Bytes)
{
    if (Device().write(Bytes) != Bytes.size()) Fail(FDevice->Failure);
}

void TWholeFileWriter::Fail(QString Reason)
{
    // Reason may live in the device that Cancel frees: it is a copy.
    Cancel();
    throw WriteError(FTarget, Reason);
}

void TWholeFileWriter::RaiseFailure()
{
    if (FDevice && !FDevice->Failure.isEmpty()) Fail(FDevice->Failure);
}

void TWholeFileWriter::Finish()
{
    if (FFinished) return;
    Device();
    if (!FDevice->flush() && FDevice->Failure.isEmpty())
        FDevice->Failure = FDevice->errorString();
    if (!FDevice->Failure.isEmpty()) Fail(FDevice->Failure);
    FDevice->close();
    // A file system that cannot sync (EINVAL) has written what it will.
    if (::fsync(FHandle) != 0 && errno != EINVAL && errno != EROFS) Fail(SystemErrorText(errno));
    const int fd = std::exchange(FHandle, -1);
    if (::close(fd) != 0 && errno != EINTR) Fail(SystemErrorText(errno));
    FFinished = true;
}

void TWholeFileWriter::PutInPlace()
{
    Finish();
    if (FTempBytes.isEmpty()) throw WriteError(FTarget, QStringLiteral("It is closed"));
    if (::rename(FTempBytes.constData(), FTargetBytes.constData()) != 0) Fail(SystemErrorText(errno));
    FTempBytes.clear();
    FDevice.reset();
    SyncFolderOf(FTargetBytes);
}

void TWholeFileWriter::Cancel()
{
    if (FDevice) {
        // What the close still writes goes with the temporary file.
        FDevice->close();
        FDevice.reset();
    }
    if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
    if (!FTempBytes.isEmpty()) ::unlink(std::exchange(FTempBytes, QByteArray()).constData());
}

void KeepPreviousFile(const QString& FileName, const QString& BackupName)
{
    const QByteArray from = FileNameBytes(FileName), to = FileNameBytes(BackupName);
    ::unlink(to.constData());
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0) return;
    try {
        CopyWholeFile(FileName, BackupName);
    } catch (const EWholeFileError& e) {
        throw EWholeFileError(QStringLiteral("Cannot create file \"%1\". The backup could not be made: %2").arg(BackupName, e.Message()),
                              BackupName, e.Reason());
    }
}

void WriteWholeFile(const QString& FileName, const QByteArray& Bytes)
{
    TWholeFileWriter out(FileName);
    out.Write(Bytes);
    out.Commit();
}

void CopyWholeFile(const QString& Source, const QString& Target)
{
    QFile in;
    QString why;
    if (!OpenFileForReading(in, Source, &why))
        throw EWholeFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(Source, why), Source, why);
    TWholeFileWriter out(Target);
    QByteArray block;
    while (!in.atEnd()) {
        block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            throw EWholeFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(Source, in.errorString()), Source,
                                  in.errorString());
        if (block.isEmpty()) break;
        out.Write(block);
    }
    out.Commit();
}

}  // namespace kx
