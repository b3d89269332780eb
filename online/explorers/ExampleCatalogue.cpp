#include "online/explorers/ExampleCatalogue.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <cmath>
#include <memory>

#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "online/explorers/WebApiSettings.h"

namespace kx {

TLoadExamplesThread::TLoadExamplesThread(const TLoadThreadData& LoadData) : TExplorerDataLoadThread(LoadData)
{
    Launch();
}

bool TLoadExamplesThread::ParseItem(const QJsonValue& Element, QString& Group, QString& Path, QString& Name,
                                    std::unique_ptr<TPersistent>& Data)
{
    auto meta = CreateOnlineMetaInformation(Element);
    if (!meta) return false;
    if (meta->Data.Language.isEmpty()) meta->Data.Language = QLatin1String(NoLanguageGroup);
    Group = meta->Data.Language;
    Path = meta->OnlinePath();
    Name = meta->DownloadURL();
    Data = std::move(meta);
    return true;
}

QString TLoadExamplesThread::GetCatalogueUrl()
{
    return WebApiCatalogueUrl(QStringLiteral("Examples"), QStringLiteral("/kalorimax/v1/samples/%s"));
}

QString OnlineProjectsFileBase(const QString& Leaf)
{
    if (!IsSafeLeafName(Leaf))
        throw Exception(QStringLiteral("\"%1\" is no file name an example can be saved under.").arg(Leaf));
    QString root = QELVerReg()->RootWorkDirFromReg();
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    return root + QStringLiteral("Online Projects/") + Leaf;
}

namespace {
bool SavedAt(const QString& File, TDateTime Date)
{
    QString error;
    const auto meta = LoadProjMetaInformationFromFile(File, true, error);
    // Saved dates compare to the second: the catalogue and the file round differently.
    return meta && std::fabs(meta->Data.SaveDate - Date) * 86400.0 < 1.0;
}
}  // namespace

QString DownloadExample(const TOnlineMetaInformation& Example, const QString& FileBase)
{
    const QString ext = QStringLiteral(".kxpx");
    QString target = FileBase + ext;
    for (int n = 1; QFileInfo::exists(target); ++n) {
        if (SavedAt(target, Example.Data.SaveDate)) return QFileInfo(target).absoluteFilePath();
        target = QStringLiteral("%1 (%2)%3").arg(FileBase).arg(n).arg(ext);
    }
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw Exception(QStringLiteral("The folder \"%1\" cannot be made.").arg(QFileInfo(target).path()));
    // Beside the window with the status's Abort and the download limits; a failed or aborted
    // download leaves no half file that a later opening would take for the example.
    auto http = std::make_shared<TQELHttp>();
    AddWebApiAuth(*http, Example.DownloadURL());
    DownloadFileBeside(http, Example.DownloadURL(), target);
    return QFileInfo(target).absoluteFilePath();
}

}  // namespace kx
