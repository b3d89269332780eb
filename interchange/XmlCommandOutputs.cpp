/*
 * Turns the output section of an XML command file into report files. Reading comes first: each
 * child of "OutputDataElements" becomes one record with its defaults filled in, and an unknown
 * report name marks the whole result as not Ok. Writing then takes the records in order, finds the
 * alternative by name, makes it the current one and sends the record by its id to the picture,
 * export or table/PDF writer. The writers work through program-wide state (format settings, export
 * configuration, report delimiter, current alternative), so they put it back or reset it when
 * done. The check functions use the same reading step, so they judge the same records that are
 * later written.
 */
#include "interchange/XmlCommandOutputs.h"

#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/ShowStatus.h"
#include "platform/files/FileNames.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "reports/engine/ReportSystem.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <array>
#include <utility>

namespace kx {
namespace {

// One row of the name table; Name points to a string literal, so a row owns nothing.
struct TNamedReport {
    const char* Name;
    int32_t ID;
};

// The size must equal the number of rows. More rows do not compile, but fewer would leave rows
// with a null Name and the id 0, and an empty report name would then match one of them. Ids 401,
// 410 and 420 have no row, so a command file reaches them only by number.
constexpr std::array<TNamedReport, 37> kReportNames{{
    {"ToolsCopyEnergyConversion", 0},
    {"ToolsCopyHydraulicTransmissions", 176},
    {"ToolsExportEconomy", 10001},
    {"ProductionGraphic", 100},
    {"TransmissionGraphic", 175},
    {"EnergyConversionAnnual", 200},
    {"EnergyConversionMonthly", 300},
    {"EnergyConversionSummary", 350},
    {"DurationCurve", 400},
    {"Environment", 900},
    {"EnvironmentAnnual", 892},
    {"EnvironmentMonthly", 890},
    {"ProductionPlan", 1000},
    {"CashFlowMonthly", 10000},
    {"CashFlowAnnual", 10005},
    {"CashFlowSummary", 10010},
    {"CalculationLog", 20500},
    {"CompareKeyFiguresNetPresentValue", 10222010},
    {"CompareKeyFiguresIRR", 10222030},
    {"CashFlowGraphic", 10020},
    {"OperationIncome", 10030},
    {"FinancialKeyFigures", 10040},
    {"IncomeStatement", 10060},
    {"IncomeStatementSummary", 10080},
    {"BalanceSheet", 10100},
    {"BalanceSheetSummary", 10110},
    {"CatalogueTechnicalAssumptions", 12000},
    {"CatalogueEconomicAssumptions", 12100},
    {"OperationStrategyCalculation", 20000},
    {"GraphicalLayout", 20090},
    {"ProjectReports", 20095},
    {"CompareEnergyConversion", 21000},
    {"CompareEnvironment", 21500},
    {"CompareCashFlow", 22000},
    {"CompareIncomeStatement", 22100},
    {"CompareFinancialKeyFigures", 22200},
    {"CompareKeyFiguresPayBackTime", 10222020},
}};

// An empty name counts as the reference, so an output without "AltName" belongs to it.
// AlternativeNamed and AlternativeNeedsCalculation both rely on this test, and must keep doing so
// to agree on which alternative an output means.
bool IsReferenceName(const QString& Name)
{
    const QString n = Name.trimmed();
    return n.isEmpty() || n.compare(QLatin1String("Reference"), Qt::CaseInsensitive) == 0 ||
           n.compare(QLatin1String("Referenz"), Qt::CaseInsensitive) == 0;
}

// The alternative an "AltName" names: the reference for an empty name, "Reference" or
// "Referenz", else the first further alternative of that name (any letter case).
TKVMain* AlternativeNamed(const QString& Name)
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return nullptr;
    // The reference is the first item of the list. The search below starts at 1, so the reference
    // is not found by a name of its own, and a further alternative called "Reference" cannot be
    // reached.
    if (IsReferenceName(Name)) return list.Items(0);
    for (int32_t i = 1; i < list.Count(); ++i)
        if (list.Items(i)->GetAltName().compare(Name.trimmed(), Qt::CaseInsensitive) == 0) return list.Items(i);
    return nullptr;
}

// A date of the section: the program's date and time conventions (the output's
// "DateTimeFormat" as short date format), then ISO 8601, then days since 30 December
// 1899.
TDateTime OutputDateValue(const QString& Text, const QString& DateTimeFormat)
{
    const QString t = Text.trimmed();
    // A local copy: the changes below hold for this one conversion and leave the program's
    // settings alone.
    TFormatSettings fs = FormatSettings();
    if (!DateTimeFormat.trimmed().isEmpty()) {
        // Only the part before the first space is the date format: "dd-MM-yyyy HH:mm" gives
        // "dd-MM-yyyy" and the separator "-". Without setting the separator too, the text would be
        // parsed with the program's own one.
        const QString first = DateTimeFormat.trimmed().section(QLatin1Char(' '), 0, 0);
        fs.ShortDateFormat = first;
        if (first.contains(QLatin1Char('.'))) fs.DateSeparator = QLatin1Char('.');
        if (first.contains(QLatin1Char('-'))) fs.DateSeparator = QLatin1Char('-');
        if (first.contains(QLatin1Char('/'))) fs.DateSeparator = QLatin1Char('/');
    }
    TDateTime value = 0;
    // The order decides what an ambiguous text means: the conventions of the program or output win
    // over ISO, and a bare number is tried last. If neither date reading takes "45000.5", it is
    // noon of day 45000.
    if (TryStrToDateTime(t, value, fs)) return value;
    if (TryIsoTextToDateTime(t, Qt::ISODate, value)) return value;
    bool ok = false;
    const double days = t.toDouble(&ok);
    if (ok) return days;
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(t));
}

