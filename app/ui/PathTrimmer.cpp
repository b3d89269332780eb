/*
 * Splits the path at "/", shares the allowed length between a head after the first part and a tail
 * before the innermost folder, and joins the pieces around " ... ".
 */
#include "app/ui/PathTrimmer.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace kx {

QString TrimPath(const QString& Path, int MaxLength, double Ratio, bool KeepEnds)
{
    const QStringList parts = Path.split(QLatin1Char('/'));
    if (parts.size() < 2) throw ERangeError(QStringLiteral("Range check error"));
    const QString first = parts.front();
    const QString folder = parts[parts.size() - 2];
    const int len = int(Path.size());
    const int firstLen = int(first.size());
    const int folderLen = int(folder.size());

    int headLen = int(std::lround(MaxLength * Ratio));
    if (KeepEnds && headLen < firstLen) headLen = firstLen;
    int tailLen = MaxLength - headLen;
    if (KeepEnds) {
        headLen -= firstLen;
        tailLen = std::max(0, tailLen - folderLen);
    }
    // Positions count from 1 as in the column's text.
    QString head;
    // For "C:/Projects/Plants/North/Data/" with 20, 0.5 and KeepEnds, headLen is 8 and tailLen 6.
    // Both loops include their end position, giving "/Projects" and "/North/", so the result is
    // "C:/Projects ... /North/Data/".
    for (int p = firstLen + 1; p <= firstLen + 1 + headLen; ++p)
        if (p < len) head += Path[p - 1];
    QString tail;
    const int tailEnd = len - folderLen - 1;
    for (int p = tailEnd - tailLen; p <= tailEnd; ++p)
        if (p >= 1) tail += Path[p - 1];
    return first + head + QStringLiteral(" ... ") + tail + folder + QLatin1Char('/');
}

}  // namespace kx
