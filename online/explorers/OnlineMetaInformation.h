// The meta information of an online example from the examples' web catalogue: the
// project's own meta information plus where the example lives and is downloaded from.
#pragma once

#include "document/ProjectMetaInformation.h"

#include <QtCore/QJsonValue>

#include <memory>

namespace kx {

class TOnlineMetaInformation : public TProjMetaInformation {
    KX_PERSISTENT_CLASS()
public:
    bool IsOnlineSample() const { return Data.IsOnlineSample; }
    QString OnlinePath() const { return Data.OnlinePath; }
    QString DownloadURL() const { return Data.DownloadURL; }
    QString Filename() const { return Data.Filename; }

    // A catalogue entry: its "SampleInformation" ("Path", "DownloadUrl") and the rest
    // read as a meta information document. An entry with "SampleInformation" but no
    // "Path" or "DownloadUrl", or that is no meta information, raises.
    void ReadFromString(const QJsonValue& jsonData);
};

// nullptr when the entry cannot be read (the reason is dropped: one bad entry does not
// stop a catalogue).
std::unique_ptr<TOnlineMetaInformation> CreateOnlineMetaInformation(const QJsonValue& jsonData);

}  // namespace kx
