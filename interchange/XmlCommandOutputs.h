// The output section of an XML command file ("OutputDataElements"): what a batch job
// writes after calculating (printed reports as PDF or delimited text, pictures of the
// result charts, the energy-conversion, transmission and economy exports), and which
// alternatives it has to calculate for that.
//
// The job's course (reading the head, changing data, calculating, saving) lives with
// the command-file job; it calls, in this order:
//   1. CheckOutputDataElements before any calculation: an unknown report name stops
//      the outputs before anything is calculated or written;
//   2. AlternativeNeedsCalculation for each alternative;
//   3. GenerateOutputFilesXMLMod after the calculation.
#pragma once

#include "document/KXSingletons.h"
#include "interchange/XmlCommandFile.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <functional>
#include <vector>

class QDomDocument;

namespace kx {

class TKVBaseReportForm;

// One output of the section, every field zero or empty unless its element says more.
struct TRepDefRec {
    int32_t RepBaseID = 0;
    QString RepFileName;  // absolute: a bare name lies in the command file's folder
    QString RepFileType;  // "pdf", "csv", "bmp", "jpg" or any other word, lower case
    QChar RepDelim;
    TDateTime RepStart = 0;
    TDateTime RepEnd = 0;
    int32_t RepYearNdx = 0;
    QChar RepDecimalSeparator;
    TResolution RepResolution = rYear;
    TDataUnit RepDataUnit = dPower;
    QString RepAltName;
    QString RepResource;
    // Where the output stands among the section's children (1 = first), for messages.
    int32_t Position = 0;
};

enum class TXmlOutputKind { Picture, DataExport, Report };
// The kind of output a report base id gives.
TXmlOutputKind XmlOutputKindOfID(int32_t BaseID);

// The report base id of a report name (trimmed, any letter case), or -1.
int32_t ReportNameToBaseID(const QString& Name);

// The parsed section. Ok false: a report name is not known; Error then says which and
// at which position, and Records holds only what came before it.
struct TOutputDataElements {
    bool Ok = true;
    QString Error;
    std::vector<TRepDefRec> Records;
    // Some "ReportBaseID" holds a report name whose id is 22000 or more (a comparison of
    // every alternative); numeric ids do not count.
    bool NeedsAllAlternatives = false;
};

// Reads the section of a command file: a file name, an XML text or a parsed document.
// Defaults taken from the project (calculation start and end, the year index, the
// resolution by module, the program's decimal separator) are those of the current
// alternative at the time of the call. A file that cannot be read or parsed raises.
TOutputDataElements ReadOutputDataElements(const QString& XMLFileName);
TOutputDataElements ReadOutputDataElementsFromText(const QString& XmlText, const QString& CommandFileFolder);
TOutputDataElements ReadOutputDataElements(const QDomDocument& Doc, const QString& CommandFileFolder);

bool OutputNeedsAllAlternatives(const QString& XMLFileName);
// Whether the job must calculate the alternative at this index of the project list:
// every one when the outputs compare all alternatives; else the reference (index 0)
// for an output without "AltName" (or "Reference"/"Referenz"), and any alternative an
// "AltName" names (any letter case).
bool AlternativeNeedsCalculation(const QString& XMLFileName, int32_t AlternativeIndex);
bool AlternativeNeedsCalculation(const TOutputDataElements& Outputs, int32_t AlternativeIndex);

// Empty when the section can be written; else the error (the unknown name and its
// position, or an output that would write over one of the Kept files). To be called
// before the job calculates.
QString CheckOutputDataElements(const QString& XMLFileName, const TXmlKeptFiles& Kept = {});

// The kinds of the job's messages, in the order of the program's event types
// (information, warning, error, silent information).
enum class TXmlOutputEvent : int32_t { Info = 0, Warning = 1, Error = 2, InfoSilent = 3 };

struct TXmlOutputContext {
    // Every message of the outputs; empty: dropped.
    std::function<void(const QString& Text, TXmlOutputEvent Kind)> Log;
    // The main window's "a job calculates or writes" mark, set while the outputs run.
    std::function<void(bool Busy)> SetIsCalculating;
    // Alternatives (indexes of the project list) whose calculation did not succeed:
    // their outputs are left out, each named as an error, so no table of zeros is
    // written as a result.
    QList<int32_t> FailedAlternatives;
};

// The picture of a chart report (production and transmission graphics, duration
// curves, the economy graphics, the layout), 1000 by 800 pixels, taken by the windows
// layer; a null image when the window cannot give one. Empty without windows.
using TXmlOutputPictureFunc = std::function<QImage(TKVBaseReportForm& Form, const TRepDefRec& Rec)>;
TXmlOutputPictureFunc& XmlOutputPictureHook();

// Writes every output of the section, in order, each file complete or not at all
// (written aside and put in place when whole). An unknown report name writes nothing.
// Gives the number of files written; an error that ends the job (an "AltName" that
// names no alternative, a duration curve without "ReportResource", a file that cannot
// be written) is logged and raised. Sets the settings' XMLModReport (and XMLModCMD,
// when the caller has not) while it runs.
int32_t GenerateOutputFilesXMLMod(const QString& XMLFileName, const TXmlOutputContext& Context = {});
int32_t GenerateOutputFilesXMLMod(const TOutputDataElements& Outputs, const TXmlOutputContext& Context = {});

}  // namespace kx
