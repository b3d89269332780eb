#include "interchange/XmlCommandFileSeries.h"

#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "foundation/GridClock.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>

#include <algorithm>

namespace kx {

namespace {

TTimeValue& TargetSeries(TKVBaseData& Item, int32_t BaseID)
{
    switch (BaseID) {
    case 205:
        if (auto* ts = dynamic_cast<TExtCondWeather*>(&Item)) return ts->WeatherData();
        break;
    case 215:
        if (auto* ix = dynamic_cast<TIndexData*>(&Item)) return ix->Indexvalues();
        break;
    case 400:
        if (auto* f = dynamic_cast<TFuels*>(&Item)) return f->Deliveries();
        break;
    case 500:
        if (auto* d = dynamic_cast<TDemandData*>(&Item)) return d->Demands();
        break;
    default:
        break;
    }
    throw EConvertError(QStringLiteral("\"%1\" has no series a file can replace (group %2)")
                            .arg(Item.GetDataName())
                            .arg(BaseID));
}

QStringList ReadLines(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot open \"%1\": %2").arg(FileName, f.errorString()));
    QTextStream in(&f);
    QStringList lines;
    while (!in.atEnd()) lines << in.readLine();
    return lines;
}

QString Field(const QStringList& Fields, int One)
{
    return One >= 1 && One <= Fields.size() ? Fields.at(One - 1) : QString();
}

bool IsNumber(const QString& Text, const TFormatSettings& Fs, double* Value = nullptr)
{
    double v = 0;
    const bool ok = !Text.trimmed().isEmpty() && TryStrToFloat(Text.trimmed(), v, Fs);
    if (ok && Value) *Value = v;
    return ok;
}

// Day and time of a cycle line read with the cycle's conventions.
bool TryTime(const QString& Text, const TFormatSettings& Fs, TDateTime& T)
{
    return !Text.isEmpty() && TryStrToTime(Text, T, Fs);
}

// A series file's time: an ISO text through the grid's clock (at its instant where it names
// its clock), any other as the command file's date-time values are read.
TSourceTime ReadSeriesTime(const QString& Text, const QString& FormatText, const TFormatSettings& Program,
                           const TFormatSettings& UserDefault)
{
    TSourceTime t;
    if (ReadIsoSourceTime(Text, t)) return t;
    t.Time = t.Written = XmlValueToDateTime(Text, FormatText, Program, UserDefault);
    return t;
}

// The project's zone: a file's times without an offset are on its local clock, as the
// import wizard reads them by default.
TTZI CommandFileZone()
{
    TExtCondCalc* calc = GetExtCondCalc();
    return calc ? calc->TimeZoneInfo() : TTZI();
}

// The times of a series file onto the grid in place; a time repeated where the clock does
// not repeat it is refused with its line (nothing is stored), and the log is told what moved.
bool SeriesTimesOntoGrid(std::vector<TSourceTime>& Times, const std::vector<int32_t>& Lines, const QStringList& Texts,
                         const QString& FileName, const TTZI& Zone, const TXmlJobReport& Report)
{
    const TSourceMove move = SourceTimesOntoGrid(Times, TSourceClock::LocalClock, Zone);
    const int64_t again = FirstRepeatedTime(Times);
    if (again >= 0) {
        size_t first = 0;
        while (DateTimeToMilliseconds(Times[first].Time) != DateTimeToMilliseconds(Times[size_t(again)].Time)) ++first;
        Report(QStringLiteral("\"%1\", line %2: \"%3\" is the time of line %4 again, and the project's local clock "
                              "does not repeat it there; nothing is stored")
                   .arg(FileName)
                   .arg(Lines[size_t(again)])
                   .arg(Texts[qsizetype(again)])
                   .arg(Lines[first]),
               etError);
        return false;
    }
    if (!Times.empty() && Report) Report(QFileInfo(FileName).fileName() + QStringLiteral(": ") + move.Text, etInfo);
    return true;
}

