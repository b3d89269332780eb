// The web API's catalogue of example projects: its loader and the download of an example
// into the work folder.
#pragma once

#include "online/explorers/OnlineMetaInformation.h"
#include "online/explorers/ExplorerDataLoadThread.h"

namespace kx {

// The group of examples without a language.
inline constexpr const char* NoLanguageGroup = "None";

class TLoadExamplesThread : public TExplorerDataLoadThread {
public:
    explicit TLoadExamplesThread(const TLoadThreadData& LoadData);
    bool ParseItem(const QJsonValue& Element, QString& Group, QString& Path, QString& Name,
                   std::unique_ptr<TPersistent>& Data) override;
    QString GetCatalogueUrl() override;
    QString CatalogueContents() const override { return QStringLiteral("The online examples"); }
};

// The work folder's "Online Projects" folder + Leaf; raises when Leaf would leave it.
QString OnlineProjectsFileBase(const QString& Leaf);
// FileBase + ".kxpx", else FileBase + " (n).kxpx": a copy saved at the example's date is
// reused, otherwise the example is downloaded to the first free name. Answers the file.
QString DownloadExample(const TOnlineMetaInformation& Example, const QString& FileBase);

}  // namespace kx
