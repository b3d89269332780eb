// One exchange with a user-defined solver program that takes the whole engine model as a
// JSON request document and answers with a JSON result document.
#pragma once

#include "solvers/SolverCalc.h"

#include <QtCore/QString>

namespace kx {

class TKxExternalSolverCalc : public TKxSolverCalc {
public:
    explicit TKxExternalSolverCalc(TeEngCalculation* eng) : TKxSolverCalc(eng, solvEngExternal) {}

    // Writes the request of the engine model (readied for a solver run first with
    // SetupModel) and gives the file name (a new temporary one when FileName is empty).
    QString WriteRequest(bool SetupModel, const QString& FileName);
    // Runs the set-up's program on the request and reads its result into the engine
    // model; gives the result file's name, or an empty text when there is no usable
    // result (the outcome is SolverErr). An empty request name writes the request first;
    // an empty result name is the request's with "_result.json" for its extension.
    QString Calculate(QString RequestFn, QString ResultFn);

    QString FClientName, FClientVersion;
    double FSolverGap = 0.0;
    int32_t FSolverMaxSec = 0;
};

// The file name with its (last) extension replaced by Tail ("Result.json").
QString ExternalSolverChangeExt(const QString& FileName, const QString& Tail);

}  // namespace kx
