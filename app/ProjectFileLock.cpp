#include "app/ProjectFileLock.h"

#include <QtCore/QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kx {

namespace {
int OpenProjectFileNoInherit(const QString& FileName, int Flags)
{
    const QByteArray path = QFile::encodeName(FileName);
    int fd;
    do {
        fd = ::open(path.constData(), Flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
}  // namespace

bool TProjectFileLock::Hold(const QString& FileName)
{
    Release();
    const int fd = OpenProjectFileNoInherit(FileName, O_RDONLY);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    FHandle = fd;
    FFileName = FileName;
    return true;
}

void TProjectFileLock::Release()
{
    if (FHandle >= 0) {
        ::flock(FHandle, LOCK_UN);
        ::close(FHandle);
    }
    FHandle = -1;
    FFileName.clear();
}

bool TProjectFileLock::CanTakeForWriting(const QString& FileName)
{
    const int fd = OpenProjectFileNoInherit(FileName, O_RDWR);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing the descriptor gives the test lock up again.
    ::close(fd);
    return free;
}

}  // namespace kx
