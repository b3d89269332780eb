// The window through which the web API's ready-made time series are browsed and added
// to the current alternative.
#pragma once

#include "online/explorers/OnlineTSJSON.h"
#include "online/ui/OnlineExplorers.h"

class QPushButton;

namespace kx {

class TTSExplorerForm : public TGenericExplorerForm {
public:
    using TGenericExplorerForm::TGenericExplorerForm;
    void StartLoading(const TLoadThreadData& LoadData) override;
    void ShowPreview(QTreeWidgetItem* Node) override;
    QString GetItemFile(QTreeWidgetItem* Node) override;
    int GetItemImageIndex(QTreeWidgetItem* Node) override;
    std::function<void(TOnlineTSJSON*)> UpdateTSPreview;
};

class TOnlineTSSearch : public TGenericSearch {
public:
    bool Matches(QTreeWidgetItem* Node, const TSearchParams& Params) override;
};

class TOnlineTSSearchForm : public TExplorerSearchForm {
public:
    explicit TOnlineTSSearchForm(QWidget* Parent = nullptr);
};

class TOnlineTimeSeriesForm : public QWidget {
public:
    explicit TOnlineTimeSeriesForm(QWidget* Parent = nullptr);
    void ClearMeta();
    void ShowMeta(TOnlineTSJSON* Item);
    void AddToProject();
    void OpenDownloadedFile(const QString& File);

    QWidget* panLeft = nullptr;
    QWidget* panRight = nullptr;
    QLabel* lbTitle = nullptr;
    QLabel* lbSymbol = nullptr;
    QLabel* lbUnit = nullptr;
    QLabel* lbCommentTitle = nullptr;
    QLabel* lbCommentText = nullptr;
    QPushButton* btAdd = nullptr;
    TOnlineTSJSON* SelectedFileMeta = nullptr;
    TExplorerWithSearchPanel* ExplorerWithSearchPanel = nullptr;
    TTSExplorerForm* Explorer() const;

protected:
    void closeEvent(QCloseEvent* Event) override;
};

// Hooks of the window: where a downloaded series goes (the program loads it into the
// current alternative) and how an error is shown.
struct TOnlineTimeSeriesHooks {
    std::function<void(const QString& FileName)> LoadSeriesFile;
};
TOnlineTimeSeriesHooks& OnlineTimeSeriesHooks();

// A new window at 600, 400, shown without waiting; the latest one is kept.
TOnlineTimeSeriesForm* ShowOnlineTimeSeries();
TOnlineTimeSeriesForm* OnlineTimeSeriesWindow();

}  // namespace kx
