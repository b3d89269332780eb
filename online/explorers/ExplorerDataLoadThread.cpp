#include "online/explorers/ExplorerDataLoadThread.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include "foundation/QELHttp.h"
#include "online/explorers/WebApiSettings.h"

namespace kx {

TExplorerDataLoadThread::TExplorerDataLoadThread(const TLoadThreadData& LoadData) : FLoadData(LoadData)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TExplorerDataLoadThread::Launch()
{
    FUrl = CatalogueUrl();
    FAuth = WebApiAuthFor(FUrl);
    FLimits = DownloadLimits();
    FLimitsRead = true;
    start();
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
    if (FUrl.isEmpty()) FUrl = CatalogueUrl();  // called without Launch (on this thread)
    // No address is built in: without one nothing is asked, and the note says what to set.
    if (FUrl.isEmpty()) throw Exception(WebApiAddressNeeded(CatalogueContents()));
    if (!FLimitsRead) FLimits = DownloadLimits();
    TQELHttp http;
    http.SetTotalTimeout(FLimits.TotalMs);
    http.SetMaxResponseBytes(FLimits.MaxBytes);
    if (!FAuth.isEmpty()) http.Request()->CustomHeaders()->SetValue(QStringLiteral("X-Auth"), FAuth);
    ParseCatalogue(http.GetFromUTF8(FUrl).toUtf8());
}

void TExplorerDataLoadThread::run()
{
    try {
        LoadCatalogue();
    } catch (const QELHttpException&) {
        FLoadData.isOffline = true;
    } catch (const std::exception& e) {
        FLoadData.isOffline = true;
        FLoadData.offLineErrorStr = QString::fromUtf8(e.what());
    }
    if (FLoadData.isOffline) FItems.clear();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [this] {
            if (!FLoadData.explorerTreelist) return;  // the explorer closed meanwhile
            if (FLoadData.addItems && !FLoadData.isOffline) FLoadData.addItems(FItems);
            if (FLoadData.redrawCallback) FLoadData.redrawCallback(this);
        },
        Qt::BlockingQueuedConnection);
}

}  // namespace kx
