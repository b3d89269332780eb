// Formatting and parsing of dates and times (declared in DateUtils.h).
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// Digits are produced from the lowest up into buf and then copied out in reverse. The width is a
// minimum: 7 with two digits gives "07", while 12 with one digit still gives "12". The value must
// not be negative, since the remainder would then fall below '0'.
void appendNumber(QString& out, int value, int digits)
{
    char buf[16];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 15);
    for (int i = n; i < digits; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(buf[--n]);
}

// Near the end of the text mid() returns a shorter piece, which then compares unequal, so a marker
// cut off by the end of the format is no match.
bool startsWithNoCase(const QString& text, qsizetype pos, QLatin1StringView word)
{
    return QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
           pos + word.size() <= text.size();
}

// The formatter of one value; decodes the date and the time once, on first use.
class TDateFormatter {
public:
    // The value is rounded to whole milliseconds here, once, so the date and time fields agree: a
    // value a tiny fraction before midnight shows as the next day at 00:00:00. A value that is not
    // finite throws from this call. The settings are held by reference and must outlive the
    // formatter.
    TDateFormatter(TDateTime value, const TFormatSettings& settings) : FSettings(settings)
    {
        FStamp = DateTimeToTimeStamp(value);
    }

    // Walks the format once, turning runs of a letter into fields and copying the rest. Fields
    // that stand for a whole format (c, t, ddddd) call this method again with the settings' text.
    // The level ends that recursion: a ShortDateFormat that itself holds "ddddd" is expanded once
    // more and then adds nothing.
    void append(const QString& format, QString& out, int level)
    {
        if (level >= 2)
            return;
        QChar lastToken = QLatin1Char(' ');
        bool use12Hour = false;
        const qsizetype len = format.size();
        qsizetype i = 0;
        while (i < len) {
            const QChar starter = format.at(i++);
            QChar token = starter.toUpper();
            if (token.unicode() < 128 && token.isLetter()) {
                // An "m" means minutes when the last letter seen was an hour, with separators and
                // quoted text not counting. In "hh:mm dd/mm" the first "mm" gives minutes; by the
                // second, lastToken is D, so it gives the month.
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            // Counts the run that starter opened, with i already one past its first character. The
            // comparison is by exact case, so "Mm" is two runs of one, not one run of two.
            const auto getCount = [&]() {
                const qsizetype from = i;
                while (i < len && format.at(i) == starter)
                    ++i;
                return static_cast<int>(i - from + 1);
            };
            switch (token.unicode()) {
            case 'Y': {
                const int count = getCount();
                decodeDate();
                // One or two letters give the year within its century, so 2005 shows as "05";
                // three or more give "2005".
                if (count <= 2)
                    appendNumber(out, FYear % 100, 2);
                else
                    appendNumber(out, FYear, 4);
                break;
            }
            case 'M': {
                const int count = getCount();
                decodeDate();
                if (count <= 2)
                    appendNumber(out, FMonth, count);
                else if (count == 3)
                    out += FSettings.ShortMonthNames[FMonth - 1];
                else
                    out += FSettings.LongMonthNames[FMonth - 1];
                break;
            }
            case 'D': {
                const int count = getCount();
                if (count <= 2) {
                    decodeDate();
                    appendNumber(out, FDay, count);
                } else if (count == 3) {
                    // dayOfWeek() runs from 1 for Sunday to 7, so the name lists are indexed from
                    // zero with Sunday first.
                    out += FSettings.ShortDayNames[dayOfWeek() - 1];
                } else if (count == 4) {
                    out += FSettings.LongDayNames[dayOfWeek() - 1];
                } else if (count == 5) {
                    append(FSettings.ShortDateFormat, out, level + 1);
                } else {
                    append(FSettings.LongDateFormat, out, level + 1);
                }
                break;
            }
            case 'H': {
                int count = getCount();
                decodeTime();
                // A 12-hour clock when the first "a" after the hours (outside
                // quotes and before further hours) opens an am/pm marker.
                bool quoted = false;
                // The marker stands after the hours it governs, so the format has to be read ahead
                // here. The scan moves only p; the main loop goes on from i and meets the marker
                // itself later.
                for (qsizetype p = i; p < len; ++p) {
                    const QChar c = format.at(p);
                    if ((c == QLatin1Char('a') || c == QLatin1Char('A')) && !quoted) {
                        if (startsWithNoCase(format, p, QLatin1StringView("AM/PM")) ||
                            startsWithNoCase(format, p, QLatin1StringView("A/P")) ||
                            startsWithNoCase(format, p, QLatin1StringView("AMPM")))
                            use12Hour = true;
                        break;
                    }
                    if (c == QLatin1Char('h') || c == QLatin1Char('H'))
                        break;
                    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                        quoted = !quoted;
                }
                int h = FHour;
                // Midnight shows as 12 and 13..23 as 1..11, while noon stays 12: 15:00 under "h
                // am/pm" gives "3".
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                // The width is capped, so "hhh" shows the same as "hh": 9 gives "09", where a
                // single "h" gives "9".
                appendNumber(out, h, std::min(count, 2));
                break;
            }
            case 'N': {
                const int count = getCount();
                decodeTime();
                appendNumber(out, FMinute, std::min(count, 2));
                break;
            }
            case 'S': {
                const int count = getCount();
                decodeTime();
                appendNumber(out, FSecond, std::min(count, 2));
                break;
            }
            case 'T': {
                const int count = getCount();
                append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, out, level + 1);
                break;
            }
            case 'Z': {
                const int count = getCount();
                decodeTime();
                appendNumber(out, FMilliSecond, std::min(count, 3));
                break;
            }
            // The longer spellings are tested before those they begin with: "AAAA" also starts
            // with "AAA" and would otherwise give a short day name followed by a stray "a". As i
            // already stands one past the first letter, each branch adds the length of its marker
            // less one.
            case 'A': {
                decodeTime();
                const qsizetype p = i - 1;
                if (startsWithNoCase(format, p, QLatin1StringView("AM/PM"))) {
                    // The text is cut from the format itself, which keeps its case: at 15:00
                    // "am/pm" gives "pm" and "AM/PM" gives "PM". Only the AMPM form below uses the
                    // settings' own strings.
                    out += format.mid(FHour >= 12 ? p + 3 : p, 2);
                    i += 4;
                    // The flag stays set for the rest of this call, so hours further on in the
                    // same format also follow the 12-hour clock.
                    use12Hour = true;
                } else if (startsWithNoCase(format, p, QLatin1StringView("A/P"))) {
                    out += format.at(FHour >= 12 ? p + 2 : p);
                    i += 2;
                    use12Hour = true;
                } else if (startsWithNoCase(format, p, QLatin1StringView("AMPM"))) {
                    out += FHour < 12 ? FSettings.TimeAMString : FSettings.TimePMString;
                    i += 3;
                    use12Hour = true;
                } else if (startsWithNoCase(format, p, QLatin1StringView("AAAA"))) {
                    out += FSettings.LongDayNames[dayOfWeek() - 1];
                    i += 3;
                } else if (startsWithNoCase(format, p, QLatin1StringView("AAA"))) {
                    out += FSettings.ShortDayNames[dayOfWeek() - 1];
                    i += 2;
                } else {
                    out += starter;
                }
                break;
            }
            case 'C': {
                // The count is not needed, but the call moves i past the whole run, so "ccc"
                // writes the date and time once.
                getCount();
                append(FSettings.ShortDateFormat, out, level + 1);
                // The time is left out when it shows as 00:00:00.
                if (FStamp.Time >= MSecsPerSec) {
                    out += QLatin1Char(' ');
                    append(FSettings.LongTimeFormat, out, level + 1);
                }
                break;
            }
            case '/':
                // A null separator stands for none, and the "/" in the format then writes nothing.
                if (!FSettings.DateSeparator.isNull())
                    out += FSettings.DateSeparator;
                break;
            case ':':
                if (!FSettings.TimeSeparator.isNull())
                    out += FSettings.TimeSeparator;
                break;
            case '\'':
            case '"': {
                // Text up to the next quote of the same kind is copied as it stands, so the other
                // kind may appear inside. Without a closing quote the rest of the format is
                // literal, and a doubled quote adds nothing: 'a''b' gives ab.
                const qsizetype from = i;
                while (i < len && format.at(i) != starter)
                    ++i;
                out += QStringView(format).mid(from, i - from);
                if (i < len)
                    ++i;
                break;
            }
            default:
                out += starter;
                break;
            }
        }
    }

private:
    void decodeDate()
    {
        if (!FDateDecoded) {
            uint16_t y, m, d;
            // TimeStampToDateTime throws for days up to 0, so those are kept away from it and
            // shown with year 0 and day 0. The time part passed is 0, which keeps the round trip
            // on the same day.
            if (FStamp.Date > 0) {
                DecodeDate(TimeStampToDateTime(TTimeStamp{0, FStamp.Date}), y, m, d);
            } else {
                y = m = d = 0;
            }
            FYear = y;
            FMonth = std::max<int>(m, 1);  // names of a date before year 1: January
            FDay = d;
            FDateDecoded = true;
        }
    }

