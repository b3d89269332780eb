/*
 * Turns the command file of a batch job into a checked head record and supplies the readers that
 * applying its changes relies on. The file is parsed into a document, and the head reader takes
 * its values from that document, raising an exception when a required element is missing or a
 * value cannot be used. Alternative names, dates and booleans are resolved by small functions that
 * keep no state of their own. Only the logging set-up writes shared state: the logging type and
 * the log file name of the application context.
 */
#include "interchange/XmlCommandFile.h"

#include "document/KVMain.h"
#include "platform/files/FileNames.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace kx {

namespace {

// The text of a head element that is present; an empty one is a conversion error.
QString RequiredText(const QDomElement& E, const QString& Name)
{
    // An element that is present but empty is refused here, whereas an absent optional element
    // leaves its default in place; callers therefore test for null before they ask for the text.
    const QString t = E.text();
    if (t.isEmpty()) throw EConvertError(QStringLiteral("Head/%1 is empty").arg(Name));
    return t;
}

}  // namespace

const TFormatSettings& XmlInvariantFormat()
{
    static const TFormatSettings fs = TFormatSettings::Invariant();
    return fs;
}

QDomDocument LoadCommandDocument(const QString& XMLFileName)
{
    // By its bytes: a name that is no UTF-8 is found as well.
    QFile f;
    QString why;
    if (!OpenFileForReading(f, XMLFileName, &why))
        throw EXmlCommandError(QStringLiteral("Cannot open the command file \"%1\": %2").arg(XMLFileName, why));
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(&f, &message, &line, &column))
        throw EXmlCommandError(QStringLiteral("The command file \"%1\" is not well-formed XML: %2 (line %3, column %4)")
                                   .arg(XMLFileName, message)
                                   .arg(line)
                                   .arg(column));
    return doc;
}

QDomElement CommandSection(const QDomDocument& Doc, const QString& Name)
{
    // A null document element yields a null child, so callers need just one isNull test. The name
    // of the document element itself is not checked.
    return Doc.documentElement().firstChildElement(Name);
}

QString FolderPart(const QString& Path)
{
    // Only "/" separates folders: "/jobs/a.xml" gives "/jobs/" and "a.xml" gives an empty text.
    // The slash is kept so that a file name can be appended directly.
    const qsizetype p = Path.lastIndexOf(QLatin1Char('/'));
    return p < 0 ? QString() : Path.left(p + 1);
}

bool XmlBooleanValue(const QString& Text, const QString& ElementName)
{
    const QString t = Text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    double v = 0;
    // Any number other than zero counts as true, so "0.0" is false and "2" is true. An empty text
    // skips the number test and ends in the error.
    if (!t.isEmpty() && TryStrToFloat(t, v, XmlInvariantFormat())) return v != 0;
    throw EConvertError(QStringLiteral("%1: '%2' is not a valid boolean value").arg(ElementName, Text));
}

QString TXmlCommandHead::SaveTarget() const
{
    // SaveAs has no effect without Save. It is appended to the project's folder: "/p/a.dat" with
    // "b.dat" gives "/p/b.dat".
    if (!Save || SaveAs.isEmpty()) return ProjectFile;
    return FolderPart(ProjectFile) + SaveAs;
}

TXmlCommandHead ReadCommandHead(const QDomDocument& Doc, const QString& XMLFileName)
{
    const QDomElement head = CommandSection(Doc, QStringLiteral("Head"));
    if (head.isNull()) throw EXmlCommandError(QStringLiteral("\"%1\" has no element \"Head\"").arg(XMLFileName));
    TXmlCommandHead h;
    const QDomElement project = head.firstChildElement(QStringLiteral("KalorimaxDataFile"));
    if (project.isNull())
        throw EXmlCommandError(QStringLiteral("\"%1\": \"Head\" has no element \"KalorimaxDataFile\"").arg(XMLFileName));
    h.ProjectFile = RequiredText(project, QStringLiteral("KalorimaxDataFile"));
    const QString commandFolder = QFileInfo(XMLFileName).absolutePath() + QLatin1Char('/');
    // Just a bare file name is completed; "sub/a.dat" already has a folder part and stays as
    // written.
    if (FolderPart(h.ProjectFile).isEmpty()) h.ProjectFile = commandFolder + h.ProjectFile;

    // An absent element gives the default, while a present one must hold a valid boolean: a
    // misspelt value raises an error instead of quietly running the job with the default.
    auto boolean = [&head](const char* Name, bool Default) {
        const QDomElement e = head.firstChildElement(QLatin1String(Name));
        if (e.isNull()) return Default;
        return XmlBooleanValue(RequiredText(e, QLatin1String(Name)), QStringLiteral("Head/") + QLatin1String(Name));
    };
    h.Calculate = boolean("Calculate", true);
    h.Save = boolean("Save", false);
    h.Spool = boolean("Spool", false);
    h.DropUnknownDataFields = boolean("DropUnknownDataFields", false);
    if (const QDomElement e = head.firstChildElement(QStringLiteral("SaveAs")); !e.isNull())
        h.SaveAs = RequiredText(e, QStringLiteral("SaveAs"));
    if (h.Spool) {
        // The text is cut after its last "/", so a folder must end with one to be used whole:
        // "/out/run/" stays, "/out/run" gives "/out/".
        const QDomElement e = head.firstChildElement(QStringLiteral("SpoolPath"));
        // An empty element counts as absent.
        h.SpoolPath = e.isNull() || e.text().isEmpty() ? commandFolder : FolderPart(e.text());
    }
    if (const QDomElement e = head.firstChildElement(QStringLiteral("LoggingType")); !e.isNull()) {
        // Any text other than the two names compared below means no logging; it raises no error.
        const QString t = RequiredText(e, QStringLiteral("LoggingType")).trimmed();
        if (t.compare(QLatin1String("LoggingAndOnScreenMessages"), Qt::CaseInsensitive) == 0)
            h.LoggingType = ltLoggingAndOnScreenMessages;
        else if (t.compare(QLatin1String("OnlyLogging"), Qt::CaseInsensitive) == 0)
            h.LoggingType = ltOnlyLogging;
        else
            h.LoggingType = ltNologging;
    }
    if (const QDomElement e = head.firstChildElement(QStringLiteral("LogFilePath")); !e.isNull())
        h.LogFilePath = FolderPart(RequiredText(e, QStringLiteral("LogFilePath")));

    // The section has to exist even when the job changes nothing; an empty element satisfies this
    // check.
    if (CommandSection(Doc, QStringLiteral("InputDataElements")).isNull())
        throw EXmlCommandError(QStringLiteral("\"%1\" has no element \"InputDataElements\"").arg(XMLFileName));
    if (h.Calculate && CommandSection(Doc, QStringLiteral("OutputDataElements")).isNull())
        throw EXmlCommandError(
            QStringLiteral("\"%1\" calculates but has no element \"OutputDataElements\"").arg(XMLFileName));
    return h;
}

