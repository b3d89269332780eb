/*
 * Writes the key results of a calculation as XML for comparison, with a small text file of the
 * yearly bottom line beside it. The writer takes its figures only through a TQuantTestSource; the
 * source defined here reads the current alternative and answers with zero or an empty text where a
 * calculation object is absent. Fuels are addressed by index and years from 0, and each list holds
 * one value per year in that order. QuantTestDemandNotMetLines stands apart from the writer and
 * turns unmet demand into lines of text.
 */
#include "app/QuantTestData.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoKeyFigures.h"
#include "foundation/KXAppContext.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "results/FuelImbalance.h"
#include "sites/FuelsData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QFileInfo>
#include <QtXml/QDomDocument>

namespace kx {

// One set of hooks for the whole process. As long as a hook is unset, its figure reads as 0 and
// the fuels drop out of that list.
TQuantTestUnitHooks& QuantTestUnitHooks()
{
    static TQuantTestUnitHooks hooks;
    return hooks;
}

// Each value brings its own leading space, so 1234.5 and 0 give " 1234.5 0.0". The invariant
// settings keep the decimal point the same on every machine, which a comparison of files needs.
QString QuantTestValueList(const std::vector<double>& Values)
{
    static const TFormatSettings fs = TFormatSettings::Invariant();
    QString text;
    for (double v : Values) text += Format(QStringLiteral(" %.1f"), {v}, fs);
    return text;
}

// Both kinds of slash are accepted: "C:/data/a.x" gives "a.x". Without a separator lastIndexOf
// returns -1, and mid(0) keeps the whole name.
QString QuantTestFileName(const QString& CurrentFile)
{
    QString name = CurrentFile;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

// --- the current alternative -----------------------------------------------------------

bool TCurrentAlternativeQuantTestSource::QuantTestCMD() { return KXAppContext().QuantTestCMD(); }

QString TCurrentAlternativeQuantTestSource::ProductVersion()
{
    const TSettings* s = Settings();
    return s ? s->ProductVersion() : QString();
}

double TCurrentAlternativeQuantTestSource::CalcDuration()
{
    const TSettings* s = Settings();
    return s ? s->CalcDuration : 0.0;
}

QString TCurrentAlternativeQuantTestSource::CurrentFile() { return KXAppContext().CurrentFile(); }

bool TCurrentAlternativeQuantTestSource::DataIsModified()
{
    const TKVMain* alt = CurrentKVMain();
    return alt && alt->CalcDataChanged();
}

int32_t TCurrentAlternativeQuantTestSource::YearsInCalculation()
{
    TExtCondCalc* ext = GetExtCondCalc();
    // A negative count becomes 0, so loops over the years simply do not run.
    return ext ? std::max(0, ext->YearsInCalculation()) : 0;
}

int32_t TCurrentAlternativeQuantTestSource::FuelCount()
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    return fuels ? fuels->FuelCount() : 0;
}

QString TCurrentAlternativeQuantTestSource::FuelName(int32_t FuelNdx)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    return fuels ? fuels->FuelName(FuelNdx) : QString();
}

namespace {
// The calculation objects and hooks know a fuel by its UID, while the writer counts by index; this
// translates. Without fuel data the UID is 0.
uint32_t QuantTestFuelUid(int32_t FuelNdx)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    return fuels ? fuels->FuelUID(FuelNdx) : 0;
}
}  // namespace

double TCurrentAlternativeQuantTestSource::AnnualDemand(int32_t FuelNdx, int32_t Year)
{
    TDemandCalc* demands = GetDemandCalc();
    // The year comes first in this call, the other way round from the method's own parameters.
    return demands ? demands->GetADemand(Year, QuantTestFuelUid(FuelNdx), -1, 0, -1) : 0.0;
}

double TCurrentAlternativeQuantTestSource::AnnualFuelConsumption(int32_t FuelNdx, int32_t Year)
{
    // Taken by reference, so the function object is not copied for each fuel and year.
    const auto& f = QuantTestUnitHooks().AnnualFuelConsumption;
    return f ? f(QuantTestFuelUid(FuelNdx), Year) : 0.0;
}

double TCurrentAlternativeQuantTestSource::AnnualFuelProduction(int32_t FuelNdx, int32_t Year)
{
    const auto& f = QuantTestUnitHooks().AnnualFuelProduction;
    return f ? f(QuantTestFuelUid(FuelNdx), Year) : 0.0;
}

double TCurrentAlternativeQuantTestSource::YearRevenues(int32_t Year) { return CalcYearRevenues(Year); }

double TCurrentAlternativeQuantTestSource::YearOperationExpenditures(int32_t Year)
{
    return CalcYearOperationExpenditures(Year);
}

QString TCurrentAlternativeQuantTestSource::DemandNotMetWarning()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid ? pid->QTDemandNotMetWarningStr : QString();
}

