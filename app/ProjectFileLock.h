// The lock an open project holds on its file, so that a second program finds the
// project in use and offers to open it read-only. Advisory locks (flock) of the whole
// file: the open project holds a shared lock (others may read, nobody may take it for
// writing); the test of another program asks for an exclusive one without waiting.
// A command-file job holds an exclusive one from its load to its save, so that two jobs
// never change one project from the same loaded state (the later save would lose the
// earlier job's change).
#pragma once

#include <QtCore/QString>

#include <functional>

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

    // The job's hold of FileName: exclusive, turning this object's own hold of the same
    // file into it. Another job holding the file is waited for, up to WaitMs (WhileWaiting
    // runs between the tries with what the wait is for); a program that has the project
    // open (a shared hold: a person's window) is not. Empty when held; else why not,
    // naming the holder.
    using TWhileWaiting = std::function<void(const QString& Holder, int WaitedMs)>;
    QString HoldForJob(const QString& FileName, int WaitMs, const TWhileWaiting& WhileWaiting = {});
    // Whether the job's hold is of the file that now stands at FileName (the project was
    // not replaced by another program since the hold was taken).
    bool HeldForJob(const QString& FileName) const;
    // A job's hold back to the shared hold of an open project.
    void EndJobHold();

    // True when the file can be opened for writing and nobody else holds it.
    static bool CanTakeForWriting(const QString& FileName);
    // Who holds a lock on the file, from the system's table of locks ("process 4711
    // (kalorimax -XMLMod /jobs/a.xml)"); empty when nobody is found. Exclusive tells
    // whether the holder has it exclusively (a job) rather than open (a window).
    static QString Holder(const QString& FileName, bool* Exclusive = nullptr);

private:
    int FHandle = -1;
    bool FExclusive = false;
    QString FFileName;
};

}  // namespace kx
