#include "online/explorers/OnlineMetaInformation.h"

#include "platform/rtl/SysUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TOnlineMetaInformation, TProjMetaInformation)

void TOnlineMetaInformation::ReadFromString(const QJsonValue& jsonData)
{
    const QJsonObject root = jsonData.toObject();
    bool online = false;
    QString path, url;
    if (root.contains(QStringLiteral("SampleInformation"))) {
        const QJsonObject sample = root.value(QStringLiteral("SampleInformation")).toObject();
        const QJsonValue p = sample.value(QStringLiteral("Path"));
        const QJsonValue u = sample.value(QStringLiteral("DownloadUrl"));
        if (!p.isString() || !u.isString())
            throw Exception(QStringLiteral("The example's \"SampleInformation\" lacks \"Path\" or \"DownloadUrl\""));
        online = true;
        path = p.toString();
        while (path.endsWith(QLatin1Char('/'))) path.chop(1);
        url = u.toString();
    }
    ReadFromBytes(QJsonDocument(root).toJson(QJsonDocument::Compact));
    // Set after the document so that its own fields cannot override the catalogue's.
    Data.IsOnlineSample = online;
    Data.OnlinePath = path;
    Data.DownloadURL = url;
    Data.Filename = online ? url.mid(url.lastIndexOf(QLatin1Char('/')) + 1) : QString();
}

std::unique_ptr<TOnlineMetaInformation> CreateOnlineMetaInformation(const QJsonValue& jsonData)
{
    auto meta = std::make_unique<TOnlineMetaInformation>();
    try {
        meta->ReadFromString(jsonData);
    } catch (const std::exception&) {
        return nullptr;
    }
    return meta;
}

}  // namespace kx
