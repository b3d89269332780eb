/*
 * Reads a column of pasted date texts under the locale's format and, if that is not a perfect fit,
 * under three fixed orders of day, month and year. Each candidate parses the whole column and gets
 * a rank from 0 to 3 for how much the result looks like a time axis. The highest rank wins and a
 * tie goes to the earlier candidate, the locale being first. Spelled month names are a second
 * attempt inside each parse. No state is kept between calls.
 */
#include "timeseries/PasteDateResolver.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace kx {

namespace {

// A date whose month the short date format spells ("1 Jan 2027" under "d MMM yyyy", as the
// series table and "Copy all" write it): the month's name read as its number, the blanks or
// marks beside it as the date separator. The run-time library's reading knows numbers only.
bool TryStrToDateTimeWithMonthName(const QString& Text, TDateTime& Value, const TFormatSettings& Settings)
{
    // The month and the separators beside it become "/m/", in the format and in the text.
    const auto numbered = [](const QString& S, qsizetype From, qsizetype To, const QString& Number) {
        // Under "d MMM yyyy", "1 Jan 2027" becomes "1/1/2027" and the format "d/m/yyyy". A month
        // at the very start or end gets no separator on that side.
        qsizetype a = From, b = To;
        while (a > 0 && !S.at(a - 1).isLetterOrNumber()) --a;
        while (b < S.size() && !S.at(b).isLetterOrNumber() && S.at(b) != QLatin1Char(' ')) ++b;
        if (b < S.size() && S.at(b) == QLatin1Char(' ')) ++b;
        return S.left(a) + (a > 0 ? QStringLiteral("/") : QString()) + Number + (b < S.size() ? QStringLiteral("/") : QString()) +
               S.mid(b);
    };
    const QString format = Settings.ShortDateFormat;
    const qsizetype m = format.indexOf(QLatin1String("mmm"), 0, Qt::CaseInsensitive);
    // A format with a numeric month ends here, so the built day, month and year orders never read
    // month names.
    if (m < 0) return false;
    qsizetype after = m;
    while (after < format.size() && format.at(after).toLower() == QLatin1Char('m')) ++after;
    for (int k = 0; k < 12; ++k)
        for (const QString& name : {Settings.LongMonthNames[size_t(k)], Settings.ShortMonthNames[size_t(k)]}) {
            // An empty name would give a pattern that matches at any word boundary, and so the
            // wrong month.
            if (name.isEmpty()) continue;
            // Whole words only, so that "Mar" is not found inside "March".
            const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
                                          QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch hit = word.match(Text);
            if (!hit.hasMatch()) continue;
            TFormatSettings fs = Settings;
            fs.ShortDateFormat = numbered(format, m, after, QStringLiteral("m"));
            fs.DateSeparator = QLatin1Char('/');
            // The first name found settles the result, even when the parse then fails.
            return TryStrToDateTime(numbered(Text, hit.capturedStart(), hit.capturedEnd(), QString::number(k + 1)), Value, fs);
        }
    return false;
}

}  // namespace

// Stops at the first text that cannot be read and gives its 0-based index in BadRow; Dates then
// has its full size but is filled only up to that row. An empty list succeeds.
bool TryParseDates(const QStringList& Texts, const std::vector<double>& TimeOffsets, const TFormatSettings& Settings,
                   std::vector<TDateTime>& Dates, int32_t& BadRow)
{
    Dates.resize(size_t(Texts.size()));
    for (int i = 0; i < Texts.size(); ++i) {
        TDateTime v = 0;
        if (!TryStrToDateTime(Texts[i].trimmed(), v, Settings) &&
            !TryStrToDateTimeWithMonthName(Texts[i].trimmed(), v, Settings)) {
            BadRow = i;
            return false;
        }
        Dates[size_t(i)] = v + (size_t(i) < TimeOffsets.size() ? TimeOffsets[size_t(i)] : 0.0);
    }
    BadRow = -1;
    return true;
}

bool IsMostlyOrdered(const std::vector<TDateTime>& Dates)
{
    const int64_t n = int64_t(Dates.size());
    int64_t rises = 0, falls = 0;
    for (int64_t i = 1; i < n; ++i) {
        if (Dates[size_t(i)] > Dates[size_t(i - 1)]) ++rises;
        if (Dates[size_t(i)] < Dates[size_t(i - 1)]) ++falls;
    }
    // One row in a hundred may run against the direction, in whole numbers: 250 rows allow 2,
    // fewer than 100 allow none. Equal neighbours count as neither rise nor fall.
    return rises <= n / 100 || falls <= n / 100;
}