// Lists each fuel with its shortfall summed over all years, then the warning text of the run. An
// empty list means there is nothing to report.
QStringList QuantTestDemandNotMetLines()
{
    QStringList lines;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    const int32_t years = ext ? std::max(0, ext->YearsInCalculation()) : 0;
    for (int32_t f = 0; fuels && f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->FuelUID(f);
        double missing = 0;
        // A year without a series adds nothing to the sum.
        for (int32_t y = 0; y < years; ++y)
            if (const TTimeValue* ts = GetMissingDemand(id, y, -1)) missing += ts->Total();
        // Fuels whose demand was met in full get no line.
        if (missing <= 0) continue;
        const TFuels* fuel = fuels->GetDataUID(id);
        lines << QStringLiteral("  %1: %2 %3").arg(fuels->FuelName(f), Format(QStringLiteral("%.1f"), {missing}),
                                                   fuel ? fuel->UIReportEUStr() : QString());
    }
    TCurrentAlternativeQuantTestSource source;
    const QString warning = source.DemandNotMetWarning();
    // Tested before the heading goes in, so a heading never stands over nothing. That is also why
    // it is prepended last.
    if (lines.isEmpty() && warning.isEmpty()) return lines;
    // Empty parts are skipped, so a line break at the end of the warning makes no blank line.
    for (const QString& w : warning.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) lines << QStringLiteral("  ") + w;
    lines.prepend(QStringLiteral("Demand not met:"));
    return lines;
}

// --- the writer -------------------------------------------------------------------------

