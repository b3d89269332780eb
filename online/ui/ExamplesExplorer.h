// The start page's examples: the web API's example projects by language and folder,
// shown in the start page's preview, downloaded into the work folder and opened.
#pragma once

#include "online/explorers/ExampleCatalogue.h"
#include "online/ui/OnlineExplorers.h"

namespace kx {

class TProjectPreviewForm;

class TExampleExplorerForm : public TGenericExplorerForm {
public:
    explicit TExampleExplorerForm(QWidget* Parent = nullptr);
    void StartLoading(const TLoadThreadData& LoadData) override;
    void ShowPreview(QTreeWidgetItem* Node) override;
    QString GetItemFile(QTreeWidgetItem* Node) override;
    int GetItemImageIndex(QTreeWidgetItem* Node) override;
    void CustomizeNode(QTreeWidgetItem* Node) override;
    TProjectPreviewForm* Preview = nullptr;
};

class TExampleSearch : public TGenericSearch {
public:
    bool Matches(QTreeWidgetItem* Node, const TSearchParams& Params) override;
};

class TExampleSearchForm : public TExplorerSearchForm {
public:
    explicit TExampleSearchForm(QWidget* Parent = nullptr);
};

// The pane in the start page's examples box; Reload runs at each opening of the page.
class TExamplesPane : public QWidget {
public:
    TExamplesPane(QWidget* Parent, TProjectPreviewForm* Preview, std::function<void(const QString&)> Open);
    void Reload();
    TExampleExplorerForm* Explorer() const;
    TExplorerWithSearchPanel* Panel = nullptr;
    QComboBox* cbLanguage = nullptr;
};

}  // namespace kx