bool HasRegularStep(const std::vector<TDateTime>& Dates)
{
    // Two dates or fewer have no second step to compare, so they pass.
    if (Dates.size() < 3) return true;
    constexpr double Tolerance = 1e-6;
    const double step = Dates[1] - Dates[0];
    bool regular = true;
    for (size_t i = 2; i < Dates.size() && regular; ++i)
        regular = std::abs((Dates[i] - Dates[i - 1]) - step) <= Tolerance;
    if (regular) return true;
    const int m = (YearOf(Dates[1]) * 12 + MonthOf(Dates[1])) - (YearOf(Dates[0]) * 12 + MonthOf(Dates[0]));
    // Uneven steps that begin within one month cannot be a monthly axis.
    if (m == 0) return false;
    // Counts from the first date, not the previous one, so a short month does not carry over: 31
    // January, 28 February, 31 March passes with m = 1.
    for (size_t i = 1; i < Dates.size(); ++i)
        if (std::abs(Dates[i] - IncMonth(Dates[0], int(i) * m)) > Tolerance) return false;
    return true;
}

QChar DetectDateSeparator(const QStringList& Texts, QChar DefaultSeparator)
{
    for (const QString& t : Texts) {
        const QString s = t.trimmed();
        if (s.isEmpty()) continue;
        for (const QChar c : s) {
            // Stops at the first blank, so the ":" of a time is never taken for the date
            // separator. Only the first non-blank text is looked at: "2024-03-01 10:00" gives "-".
            if (c == QLatin1Char(' ')) break;
            if (!c.isLetterOrNumber()) return c;
        }
        return DefaultSeparator;
    }
    return DefaultSeparator;
}

QString BuildDateFormat(const QString& Order, QChar Separator)
{
    QString r;
    for (const QChar c : Order) {
        if (!r.isEmpty()) r += Separator;
        if (c == QLatin1Char('d')) r += QLatin1String("dd");
        else if (c == QLatin1Char('m')) r += QLatin1String("mm");
        else if (c == QLatin1Char('y')) r += QLatin1String("yyyy");
    }
    return r;
}

void RankCandidate(TCandidate& Candidate, const QStringList& Texts, const std::vector<double>& TimeOffsets)
{
    if (!TryParseDates(Texts, TimeOffsets, Candidate.FS, Candidate.Dates, Candidate.BadRow)) {
        Candidate.Rank = 0;
        return;
    }
    Candidate.Rank = 1;
    if (IsMostlyOrdered(Candidate.Dates)) {
        Candidate.Rank = 2;
        // Regularity is tested only on ordered dates, so a regular step alone never lifts the
        // rank.
        if (HasRegularStep(Candidate.Dates)) Candidate.Rank = 3;
    }
}

bool SameDates(const std::vector<TDateTime>& A, const std::vector<TDateTime>& B) { return A == B; }

TPasteDateResult ResolvePastedDates(const QStringList& Texts, const std::vector<double>& TimeOffsets,
                                    const TFormatSettings& Settings, std::vector<TDateTime>& Dates, QString& Format,
                                    int32_t& BadRow)
{
    std::vector<TCandidate> list;
    TCandidate locale;
    locale.FS = Settings;
    locale.Format = Settings.ShortDateFormat;
    RankCandidate(locale, Texts, TimeOffsets);
    list.push_back(locale);
    // Rank 3 cannot be beaten, so the other orders are tried only below it.
    if (locale.Rank < 3) {
        const QChar sep = DetectDateSeparator(Texts, Settings.DateSeparator);
        for (const char* order : {"dmy", "mdy", "ymd"}) {
            const QString built = BuildDateFormat(QLatin1String(order), sep);
            if (built.compare(Settings.ShortDateFormat, Qt::CaseInsensitive) == 0 && sep == Settings.DateSeparator)
                continue;
            TCandidate c;
            c.FS = Settings;
            c.FS.DateSeparator = sep;
            // In a format "/" stands for the DateSeparator set above; c.Format keeps the real
            // character for the caller.
            c.FS.ShortDateFormat = QString(built).replace(sep, QLatin1Char('/'));
            c.Format = built;
            RankCandidate(c, Texts, TimeOffsets);
            // Equal dates have equal ranks, so such a candidate could not beat the locale.
            if (c.Rank > 0 && list[0].Rank > 0 && SameDates(c.Dates, list[0].Dates)) continue;
            list.push_back(std::move(c));
        }
    }
    size_t winner = 0;
    // The strict comparison settles ambiguous columns for the locale: 01.02., 01.03. and
    // 01.04.2024 are regular both as months and as days.
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].Rank > list[winner].Rank) winner = i;
    Dates = list[winner].Dates;
    BadRow = -1;
    if (list[winner].Rank == 0) {
        // With no readable candidate the row reported is the one where the locale's format failed.
        // Format is left unchanged here and when the locale wins.
        BadRow = list[0].BadRow;
        return pdrNoFormat;
    }
    if (winner == 0) return pdrSystemFormat;
    Format = list[winner].Format;
    return pdrOtherFormat;
}

}  // namespace kx
