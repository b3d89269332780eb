// The loader of one web-API catalogue: downloads the JSON list through the one transfer
// beside the window (its thread, "Waiting for <host>", Abort, the downloads' limits), turns
// each element into a catalogue item and hands the items to the explorer, then frees itself.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/ServiceAnswer.h"
#include "platform/stream/Persistent.h"

namespace kx {

class TExplorerDataLoadThread;

// One element of a catalogue as the explorer shows it.
struct TCatalogueItem {
    QString Group;
    QString Path;
    QString Name;
    std::unique_ptr<TPersistent> Data;
};

struct TLoadThreadData {
    // The explorer; the hand-over is skipped when it is gone.
    QPointer<QObject> explorerTreelist;
    QString TargetGroup;
    // Puts the items into the tree (main thread); the items move to the explorer.
    std::function<void(std::vector<TCatalogueItem>& Items)> addItems;
    // Called on the main thread when loading ended.
    std::function<void(TExplorerDataLoadThread* Sender)> redrawCallback;
    bool isOffline = false;
    QString offLineErrorStr;
};

class TExplorerDataLoadThread : public QObject {
public:
    // Loads once the event loop runs (the explorer is shown by then); frees itself after.
    explicit TExplorerDataLoadThread(const TLoadThreadData& LoadData);
    const TLoadThreadData& LoadData() const { return FLoadData; }

    virtual bool ParseItem(const QJsonValue& Element, QString& Group, QString& Path, QString& Name,
                           std::unique_ptr<TPersistent>& Data) = 0;
    // A format text with one "%s" for the version parameter.
    virtual QString GetCatalogueUrl() = 0;
    virtual QString GetVersionParameter();
    // What the catalogue lists, as the note without an address names it ("The online examples").
    virtual QString CatalogueContents() const { return QStringLiteral("The online catalogues"); }

    // The catalogue's address with the version parameter in place.
    QString CatalogueUrl();
    // Downloads (waiting beside the window on the main thread) and parses; raises on a
    // failure, EServerCallAborted when the person aborted.
    void LoadCatalogue();
    // Parses a catalogue's answer through the service-answer check (a page, a cut list or
    // no JSON list raises "The catalogue could not be read: " and why); the text alone names
    // no type or host.
    void ParseCatalogue(const TServiceAnswer& Answer);
    void ParseCatalogue(const QByteArray& Utf8);

protected:
    // Queues the load; descendants call it at the end of their constructor.
    void Launch();

private:
    void Run();

    TLoadThreadData FLoadData;
    std::vector<TCatalogueItem> FItems;
};

}  // namespace kx