    void decodeTime()
    {
        // FStamp.Time is the millisecond of the day, 0 to 86,399,999. For 49,530,250 the divisions
        // give 13 hours, 825 minutes of which 45 remain, 30 seconds and 250 ms: 13:45:30.250.
        const int32_t t = FStamp.Time;
        FHour = t / MSecsPerHour;
        FMinute = t / (SecsPerMin * MSecsPerSec) % MinsPerHour;
        FSecond = t / MSecsPerSec % SecsPerMin;
        FMilliSecond = t % MSecsPerSec;
    }

    int dayOfWeek() const
    {
        // Stamp day 1 is a Monday and gives 2; day 7 gives 1. Adding 7 before the second remainder
        // keeps days below zero in range: -1 becomes 6 and returns 7, a valid index for the day
        // names.
        const int64_t n = FStamp.Date;
        return static_cast<int>(((n % 7) + 7) % 7) + 1;  // Sunday = 1
    }

    const TFormatSettings& FSettings;
    TTimeStamp FStamp;
    bool FDateDecoded = false;
    int FYear = 0;
    int FMonth = 0;
    int FDay = 0;
    int FHour = 0;
    int FMinute = 0;
    int FSecond = 0;
    int FMilliSecond = 0;
};

// ---- parsing ------------------------------------------------------------------------------

