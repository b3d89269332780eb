#include "foundation/QELFileUtils.h"

#include "platform/stream/Streams.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace kx {

QString GetTempDirectory()
{
    static const QString temp = [] {
        QString path = QDir::tempPath();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        return path;
    }();
    return temp;
}

QString ExecutableFileName()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void WriteStringToStream(TStream& Stream, const QString& S)
{
    const int32_t n = static_cast<int32_t>(S.size());
    Stream.WriteBuffer(&n, 4);
    if (n > 0) Stream.WriteBuffer(S.utf16(), int64_t(n) * 2);
}

}  // namespace kx
