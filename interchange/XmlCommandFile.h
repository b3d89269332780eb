// XML command files: a batch job names a project, the changes to make in it, the
// outputs to write and whether to calculate, save and keep spooling. This header holds
// what every part of a job reads: the document, its "Head", the alternatives by name,
// date-time values and the job's logging set-up. The input changes are
// XmlCommandFileInput.h, the series files XmlCommandFileSeries.h, the course of a job
// XmlCommandFileJob.h.
#pragma once

#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtXml/QDomDocument>

#include <functional>

namespace kx {

class TKVMain;

// A command file that cannot be read or whose head cannot be used; the message names
// the file and, for XML that is not well-formed, the line and column.
class EXmlCommandError : public Exception {
public:
    using Exception::Exception;
};

// Where every message of a job goes (kind as the event function takes it).
using TXmlJobReport = std::function<void(const QString& Text, TEventType Kind)>;

// Numbers of command files: "." decimals, no thousands separator.
const TFormatSettings& XmlInvariantFormat();

// The command file parsed; raises EXmlCommandError naming the file (and line and
// column when the XML is not well-formed).
QDomDocument LoadCommandDocument(const QString& XMLFileName);

// The first child element of the document element with that exact name (null: none).
QDomElement CommandSection(const QDomDocument& Doc, const QString& Name);

// The folder part of a path: up to and including its last "/" (empty: none).
QString FolderPart(const QString& Path);

// "true"/"false" in any case, or a number (0 false); else EConvertError.
bool XmlBooleanValue(const QString& Text, const QString& ElementName);

// The head of a command file, as tabled for "Head".
struct TXmlCommandHead {
    QString ProjectFile;    // "KalorimaxDataFile", completed with the command file's folder
    bool Calculate = true;
    bool Save = false;
    QString SaveAs;
    bool Spool = false;
    // A project that holds data fields this version does not know (saved by a newer
    // one) loses them when saved: only saved when the head says it may.
    bool DropUnknownDataFields = false;
    QString SpoolPath;      // the spool folder (only meaningful when Spool)
    TLoggingType LoggingType = ltNologging;
    QString LogFilePath;    // the log folder; empty: the project file's folder
    // The file the project is saved to: the project file's folder and SaveAs, or the
    // project file itself.
    QString SaveTarget() const;
};

// A file that no output of a job may write over, and what it is to the job ("the
// job's project", "a series file the job reads", ...).
struct TXmlKeptFile {
    QString File;
    QString What;
};
using TXmlKeptFiles = QList<TXmlKeptFile>;

// Reads "Head" and checks the sections the job needs ("InputDataElements" always,
// "OutputDataElements" when the job calculates). Raises EXmlCommandError or
// EConvertError with a message naming the element; nothing is changed before.
TXmlCommandHead ReadCommandFile(const QString& XMLFileName);
TXmlCommandHead ReadCommandHead(const QDomDocument& Doc, const QString& XMLFileName);

// True when "OutputDataElements" holds at least one element.
bool HasOutputDataElements(const QString& XMLFileName);
bool HasOutputDataElements(const QDomDocument& Doc);

// An empty name, "Reference" or "Referenz": the first alternative; otherwise the first
// further alternative of that name (any letter case). None: Report gets the error
// Name + " not found" and the answer is nullptr.
TKVMain* FindAlternativeByName(const QString& Name, const TXmlJobReport& Report);

// A date-time value of a command file or an XML series file. FormatText's first
// blank-separated part picks the date separator ("." then "-" then "/", a later match
// winning). The text is read with the user's conventions (UserDefault), then ISO
// 8601, then with Program (its short date format and the picked separator), then as
// a day number with "." decimals; anything else raises EConvertError. No process-wide
// setting is changed.
TDateTime XmlValueToDateTime(const QString& Value, const QString& FormatText, const TFormatSettings& Program,
                             const TFormatSettings& UserDefault);
TDateTime XmlValueToDateTime(const QString& Value, const QString& FormatText);

// The job's logging: with a logging type other than "NoLogging" the log file is
// "<folder>/log_<yyyymmddhhmmss>_<project name>.csv" (folder: LogFolder, else the
// project file's folder). Sets the logging type and the log file of the application
// context and answers the log file (empty with "NoLogging").
QString SetUpXMLJobLogging(TLoggingType LoggingType, const QString& LogFolder, const QString& ProjectFile,
                           TDateTime Now);

}  // namespace kx
