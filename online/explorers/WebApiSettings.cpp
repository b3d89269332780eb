#include "online/explorers/WebApiSettings.h"

#include <QtCore/QFileInfo>

#include "foundation/QELVerRegDm.h"

namespace kx {

QString WebApiVersionParameter()
{
    return QELVerReg()->AXReadString(QLatin1String(DatalinksSection), QStringLiteral("VersionParameter"),
                                     QStringLiteral("?version=5_1"), false);
}

QString WebApiCatalogueUrl(const QString& Ident, const QString& Path)
{
    const QString own =
        QELVerReg()->AXReadString(QLatin1String(DatalinksSection), Ident, QString(), false).trimmed();
    if (!own.isEmpty()) return own;
    const QString host = WebApiHost();
    return host.isEmpty() ? QString() : host + Path;
}

QString WebApiAddressNeeded(const QString& What)
{
    return QStringLiteral("%1 need the web API's address: set it in Options \u2192 \"Online Data\".").arg(What);
}

bool IsSafeLeafName(const QString& Name)
{
    if (Name.trimmed().isEmpty() || Name == QLatin1String(".")) return false;
    if (Name.contains(QLatin1Char('/')) || Name.contains(QLatin1Char('\\'))) return false;
    if (Name.contains(QLatin1String(".."))) return false;
    // A drive letter would also leave the folder on Windows.
    return !Name.contains(QLatin1Char(':'));
}

QString FirstFreeFileName(const QString& Base, const QString& Ext)
{
    QString target = Base + Ext;
    for (int n = 1; QFileInfo::exists(target); ++n) target = QStringLiteral("%1 (%2)%3").arg(Base).arg(n).arg(Ext);
    return target;
}

}  // namespace kx
