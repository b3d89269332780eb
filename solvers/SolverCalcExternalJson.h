// The JSON documents exchanged with user-defined solver programs: the LP result document
// that a program taking LP files answers with (the status, gap, objective, output and
// the values of the LP variables).
#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <vector>

namespace kx {

struct TKxSolverCalcExternalData {
    QString CalculatorName, CalculatorVersion, SolverStatus;
    double ResultGap = 0.0, ResultObjective = 0.0;
    QString SolverOutput;
    bool StoppedOnTimeLimit = false;
};

struct TKxSolverCalcExternalLpItem {
    QString Name;
    double Value = 0.0;
};

// The status texts of the documents.
inline const char* const ExternalStatusOk = "StatusOk";
inline const char* const ExternalStatusInfeasible = "StatusProblemIsInfeasible";
inline const char* const ExternalStatusTimeLimitInfeasible = "StatusStoppedOnTimeLimitInfeasible";

// Reads a document: UTF-8 unless a byte-order mark names another encoding; a file that is
// not valid UTF-8 is read as Latin-1. A file that is no JSON or whose root is no object
// raises EConvertError naming the file.
class TKxSolverCalcExternalBaseJsonReader {
public:
    virtual ~TKxSolverCalcExternalBaseJsonReader() = default;
    void LoadFromFile(const QString& FileName);
    const QJsonObject& JsonRoot() const { return FJsonRoot; }

    // Members by exact name and kind; a missing member or one of another kind raises
    // EConvertError. Numbers may also be the texts "NaN", "Infinity" and "-Infinity".
    static QJsonObject ObjectMember(const QJsonObject& O, const QString& Name);
    static QJsonArray ArrayMember(const QJsonObject& O, const QString& Name);
    static QString StringMember(const QJsonObject& O, const QString& Name);
    static double NumberMember(const QJsonObject& O, const QString& Name);
    static bool BoolMember(const QJsonObject& O, const QString& Name);

protected:
    QJsonObject FJsonRoot;
    QString FFileName;
};

class TKxSolverCalcExternalLpResultReader : public TKxSolverCalcExternalBaseJsonReader {
public:
    // Reads the header and status into Data; with "StatusOk" appends the variables.
    void ReadResult(const QString& FileName);
    TKxSolverCalcExternalData& Data() { return FData; }
    const std::vector<TKxSolverCalcExternalLpItem>& Variables() const { return FVariables; }

private:
    TKxSolverCalcExternalData FData;
    std::vector<TKxSolverCalcExternalLpItem> FVariables;
};

}  // namespace kx
