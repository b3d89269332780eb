/*
 * Reads delimited text from files or a download and hands each number of a wanted column to DataCB
 * together with its time. ReadData walks the days of the period, builds the name for each and
 * passes the file found or downloaded to ReadFile, which loads its lines for ReadDataRaw. That
 * method places the times of all lines first and then delivers the values. The columns to fetch
 * and the callbacks have to be set before ReadData; AvailCols is a result, rebuilt with each file.
 * A start time of 0 asks for the column names alone when the file has a header line.
 */
#include "trading/providers/GenericTextReader.h"

#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "foundation/ServiceAnswer.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ZoneTimes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TGenericTextReader, TPersistent)

void TGenericTextReader::DeclareProperties(TPropertyDecl<TGenericTextReader>& p)
{
    using T = TGenericTextReader;
    // A new setting has to be entered here and in AssignTo, or it is lost on streaming or on
    // copying.
    p.Prop("Filename", &T::Filename);
    p.Prop("Source", &T::Source).Default(gtrsFile);
    p.Prop("LineWithHeader", &T::LineWithHeader).Default(0);
    p.Prop("LineWithFirstData", &T::LineWithFirstData).Default(1);
    p.Prop("Seperator", &T::Seperator).Default(int64_t(';'));
    p.Prop("ColWithDateTime", &T::ColWithDateTime).Default(0);
    p.Prop("DateTimeInSeparateCols", &T::DateTimeInSeparateCols).Default(false);
    p.Prop("ColWithTime", &T::ColWithTime).Default(0);
    p.Prop("ColWithFirstData", &T::ColWithFirstData).Default(1);
    p.Prop("LocTimeOffset", &T::LocTimeOffset).Default(0);
    p.Prop("FnDateOffset", &T::FnDateOffset).Default(0);
    p.Prop("FnDateFormat", &T::FnDateFormat);
    p.Prop("ShortDateFormat", &T::ShortDateFormat);
    p.Prop("ShortTimeFormat", &T::ShortTimeFormat);
    p.Prop("DecimalSeparator", &T::DecimalSeparator).Default(int64_t('.'));
    p.Prop("DateSeparator", &T::DateSeparator);
    p.Prop("TimeSeparator", &T::TimeSeparator);
    p.Prop("ReadAllData", &T::ReadAllData).Default(false);
    p.Prop("MoreFilesPerDay", &T::MoreFilesPerDay).Default(false);
    p.Prop("AvailCols", &T::AvailCols);
}

TGenericTextReader::TGenericTextReader() = default;

void TGenericTextReader::AssignTo(TPersistent& Dest) const
{
    // Copies the settings and the last column names; the callbacks and the columns to fetch belong
    // to a single read and stay as they are in Dest.
    auto* d = dynamic_cast<TGenericTextReader*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->Filename = Filename;
    d->Source = Source;
    d->LineWithHeader = LineWithHeader;
    d->LineWithFirstData = LineWithFirstData;
    d->Seperator = Seperator;
    d->ColWithDateTime = ColWithDateTime;
    d->DateTimeInSeparateCols = DateTimeInSeparateCols;
    d->ColWithTime = ColWithTime;
    d->ColWithFirstData = ColWithFirstData;
    d->LocTimeOffset = LocTimeOffset;
    d->FnDateOffset = FnDateOffset;
    d->FnDateFormat = FnDateFormat;
    d->ShortDateFormat = ShortDateFormat;
    d->ShortTimeFormat = ShortTimeFormat;
    d->DecimalSeparator = DecimalSeparator;
    d->DateSeparator = DateSeparator;
    d->TimeSeparator = TimeSeparator;
    d->ReadAllData = ReadAllData;
    d->MoreFilesPerDay = MoreFilesPerDay;
    d->AvailCols = AvailCols;
}

namespace {

// Turns days into whole milliseconds, so that times can be compared without floating-point noise:
// 0.5 gives 43200000.
int64_t Ms(TDateTime dt) { return std::llround(dt * 86400000.0); }

QStringList LoadLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // Without a byte order mark the bytes are tried as UTF-8; a sequence invalid there makes
        // the whole file Latin-1, in which every byte is a character.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError()) text = QString::fromLatin1(bytes);
    }
    // The pairs go first, or each would turn into two line breaks and shift the line numbers the
    // settings refer to.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the final line break
    return lines;
}

