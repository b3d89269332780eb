#include "online/explorers/OnlineTSJSON.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>

#include <memory>

#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "online/explorers/WebApiSettings.h"
#include "platform/stream/TypInfo.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TOnlineTSJSON, TPersistent)

void TOnlineTSJSON::DeclareProperties(TPropertyDecl<TOnlineTSJSON>& p)
{
    using T = TOnlineTSJSON;
    p.Prop("OnlinePath", &T::OnlinePath);
    p.Prop("DownloadURL", &T::DownloadURL);
    p.Prop("Name", &T::Name);
    p.Prop("Symbol", &T::Symbol);
    p.Prop("UnitStr", &T::UnitStr);
    p.Prop("Comment", &T::Comment);
    p.Prop("Filename", &T::Filename);
}

void RegisterOnlineTSJSON()
{
    RegisterClass(TOnlineTSJSON::StaticClassInfo());
}

namespace {
QString StringOf(const QJsonObject& Obj, const char* Key)
{
    const QJsonValue v = Obj.value(QLatin1String(Key));
    if (!v.isString()) throw Exception(QStringLiteral("\"%1\" is not a text.").arg(QLatin1String(Key)));
    return v.toString();
}
void TakeIfPresent(const QJsonObject& Obj, const char* Key, QString& Into)
{
    const QJsonValue v = Obj.value(QLatin1String(Key));
    if (!v.isUndefined() && !v.isNull()) Into = v.toVariant().toString();
}
}  // namespace

void TOnlineTSJSON::ReadFromString(const QJsonValue& Value)
{
    if (!Value.isObject()) throw Exception(QStringLiteral("A catalogue entry is not an object."));
    const QJsonObject obj = Value.toObject();
    if (obj.contains(QLatin1String("SampleInformation"))) {
        const QJsonObject sample = obj.value(QLatin1String("SampleInformation")).toObject();
        OnlinePath = StringOf(sample, "Path");
        while (OnlinePath.endsWith(QLatin1Char('/'))) OnlinePath.chop(1);
        DownloadURL = StringOf(sample, "DownloadUrl");
        Filename = DownloadURL.section(QLatin1Char('/'), -1);
    }
    const QJsonObject info = obj.value(QLatin1String("KaloriMaxTimeSeriesInformation")).toObject();
    TakeIfPresent(info, "Name", Name);
    TakeIfPresent(info, "Symbol", Symbol);
    TakeIfPresent(info, "Unit", UnitStr);
    TakeIfPresent(info, "Comment", Comment);
}

std::unique_ptr<TOnlineTSJSON> OnlineTSJSONFromJson(const QJsonValue& Value)
{
    auto item = std::make_unique<TOnlineTSJSON>();
    try {
        item->ReadFromString(Value);
    } catch (const std::exception&) {
        return nullptr;
    }
    return item;
}

QString OnlineTimeSeriesFolder()
{
    QString root = QELVerReg()->RootWorkDirFromReg();
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')) && !root.endsWith(QLatin1Char('\\')))
        root += QLatin1Char('/');
    return root + QStringLiteral("Online TimeSeries/");
}

QString OnlineTimeSeriesFileBase(const QString& Leaf)
{
    if (!IsSafeLeafName(Leaf))
        throw Exception(QStringLiteral("\"%1\" is no file name a series can be saved under.").arg(Leaf));
    return OnlineTimeSeriesFolder() + Leaf;
}

void TOnlineTSJSON::DownloadTo(QString& FileBase) const
{
    // The name part comes from the catalogue or the series' name: it must stay in the folder.
    const QFileInfo base(FileBase);
    if (!IsSafeLeafName(base.fileName()))
        throw Exception(QStringLiteral("\"%1\" is no file name a series can be saved under.").arg(base.fileName()));
    if (!QDir().mkpath(base.path()))
        throw Exception(QStringLiteral("The folder \"%1\" cannot be made.").arg(base.path()));
    const QString target = FirstFreeFileName(FileBase, QStringLiteral(".kxwj"));
    const QString url = DownloadURL;
    // Beside the window: a server that trickles or never ends holds none, the status shows
    // the wait and its Abort, and the limits of time and size end it in any case.
    auto http = std::make_shared<TQELHttp>();
    AddWebApiAuth(*http, url);
    DownloadFileBeside(http, url, target);
    FileBase = QFileInfo(target).absoluteFilePath();
}

TLoadTSThread::TLoadTSThread(const TLoadThreadData& LoadData) : TExplorerDataLoadThread(LoadData)
{
    Launch();
}

bool TLoadTSThread::ParseItem(const QJsonValue& Element, QString& Group, QString& Path, QString& Name,
                              std::unique_ptr<TPersistent>& Data)
{
    auto item = OnlineTSJSONFromJson(Element);
    if (!item) return false;
    Group = QLatin1String(OnlineTimeSeriesGroup);
    Path = item->OnlinePath;
    Name = item->DownloadURL;
    Data = std::move(item);
    return true;
}

QString TLoadTSThread::GetCatalogueUrl()
{
    return WebApiCatalogueUrl(QStringLiteral("TimeSeries"), QStringLiteral("/kalorimax/v1/timeseries/%s"));
}

}  // namespace kx