// A series of its own zone, or one marked as in summer time, holds its own clock's stamps:
// the grid's times are moved to it, as the collation reads them back. A clock with summer
// time shows the autumn's repeated hour once: where the points hold both of its hours, the
// series keeps them on its standard time and is no longer marked as in summer time.
void ToSeriesStamps(TKVBaseData& Item, int32_t BaseID, TSeriesPoints& Points, const TTZI& Zone,
                    const QString& FileName, const TXmlJobReport& Report)
{
    auto* series = BaseID == 205 ? dynamic_cast<TExtCondWeather*>(&Item) : nullptr;
    if (!series || (!series->TimeZoneDefined() && !series->IsInDaylightSaving())) return;
    TTZI stamps = SeriesSourceZone(*series, Zone);
    std::vector<double> times;
    times.reserve(Points.size());
    for (const auto& p : Points) times.push_back(p.first);
    const bool standard = GridToStampTimesKeepingEach(times, stamps, Zone);
    for (size_t i = 0; i < Points.size(); ++i) Points[i].first = times[i];
    if (standard) series->SetIsInDaylightSaving(false);
    TExtCondCalc* calc = GetExtCondCalc();
    const QString id = series->TimeZoneDefined() ? series->TimeZone() : (calc ? calc->TimeZone() : QString());
    if (!Report) return;
    const QString clock = StampClockName(stamps, id);
    Report(QFileInfo(FileName).fileName() +
               (standard ? QStringLiteral(": both hours of the autumn's clock change kept on the series' standard time "
                                          "(%1); \"%2\" is no longer marked as in daylight saving time, whose clock "
                                          "shows that hour once")
                               .arg(clock, series->GetDataName())
                         : QStringLiteral(": stored on the series' own clock (%1)").arg(clock)),
           etInfo);
}

// The points of an item file's series, from its item's clock onto the grid (Zone's): a
// time series of its own zone, or marked as in summer time, holds that clock's stamps.
TSeriesPoints FileSeriesOntoGrid(const TKVBaseData& FileItem, const TTimeValue& Source, const TTZI& Zone)
{
    TSeriesPoints points;
    points.reserve(size_t(Source.Count()));
    for (int32_t i = 0; i < Source.Count(); ++i) points.emplace_back(Source.Times()[size_t(i)], Source.ValuesArray()[size_t(i)]);
    const auto* series = dynamic_cast<const TExtCondWeather*>(&FileItem);
    if (!series || (!series->TimeZoneDefined() && !series->IsInDaylightSaving())) return points;
    std::vector<double> times;
    times.reserve(points.size());
    for (const auto& p : points) times.push_back(p.first);
    ToProjectGrid(times, TSourceClock::LocalClock, SeriesSourceZone(*series, Zone), Zone);
    for (size_t i = 0; i < points.size(); ++i) points[i].first = times[i];
    return points;
}

// A file that gave no point is an error, not an empty series: the item keeps its points.
bool HasPoints(const TSeriesPoints& Points, const TKVBaseData& Item, const QString& FileName, const TXmlJobReport& Report)
{
    if (!Points.empty()) return true;
    Report(QStringLiteral("\"%1\" holds no point that could be read; the series of %2 is left as it was")
               .arg(FileName, Item.GetDataName()),
           etError);
    return false;
}

}  // namespace

void StoreTimeSeriesPoints(TKVBaseData& Item, int32_t BaseID, const TSeriesPoints& Points)
{
    TTimeValue& series = TargetSeries(Item, BaseID);
    series.Clear();
    for (const auto& [t, v] : Points) series.InsertTimeValue(t, v);
}

QStringList SeriesLineFields(const QString& Line, QChar Delimiter)
{
    return Line.split(Delimiter, Qt::SkipEmptyParts);
}

namespace {
// A line that holds no point: blank, or the date-format header.
bool HoldsNoPoint(const QString& Line)
{
    return Line.trimmed().isEmpty() || Line.toLower().contains(QLatin1String("yy"));
}
}  // namespace

TTextSeriesLayout DetectTextFileLayout(const QStringList& Lines, QChar Delimiter, QChar CurrentDecimal)
{
    TTextSeriesLayout l;
    l.DecimalSeparator = CurrentDecimal;
    // Dates and times are apart where most lines have a third field: one stray line of
    // three fields must not make every other line of the file a line without value.
    int32_t three = 0, two = 0;
    for (const QString& line : Lines) {
        if (line.toLower().contains(QLatin1String("yy"))) l.DateFormatHeader = true;
        if (HoldsNoPoint(line)) continue;
        const qsizetype n = SeriesLineFields(line, Delimiter).size();
        if (n >= 3) ++three;
        else if (n == 2) ++two;
    }
    l.DateAndTimeApart = three > two;
    for (const QString& line : Lines) {
        if (line.trimmed().isEmpty()) continue;
        const QString value = Field(SeriesLineFields(line, Delimiter), l.DateAndTimeApart ? 3 : 2);
        if (value.contains(QLatin1Char('.'))) {
            l.DecimalSeparator = QLatin1Char('.');
            break;
        }
        if (value.contains(QLatin1Char(','))) {
            l.DecimalSeparator = QLatin1Char(',');
            break;
        }
    }
    return l;
}

