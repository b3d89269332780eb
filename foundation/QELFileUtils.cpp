#include "foundation/QELFileUtils.h"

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

}  // namespace kx