// Raises for an empty text as well, so an element that is present but blank is an error and not a
// zero. The element's name goes into the message.
int32_t WholeNumber(const QString& Element, const QString& Text)
{
    bool ok = false;
    const int32_t v = Text.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("%1: '%2' is not a valid integer value").arg(Element, Text.trimmed()));
    return v;
}

// These three tests choose which elements FillRecord takes for an id. For other ids the matching
// fields keep the record's own defaults, whatever the command file says.
bool ReadsDates(int32_t ID) { return ID == 0 || ID == 100 || ID == 175 || ID == 10001; }
bool ReadsResolution(int32_t ID) { return ID == 0 || ID == 175 || ID == 10001; }
bool ReadsDataUnit(int32_t ID) { return ID == 0 || ID == 100; }

// The element texts of one output, by name; the first of each name counts.
struct TOutputElements {
    // Kept in document order; Has and Text search from the front, which is why the first of two
    // equal names counts. Names match with their letter case.
    QList<std::pair<QString, QString>> Items;
    bool Has(const char* Name) const
    {
        return std::any_of(Items.begin(), Items.end(), [&](const auto& i) { return i.first == QLatin1String(Name); });
    }
    // A missing element and an empty one both give an empty text; callers that must tell them
    // apart ask Has first.
    QString Text(const char* Name) const
    {
        for (const auto& i : Items)
            if (i.first == QLatin1String(Name)) return i.second;
        return {};
    }
};

