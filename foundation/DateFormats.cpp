/*
 * Derives the program's display and edit formats from the short date format. SeasonDateFormat
 * strips the year and QtDisplayDateFormat translates the letters for Qt; the two edit formats
 * build on these and fall back to a fixed pattern when a needed part is missing. No state is kept
 * between calls.
 */
#include "foundation/DateFormats.h"

namespace kx {

QString SeasonDateFormat(const TFormatSettings& Fs)
{
    QString f = Fs.ShortDateFormat;
    f.remove(QLatin1Char('y'), Qt::CaseInsensitive);
    // The year may have stood first or last: no separator is left hanging.
    auto hanging = [&Fs](QChar c) { return c == QLatin1Char('/') || c == Fs.DateSeparator || c.isSpace(); };
    while (!f.isEmpty() && hanging(f.back())) f.chop(1);
    while (!f.isEmpty() && hanging(f.front())) f.remove(0, 1);
    f.replace(QLatin1Char('/'), Fs.DateSeparator);
    return f.toLower();
}

QString QtDisplayDateFormat(const QString& Format, const TFormatSettings& Fs)
{
    QString out;
    for (QChar c : Format) {
        if (c == QLatin1Char('m') || c == QLatin1Char('M')) out += QLatin1Char('M');
        else if (c == QLatin1Char('D')) out += QLatin1Char('d');
        else if (c == QLatin1Char('Y')) out += QLatin1Char('y');
        else if (c == QLatin1Char('/')) out += Fs.DateSeparator;
        else if (c == QLatin1Char('"')) out += QLatin1Char('\'');
        else if (c.isLetter() && c != QLatin1Char('d') && c != QLatin1Char('y')) out += QLatin1Char('\'') + c + QLatin1Char('\'');
        else out += c;
    }
    return out;
}

QString DateEditFormat(bool WithTime, const TFormatSettings& Fs)
{
    QString out = QtDisplayDateFormat(Fs.ShortDateFormat, Fs);
    // A two-digit year would make 1 January 2000 and 2100 look alike.
    if (!out.contains(QLatin1String("yyyy"))) {
        // For "d/M/yy" with "-" as the separator, out is "d-M-yy" here: at is 4, n becomes 2, and
        // that run turns into "yyyy".
        const qsizetype at = out.indexOf(QLatin1Char('y'));
        qsizetype n = 0;
        while (at >= 0 && at + n < out.size() && out[at + n] == QLatin1Char('y')) ++n;
        if (at >= 0) out.replace(at, n, QStringLiteral("yyyy"));
    }
    // A format lacking day, month or year could not edit a whole date, so it is replaced outright.
    if (!out.contains(QLatin1Char('d')) || !out.contains(QLatin1Char('M')) || !out.contains(QLatin1String("yyyy")))
        out = QStringLiteral("yyyy-MM-dd");
    return WithTime ? out + QStringLiteral(" HH:mm") : out;
}

QString DayMonthEditFormat(const TFormatSettings& Fs)
{
    // The season format is in lower case; the translation restores "MM", since Qt reads "mm" as
    // minutes.
    const QString out = QtDisplayDateFormat(SeasonDateFormat(Fs), Fs);
    return out.contains(QLatin1Char('d')) && out.contains(QLatin1Char('M')) ? out : QStringLiteral("dd-MM");
}

}  // namespace kx
