// The locale conventions by which numbers and dates are formatted and parsed,
// with the fields and meaning of the original run-time library's record.
#pragma once

#include <QtCore/QChar>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <array>
#include <cstdint>

namespace kx {

struct TFormatSettings {
    QString CurrencyString = QStringLiteral("$");
    uint8_t CurrencyFormat = 0;
    uint8_t CurrencyDecimals = 2;
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar ListSeparator = QLatin1Char(',');
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString ShortTimeFormat = QStringLiteral("h:mm AMPM");
    QString LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
    std::array<QString, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<QString, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    std::array<QString, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<QString, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DecimalSeparator = QLatin1Char('.');
    uint16_t TwoDigitYearCenturyWindow = 50;
    uint8_t NegCurrFormat = 0;

    // The conventions of a locale, as the original platform reads them from the
    // operating system for that locale.
    static TFormatSettings Create(const QLocale& locale);
    // Fixed conventions of "en-US" and "da-DK" as the original platform's
    // operating system gives them; tests and US-format conversions use them.
    static TFormatSettings EnUS();
    static TFormatSettings DaDK();
    // Locale-independent conventions ("." decimal, no thousands separator).
    static TFormatSettings Invariant();
};

// The process-wide conventions used where a caller passes none; filled from the
// user's locale on first use and replaceable (tests set a fixed locale).
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

}  // namespace kx