// Fills one record; false (with the error) for a report name that is not known.
bool FillRecord(const TOutputElements& E, const QString& Folder, int32_t Position, TRepDefRec& R, bool& NamedAll,
                QString& Error)
{
    // Set before anything can fail, so that messages can name the output by its place in the
    // section.
    R.Position = Position;
    R.RepAltName = E.Text("AltName").trimmed();
    const QString dateFormat = E.Text("DateTimeFormat");
    // "ReportBaseID" wins when both elements are present. With neither, the id stays at the
    // record's default.
    const char* idElement = E.Has("ReportBaseID") ? "ReportBaseID" : "ReportID";
    if (E.Has(idElement)) {
        const QString text = E.Text(idElement).trimmed();
        bool numeric = false;
        const int32_t number = text.toInt(&numeric);
        // A number is taken as it stands, without a look into the name table; an id without a
        // report shows up only when the output is written.
        if (numeric) {
            R.RepBaseID = number;
        } else {
            R.RepBaseID = ReportNameToBaseID(text);
            if (R.RepBaseID < 0) {
                Error = QStringLiteral("BASEID reportName not found: %1 (output %2)").arg(E.Text(idElement)).arg(Position);
                return false;
            }
            // Only a name given as "ReportBaseID" asks for every alternative.
            if (qstrcmp(idElement, "ReportBaseID") == 0 && R.RepBaseID >= 22000) NamedAll = true;
        }
    }
    const int32_t id = R.RepBaseID;
    // A relative name is resolved against the command file's folder, so the result does not depend
    // on the process's working directory. An empty name stays empty and is reported when the
    // outputs are written.
    const QString file = E.Text("ReportFileName").trimmed();
    if (!file.isEmpty())
        R.RepFileName = QDir::isAbsolutePath(file) ? QDir::cleanPath(file) : QDir(Folder).absoluteFilePath(file);
    // Lower case here lets the writers compare with "csv", "pdf", "bmp" and "jpg" directly.
    R.RepFileType = E.Text("ReportFileType").trimmed().toLower();
    const QString delim = E.Text("ReportDelimiter");
    // Only the first character of a given delimiter counts, and it is not trimmed, so a tab or a
    // space can be given. The same holds for the decimal separator below.
    R.RepDelim = delim.isEmpty() ? FormatSettings().ListSeparator : delim.at(0);
    const QString dec = E.Text("ReportDecimalSeparator");
    R.RepDecimalSeparator = dec.isEmpty() ? FormatSettings().DecimalSeparator : dec.at(0);
    TExtCondCalc* ext = GetExtCondCalc();
    if (ReadsDates(id)) {
        // Without a date in the file the calculation's own period is used, or 0 when there is no
        // calculation object. A date that is present but cannot be read raises.
        R.RepStart = E.Has("ReportStartDate") ? OutputDateValue(E.Text("ReportStartDate"), dateFormat)
                                              : (ext ? ext->CalcStartTime() : 0);
        R.RepEnd = E.Has("ReportEndDate") ? OutputDateValue(E.Text("ReportEndDate"), dateFormat)
                                          : (ext ? ext->CalcEndTime() : 0);
    }
    if (ReadsResolution(id)) {
        TProjectIDCalc* pid = GetProjectIDCalc();
        const bool operation = pid && pid->GetData() && pid->GetData()->OperationModuleSelected();
        // The default depends on the selected module: hours with operation, months otherwise. An
        // unknown word leaves this default in place without a message.
        R.RepResolution = operation ? rHour : rMonth;
        const QString r = E.Text("ReportResolution").trimmed().toLower();
        static const std::array<std::pair<const char*, TResolution>, 6> words{
            {{"year", rYear}, {"month", rMonth}, {"day", rDay}, {"hour", rHour}, {"quarterhour", rQuarter}, {"step", rStep}}};
        for (const auto& [word, res] : words)
            if (r == QLatin1String(word)) R.RepResolution = res;
    }
    // Id 176 gets energy here and is not in ReadsDataUnit, so it is always exported as energy. For
    // 0 and 100 the element may replace this default; an unknown word keeps it.
    if (id == 0 || id == 100 || id == 175 || id == 176) R.RepDataUnit = dEnergy;
    if (ReadsDataUnit(id)) {
        const QString u = E.Text("ReportDataUnit").trimmed();
        if (u.compare(QLatin1String("Power"), Qt::CaseInsensitive) == 0) R.RepDataUnit = dPower;
        if (u.compare(QLatin1String("Energy"), Qt::CaseInsensitive) == 0) R.RepDataUnit = dEnergy;
    }
    R.RepResource = E.Text("ReportResource").trimmed();
    // The file counts years from 1 and the record from 0, so "3" gives index 2. "ReportYear" goes
    // before the start date; an index below 0 from the date is raised to 0. With neither element
    // the record's default stays.
    if (E.Has("ReportYear"))
        R.RepYearNdx = WholeNumber(QStringLiteral("ReportYear"), E.Text("ReportYear")) - 1;
    else if (E.Has("ReportStartDate") && ext)
        // The ids that take no dates still take their year from the date given.
        R.RepYearNdx = std::max(
            0, ext->YearNdx(ReadsDates(id) ? R.RepStart : OutputDateValue(E.Text("ReportStartDate"), dateFormat)));
    return true;
}