bool ReadSingleItemTimeSeriesFile(TKVBaseData& Item, int32_t BaseID, const QString& FileName, const TXmlJobReport& Report)
{
    TKVSubData node;
    ReadObjectFromFile(FileName, node, true);
    // What the read passed over, before the conversion reads anything else.
    const QStringList unknown = UnknownDataFields().List();
    const QStringList refused = RejectedValuesRead();
    if (NeighbourServices().ConvertProjectVersion) NeighbourServices().ConvertProjectVersion(&node, false);
    if (!node.BaseData()) throw EConvertError(QStringLiteral("\"%1\" holds no data item").arg(FileName));
    // The same property of the file's item: its class must give the series too.
    const TTimeValue& source = TargetSeries(*node.BaseData(), BaseID);
    if (!unknown.isEmpty() || !refused.isEmpty())
        Report(QStringLiteral("\"%1\" holds data this version passes over: %2").arg(FileName, (unknown + refused).join(QStringLiteral("; "))),
               etWarning);
    // Its stamps are of its own item's clock: onto the grid, then the target's stamps.
    const TTZI zone = CommandFileZone();
    TSeriesPoints points = FileSeriesOntoGrid(*node.BaseData(), source, zone);
    if (!HasPoints(points, Item, FileName, Report)) return false;
    ToSeriesStamps(Item, BaseID, points, zone, FileName, Report);
    StoreTimeSeriesPoints(Item, BaseID, points);
    return true;
}

bool ReadXmlTimeSeriesFile(TKVBaseData& Item, int32_t BaseID, const QString& FileName, const TXmlJobReport& Report)
{
    const QDomDocument doc = LoadCommandDocument(FileName);
    const QDomElement element = doc.documentElement().firstChildElement(QStringLiteral("TimeSeriesElement"));
    if (element.firstChildElement(QStringLiteral("DataName")).isNull()) {
        Report(QStringLiteral("DataName not found"), etError);
        return false;
    }
    TFormatSettings fs = FormatSettings();
    const QDomElement formatElement = element.firstChildElement(QStringLiteral("DateTimeFormat"));
    const QString format = formatElement.text();
    if (format.contains(QLatin1String("yy")) && format.contains(QLatin1String("mm")) && format.contains(QLatin1String("dd")))
        fs.ShortDateFormat = format;
    std::vector<TSourceTime> times;
    std::vector<double> values;
    std::vector<int32_t> lines;
    QStringList texts;
    const QDomElement pointsElement = element.firstChildElement(QStringLiteral("DateValueElements"));
    // Text among the points is a point whose element was damaged ("<P" made ",P"), not a
    // point left out on purpose.
    for (QDomNode n = pointsElement.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText() && !n.nodeValue().trimmed().isEmpty())
            throw EConvertError(QStringLiteral("\"%1\", line %2: the text \"%3\" stands among the points")
                                    .arg(FileName)
                                    .arg(n.lineNumber())
                                    .arg(n.nodeValue().trimmed().left(60)));
    for (QDomElement p = pointsElement.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        if (!p.hasAttribute(QStringLiteral("Time")) || !p.hasAttribute(QStringLiteral("Value")))
            throw EConvertError(QStringLiteral("\"%1\", line %2: a point needs the attributes \"Time\" and \"Value\"")
                                    .arg(FileName)
                                    .arg(p.lineNumber()));
        // Those two alone: two points run together (the end of one and the start of the next
        // damaged) make one element with more.
        if (p.attributes().count() != 2)
            throw EConvertError(QStringLiteral("\"%1\", line %2: a point holds the attributes \"Time\" and \"Value\" "
                                               "only, this one %3")
                                    .arg(FileName)
                                    .arg(p.lineNumber())
                                    .arg(p.attributes().count()));
        const QString time = p.attribute(QStringLiteral("Time"));
        try {
            times.push_back(ReadSeriesTime(time, format, fs, FormatSettings()));
            values.push_back(StrToFloat(p.attribute(QStringLiteral("Value")).trimmed(), XmlInvariantFormat()));
        } catch (const EConvertError& e) {
            throw EConvertError(QStringLiteral("\"%1\", line %2: %3").arg(FileName).arg(p.lineNumber()).arg(e.Message()));
        }
        lines.push_back(p.lineNumber());
        texts << time;
    }
    if (!SeriesTimesOntoGrid(times, lines, texts, FileName, CommandFileZone(), Report)) return false;
    TSeriesPoints points;
    points.reserve(times.size());
    for (size_t i = 0; i < times.size(); ++i) points.emplace_back(times[i].Time, values[i]);
    if (!HasPoints(points, Item, FileName, Report)) return false;
    ToSeriesStamps(Item, BaseID, points, CommandFileZone(), FileName, Report);
    StoreTimeSeriesPoints(Item, BaseID, points);
    return true;
}

