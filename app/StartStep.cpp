/*
 * Keeps the names of the running steps as a stack, plus one failure record, shared by all
 * TStartStep guards. Each guard notes its depth and the uncaught-exception count on entry; its
 * destructor compares counts to tell unwinding from a normal end.
 */
#include "app/StartStep.h"

#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"

#include <QtCore/QStringList>

#include <exception>

namespace kx {

namespace {

// The start runs on the main thread only.
struct TStartSteps {
    QStringList Running;
    QString Failed;
    int FailedDepth = -1;
};

TStartSteps& Steps()
{
    static TStartSteps steps;
    return steps;
}

}  // namespace

TStartStep::TStartStep(QString What) : FExceptions(std::uncaught_exceptions())
{
    TStartSteps& s = Steps();
    FDepth = int(s.Running.size());
    // A failure recorded at this depth or deeper was caught: a new step runs.
    if (s.FailedDepth >= FDepth) {
        s.Failed.clear();
        s.FailedDepth = -1;
    }
    s.Running << std::move(What);
}

TStartStep::~TStartStep()
{
    TStartSteps& s = Steps();
    const QString what = s.Running.value(FDepth);
    while (s.Running.size() > FDepth) s.Running.removeLast();
    // Compared with the count at entry, so a step begun during another exception's unwinding can
    // still end normally.
    if (std::uncaught_exceptions() > FExceptions) {
        // Inner guards unwind first: with steps at depths 0 and 1, the record stays at 1.
        if (s.FailedDepth < 0) {
            s.Failed = what;
            s.FailedDepth = FDepth;
        }
    } else if (s.FailedDepth >= FDepth) {
        s.Failed.clear();
        s.FailedDepth = -1;
    }
}

QString TStartStep::Failed() { return Steps().Failed; }

QString StartSettingsFile()
{
    const TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->Store().FileName() : TRegistryStore::DefaultFileName();
}

}  // namespace kx