TOutputDataElements ReadFromStream(QXmlStreamReader& X, const QString& Folder)
{
    TOutputDataElements out;
    // To the document element, then its first child named "OutputDataElements".
    while (!X.atEnd() && !X.isStartElement()) X.readNext();
    bool found = false;
    // Other children of the document element are skipped with all their contents, so the rest of
    // the command file may hold anything well-formed.
    while (!found && X.readNextStartElement()) {
        if (X.name() == QLatin1String("OutputDataElements"))
            found = true;
        else
            X.skipCurrentElement();
    }
    if (found) {
        int32_t position = 0;
        // The name of an output's element is not looked at: each child counts as one output, and
        // positions run from 1.
        while (X.readNextStartElement()) {
            ++position;
            TOutputElements e;
            while (X.readNextStartElement()) {
                const QString name = X.name().toString();
                // Child elements are allowed and their text joined in; with the reader's default
                // behaviour a nested element would be a parse error.
                e.Items.append({name, X.readElementText(QXmlStreamReader::IncludeChildElements)});
            }
            TRepDefRec r;
            QString error;
            // An unknown report name ends the reading at once. The records before it stay in the
            // result, but Ok is false, so callers must test Ok before using them.
            if (!FillRecord(e, Folder, position, r, out.NeedsAllAlternatives, error)) {
                out.Ok = false;
                out.Error = error;
                return out;
            }
            out.Records.push_back(r);
        }
    }
    // A parse error only makes readNextStartElement answer false, which looks like the end of the
    // section. Without this test a damaged file would pass for one with fewer outputs.
    if (X.hasError())
        throw Exception(QStringLiteral("The command file is no XML document: %1 (line %2, column %3)")
                            .arg(X.errorString())
                            .arg(X.lineNumber())
                            .arg(X.columnNumber()));
    return out;
}

// Hands over raw bytes and not a QString, so that the XML reader itself picks the encoding from
// the file's declaration.
QByteArray ReadCommandFileBytes(const QString& XMLFileName)
{
    QFile f;
    if (!OpenFileForReading(f, XMLFileName)) throw Exception(QStringLiteral("Cannot read the command file %1").arg(XMLFileName));
    return f.readAll();
}

// Messages are dropped when the context has no Log function.
void Say(const TXmlOutputContext& C, const QString& Text, TXmlOutputEvent Kind)
{
    if (C.Log) C.Log(Text, Kind);
}

// Puts the bytes of a file written aside into place: the target is replaced only
// when written completely.
void PutInPlace(const QString& Written, const QString& Target)
{
    QDir().mkpath(QFileInfo(Target).absolutePath());
    try {
        // The reason of a file error is wrapped into an Exception naming the target, the type
        // GenerateOutputFilesXMLMod logs.
        CopyWholeFile(Written, Target);
    } catch (const EWholeFileError& e) {
        throw Exception(QStringLiteral("Not able to save file: %1 (%2)").arg(Target, e.Reason()));
    }
}

// The copy-as-data table written with its own delimiter; a file problem is raised.
class TOutputTable : public TReportClipBoardData {
public:
    QString Problem;

protected:
    // Keeps the text for WriteReportTable, which raises it after the writing call has returned.
    void ReportFileProblem(const QString& text) override { Problem = text; }
};

void WriteReportTable(const TReportClipBoardData& Table, const QString& Target)
{
    // The lines are copied into a table of the class above, since the report's own table is const
    // and would not record a problem in this way.
    TOutputTable t;
    t.delim = Table.delim;
    for (const QString& line : Table.Lines()) t.AddLine(line);
    t.CopytoTextFile(Target);
    if (!t.Problem.isEmpty()) throw Exception(t.Problem);
}

// Restores a value when the output is done, also when it raises.
template <class T>
class TKeep {
public:
    // Holds a reference, so the guarded value must outlive this object. Copying is deleted because
    // a second destructor would write the old value back again, perhaps over a later change.
    TKeep(T& Ref) : FRef(Ref), FOld(Ref) {}
    ~TKeep() { FRef = FOld; }
    TKeep(const TKeep&) = delete;
    TKeep& operator=(const TKeep&) = delete;

private:
    T& FRef;
    T FOld;
};