// Inserts the separator into a compact format and, at the same places, into its text:
// after the first run of letters and, when more follows, after the second run.
void InsertSeparators(QString& fmt, QString& part, QChar sep, bool checkFirst)
{
    // A text shorter than its format gets the separator appended, as inserting beyond its end
    // would pad it.
    auto insertAt = [&](int i) {
        fmt.insert(i, sep);
        if (i >= part.size())
            part.append(sep);
        else
            part.insert(i, sep);
    };
    if (fmt.isEmpty()) return;
    const QChar c = fmt[0];
    // Format yyyyMMdd with text 20240315 and a dot: the first run ends at 4, giving yyyy.MMdd and
    // 2024.0315; the second ends at 7, giving yyyy.MM.dd and 2024.03.15.
    int i = 1;
    while (i < fmt.size() && fmt[i] == c) ++i;
    // With checkFirst a format of a single run, such as hh, stays without a separator.
    if (checkFirst && i >= fmt.size()) return;
    insertAt(i);
    ++i;
    if (i < fmt.size()) {
        const QChar c2 = fmt[i];
        while (i < fmt.size() && fmt[i] == c2) ++i;
        if (i < fmt.size()) insertAt(i);
    }
}

}  // namespace

TFormatSettings TGenericTextReader::CellFormat() const
{
    // Starts from a copy of the regional settings; an empty date or time separator leaves the
    // regional one in force.
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = ShortDateFormat;
    fs.ShortTimeFormat = ShortTimeFormat;
    fs.DecimalSeparator = DecimalSeparator;
    if (!DateSeparator.isEmpty()) fs.DateSeparator = DateSeparator[0];
    if (!TimeSeparator.isEmpty()) fs.TimeSeparator = TimeSeparator[0];
    return fs;
}

bool TGenericTextReader::ParseDateTime(const QString& text, TDateTime& value) const
{
    TFormatSettings fs = CellFormat();
    // Both separators must be set for the plain conversion; with one of them empty the text is cut
    // by position.
    if (!DateSeparator.isEmpty() && !TimeSeparator.isEmpty()) return TryStrToDateTime(text, value, fs);
    // Compact form: the date is the first characters (as many as the date format has),
    // the time the following ones; the regional separators go into both at the places
    // where the format's letter runs change.
    const TFormatSettings& regional = FormatSettings();
    const QString t = text.trimmed();
    QString dateFmt = ShortDateFormat, timeFmt = ShortTimeFormat;
    // With yyyyMMdd and hhmm the text 202403151430 gives 20240315 and 1430. The positions count
    // from the first character that is not blank.
    QString datePart = t.left(dateFmt.size());
    QString timePart = t.mid(dateFmt.size(), timeFmt.size());
    InsertSeparators(dateFmt, datePart, regional.DateSeparator, false);
    InsertSeparators(timeFmt, timePart, regional.TimeSeparator, true);
    fs.ShortDateFormat = dateFmt;
    fs.ShortTimeFormat = timeFmt;
    // The separators must be the ones just inserted, or the widened formats would not match their
    // texts.
    fs.DateSeparator = regional.DateSeparator;
    fs.TimeSeparator = regional.TimeSeparator;
    TDateTime d = 0, tm = 0;
    if (!TryStrToDate(datePart, d, fs)) return false;
    if (!TryStrToTime(timePart, tm, fs)) return false;
    // Set after both halves have parsed, so a failure in the compact form leaves the caller's
    // value untouched.
    value = d + tm;
    return true;
}