bool ReadTextSeriesPoints(const QStringList& Lines, QChar Delimiter, const QString& FileName,
                          const TFormatSettings& Program, const TXmlJobReport& Report, TSeriesPoints& Points,
                          const TTZI& Zone)
{
    TFormatSettings fs = Program;
    TTextSeriesLayout l = DetectTextFileLayout(Lines, Delimiter, fs.DecimalSeparator);
    fs.DecimalSeparator = l.DecimalSeparator;
    // Each message names the line it stops at.
    const auto lineText = [&](qsizetype N) {
        return QStringLiteral(", line %1: \"%2\"").arg(N + 1).arg(Lines[N].trimmed());
    };
    const QString thousands = QStringLiteral("Thousand separators not allowed in Imported file: ") + FileName;
    if (l.DateFormatHeader) {
        fs = Program;
        for (const QString& line : Lines) {
            const QString f1 = Field(SeriesLineFields(line, Delimiter), 1).toLower();
            if (!(f1.contains(QLatin1String("yy")) && f1.contains(QLatin1String("mm")) && f1.contains(QLatin1String("dd"))))
                continue;
            QString format = f1;
            const qsizetype hm = format.indexOf(QLatin1String(" hh:mm"), 0, Qt::CaseInsensitive);
            if (hm >= 0) format.remove(hm, 6);
            fs.ShortDateFormat = format;
            fs.ShortTimeFormat = QStringLiteral("hh:mm");
            fs.DateSeparator = QLatin1Char('-');
            if (f1.contains(QLatin1Char('/'))) fs.DateSeparator = QLatin1Char('/');
            if (f1.contains(QLatin1Char('.'))) fs.DateSeparator = QLatin1Char('.');
            if (f1.contains(QLatin1Char('-'))) fs.DateSeparator = QLatin1Char('-');
            break;
        }
        // The lines whose first field is a date vote: a number in field 3 for dates and
        // times apart, else one in field 2 for them together; the first value of the
        // winning layout with "." or "," gives the decimal separator.
        int32_t apart = 0, together = 0;
        QChar apartDecimal, togetherDecimal;
        for (qsizetype n = 0; n < Lines.size(); ++n) {
            const QString& line = Lines[n];
            if (line.trimmed().isEmpty()) continue;
            const QStringList fields = SeriesLineFields(line, Delimiter);
            TDateTime dt = 0;
            if (!TryStrToDateTime(Field(fields, 1).trimmed(), dt, fs)) continue;
            const QString f3 = Field(fields, 3).trimmed(), f2 = Field(fields, 2).trimmed();
            const QString& value = f3.isEmpty() ? f2 : f3;
            const bool dot = value.contains(QLatin1Char('.')), comma = value.contains(QLatin1Char(','));
            // Going on would store the series without this value: nothing is stored.
            if (dot && comma) {
                Report(thousands + lineText(n), etError);
                return false;
            }
            TFormatSettings vs = fs;
            if (dot || comma) vs.DecimalSeparator = dot ? QLatin1Char('.') : QLatin1Char(',');
            if (!IsNumber(value, vs)) continue;
            QChar& decimal = f3.isEmpty() ? togetherDecimal : apartDecimal;
            ++(f3.isEmpty() ? together : apart);
            if (decimal.isNull() && (dot || comma)) decimal = vs.DecimalSeparator;
        }
        l.DateAndTimeApart = apart > together;
        const QChar decimal = l.DateAndTimeApart ? apartDecimal : togetherDecimal;
        if (!decimal.isNull()) fs.DecimalSeparator = decimal;
    }
    // A separator that is also the decimal separator could not be told apart.
    if (fs.ThousandSeparator == fs.DecimalSeparator) fs.ThousandSeparator = QChar();
    // A title (or the date-format header) holds words: each field of it has a letter, and
    // none is a number (with either decimal mark) or begins with a digit, as the fields of
    // a line of values do.
    TFormatSettings anyDot = fs, anyComma = fs;
    anyDot.DecimalSeparator = QLatin1Char('.');
    anyComma.DecimalSeparator = QLatin1Char(',');
    anyDot.ThousandSeparator = anyComma.ThousandSeparator = QChar();
    static const QRegularExpression dataLike(QStringLiteral(R"(\d[-./:,]\d)"));
    const auto isTitle = [&](const QStringList& Fields) {
        for (const QString& f : Fields) {
            const QString t = f.trimmed();
            if (t.isEmpty()) continue;
            if (t.front().isDigit() || !std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); }) ||
                IsNumber(t, anyDot) || IsNumber(t, anyComma))
                return false;
            // Digits joined by a date, time or decimal mark are a line's date or value, not a
            // word of a title ("DK1" is one).
            if (t.contains(dataLike) && !t.toLower().contains(QLatin1String("yy"))) return false;
        }
        return true;
    };
    const qsizetype fieldCount = l.DateAndTimeApart ? 3 : 2;
    const QString layout = l.DateAndTimeApart ? QStringLiteral("date, time and value") : QStringLiteral("date and time, then the value");
    std::vector<TSourceTime> times;
    std::vector<double> values;
    std::vector<int32_t> lineNumbers;
    QStringList texts;
    bool titled = false;  // a line other than the header has been read
    for (qsizetype n = 0; n < Lines.size(); ++n) {
        const QString& line = Lines[n];
        if (line.trimmed().isEmpty()) continue;
        const QStringList fields = SeriesLineFields(line, Delimiter);
        // The column titles (the first line) and the date-format header stand above the
        // values; every other line must give a point, or the series would be stored
        // without it.
        const bool header = line.toLower().contains(QLatin1String("yy"));
        if (times.empty() && (header || !titled) && isTitle(fields)) {
            titled = titled || !header;
            continue;
        }
        titled = true;
        const QString dateText = l.DateAndTimeApart ? Field(fields, 1) + QLatin1Char(' ') + Field(fields, 2) : Field(fields, 1);
        const QString valueText = Field(fields, l.DateAndTimeApart ? 3 : 2).trimmed();
        // Both separators in one value are refused before the number test.
        const bool dot = valueText.contains(QLatin1Char('.')), comma = valueText.contains(QLatin1Char(','));
        if (dot && comma) {
            Report(thousands + lineText(n), etError);
            return false;
        }
        double v = 0;
        if (fields.size() != fieldCount || !IsNumber(valueText, fs, &v)) {
            Report(QStringLiteral("\"%1\"%2 gives no point: the file's lines hold %3 in %4 fields; nothing is stored")
                       .arg(FileName, lineText(n), layout)
                       .arg(fieldCount),
                   etError);
            return false;
        }
        if (valueText.contains(fs.DecimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'))) {
            Report(thousands + lineText(n), etError);
            return false;
        }
        try {
            times.push_back(ReadSeriesTime(dateText.trimmed(), QString(), fs, fs));
        } catch (const EConvertError&) {
            Report(QStringLiteral("Error in datatime format: ") + FileName + lineText(n), etError);
            return false;
        }
        values.push_back(v);
        lineNumbers.push_back(int32_t(n + 1));
        texts << dateText.trimmed();
    }
    if (!SeriesTimesOntoGrid(times, lineNumbers, texts, FileName, Zone, Report)) return false;
    TSeriesPoints points;
    points.reserve(times.size());
    for (size_t i = 0; i < times.size(); ++i) points.emplace_back(times[i].Time, values[i]);
    Points = std::move(points);
    return true;
}