// The same idea for the format settings, which are put back through SetFormatSettings and not
// through a reference.
class TKeepFormat {
public:
    TKeepFormat() : FOld(FormatSettings()) {}
    ~TKeepFormat() { SetFormatSettings(FOld); }
    TKeepFormat(const TKeepFormat&) = delete;
    TKeepFormat& operator=(const TKeepFormat&) = delete;

private:
    TFormatSettings FOld;
};

// Answers false, after a message, when only this output is skipped. Raising is stronger: it ends
// the whole run in GenerateOutputFilesXMLMod, as for a duration curve without a resource or a file
// that cannot be saved.
bool WritePicture(const TXmlOutputContext& C, TKVBaseReportForm& Form, const TRepDefRec& R)
{
    if (R.RepBaseID == 400 && R.RepResource.isEmpty())
        throw Exception(QStringLiteral("ReportResource is missing for the duration curve (output %1)").arg(R.Position));
    // Only these two spellings are known: "jpeg" or an empty type ends in the warning below.
    const char* format = R.RepFileType == QLatin1String("bmp")   ? "BMP"
                         : R.RepFileType == QLatin1String("jpg") ? "JPG"
                                                                 : nullptr;
    if (!format) {
        Say(C,
            QStringLiteral("Output %1: a picture is written as \"bmp\" or \"jpg\", not as \"%2\"; %3 is not written")
                .arg(R.Position)
                .arg(R.RepFileType, R.RepFileName),
            TXmlOutputEvent::Warning);
        return false;
    }
    // The hook is empty until some part of the program with windows sets it.
    const TXmlOutputPictureFunc& take = XmlOutputPictureHook();
    if (!take) {
        Say(C, QStringLiteral("Output %1: pictures need the program's windows; %2 is not written").arg(R.Position).arg(R.RepFileName),
            TXmlOutputEvent::Error);
        return false;
    }
    const QImage image = take(Form, R);
    if (image.isNull()) {
        Say(C, QStringLiteral("Output %1: report %2 gives no picture; %3 is not written")
                   .arg(R.Position)
                   .arg(R.RepBaseID)
                   .arg(R.RepFileName),
            TXmlOutputEvent::Error);
        return false;
    }
    QDir().mkpath(QFileInfo(R.RepFileName).absolutePath());
    try {
        TWholeFileWriter out(R.RepFileName);
        if (!image.save(&out.Device(), format))
            throw Exception(QStringLiteral("Not able to save file: %1 (the picture could not be encoded)").arg(R.RepFileName));
        // Reached only when the whole image was encoded; a failed save leaves by the exception
        // above without a commit.
        out.Commit();
    } catch (const EWholeFileError& e) {
        throw Exception(QStringLiteral("Not able to save file: %1 (%2)").arg(R.RepFileName, e.Reason()));
    }
    return true;
}

bool WriteExport(TKVMain& Alt, const TRepDefRec& R, const QString& Aside)
{
    // An export id has no form of its own; it borrows the one that holds the data: 0 uses report
    // 300, 176 uses 175, and 10001 uses 10000.
    const int32_t reportId = R.RepBaseID == 0 ? 300 : R.RepBaseID == 176 ? 175 : 10000;
    TKVBaseReportForm* form = Alt.ReportFormByID(reportId);
    if (!form) throw Exception(QStringLiteral("Output %1: the report %2 is not available").arg(R.Position).arg(reportId));
    // Construct gives the shared configuration set back to its defaults, so nothing of an earlier
    // export carries over into this one.
    TExportConfig& cfg = TExportConfig::Construct();
    cfg.DataResolution = R.RepResolution;
    cfg.DataUnit = R.RepDataUnit;
    cfg.ExportFileSaveName = Aside;
    cfg.DataListSeparator = R.RepDelim;
    cfg.DecimalChar = R.RepDecimalSeparator;
    cfg.DataDestination = ddFile;
    // Data the form already holds is freed first, so that GetData runs again with the
    // configuration just set.
    if (form->GotData()) form->FreeData();
    try {
        form->GetData(false, true);
    } catch (...) {
        TExportConfig::Construct();
        throw;
    }
    // Back to the defaults: the export commands of the windows start from them.
    TExportConfig::Construct();
    // The name Aside is used by this output alone, so a file found here was written by this
    // export.
    if (!QFileInfo::exists(Aside))
        throw Exception(QStringLiteral("Output %1: the export of report %2 wrote nothing").arg(R.Position).arg(reportId));
    PutInPlace(Aside, R.RepFileName);
    return true;
}