enum class TDateOrder { MDY, DMY, YMD };

// The first of the letters e, y, m or d decides how typed numbers are read: "dd.mm.yyyy" gives
// DMY. A format with none of them counts as month first.
TDateOrder dateOrder(const QString& shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'E':
        case 'Y':
            return TDateOrder::YMD;
        case 'M':
            return TDateOrder::MDY;
        case 'D':
            return TDateOrder::DMY;
        default:
            break;
        }
    }
    return TDateOrder::MDY;
}

// Reads a text from left to right, with Pos as the only state. Methods that match move Pos past
// what they read; a failed match may still have skipped blanks, and a failed date() or time() does
// not put Pos back. A caller that wants to try another reading starts with a new scanner. Text and
// settings are held by reference.
class TScanner {
public:
    TScanner(const QString& text, const TFormatSettings& settings) : FText(text), FSettings(settings) {}

    qsizetype Pos = 0;

    bool atEnd() const { return Pos >= FText.size(); }
    qsizetype length() const { return FText.size(); }

    void blanks()
    {
        while (Pos < FText.size() && FText.at(Pos) == QLatin1Char(' '))
            ++Pos;
    }

    // Up to four digits (reading stops once the number reaches 1000); a fifth
    // digit makes the text invalid rather than the start of the next field.
    bool number(int& value, int& digits)
    {
        blanks();
        qsizetype i = Pos;
        int n = 0;
        // Stopping at 1000 keeps n at 9999 or less, so a long run of digits cannot overflow it.
        // "2024" ends the loop by value; in "20245" the digit left over makes the check below
        // fail.
        while (i < FText.size() && FText.at(i) >= QLatin1Char('0') && FText.at(i) <= QLatin1Char('9') && n < 1000) {
            n = n * 10 + (FText.at(i).unicode() - '0');
            ++i;
        }
        if (i == Pos || (i < FText.size() && FText.at(i) >= QLatin1Char('0') && FText.at(i) <= QLatin1Char('9')))
            return false;
        // Leading zeros are counted as digits, which lets date() tell the short year "05" from the
        // written-out "0005".
        digits = static_cast<int>(i - Pos);
        Pos = i;
        value = n;
        return true;
    }

    bool character(QChar c)
    {
        blanks();
        if (Pos < FText.size() && FText.at(Pos) == c) {
            ++Pos;
            return true;
        }
        return false;
    }