QStringList TGenericTextReader::SplitLine(const QString& line) const
{
    QStringList cells;
    // An empty line has no cells at all, while a line holding a single separator has two empty
    // ones.
    if (line.isEmpty()) return cells;
    QString cell;
    int i = 0;
    const int n = line.size();
    while (true) {
        cell.clear();
        // A quote has a meaning only as the first character of a cell. With a semicolon as
        // separator, "a;b";c gives the cells a;b and c.
        if (i < n && line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    // Two quotes in a row inside a quoted cell stand for one quote character and
                    // do not end it.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i++];
            }
        }
        while (i < n && line[i] != Seperator) cell += line[i++];
        // Text between a closing quote and the next separator has been added to the cell: "ab"c
        // gives abc.
        cells << cell;
        if (i >= n) break;
        ++i;  // the separator
        // A separator at the very end opens one more, empty cell, so the column count stays right.
        if (i == n) {
            cells << QString();
            break;
        }
    }
    return cells;
}

void TGenericTextReader::ReadDataRaw(const QStringList& SL, TDateTime lStartTime, TDateTime lEndTime)
{
    // Names are gathered anew for each file; after several files those of the last one read
    // remain.
    AvailCols.clear();
    const TFormatSettings fs = CellFormat();
    // The date-time text of a data line's cells; false for a line without one.
    const auto timeText = [this](const QStringList& cells, QString& text) {
        if (ColWithDateTime < 0 || ColWithDateTime >= cells.size()) return false;
        text = cells[ColWithDateTime];
        // A time cell starting with # marks a comment line.
        if (text.isEmpty() || text.startsWith(u'#')) return false;
        if (DateTimeInSeparateCols)
            text += u' ' + (ColWithTime >= 0 && ColWithTime < cells.size() ? cells[ColWithTime] : QString());
        return true;
    };
    // The lines' times first, onto the grid in the order written: an ISO time with "Z" or an
    // offset at its instant, any other by the reader's formats on TimesClock (the autumn's
    // repeated hour told by a time going back).
    std::vector<int> lineOf;          // the lines whose time reads, in order
    std::vector<TSourceTime> written;
    std::vector<int> timeOf(size_t(SL.size()), -1);  // line -> its index there
    for (int i = 0; i < SL.size(); ++i) {
        // Line numbers count from 0. For a start time of 0 no times are needed, because the second
        // pass ends at the header as well.
        if (i == LineWithHeader) {
            if (lStartTime == 0) break;
            continue;
        }
        if (i < LineWithFirstData) continue;
        QString text;
        if (!timeText(SplitLine(SL[i]), text)) continue;
        TSourceTime t;
        // An ISO text that names no instant still goes through the reader's own formats, like any
        // other clock time.
        if (!ReadIsoSourceTime(text, t) || !t.Instant) {
            TDateTime dt = 0;
            if (!ParseDateTime(text, dt)) continue;
            t = TSourceTime{dt, dt, false};
        }
        // timeOf leads from a line to its time and lineOf back to the line for messages. Lines
        // without a readable time keep -1.
        timeOf[size_t(i)] = int(written.size());
        lineOf.push_back(i);
        written.push_back(t);
    }
    const TServiceTimes times = ServiceTimesOntoGrid(
        qsizetype(written.size()), [&written](qsizetype k) { return written[size_t(k)]; },
        [&lineOf](qsizetype k) { return QStringLiteral("line %1").arg(lineOf[size_t(k)] + 1); }, TimesClock,
        ProjectZoneInfo());

    TDateTime current = 0;
    // The period is compared in whole milliseconds, as times computed in fractions of a day may
    // miss a bound by a rounding error.
    const int64_t startMs = Ms(lStartTime), endMs = Ms(lEndTime), secondMs = 1000;
    for (int i = 0; i < SL.size(); ++i) {
        const QStringList cells = SplitLine(SL[i]);
        if (i == LineWithHeader) {
            // The names start at the first data column, so entry 0 of AvailCols belongs to column
            // ColWithFirstData.
            for (int j = std::max(0, ColWithFirstData); j < cells.size(); ++j) AvailCols << cells[j];
            if (lStartTime == 0) return;
            continue;
        }
        if (i < LineWithFirstData) continue;
        for (int j = 0; j < cells.size(); ++j) {
            const QString& cell = cells[j];
            // The cells are taken from left to right and current holds the former line's time
            // until this one is reached, so the time column has to lie left of the data columns. A
            // break here skips the rest of the line.
            if (j == ColWithDateTime) {
                // An empty time cell raises, unlike a comment line. A wholly empty line has no
                // cells and passes without error.
                if (cell.isEmpty())
                    throw EGenericTextReader(QStringLiteral("Line %1: the date-time cell (column %2) is empty")
                                                 .arg(i + 1)
                                                 .arg(ColWithDateTime));
                const int k = timeOf[size_t(i)];
                if (k < 0) break;  // a comment line, or a text that does not parse
                // Raised when its line is reached, so the values of the lines before it have
                // already gone to DataCB.
                if (k == times.Bad) throw EGenericTextReader(times.Why);
                // LocTimeOffset is in hours and is added after the time was placed on the grid: 6
                // moves it by 0.25 days.
                current = times.Grid[size_t(k)] + LocTimeOffset / 24.0;
                if (!ReadAllData && lStartTime > 0) {
                    // The added second makes the end exclusive and the start lenient. For a period
                    // from 00:00 to 24:00, 23:59:59 is still read and 24:00 is not, while 23:59:59
                    // of the day before is accepted.
                    const int64_t c = Ms(current) + secondMs;
                    if (c < startMs || c > endMs) break;
                }
            } else if (j >= ColWithFirstData) {
                const int col = j - ColWithFirstData;
                // Without a header line the columns are named by their numbers, taken from the
                // first data line: with ColWithFirstData 1, cell 1 is named 0 and cell 2 is named
                // 1.
                if (i == LineWithFirstData && LineWithHeader == -1) AvailCols << QString::number(col);
                if (col >= AvailCols.size())
                    throw EGenericTextReader(
                        QStringLiteral("Line %1: column %2 has a value but no column name").arg(i + 1).arg(j));
                const QString& name = AvailCols[col];
                // The position in FColsToFetch is what DataCB receives as the column index. Case
                // is ignored, and of two equal names the first one wins.
                int k = -1;
                for (int c = 0; c < FColsToFetch.size() && k < 0; ++c)
                    if (FColsToFetch[c].compare(name, Qt::CaseInsensitive) == 0) k = c;
                if (k < 0) continue;
                double v = std::nan("");
                // NAN and text that is no number both stay not-a-number and are dropped below, so
                // a gap in the file does not become a zero.
                if (cell != QStringLiteral("NAN")) {
                    double parsed = 0;
                    if (TryStrToFloat(cell, parsed, fs)) v = parsed;
                }
                if (!std::isnan(v) && DataCB) DataCB(name, k, current, v);
            }
        }
    }
}