bool ReadTextTimeSeriesFile(TKVBaseData& Item, int32_t BaseID, const QString& FileName, QChar Delimiter,
                            const TXmlJobReport& Report)
{
    TSeriesPoints points;
    if (!ReadTextSeriesPoints(ReadLines(FileName), Delimiter, FileName, FormatSettings(), Report, points,
                              CommandFileZone()))
        return false;
    if (!HasPoints(points, Item, FileName, Report)) return false;
    ToSeriesStamps(Item, BaseID, points, CommandFileZone(), FileName, Report);
    StoreTimeSeriesPoints(Item, BaseID, points);
    return true;
}

bool ReadDemandTimeCycleFile(TDemandData& Demand, const QString& FileName, QChar Delimiter, const TXmlJobReport& Report)
{
    const QStringList lines = ReadLines(FileName);
    auto directive = [&lines](const char* Word, QString& Rest) {
        for (const QString& line : lines) {
            const qsizetype p = line.toLower().indexOf(QLatin1String(Word));
            if (p < 0) continue;
            Rest = line.mid(p + qsizetype(qstrlen(Word))).trimmed();
            return true;
        }
        return false;
    };
    TFormatSettings fs = FormatSettings();
    QString rest;
    if (directive("#locale", rest)) {
        const QLocale locale(rest);
        if (locale.language() == QLocale::C && rest.compare(QLatin1String("c"), Qt::CaseInsensitive) != 0)
            Report(QStringLiteral("Demand Time Cycle: Invalid localeID ") + rest, etError);
        else
            fs = TFormatSettings::Create(locale);
    }
    if (directive("#decimalseparator", rest) && !rest.isEmpty()) fs.DecimalSeparator = rest.at(0);
    QChar delimiter = Delimiter;
    if (directive("#datadelimiter", rest) && !rest.isEmpty())
        delimiter = rest.at(0) == QLatin1Char('#') ? QLatin1Char('\t') : QLatin1Char(' ');
    fs.ShortTimeFormat = QStringLiteral("hh:mm");
    if (fs.ThousandSeparator == fs.DecimalSeparator) fs.ThousandSeparator = QChar();

    auto dayNumber = [&fs](const QString& Name) {
        for (int i = 0; i < 7; ++i)
            if (fs.LongDayNames[size_t(i)] == Name) return i == 0 ? 8 : i + 1;
        return -1;
    };
    TTimeCycleType type = tcNone;
    for (const QString& line : lines) {
        const QString f1 = Field(SeriesLineFields(line, delimiter), 1).trimmed();
        TDateTime t = 0;
        if (TryTime(f1, fs, t))
            type = tcDayly;
        else if (dayNumber(f1) > 0)
            type = tcWeekly;
    }
    TSeriesPoints points;
    const QString dayTime = QStringLiteral("Demand Time Cycle: Day/time ");
    const QString invalid = QStringLiteral("Demand Time Cycle: Invalid value ");
    if (type != tcNone) {
        for (const QString& line : lines) {
            // Blank lines (a file's last line among them) hold no point.
            if (line.trimmed().isEmpty()) continue;
            const QStringList fields = SeriesLineFields(line, delimiter);
            const QString f1 = Field(fields, 1).trimmed();
            if (f1.isEmpty()) throw EConvertError(QStringLiteral("Demand Time Cycle: empty first field: ") + line);
            TDateTime t = 0;
            double v = 0;
            if (type == tcDayly) {
                if (!f1.at(0).isDigit()) continue;
                if (!TryTime(f1, fs, t)) {
                    Report(dayTime + line, etError);
                    return false;
                }
                if (!IsNumber(Field(fields, 2), fs, &v)) {
                    Report(invalid + line, etError);
                    return false;
                }
                points.emplace_back(t, v);
            } else {
                if (!f1.at(0).isLetter()) continue;
                const int day = dayNumber(f1);
                if (day < 0 || !TryTime(Field(fields, 2).trimmed(), fs, t)) {
                    Report(dayTime + line, etError);
                    return false;
                }
                if (!IsNumber(Field(fields, 3), fs, &v)) {
                    Report(invalid + line, etError);
                    return false;
                }
                points.emplace_back(day + t, v);
            }
        }
    }
    Demand.SetTimeCycleType(type);
    TTimeValue cycle;
    for (const auto& [t, v] : points) cycle.InsertTimeValue(t, v);
    Demand.SetTimeCycle(cycle);
    return true;
}

}  // namespace kx
