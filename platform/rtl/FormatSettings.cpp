/*
 * Builds and holds the conventions that number and date formatting use. Create takes two locales
 * from fixed tables and translates any other from QLocale, rewriting Qt's date and time patterns
 * and picking the separators out of the result. One process-wide instance sits behind a mutex:
 * FormatSettings fills it from the default locale on first use, and SetFormatSettings creates it
 * or overwrites it in place. Code that keeps the returned reference therefore sees later settings
 * through it.
 */
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QMutex>

namespace kx {

namespace {

// Qt's date/time pattern letters to the original platform's: hours are "h"
// (24-hour unless an am/pm marker is present) and the marker is "AMPM".
QString convertPattern(const QString& qt)
{
    // "HH:mm" becomes "hh:mm" and "h:mm AP" becomes "h:mm AMPM". Letters without a case below pass
    // through unchanged.
    QString out;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) {  // quoted literal: copy as is
            const qsizetype end = qt.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? qt.size() - 1 : end;
            out += QLatin1Char('"') + qt.mid(i + 1, stop - i - 1) + QLatin1Char('"');
            i = stop;
        } else if (c == QLatin1Char('H')) {
            out += QLatin1Char('h');
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // Qt writes the marker as "AP" or "A" in either case, so a following P belongs to it
            // and is consumed too; otherwise it would be copied after "AMPM".
            if (i + 1 < qt.size() && (qt.at(i + 1) == QLatin1Char('P') || qt.at(i + 1) == QLatin1Char('p')))
                ++i;
            out += QStringLiteral("AMPM");
        } else if (c == QLatin1Char('t')) {
            // time-zone names have no counterpart
        } else {
            out += c;
        }
    }
    // Dropping a time-zone letter can leave the blank that stood before it: "HH:mm:ss t" would end
    // in a space.
    return out.trimmed();
}

// Returns the first punctuation character of a pattern, so "dd.MM.yyyy" gives "." and a pattern
// without any gives the fallback.
QChar firstSeparator(const QString& pattern, const QString& letters, QChar fallback)
{
    for (const QChar c : pattern)
        if (!letters.contains(c) && !c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('"'))
            return c;
    return fallback;
}

QMutex& settingsLock()
{
    static QMutex lock;
    return lock;
}

// Callers must hold settingsLock while they use the pointer. It is null until one of the two
// public functions fills it.
std::unique_ptr<TFormatSettings>& processSettings()
{
    static std::unique_ptr<TFormatSettings> settings;
    return settings;
}

}  // namespace

TFormatSettings TFormatSettings::EnUS()
{
    return TFormatSettings();
}

TFormatSettings TFormatSettings::DaDK()
{
    // Starts from the en-US member defaults, so a field not assigned here, such as
    // TwoDigitYearCenturyWindow, keeps its default.
    TFormatSettings s;
    s.CurrencyString = QStringLiteral("kr.");
    s.CurrencyFormat = 2;  // "kr. 1.234,50", with NegCurrFormat 12 "kr. -1.234,50"
    s.CurrencyDecimals = 2;
    s.DateSeparator = QLatin1Char('-');
    s.TimeSeparator = QLatin1Char(':');
    s.ListSeparator = QLatin1Char(';');
    s.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    s.LongDateFormat = QStringLiteral("d. MMMM yyyy");
    s.TimeAMString = QString();
    s.TimePMString = QString();
    s.ShortTimeFormat = QStringLiteral("hh:mm");
    s.LongTimeFormat = QStringLiteral("hh:mm:ss");
    s.ShortMonthNames = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
    s.LongMonthNames = {"januar", "februar", "marts",     "april",   "maj",      "juni",
                        "juli",   "august",  "september", "oktober", "november", "december"};
    s.ShortDayNames = {QString::fromUtf8("sø"), "ma", "ti", "on", "to", "fr", QString::fromUtf8("lø")};
    s.LongDayNames = {QString::fromUtf8("søndag"), "mandag", "tirsdag", "onsdag", "torsdag", "fredag",
                      QString::fromUtf8("lørdag")};
    s.ThousandSeparator = QLatin1Char('.');
    s.DecimalSeparator = QLatin1Char(',');
    s.NegCurrFormat = 12;
    return s;
}

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings s;
    s.CurrencyString = QStringLiteral("\u00A4");
    s.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, dd MMMMM yyyy HH:mm:ss");
    s.ShortTimeFormat = QStringLiteral("HH:mm");
    s.LongTimeFormat = QStringLiteral("HH:mm:ss");
    s.ThousandSeparator = QLatin1Char(',');
    s.DecimalSeparator = QLatin1Char('.');
    return s;
}

TFormatSettings TFormatSettings::Create(const QLocale& locale)
{
    // These two locales bypass QLocale, so their conventions stay the same whatever locale data Qt
    // carries.
    if (locale.name() == QLatin1String("en_US"))
        return EnUS();
    if (locale.name() == QLatin1String("da_DK"))
        return DaDK();
    TFormatSettings s;
    s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().front();
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QLatin1Char(',') : locale.groupSeparator().front();
    // With a decimal comma the list separator must be something else, or "1,5,2,5" could not be
    // split; it becomes "1,5;2,5".
    s.ListSeparator = s.DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    s.ShortDateFormat = convertPattern(locale.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = convertPattern(locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = convertPattern(locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = convertPattern(locale.timeFormat(QLocale::LongFormat));
    // The short date uses four-digit years, as the platform's short format does.
    if (!s.ShortDateFormat.contains(QStringLiteral("yyyy")))
        s.ShortDateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    // Read from the converted patterns, so the separators agree with the formats stored beside
    // them.
    s.DateSeparator = firstSeparator(s.ShortDateFormat, QStringLiteral("dMy"), QLatin1Char('/'));
    s.TimeSeparator = firstSeparator(s.LongTimeFormat, QStringLiteral("hmsz"), QLatin1Char(':'));
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Index 0 asks Qt for day 7, its Sunday, and indexes 1 to 6 ask for Monday to Saturday
        // under their own numbers.
        const int qtDay = d == 0 ? 7 : d;  // the platform counts from Sunday
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

const TFormatSettings& FormatSettings()
{
    // Create runs with this lock held. The mutex is not recursive, so nothing Create calls may
    // come back to FormatSettings or SetFormatSettings.
    QMutexLocker locker(&settingsLock());
    auto& s = processSettings();
    if (!s)
        s = std::make_unique<TFormatSettings>(TFormatSettings::Create(QLocale()));
    return *s;
}

void SetFormatSettings(const TFormatSettings& settings)
{
    QMutexLocker locker(&settingsLock());
    auto& s = processSettings();
    if (s)
        *s = settings;  // keep references handed out earlier valid
    else
        s = std::make_unique<TFormatSettings>(settings);
}

}  // namespace kx
