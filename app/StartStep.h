// What the start-up is doing, so that a start that fails says which step and which file
// it failed on ("Range check error" alone names neither).
// Each step of the start names itself with a guard for as long as it runs. An exception
// that leaves a step keeps the innermost step it left named until the program's
// last-resort message reads it; a step that ends normally (the failure inside it was
// handled) forgets it.
#pragma once

#include <QtCore/QString>

namespace kx {

class TStartStep {
public:
    explicit TStartStep(QString What);
    ~TStartStep();
    TStartStep(const TStartStep&) = delete;
    TStartStep& operator=(const TStartStep&) = delete;

    // The step the last exception left ("reading the settings file \"...\""); empty when
    // none failed or the failure was handled.
    static QString Failed();

private:
    int FExceptions;
    int FDepth;
};

// The settings file the start reads, for the steps' names.
QString StartSettingsFile();

}  // namespace kx