    bool word(const QString& symbol)
    {
        // An empty symbol would match at any position without moving Pos, so a setting left empty
        // would pass as a marker in every time.
        if (symbol.isEmpty())
            return false;
        blanks();
        if (QStringView(FText).mid(Pos, symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0 &&
            Pos + symbol.size() <= FText.size()) {
            Pos += symbol.size();
            return true;
        }
        return false;
    }

    // The settings' marker is tried first and plain "AM" after it, so English markers are read
    // under other settings too.
    bool amMarker() { return word(FSettings.TimeAMString) || word(QStringLiteral("AM")); }
    bool pmMarker() { return word(FSettings.TimePMString) || word(QStringLiteral("PM")); }

    void toNumber()
    {
        while (Pos < FText.size() && !(FText.at(Pos) >= QLatin1Char('0') && FText.at(Pos) <= QLatin1Char('9')))
            ++Pos;
    }

    // Reads two or three numbers with the date separator between them. With two, the year is the
    // current one, and only DMY puts the day first. Ranges are left to TryEncodeDate, so 31 April
    // fails there.
    bool date(TDateTime& value)
    {
        const TDateOrder order = dateOrder(FSettings.ShortDateFormat);
        int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
        if (!(number(n1, l1) && character(FSettings.DateSeparator) && number(n2, l2)))
            return false;
        int y = 0, m = 0, d = 0;
        if (character(FSettings.DateSeparator)) {
            if (!number(n3, l3))
                return false;
            int yearLen = 0;
            switch (order) {
            case TDateOrder::MDY:
                y = n3, yearLen = l3, m = n1, d = n2;
                break;
            case TDateOrder::DMY:
                y = n3, yearLen = l3, m = n2, d = n1;
                break;
            case TDateOrder::YMD:
                y = n1, yearLen = l1, m = n2, d = n3;
                break;
            }
            // A year of one or two digits is placed in the hundred years that begin at
            // centuryBase. In 2024 with a window of 50 the base is 1974: "80" becomes 1980, while
            // "05" first becomes 1905, lies below the base and moves to 2005. With a window of 0
            // the year stays in the current century.
            if (yearLen <= 2) {
                const int window = FSettings.TwoDigitYearCenturyWindow;
                const int centuryBase = YearOf(Now()) - window;
                y += centuryBase / 100 * 100;
                if (window > 0 && y < centuryBase)
                    y += 100;
            }
        } else {
            y = YearOf(Now());
            if (order == TDateOrder::DMY)
                d = n1, m = n2;
            else
                m = n1, d = n2;
        }
        // Lets one separator pass after a third number, as in "24.12.2024.". After two numbers a
        // separator has already been taken as the start of a third, and the text fails without
        // one. The blanks are skipped so that atEnd() holds for the caller.
        character(FSettings.DateSeparator);
        blanks();
        return TryEncodeDate(y, m, d, value);
    }

    bool time(TDateTime& value)
    {
        // -1 means that no marker has been seen. A marker may stand before or after the numbers
        // but is looked for after them only if none came first, so in "AM 5 PM" the "PM" stays
        // unread and the caller's atEnd() check rejects the text.
        int baseHour = -1;
        if (amMarker())
            baseHour = 0;
        else if (pmMarker())
            baseHour = 12;
        if (baseHour >= 0)
            blanks();
        int hour = 0, minute = 0, second = 0, msec = 0, junk = 0;
        if (!number(hour, junk))
            return false;
        // Minutes, seconds and milliseconds are optional, so "7" reads as 07:00, but a separator
        // must be followed by a number: "7:" fails.
        if (character(FSettings.TimeSeparator)) {
            if (!number(minute, junk))
                return false;
            if (character(FSettings.TimeSeparator)) {
                if (!number(second, junk))
                    return false;
                if (character(FSettings.DecimalSeparator) && !number(msec, junk))
                    return false;
            }
        }
        if (baseHour < 0) {
            if (amMarker())
                baseHour = 0;
            else if (pmMarker())
                baseHour = 12;
        }
        if (baseHour >= 0) {
            // With a marker the hour must be 1 to 12. Turning 12 into 0 before adding the base
            // gives 0 for 12 AM and 12 for 12 PM; 3 PM gives 15.
            if (hour == 0 || hour > 12)
                return false;
            if (hour == 12)
                hour = 0;
            hour += baseHour;
        }
        blanks();
        return TryEncodeTime(hour, minute, second, msec, value);
    }

    // Where the time begins after a date: at an am/pm marker that stands at
    // the current position or after a blank before the first digit, else at
    // that digit.
    void toTimeStart()
    {
        qsizetype numberPos = Pos;
        while (numberPos < FText.size() &&
               !(FText.at(numberPos) >= QLatin1Char('0') && FText.at(numberPos) <= QLatin1Char('9')))
            ++numberPos;
        qsizetype candidate = Pos;
        while (candidate < numberPos) {
            // The marker tests move Pos when they match, so it is put back after each trial and
            // set to the candidate only on success.
            const qsizetype saved = Pos;
            Pos = candidate;
            const bool marker = amMarker() || pmMarker();
            Pos = saved;
            if (marker) {
                Pos = candidate;
                return;
            }
            // The next trial begins after the next blank, so a marker inside a word is not taken.
            // In "um PM 5:00" the trial at "um" fails and the one at "PM" succeeds. For "T10:00"
            // there is no blank, the loop ends and Pos goes to the "1".
            candidate = FText.indexOf(QLatin1Char(' '), candidate);
            if (candidate < 0)
                break;
            ++candidate;
        }
        Pos = numberPos;
    }

private:
    const QString& FText;
    const TFormatSettings& FSettings;
};

// Does not return, so callers can go on to use their value without a further check. The pattern's
// %1 takes the text as the user gave it.
[[noreturn]] void convertError(const char* pattern, const QString& text)
{
    throw EConvertError(QString::fromLatin1(pattern).arg(text));
}

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings)
{
    QString out;
    out.reserve(format.size() + 16);
    TDateFormatter formatter(value, settings);
    // An empty format stands for the general form, the short date followed by the long time.
    formatter.append(format.isEmpty() ? QStringLiteral("C") : format, out, 0);
    return out;
}