// The cell delimiter of a report's table as the job writes it: a tab, and for "csv" the
// output's delimiter (a tab there becomes ";").
QChar ReportTableDelimiter(const TRepDefRec& R)
{
    if (R.RepFileType != QLatin1String("csv")) return QLatin1Char('\t');
    return R.RepDelim == QLatin1Char('\t') ? QLatin1Char(';') : R.RepDelim;
}

bool WriteReport(TKVBaseReportForm& Form, const TRepDefRec& R, const QString& Aside)
{
    const bool pdf = R.RepFileType == QLatin1String("pdf");
    {
        // The guards live in this inner block, so settings, delimiter and preview file name are
        // back before the PDF is copied, and also when GetData raises.
        TKeepFormat keepFormat;
        TFormatSettings fs = FormatSettings();
        fs.DecimalSeparator = R.RepDecimalSeparator;
        // A null character means no grouping, so that large numbers are not split by a separator
        // that might equal the cell delimiter.
        fs.ThousandSeparator = QChar();
        SetFormatSettings(fs);
        TKeep<QChar> keepDelim(ReportServices().XMLReportOutputDelimiter);
        ReportServices().XMLReportOutputDelimiter = ReportTableDelimiter(R);
        TKeep<QString> keepFile(ReportPreviewInputFileName());
        // Names the file the PDF goes to. For a table it is emptied, so that a name left from
        // elsewhere is not used.
        ReportPreviewInputFileName() = pdf ? Aside : QString();
        // The year must be set before GetData, which builds the report from it.
        Form.SetYearNdx(R.RepYearNdx);
        if (Form.GotData()) Form.FreeData();
        Form.GetData(true, true);
        Form.SetGotData(true);
        // Each type other than "pdf", also an empty one, is written as a text table, straight to
        // the target and while the output's format still holds.
        if (!pdf) {
            const TReportClipBoardData* table = Form.ClipBoardData();
            if (!table) throw Exception(QStringLiteral("Output %1: report %2 has no table").arg(R.Position).arg(R.RepBaseID));
            WriteReportTable(*table, R.RepFileName);
        }
    }
    SetCurrentClipBoardData(nullptr);
    if (pdf) {
        if (!QFileInfo::exists(Aside))
            throw Exception(QStringLiteral("Output %1: report %2 wrote no PDF").arg(R.Position).arg(R.RepBaseID));
        PutInPlace(Aside, R.RepFileName);
    }
    return true;
}

}  // namespace

// An id not listed counts as a report; if the alternative has no form for it, the writing step
// says so. Neighbouring ids can differ: 175 is a picture, while 176 is an export.
TXmlOutputKind XmlOutputKindOfID(int32_t BaseID)
{
    switch (BaseID) {
    case 100: case 175: case 400: case 401: case 410: case 420: case 10020: case 20090:
    case 10222010: case 10222020: case 10222030:
        return TXmlOutputKind::Picture;
    case 0: case 176: case 10001:
        return TXmlOutputKind::DataExport;
    default:
        return TXmlOutputKind::Report;
    }
}

// Gives -1 for an unknown name. 0 is a real id, so callers must test for a value below 0.
int32_t ReportNameToBaseID(const QString& Name)
{
    const QString n = Name.trimmed();
    for (const TNamedReport& r : kReportNames)
        if (n.compare(QLatin1String(r.Name), Qt::CaseInsensitive) == 0) return r.ID;
    return -1;
}

