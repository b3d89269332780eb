// The JSON documents exchanged with user-defined solver programs: the request (the whole
// engine model of a period), the result (the solved series of every unit, supply, dump,
// storage and transmission) and the LP result document that a program taking LP files
// answers with (the status, gap, objective, output and the values of the LP variables).
#pragma once

#include "engine/EngCalculation.h"

#include "foundation/KXJson.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <cstdint>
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

// --- the request and result documents of the whole engine model -------------------------


class TKxSolverCalcExternalJsonBaseWriter {
public:
    virtual ~TKxSolverCalcExternalJsonBaseWriter() = default;
    // Writes the document (UTF-8, no byte-order mark) and gives the file name used; an
    // empty name becomes a new "kxsolver-{GUID}.json" in the temporary folder. An
    // existing file is replaced.
    QString WriteFile(const QString& FileName);
    const QByteArray& Text() const noexcept { return FJsonWriter.Text(); }

protected:
    TKxJsonTextWriter FJsonWriter;
};

// The parts of the engine model that both documents list, in the model's order.
class TKxSolverCalcExternalBaseWriter : public TKxSolverCalcExternalJsonBaseWriter {
public:
    explicit TKxSolverCalcExternalBaseWriter(TeEngCalculation* CalcEngine) : FCalcEngine(CalcEngine) {}

protected:
    virtual void WriteTransmission(TeEngTransmission* Tr) = 0;
    virtual void WriteSite(TeEngNode* Node) = 0;
    virtual void WriteEnergyConversionUnit(TeEngEnergyConversionUnit* Unit) = 0;
    virtual void WriteSupply(TeEngNodeEnergyTypeSpecific* Entry) = 0;
    virtual void WriteDump(TeEngNodeEnergyTypeSpecific* Entry) = 0;
    virtual void WriteStorage(TeEngNodeEnergyTypeSpecific* Entry, TeEngStorage* Storage, int32_t Index) = 0;

    // The node's lists of units, supplies, dumps and storages through the writers above.
    void WriteUnitList(TeEngNode* Node);
    void WriteSupplyDumpStorageLists(TeEngNode* Node);
    void WriteSimulationSetup();
    // The "Name" and "UID" members of an engine object, inside the open object ...
    void WriteNameUid(const TeEngBase& Item);
    // ... and as an object of their own under Key (energy-type and site references).
    void WriteNameUidRef(const QString& Key, const TeEngBase& Item);
    // A period series: entry k from Get(k) for k = 1 .. N - 1; one element when all are
    // equal.
    template <class F>
    void WriteSeries(const QString& Key, const F& Get);
    void WriteSeries(const QString& Key, const std::vector<double>& Values);
    void WriteBoolSeries(const QString& Key, const std::vector<uint8_t>& Values);

    TeEngCalculation* FCalcEngine;
};

class TKxSolverCalcExternalRequestWriter : public TKxSolverCalcExternalBaseWriter {
public:
    using TKxSolverCalcExternalBaseWriter::TKxSolverCalcExternalBaseWriter;
    // Builds the request; with SetupModel the engine model first readies itself for a
    // solver run.
    void CreateModel(bool SetupModel);

    QString FClientName, FClientVersion;
    double FSolverGap = 0.0;
    int32_t FSolverMaxSec = 0;

protected:
    void WriteTransmission(TeEngTransmission* Tr) override;
    void WriteSite(TeEngNode* Node) override;
    void WriteEnergyConversionUnit(TeEngEnergyConversionUnit* Unit) override;
    void WriteSupply(TeEngNodeEnergyTypeSpecific* Entry) override;
    void WriteDump(TeEngNodeEnergyTypeSpecific* Entry) override;
    void WriteStorage(TeEngNodeEnergyTypeSpecific* Entry, TeEngStorage* Storage, int32_t Index) override;

private:
    void WriteLoads(TeEngBaseDataLoads* Loads);
};

class TKxSolverCalcExternalResultWriter : public TKxSolverCalcExternalBaseWriter {
public:
    using TKxSolverCalcExternalBaseWriter::TKxSolverCalcExternalBaseWriter;
    // Builds the result from the engine model and FData (filled by the caller).
    void CreateResult();

    TKxSolverCalcExternalData FData;

protected:
    void WriteTransmission(TeEngTransmission* Tr) override;
    void WriteSite(TeEngNode* Node) override;
    void WriteEnergyConversionUnit(TeEngEnergyConversionUnit* Unit) override;
    void WriteSupply(TeEngNodeEnergyTypeSpecific* Entry) override;
    void WriteDump(TeEngNodeEnergyTypeSpecific* Entry) override;
    void WriteStorage(TeEngNodeEnergyTypeSpecific* Entry, TeEngStorage* Storage, int32_t Index) override;
};

class TKxSolverCalcExternalBaseReader : public TKxSolverCalcExternalBaseJsonReader {
public:
    explicit TKxSolverCalcExternalBaseReader(TeEngCalculation* CalcEngine) : FCalcEngine(CalcEngine) {}
    // The engine energy type with the object's "UID" and "Name", or null.
    TeEngEnergyType* GetEnergyType(const QJsonObject& O) const;
    // Entries 1 .. N - 1 of a series from an array of one element (every entry) or of
    // at least N - 1 elements (further ones are ignored); other lengths raise.
    void ReadValues(const QJsonArray& A, TeStepArray& Series) const;
    void ReadBoolValues(const QJsonArray& A, std::vector<uint8_t>& Series) const;
    static int32_t IntegerMember(const QJsonObject& O, const QString& Name);

protected:
    TeEngCalculation* FCalcEngine;
};

class TKxSolverCalcExternalResultReader : public TKxSolverCalcExternalBaseReader {
public:
    using TKxSolverCalcExternalBaseReader::TKxSolverCalcExternalBaseReader;
    // Reads the header and status into Data; with "StatusOk" checks the document against
    // the engine model and stores its series there (a read that fails may leave the
    // series read so far).
    void ReadResult(const QString& FileName);
    TKxSolverCalcExternalData& Data() { return FData; }
    TeEngNodeEnergyTypeSpecific* VerifyEnergyTypeUsedInSite(const QJsonObject& O, TeEngNode* Node) const;

private:
    void CheckSimulationSetup(const QJsonObject& Setup) const;
    void ReadSite(const QJsonObject& Site, int32_t Position);
    void ReadTransmission(const QJsonObject& Tr);

    TKxSolverCalcExternalData FData;
};

}  // namespace kx