QString FormatDateTime(const QString& format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings());
}

QString DateToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

QString DateToStr(TDateTime value)
{
    return DateToStr(value, FormatSettings());
}

QString TimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

QString TimeToStr(TDateTime value)
{
    return TimeToStr(value, FormatSettings());
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, FormatSettings());
}

// The value is written only on success. The atEnd() check refuses text left over after a valid
// date, such as a time.
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    TScanner scan(text, settings);
    TDateTime result = 0;
    if (!scan.date(result) || !scan.atEnd())
        return false;
    value = result;
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    TScanner scan(text, settings);
    TDateTime result = 0;
    if (!scan.time(result) || !scan.atEnd())
        return false;
    value = result;
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    TScanner scan(text, settings);
    scan.toNumber();  // words before the date (a day name) are skipped
    TDateTime date = 0;
    // The whole text is tried again as a time, from its start, because toNumber() may have stepped
    // over a leading am/pm marker. "7:30" comes this way: after 7 there is no date separator.
    if (!scan.date(date))
        return TryStrToTime(text, value, settings);
    if (scan.atEnd()) {
        value = date;
        return true;
    }
    scan.toTimeStart();
    TDateTime time = 0;
    if (!scan.time(time) || !scan.atEnd())
        return false;
    // Before day zero the time of day is subtracted, since the fraction counts as a magnitude:
    // 06:00 on 1899-12-29, day -1, is -1.25 and not -0.75.
    value = date >= 0 ? date + time : date - time;
    return true;
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    return TryStrToDate(text, value, FormatSettings());
}

bool TryStrToTime(const QString& text, TDateTime& value)
{
    return TryStrToTime(text, value, FormatSettings());
}

bool TryStrToDateTime(const QString& text, TDateTime& value)
{
    return TryStrToDateTime(text, value, FormatSettings());
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value, settings))
        convertError("'%1' is not a valid date", text);
    return value;
}

TDateTime StrToTime(const QString& text, const TFormatSettings& settings)
{
    TDateTime value = 0;
    if (!TryStrToTime(text, value, settings))
        convertError("'%1' is not a valid time", text);
    return value;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value, settings))
        convertError("'%1' is not a valid date and time", text);
    return value;
}

TDateTime StrToDate(const QString& text)
{
    return StrToDate(text, FormatSettings());
}

TDateTime StrToTime(const QString& text)
{
    return StrToTime(text, FormatSettings());
}

TDateTime StrToDateTime(const QString& text)
{
    return StrToDateTime(text, FormatSettings());
}

// Text that does not parse gives the default instead of the exception that StrToDate throws.
TDateTime StrToDateDef(const QString& text, TDateTime defaultValue, const TFormatSettings& settings)
{
    TDateTime value = defaultValue;
    return TryStrToDate(text, value, settings) ? value : defaultValue;
}

TDateTime StrToTimeDef(const QString& text, TDateTime defaultValue, const TFormatSettings& settings)
{
    TDateTime value = defaultValue;
    return TryStrToTime(text, value, settings) ? value : defaultValue;
}

TDateTime StrToDateTimeDef(const QString& text, TDateTime defaultValue, const TFormatSettings& settings)
{
    TDateTime value = defaultValue;
    return TryStrToDateTime(text, value, settings) ? value : defaultValue;
}

TDateTime StrToDateDef(const QString& text, TDateTime defaultValue)
{
    return StrToDateDef(text, defaultValue, FormatSettings());
}

TDateTime StrToTimeDef(const QString& text, TDateTime defaultValue)
{
    return StrToTimeDef(text, defaultValue, FormatSettings());
}

TDateTime StrToDateTimeDef(const QString& text, TDateTime defaultValue)
{
    return StrToDateTimeDef(text, defaultValue, FormatSettings());
}

}  // namespace kx
