// The result files of a test calculation: the main results of the current alternative
// as "QuantTestResult.xml" (or the file the caller names) and the one-line
// "BottomLine.txt" beside it, so that an outside test tool can compare them between
// program versions. Numbers are written " %.1f" with "." whatever the user's locale.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

// What the writer reads, one question at a time, so that a failing source still
// leaves the file with what was written before it.
class TQuantTestSource {
public:
    virtual ~TQuantTestSource() = default;
    virtual bool QuantTestCMD() = 0;
    virtual QString ProductVersion() = 0;
    virtual double CalcDuration() = 0;
    virtual QString CurrentFile() = 0;
    virtual bool DataIsModified() = 0;
    virtual int32_t YearsInCalculation() = 0;
    virtual int32_t FuelCount() = 0;
    virtual QString FuelName(int32_t FuelNdx) = 0;
    // Annual figures of a fuel: all demands (all sites, priority period 0), and the
    // consumption and production of all energy conversion units (all fuel flows).
    virtual double AnnualDemand(int32_t FuelNdx, int32_t Year) = 0;
    virtual double AnnualFuelConsumption(int32_t FuelNdx, int32_t Year) = 0;
    virtual double AnnualFuelProduction(int32_t FuelNdx, int32_t Year) = 0;
    virtual double YearRevenues(int32_t Year) = 0;
    virtual double YearOperationExpenditures(int32_t Year) = 0;
    virtual QString DemandNotMetWarning() = 0;
    // Why the calculation was refused or failed, one line each; empty after a good run.
    virtual QStringList CalculationErrors() { return {}; }
};

// The source over the current alternative after its calculation.
class TCurrentAlternativeQuantTestSource : public TQuantTestSource {
public:
    bool QuantTestCMD() override;
    QString ProductVersion() override;
    double CalcDuration() override;
    QString CurrentFile() override;
    bool DataIsModified() override;
    int32_t YearsInCalculation() override;
    int32_t FuelCount() override;
    QString FuelName(int32_t FuelNdx) override;
    double AnnualDemand(int32_t FuelNdx, int32_t Year) override;
    double AnnualFuelConsumption(int32_t FuelNdx, int32_t Year) override;
    double AnnualFuelProduction(int32_t FuelNdx, int32_t Year) override;
    double YearRevenues(int32_t Year) override;
    double YearOperationExpenditures(int32_t Year) override;
    QString DemandNotMetWarning() override;
    QStringList CalculationErrors() override { return Errors; }
    QStringList Errors;
};

// The energy conversion units' annual fuel flows of a fuel (by unique id), all flows;
// installed by the units' calculation side. Without them no unit consumes or produces.
struct TQuantTestUnitHooks {
    std::function<double(uint32_t FuelId, int32_t Year)> AnnualFuelConsumption;
    std::function<double(uint32_t FuelId, int32_t Year)> AnnualFuelProduction;
};
TQuantTestUnitHooks& QuantTestUnitHooks();

// " %.1f" of every value, concatenated in order (empty for none).
QString QuantTestValueList(const std::vector<double>& Values);
// The project file's name as written: its last part once every "/" is a "\".
QString QuantTestFileName(const QString& CurrentFile);

// Writes the XML file at XmlPath and "BottomLine.txt" in its folder, replacing both.
// Selector 1 is the content every caller asks for. When the source fails, what was
// built so far is saved and the error goes on (no bottom-line file then); a file that
// cannot be written raises EInOutError.
void WriteQuantTestData(const QString& XmlPath, int32_t Selector, TQuantTestSource& Source);
// The same over the current alternative, with the errors of its calculation.
void WriteQuantTestData(const QString& XmlPath, int32_t Selector, const QStringList& Errors = {});

// What the test calculation says of the demand the current alternative's calculation
// left unmet, a line each: "Demand not met:", each carrier's unmet energy over the
// calculated years, then the calculation's warnings of it. Empty when every demand was
// met.
QStringList QuantTestDemandNotMetLines();

inline constexpr const char* QuantTestResultXmlName = "QuantTestResult.xml";
inline constexpr const char* QuantTestResultTxtName = "QuantTestResult.txt";
inline constexpr const char* BottomLineFileName = "BottomLine.txt";

}  // namespace kx
