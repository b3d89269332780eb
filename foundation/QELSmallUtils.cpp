#include "foundation/QELSmallUtils.h"

#include "foundation/QELFileUtils.h"
#include "foundation/QelTypes.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFileInfo>

#include <cmath>
#include <mutex>

#include <unistd.h>

namespace kx {

double HueValue(double M1, double M2, double Hue)
{
    // Whole degrees, kept in double: the same as an integer round and mod for
    // every hue a colour can have, and NaN falls through to M1 as the original's
    // masked integer conversion does.
    double h = std::fmod(std::nearbyint(Hue), 360.0);
    while (h < 0)
        h += 360;
    if (h < 60)
        return M1 + (M2 - M1) * h / 60;
    if (h < 180)
        return M2;
    if (h < 240)
        return M1 + (M2 - M1) * (240 - h) / 60;
    return M1;
}

void HLS2RGB(double& R, double& G, double& B, double H, double L, double S)
{
    const double M2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    if (S != 0) {
        const double M1 = 2 * L - M2;
        R = HueValue(M1, M2, H + 120);
        G = HueValue(M1, M2, H);
        B = HueValue(M1, M2, H - 120);
    } else if (H == UndefinedHue) {
        R = L;
        G = L;
        B = L;
    } else {
        throw Exception(QStringLiteral("Error in HLS2RGB"));
    }
}

QString JoinPath(const QString& folder, const QString& fileName)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QFileInfo(ExecutableFileName()).path();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + fileName;
}

namespace {

constexpr int64_t LastTempFileNumber = 1000000;

std::mutex& TempFileNameMutex()
{
    static std::mutex m;
    return m;
}
int64_t TempFileCounter = 0;  // guarded by TempFileNameMutex

}  // namespace

namespace detail {
int64_t NumberedTempFileCounter()
{
    std::lock_guard lock(TempFileNameMutex());
    return TempFileCounter;
}
void SetNumberedTempFileCounter(int64_t value)
{
    std::lock_guard lock(TempFileNameMutex());
    TempFileCounter = value;
}
}  // namespace detail

QString GetNumberedTempFileName(const QString& folder, const QString& prefix, const QString& extension)
{
    std::lock_guard lock(TempFileNameMutex());
    QString dir = folder.isEmpty() ? GetTempDirectory() : folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString stem = dir + prefix + QString::number(gettid()) + QLatin1Char('-');
    for (int64_t n = TempFileCounter; n <= LastTempFileNumber; ++n) {
        const QString name = stem + QString::number(n) + extension;
        TempFileCounter = n + 1;
        // Any entry counts as taken, so a folder or a dangling link is never handed out.
        const QFileInfo info(name);
        if (!info.exists() && !info.isSymLink())
            return name;
    }
    // Every number is used up: handing out an existing name would let the caller
    // overwrite or delete a file that belongs to somebody else.
    throw EInOutError(QStringLiteral("No free numbered temporary file name is left for %1<n>%2")
                          .arg(stem, extension));
}

bool IsDelimiterChar(QStringView delims, QChar c) { return delims.contains(c); }

namespace {

// Walks s as CountWords does and stops at the start of word n; returns the
// 0-based index of that start, or -1 (the number of words seen is in count).
qsizetype WalkToWord(QStringView s, QStringView delims, int n, int& count)
{
    count = 0;
    qsizetype i = 0;
    const qsizetype len = s.size();
    while (i < len) {
        while (i < len && IsDelimiterChar(delims, s[i]))
            ++i;
        if (i < len) {
            ++count;
            if (count == n)
                return i;
        }
        while (i < len && !IsDelimiterChar(delims, s[i]))
            ++i;
    }
    return -1;
}

}  // namespace

int CountWords(QStringView s, QStringView delims)
{
    int count = 0;
    WalkToWord(s, delims, 0, count);
    return count;
}

bool FindWordStart(int n, QStringView s, QStringView delims, int& pos)
{
    if (n < 1)
        return false;
    int count = 0;
    const qsizetype i = WalkToWord(s, delims, n, count);
    if (i < 0)
        return false;
    pos = static_cast<int>(i) + 1;
    return true;
}

QString ExtractWord(int n, QStringView s, QStringView delims)
{
    int pos = 0;
    if (!FindWordStart(n, s, delims, pos))
        return QString();
    qsizetype end = pos - 1;
    while (end < s.size() && !IsDelimiterChar(delims, s[end]))
        ++end;
    return s.mid(pos - 1, end - (pos - 1)).toString();
}

}  // namespace kx
