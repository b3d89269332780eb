#include "online/explorers/ExplorerDataLoadThread.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimer>

#include "foundation/ApplicationEvents.h"
#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "foundation/ServiceAnswer.h"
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
    ParseCatalogue(TServiceAnswer{Utf8, QString(), QString(), QString()});
}

void TExplorerDataLoadThread::ParseCatalogue(const TServiceAnswer& Answer)
{
    QJsonArray list;
    try {
        list = AnswerArray(Answer);
    } catch (const EServiceAnswer& e) {
        throw Exception(QStringLiteral("The catalogue could not be read: %1").arg(e.Message()));
    }
    for (const QJsonValue& element : list) {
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
    const QByteArray bytes = DownloadBytesBeside(http, url);
    ParseCatalogue(AnswerOf(*http, url, bytes));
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
    } catch (const QELHttpException& e) {
        // Which server, and what failed: no connection, a refusal, the time limit, the size cap.
        FLoadData.isOffline = true;
        FLoadData.offLineErrorStr = QStringLiteral("Error reaching server %1: %2")
                                        .arg(TQELHttp::AnalyseUrl(CatalogueUrl()).Host, e.Message());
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
