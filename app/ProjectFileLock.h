// The lock an open project holds on its file, so that a second program finds the
// project in use and offers to open it read-only. Advisory locks (flock) of the whole
// file: the open project holds a shared lock (others may read, nobody may take it for
// writing); the test of another program asks for an exclusive one without waiting.
#pragma once

#include <QtCore/QString>

namespace kx {

class TProjectFileLock {
public:
    TProjectFileLock() = default;
    ~TProjectFileLock() { Release(); }
    TProjectFileLock(const TProjectFileLock&) = delete;
    TProjectFileLock& operator=(const TProjectFileLock&) = delete;

    // Holds the file; false (nothing held) when it cannot be opened or another
    // program has it for writing.
    bool Hold(const QString& FileName);
    void Release();
    bool Held() const { return FHandle >= 0; }
    QString FileName() const { return FFileName; }

    // True when the file can be opened for writing and nobody else holds it.
    static bool CanTakeForWriting(const QString& FileName);

private:
    int FHandle = -1;
    QString FFileName;
};

}  // namespace kx
