// One entry of the web API's catalogue of ready-made time series, and its loader.
#pragma once

#include "online/explorers/ExplorerDataLoadThread.h"

namespace kx {

inline constexpr const char* OnlineTimeSeriesGroup = "Time series";

// Streamed by class name with its seven texts (as "OnlinePath" ... "Filename").
class TOnlineTSJSON : public TPersistent {
    KX_STREAMED_CLASS(TOnlineTSJSON)
public:
    QString OnlinePath;
    QString DownloadURL;
    QString Name;
    QString Symbol;
    QString UnitStr;
    QString Comment;
    QString Filename;

    // Fills the fields from one catalogue element; raises on wrongly typed keys.
    void ReadFromString(const QJsonValue& Value);
    // Downloads the series into FileBase + ".kxwj" (or the first free " (n)" name) in
    // the download folder and answers that file's full name in FileBase. The transfer runs
    // on a thread of its own with the status's wait and Abort, within the download limits
    // (the download limits). A failed or aborted download raises and leaves no file.
    void DownloadTo(QString& FileBase) const;
};

// Registers TOnlineTSJSON for streaming (the online units' start-up).
void RegisterOnlineTSJSON();

// nullptr when the element cannot be read.
std::unique_ptr<TOnlineTSJSON> OnlineTSJSONFromJson(const QJsonValue& Value);
// The work folder's "Online TimeSeries" folder, with a trailing separator.
QString OnlineTimeSeriesFolder();
// The folder + Leaf; raises when Leaf (a catalogue's or a series' name) would leave it.
QString OnlineTimeSeriesFileBase(const QString& Leaf);

class TLoadTSThread : public TExplorerDataLoadThread {
public:
    explicit TLoadTSThread(const TLoadThreadData& LoadData);
    bool ParseItem(const QJsonValue& Element, QString& Group, QString& Path, QString& Name,
                   std::unique_ptr<TPersistent>& Data) override;
    QString GetCatalogueUrl() override;
    QString CatalogueContents() const override { return QStringLiteral("The online time series"); }
};

}  // namespace kx
