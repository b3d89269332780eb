// The loader of one web-API catalogue: downloads the JSON list on its own thread, turns
// each element into a catalogue item and hands the items to the main thread by a
// blocking call before it ends and frees itself.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/DownloadBeside.h"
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

class TExplorerDataLoadThread : public QThread {
public:
    // Starts at once; the thread frees itself when it ends.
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
    // Downloads and parses; raises on a failure.
    void LoadCatalogue();
    // Parses a catalogue text (raises when it is no JSON list).
    void ParseCatalogue(const QByteArray& Utf8);

protected:
    void run() override;
    // Reads the address, the token and the downloads' limits (on the calling, main thread:
    // the settings are not read from the worker) and starts the thread; descendants call it
    // at the end of their constructor.
    void Launch();

private:
    TLoadThreadData FLoadData;
    QString FUrl;
    QString FAuth;
    // A catalogue that trickles or never ends stops at the downloads' time limit and size cap.
    TDownloadLimits FLimits;
    bool FLimitsRead = false;
    std::vector<TCatalogueItem> FItems;
};

}  // namespace kx