QString TGenericTextReader::Download(const QString& Url, const QString& ext)
{
    // A name of our own in the temporary folder; the transfer beside the window writes it
    // only with a whole answer, and a failure (raised: the provider's message) leaves none.
    QTemporaryFile tmp(QDir(QDir::tempPath()).filePath(QStringLiteral("kmarktXXXXXX") + ext));
    if (!tmp.open()) throw EInOutError(QStringLiteral("No temporary file for the download of %1: %2")
                                           .arg(TQELHttp::UrlForDisplay(Url), tmp.errorString()));
    const QString path = tmp.fileName();
    // Closed so that the transfer can write to the path; tmp still removes the file if the code
    // below raises.
    tmp.close();
    try {
        // Shared with the transfer and kept here, because the check of the answer below needs the
        // same object.
        const auto http = std::make_shared<TQELHttp>();
        DownloadFileBeside(http, Url, path);
        // A page (a maintenance notice, a login form) or a JSON document (a service's error
        // object) is no text file of data; nor is an empty answer where the form has a header.
        QFile copy(path);
        if (!copy.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("The download of %1 cannot be read: %2")
                                  .arg(TQELHttp::UrlForDisplay(Url), copy.errorString()));
        QByteArray start = copy.read(320);
        // A document is looked at whole only when it may be JSON.
        if (const QByteArray t = start.trimmed(); t.startsWith('{') || t.startsWith('[')) start += copy.readAll();
        CheckTextFileAnswer(AnswerOf(*http, Url, start), LineWithHeader < 0);
    } catch (...) {
        // The local QFile is already destroyed when this handler runs, so the copy is closed
        // before it is removed.
        QFile::remove(path);
        throw;
    }
    // Automatic removal ends with success; from here on the caller has to delete the file.
    tmp.setAutoRemove(false);
    return path;
}