TXmlCommandHead ReadCommandFile(const QString& XMLFileName)
{
    return ReadCommandHead(LoadCommandDocument(XMLFileName), XMLFileName);
}

bool HasOutputDataElements(const QDomDocument& Doc)
{
    return !CommandSection(Doc, QStringLiteral("OutputDataElements")).firstChildElement().isNull();
}

bool HasOutputDataElements(const QString& XMLFileName)
{
    return HasOutputDataElements(LoadCommandDocument(XMLFileName));
}

TKVMain* FindAlternativeByName(const QString& Name, const TXmlJobReport& Report)
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return nullptr;
    if (Name.isEmpty() || Name.compare(QLatin1String("Reference"), Qt::CaseInsensitive) == 0 ||
        Name.compare(QLatin1String("Referenz"), Qt::CaseInsensitive) == 0)
        return list.Items(0);
    // Starts at 1: the first alternative is reached through the spellings above, and its own name
    // is not compared.
    for (int32_t i = 1; i < list.Count(); ++i)
        if (list.Items(i)->GetAltName().compare(Name, Qt::CaseInsensitive) == 0) return list.Items(i);
    if (Report) Report(Name + QStringLiteral(" not found"), etError);
    return nullptr;
}

TDateTime XmlValueToDateTime(const QString& Value, const QString& FormatText, const TFormatSettings& Program,
                             const TFormatSettings& UserDefault)
{
    TFormatSettings fs = Program;
    if (!FormatText.isEmpty()) {
        const QString first = FormatText.trimmed().section(QLatin1Char(' '), 0, 0);
        if (first.contains(QLatin1Char('.'))) fs.DateSeparator = QLatin1Char('.');
        if (first.contains(QLatin1Char('-'))) fs.DateSeparator = QLatin1Char('-');
        if (first.contains(QLatin1Char('/'))) fs.DateSeparator = QLatin1Char('/');
    }
    const QString text = Value.trimmed();
    TDateTime dt = 0;
    // The first reading that succeeds wins, so the order decides ambiguous texts: what the user's
    // format accepts is never tried as ISO or as a number.
    if (TryStrToDateTime(text, dt, UserDefault)) return dt;
    // The original platform's locale-aware reading also takes ISO dates.
    for (Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        // The length test keeps texts shorter than a full date such as "2030-01-01" (10
        // characters) away from the ISO reading.
        if (text.size() >= 10 && TryIsoTextToDateTime(text, f, dt)) return dt;
    }
    if (TryStrToDateTime(text, dt, fs)) return dt;
    double days = 0;
    // The plain number comes last because it is a count of days: "47484.5" is noon on 2030-01-01.
    if (!text.isEmpty() && TryStrToFloat(text, days, XmlInvariantFormat())) return days;
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Value));
}

TDateTime XmlValueToDateTime(const QString& Value, const QString& FormatText)
{
    return XmlValueToDateTime(Value, FormatText, FormatSettings(), FormatSettings());
}

QString SetUpXMLJobLogging(TLoggingType LoggingType, const QString& LogFolder, const QString& ProjectFile,
                           TDateTime Now)
{
    TKXAppContext& ctx = KXAppContext();
    ctx.SetXMLLoggingType(LoggingType);
    if (LoggingType == ltNologging) {
        // Clears the name so that the log file of an earlier job does not stay set.
        ctx.SetLogFileName(QString());
        return QString();
    }
    QString folder = LogFolder.isEmpty() ? QFileInfo(ProjectFile).absolutePath() : LogFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // "nn" stands for minutes. At 2030-01-02 03:04:05 the project "/p/a.b.dat" gives
    // "log_20300102030405_a.b.csv", since completeBaseName drops only the last suffix.
    const QString file = folder + QStringLiteral("log_") + FormatDateTime(QStringLiteral("yyyymmddhhnnss"), Now) +
                         QLatin1Char('_') + QFileInfo(ProjectFile).completeBaseName() + QStringLiteral(".csv");
    ctx.SetLogFileName(file);
    return file;
}

}  // namespace kx
