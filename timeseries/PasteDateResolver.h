// How the date texts of pasted rows are read: the locale's short date format or one
// of the orders day-month-year, month-day-year, year-month-day, whichever reads the
// whole column as the most plausible time axis.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace kx {

enum TPasteDateResult { pdrSystemFormat, pdrOtherFormat, pdrNoFormat };

struct TCandidate {
    TFormatSettings FS;
    QString Format;
    std::vector<TDateTime> Dates;
    int32_t Rank = 0;  // 0 unreadable, 1 read, 2 mostly ordered, 3 and regular
    int32_t BadRow = -1;
};

bool TryParseDates(const QStringList& Texts, const std::vector<double>& TimeOffsets, const TFormatSettings& Settings,
                   std::vector<TDateTime>& Dates, int32_t& BadRow);
bool IsMostlyOrdered(const std::vector<TDateTime>& Dates);
bool HasRegularStep(const std::vector<TDateTime>& Dates);
QChar DetectDateSeparator(const QStringList& Texts, QChar DefaultSeparator);
QString BuildDateFormat(const QString& Order, QChar Separator);
void RankCandidate(TCandidate& Candidate, const QStringList& Texts, const std::vector<double>& TimeOffsets);
bool SameDates(const std::vector<TDateTime>& A, const std::vector<TDateTime>& B);

// TimeOffsets holds at least as many entries as Texts.
TPasteDateResult ResolvePastedDates(const QStringList& Texts, const std::vector<double>& TimeOffsets,
                                    const TFormatSettings& Settings, std::vector<TDateTime>& Dates, QString& Format,
                                    int32_t& BadRow);

}  // namespace kx