void TGenericTextReader::ReadFile(const QString& fileName, TDateTime lStartTime, TDateTime lEndTime)
{
    ReadDataRaw(LoadLines(fileName), lStartTime, lEndTime);
}

void TGenericTextReader::ReadData(TDateTime lStartTime, TDateTime lEndTime)
{
    // The files are named by the days of the file's clock.
    const TTZI zone = ProjectZoneInfo();
    // A start of 0 is a marker for reading the header and must not pass through the clock
    // conversion, which could change it.
    const TDateTime from = lStartTime == 0 ? 0 : GridToClock(lStartTime, TimesClock, zone);
    const TDateTime to = lStartTime == 0 ? lEndTime : GridToClock(lEndTime, TimesClock, zone);
    TDateTime day = std::floor(from);
    // With the limit at from, the loop runs exactly once, as the next day is past it. Otherwise a
    // period from 45000.5 to 45002.25 reads the files of days 45000, 45001 and 45002, and one
    // ending at 45002.0 stops after 45001.
    const TDateTime limit = (FnDateFormat.isEmpty() || lStartTime == 0) ? from : to;
    do {
        const QString pattern = ModifyStrCb ? ModifyStrCb(Filename) : Filename;
        // For a header read the star lets a file of any day match. Without a date format the text
        // stays empty and the placeholder vanishes from the name.
        QString dateText;
        if (lStartTime == 0)
            dateText = QStringLiteral("*");
        else if (!FnDateFormat.isEmpty())
            dateText = FormatDateTime(FnDateFormat, day + FnDateOffset);
        const int slash = pattern.lastIndexOf(u'/');
        QString folder = slash >= 0 ? pattern.left(slash) : QStringLiteral(".");
        // A slash in first place leaves an empty folder text, which has to become the root.
        if (slash == 0) folder = QStringLiteral("/");
        QString name = slash >= 0 ? pattern.mid(slash + 1) : pattern;
        // The placeholder is replaced in the part after the last slash; the folder keeps its text.
        name.replace(QStringLiteral("%DATE%"), dateText, Qt::CaseInsensitive);

        if (name.contains(u'*')) {
            const QDir dir(folder);
            QStringList files;
            for (const QString& f : dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System))
                files << dir.filePath(f);
            std::sort(files.begin(), files.end(),
                      [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
            if (MoreFilesPerDay) {
                for (const QString& f : files) ReadFile(f, lStartTime, lEndTime);
            } else if (!files.isEmpty()) {
                // The last name in sort order is taken: of p_20240314.csv and p_20240315.csv the
                // second. With MoreFilesPerDay all matches are read in that order, each for the
                // whole period.
                ReadFile(files.back(), lStartTime, lEndTime);
            }
        } else {
            if (Source == gtrsHttp) {
                // The address with its variables and the day put in, as a file's name is.
                const int dot = name.lastIndexOf(u'.');
                // The address is put together again from both parts, and the ending from the last
                // dot on is kept for the temporary file's name.
                const QString copy = Download(folder + u'/' + name, dot >= 0 ? name.mid(dot) : QString());
                // Deletes the downloaded copy on leaving the block, also when ReadFile raises.
                struct TRemove {
                    QString Path;
                    ~TRemove() { QFile::remove(Path); }
                } remove{copy};
                ReadFile(copy, lStartTime, lEndTime);
            } else {
                const QString file = QDir(folder).filePath(name);
                // A day without its file is passed over silently, while a failed download raises
                // and ends the whole read.
                if (QFileInfo(file).isFile()) ReadFile(file, lStartTime, lEndTime);
            }
        }
        day += 1;
    } while (day < limit);
}

}  // namespace kx