namespace {

// An empty text adds no text node, which is how the group elements and bare markers are made. The
// returned element is a handle to the node in the document, so children appended to it later land
// in the tree.
QDomElement AppendQuantTestElement(QDomDocument& Doc, QDomNode& Parent, const QString& Name, const QString& Text)
{
    QDomElement e = Doc.createElement(Name);
    if (!Text.isEmpty()) e.appendChild(Doc.createTextNode(Text));
    Parent.appendChild(e);
    return e;
}

// An XML element name cannot hold a space: "Natural gas" becomes "Natural_gas".
QString QuantTestElementName(const QString& FuelName)
{
    QString name = FuelName;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

// One group of per-fuel lists (demands, consumption, production): the fuels whose sum
// over the years is above 0.
void AppendQuantTestFuels(QDomDocument& Doc, QDomElement& Parent, TQuantTestSource& Source, int32_t Years,
                          double (TQuantTestSource::*Annual)(int32_t, int32_t))
{
    const int32_t fuels = Source.FuelCount();
    // One buffer serves all fuels; the loop below overwrites every slot for each of them, so
    // nothing carries over. The clamp keeps a negative count from turning into a huge size.
    std::vector<double> values(size_t(std::max(0, Years)));
    for (int32_t i = 0; i < fuels; ++i) {
        double sum = 0;
        for (int32_t y = 0; y < Years; ++y) {
            values[size_t(y)] = (Source.*Annual)(i, y);
            sum += values[size_t(y)];
        }
        // A single year above zero is enough when the rest are 0, and the zero years stay in the
        // list to keep the positions: 0 and 12.34 give " 0.0 12.3". With no years the sum is 0 and
        // no fuel is written.
        if (sum > 0)
            AppendQuantTestElement(Doc, Parent, QuantTestElementName(Source.FuelName(i)), QuantTestValueList(values));
    }
}

// The group elements are written even when no fuel qualifies, so the file keeps its structure.
void WriteQuantTestDemands(QDomDocument& Doc, QDomElement& Item, TQuantTestSource& Source, int32_t Years)
{
    QDomElement demands = AppendQuantTestElement(Doc, Item, QStringLiteral("Demands"), QString());
    QDomElement annual = AppendQuantTestElement(Doc, demands, QStringLiteral("ADemands"), QString());
    AppendQuantTestFuels(Doc, annual, Source, Years, &TQuantTestSource::AnnualDemand);
}

void WriteQuantTestFuels(QDomDocument& Doc, QDomElement& Item, TQuantTestSource& Source, int32_t Years)
{
    QDomElement units = AppendQuantTestElement(Doc, Item, QStringLiteral("EnergyUnits"), QString());
    QDomElement con = AppendQuantTestElement(Doc, units, QStringLiteral("FuelCon"), QString());
    AppendQuantTestFuels(Doc, con, Source, Years, &TQuantTestSource::AnnualFuelConsumption);
    QDomElement prod = AppendQuantTestElement(Doc, units, QStringLiteral("FuelProd"), QString());
    AppendQuantTestFuels(Doc, prod, Source, Years, &TQuantTestSource::AnnualFuelProduction);
}

// Returns the bottom line for the text file, so the source is asked for each figure only once.
std::vector<double> WriteQuantTestEconomy(QDomDocument& Doc, QDomElement& Item, TQuantTestSource& Source,
                                          int32_t Years)
{
    std::vector<double> revenues, opex, bottom;
    for (int32_t y = 0; y < Years; ++y) {
        revenues.push_back(Source.YearRevenues(y));
        opex.push_back(Source.YearOperationExpenditures(y));
        // Revenues less expenditures of the same year, taken before rounding: 100 and 130.5 give
        // -30.5.
        bottom.push_back(revenues.back() - opex.back());
    }
    QDomElement eco = AppendQuantTestElement(Doc, Item, QStringLiteral("EconomyResults"), QString());
    AppendQuantTestElement(Doc, eco, QStringLiteral("ARevenues"), QuantTestValueList(revenues));
    AppendQuantTestElement(Doc, eco, QStringLiteral("AOperationExpenditures"), QuantTestValueList(opex));
    AppendQuantTestElement(Doc, eco, QStringLiteral("ABottomLine"), QuantTestValueList(bottom));
    return bottom;
}

}  // namespace

// With a Selector other than 1 the item element stays empty, yet both files are still written, the
// text file without name or values.
void WriteQuantTestData(const QString& XmlPath, int32_t Selector, TQuantTestSource& Source)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    QDomElement root = doc.createElement(QStringLiteral("kALOQuantTestData"));
    doc.appendChild(root);
    QDomElement item = AppendQuantTestElement(doc, root, QStringLiteral("kALOQuantTestDataItem"), QString());
    // Declared outside the try block because the text file needs them after it.
    QString fileName;
    std::vector<double> bottom;
    try {
        if (Selector == 1) {
            // Version and duration differ from run to run by nature, so they go in only when the
            // source reports the command test mode.
            if (Source.QuantTestCMD()) {
                AppendQuantTestElement(doc, item, QStringLiteral("KalorimaxVersion"), Source.ProductVersion());
                AppendQuantTestElement(doc, item, QStringLiteral("CalcDuration"),
                                       QuantTestValueList({Source.CalcDuration()}));
            }
            fileName = QuantTestFileName(Source.CurrentFile());
            AppendQuantTestElement(doc, item, QStringLiteral("FileName"), fileName);
            // A marker without content: its presence is the message.
            if (Source.DataIsModified()) AppendQuantTestElement(doc, item, QStringLiteral("DataIsModified"), QString());
            const int32_t years = std::max(0, Source.YearsInCalculation());
            AppendQuantTestElement(doc, item, QStringLiteral("YearInCalculation"), QString::number(years));
            // A refused or failed run has no figures: what its alternative holds (zeros) is no
            // result, so its elements stay empty, as those of a run of no year.
            const QStringList errors = Source.CalculationErrors();
            // The year count written above stays true to the run. After an error in a run of 3
            // years it still says 3, while the lists below are built for 0 years.
            const int32_t figures = errors.isEmpty() ? years : 0;
            WriteQuantTestDemands(doc, item, Source, figures);
            WriteQuantTestFuels(doc, item, Source, figures);
            bottom = WriteQuantTestEconomy(doc, item, Source, figures);
            // Written whether or not the run had errors, and as an empty element when there is no
            // warning.
            AppendQuantTestElement(doc, item, QStringLiteral("DemandNotMet"), Source.DemandNotMetWarning());
            // Only a refused or failed run has it, so a good run's file is as it always was.
            if (!errors.isEmpty()) {
                QDomElement list = AppendQuantTestElement(doc, item, QStringLiteral("CalculationErrors"), QString());
                for (const QString& e : errors) AppendQuantTestElement(doc, list, QStringLiteral("Error"), e);
            }
        }
    } catch (...) {
        // What was built so far is kept for the comparison; the error goes on.
        WriteWholeFile(XmlPath, doc.toByteArray(2));
        // The exception leaves from here, so the bottom line file is not written in that case.
        throw;
    }
    WriteWholeFile(XmlPath, doc.toByteArray(2));
    const QString crlf = QStringLiteral("\r\n");
    // The list starts with a space of its own, so values of 10 and 20 read "Bottomline:  10.0
    // 20.0" with two spaces after the colon.
    const QString bottomLine = QStringLiteral("FileName:    ") + fileName + crlf + crlf + QStringLiteral("Bottomline: ") +
                               QuantTestValueList(bottom) + crlf;
    // The name is fixed and the folder is that of the XML file, so runs that write their XML to
    // one folder share this file.
    WriteWholeFile(QFileInfo(XmlPath).absolutePath() + QLatin1Char('/') + QLatin1String(BottomLineFileName),
                      bottomLine.toUtf8());
}

// The alternative that was calculated must still be the current one. The errors are put into the
// source first, as the writer asks nothing but the source.
void WriteQuantTestData(const QString& XmlPath, int32_t Selector, const QStringList& Errors)
{
    TCurrentAlternativeQuantTestSource source;
    source.Errors = Errors;
    WriteQuantTestData(XmlPath, Selector, source);
}

}  // namespace kx