// The folder is needed because a text has no place of its own from which relative report file
// names could be resolved.
TOutputDataElements ReadOutputDataElementsFromText(const QString& XmlText, const QString& CommandFileFolder)
{
    QXmlStreamReader x(XmlText);
    return ReadFromStream(x, CommandFileFolder);
}

TOutputDataElements ReadOutputDataElements(const QString& XMLFileName)
{
    const QByteArray bytes = ReadCommandFileBytes(XMLFileName);
    QXmlStreamReader x(bytes);
    return ReadFromStream(x, QFileInfo(XMLFileName).absolutePath());
}

TOutputDataElements ReadOutputDataElements(const QDomDocument& Doc, const QString& CommandFileFolder)
{
    // The indent -1 adds no white space, so the element texts reach the reader as they are in the
    // document.
    return ReadOutputDataElementsFromText(Doc.toString(-1), CommandFileFolder);
}

bool OutputNeedsAllAlternatives(const QString& XMLFileName)
{
    return ReadOutputDataElements(XMLFileName).NeedsAllAlternatives;
}

// Answers whether some output uses this alternative, so that others need not be calculated. With
// outputs for "" and "Gas", index 0 and the alternative named "gas" answer true.
bool AlternativeNeedsCalculation(const TOutputDataElements& Outputs, int32_t AlternativeIndex)
{
    if (Outputs.NeedsAllAlternatives) return true;
    TKVMainList& list = KVMainList();
    // An index outside the list gives an empty name. It matches no record, because records with an
    // empty name are taken as the reference first.
    const QString name =
        AlternativeIndex >= 0 && AlternativeIndex < list.Count() ? list.Items(AlternativeIndex)->GetAltName() : QString();
    for (const TRepDefRec& r : Outputs.Records) {
        if (IsReferenceName(r.RepAltName)) {
            if (AlternativeIndex == 0) return true;
        } else if (AlternativeIndex > 0 && r.RepAltName.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Reads and parses the file on each call; for a loop over alternatives, read once and use the
// overload above.
bool AlternativeNeedsCalculation(const QString& XMLFileName, int32_t AlternativeIndex)
{
    return AlternativeNeedsCalculation(ReadOutputDataElements(XMLFileName), AlternativeIndex);
}

namespace {
// The same file by its real path where it exists (links, "..", a folder named twice).
QString SameFileKey(const QString& File)
{
    // canonicalFilePath is empty for a file that does not exist, as an output often does not yet;
    // the cleaned absolute path then serves as the key.
    const QFileInfo fi(File);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}
}  // namespace

// An empty answer means no objection; otherwise it is the message to show. It writes nothing, and
// is meant to come before the outputs, which would replace a kept file of the same path. A command
// file that cannot be read raises.
QString CheckOutputDataElements(const QString& XMLFileName, const TXmlKeptFiles& Kept)
{
    const TOutputDataElements o = ReadOutputDataElements(XMLFileName);
    if (!o.Ok) return o.Error;
    for (const TRepDefRec& r : o.Records) {
        if (r.RepFileName.isEmpty()) continue;
        const QString target = SameFileKey(r.RepFileName);
        for (const TXmlKeptFile& k : Kept)
            if (!k.File.isEmpty() && SameFileKey(k.File) == target)
                return QStringLiteral("Output %1: ReportFileName \"%2\" is %3; no output is written")
                    .arg(r.Position)
                    .arg(r.RepFileName, k.What);
    }
    return QString();
}

// One function object for the whole program, returned by reference so that a caller can both set
// and test it.
TXmlOutputPictureFunc& XmlOutputPictureHook()
{
    static TXmlOutputPictureFunc hook;
    return hook;
}

int32_t GenerateOutputFilesXMLMod(const QString& XMLFileName, const TXmlOutputContext& Context)
{
    return GenerateOutputFilesXMLMod(ReadOutputDataElements(XMLFileName), Context);
}

// Returns the number of files written. Skipped outputs are logged and the run goes on; an
// exception ends it, is passed on to the caller, and leaves the files already written in place.
int32_t GenerateOutputFilesXMLMod(const TOutputDataElements& Outputs, const TXmlOutputContext& Context)
{
    // Tested before any program state is touched, so this way out needs no clean-up.
    if (!Outputs.Ok) {
        Say(Context, Outputs.Error + QStringLiteral("; no output is written"), TXmlOutputEvent::Error);
        return 0;
    }
    TSettings* settings = Settings();
    const bool wasCmd = KXAppContext().XMLModCMD();
    if (Context.SetIsCalculating) Context.SetIsCalculating(true);
    KXAppContext().SetXMLModCMD(true);
    if (settings) settings->XMLModReport = true;
    TKVMain* before = CurrentKVMain();
    // Must run once on every way out below. The command flag returns to its earlier value, while
    // XMLModReport is simply switched off. The earlier alternative is made current again only if
    // it is still in the list.
    auto done = [&] {
        if (settings) settings->XMLModReport = false;
        KXAppContext().SetXMLModCMD(wasCmd);
        if (Context.SetIsCalculating) Context.SetIsCalculating(false);
        if (before && KVMainList().IndexOf(before) >= 0) SetCurrentKVMain(before);
    };
    int32_t written = 0;
    try {
        // Deleted with its contents when the try block is left, so a finished file must be copied
        // to its target before that.
        QTemporaryDir aside;
        if (!aside.isValid())
            throw Exception(QStringLiteral("No temporary folder for the outputs in \"%1\": %2")
                                .arg(QDir::tempPath(), aside.errorString()));
        for (const TRepDefRec& r : Outputs.Records) {
            TKVMain* alt = AlternativeNamed(r.RepAltName);
            if (!alt) throw Exception(r.RepAltName + QStringLiteral(" not found"));
            // FailedAlternatives holds list indexes, with 0 for the reference. Leaving the output
            // out avoids a report built on results that are not there.
            if (Context.FailedAlternatives.contains(KVMainList().IndexOf(alt))) {
                Say(Context,
                    QStringLiteral("Output %1 (%2) is left out: the calculation of the alternative \"%3\" did not succeed")
                        .arg(r.Position)
                        .arg(r.RepFileName, alt->GetAltName()),
                    TXmlOutputEvent::Error);
                continue;
            }
            SetCurrentKVMain(alt);
            if (r.RepFileName.isEmpty()) {
                Say(Context, QStringLiteral("Output %1 has no ReportFileName; nothing is written").arg(r.Position),
                    TXmlOutputEvent::Warning);
                continue;
            }
            // The position keeps the names apart, also when two outputs share a type: the third
            // output as PDF becomes "output3.pdf".
            const QString temp = QDir(aside.path()).filePath(QStringLiteral("output%1.%2").arg(r.Position).arg(
                                     r.RepFileType.isEmpty() ? QStringLiteral("txt") : r.RepFileType));
            bool ok = false;
            const TXmlOutputKind kind = XmlOutputKindOfID(r.RepBaseID);
            if (kind == TXmlOutputKind::DataExport) {
                ok = WriteExport(*alt, r, temp);
            } else {
                TKVBaseReportForm* form = alt->ReportFormByID(r.RepBaseID);
                if (!form) {
                    // Listed in the register without a window of its own yet, or not listed.
                    Say(Context,
                        QStringLiteral("Output %1: report %2 is not available in this program; %3 is not written")
                            .arg(r.Position)
                            .arg(r.RepBaseID)
                            .arg(r.RepFileName),
                        TXmlOutputEvent::Error);
                } else if (kind == TXmlOutputKind::Picture) {
                    ok = WritePicture(Context, *form, r);
                } else {
                    ok = WriteReport(*form, r, temp);
                }
            }
            if (TStatusMsg* status = GetStatusMsg()) status->Hide();
            if (ok) {
                ++written;
                Say(Context, r.RepFileName + QStringLiteral(" written"), TXmlOutputEvent::InfoSilent);
            }
        }
    } catch (const Exception& e) {
        // Logged before the state is put back, then raised again so that the caller learns of the
        // failure too. Other exception types are passed on without a message.
        Say(Context, e.Message(), TXmlOutputEvent::Error);
        done();
        throw;
    } catch (...) {
        done();
        throw;
    }
    done();
    return written;
}

}  // namespace kx
