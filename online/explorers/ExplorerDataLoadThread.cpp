#include "online/explorers/ExplorerDataLoadThread.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>

#include "foundation/ApplicationEvents.h"
#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "foundation/WebApiAuth.h"
#include "online/explorers/WebApiSettings.h"

namespace kx {

TExplorerDataLoadThread::TExplorerDataLoadThread(const TLoadThreadData& LoadData) : FLoadData(LoadData) {}

void TExplorerDataLoadThread::Launch()
{
    QTimer::singleShot(0, this, [this] { Run(); });
}

QString TExplorerDataLoadThread::GetVersionParameter()
{
    return WebApiVersionParameter();
}

QString TExplorerDataLoadThread::CatalogueUrl()
{
    QString url = GetCatalogueUrl();
    if (url.isEmpty()) return url;
    return url.replace(QLatin1String("%s"), GetVersionParameter());
}

void TExplorerDataLoadThread::ParseCatalogue(const QByteArray& Utf8)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Utf8, &err);
    if (err.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("The catalogue could not be read: %1").arg(err.errorString()));
    if (!doc.isArray()) throw Exception(QStringLiteral("The catalogue is not a list."));
    for (const QJsonValue& element : doc.array()) {
        TCatalogueItem item;
        if (ParseItem(element, item.Group, item.Path, item.Name, item.Data)) FItems.push_back(std::move(item));
    }
}

void TExplorerDataLoadThread::LoadCatalogue()
{
    const QString url = CatalogueUrl();
    // No address is built in: without one nothing is asked, and the note says what to set.
    if (url.isEmpty()) throw Exception(WebApiAddressNeeded(CatalogueContents()));
    auto http = std::make_shared<TQELHttp>();
    AddWebApiAuth(*http, url);
    // The text is the transfer's own: an aborted wait may leave it running a moment.
    auto text = std::make_shared<QString>();
    RunDownloadBeside(http, url, [url, text](TQELHttp& Http) { *text = Http.GetFromUTF8(url); });
    ParseCatalogue(text->toUtf8());
}

void TExplorerDataLoadThread::Run()
{
    // Not inside another transfer's wait (its timers run): that wait ends first.
    if (InsideWaitingCode()) {
        QTimer::singleShot(50, this, [this] { Run(); });
        return;
    }
    try {
        LoadCatalogue();
    } catch (const QELHttpException&) {
        FLoadData.isOffline = true;
    } catch (const std::exception& e) {
        FLoadData.isOffline = true;
        FLoadData.offLineErrorStr = QString::fromUtf8(e.what());
    }
    if (FLoadData.isOffline) FItems.clear();
    // The explorer may have closed meanwhile.
    if (FLoadData.explorerTreelist) {
        if (FLoadData.addItems && !FLoadData.isOffline) FLoadData.addItems(FItems);
        if (FLoadData.redrawCallback) FLoadData.redrawCallback(this);
    }
    deleteLater();
}

}  // namespace kx
