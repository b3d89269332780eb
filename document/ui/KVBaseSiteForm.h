// The base of the editors of sites, units, demands, storages, fuels, markets, economy
// and environment items: a top panel with the item's name (a label or an editable
// field), its colour and the site the item is connected to. The panel is hidden until a
// descendant shows it and calls TopPanelUpDate from its GetData.
#pragma once

#include "document/ui/KVBaseForm.h"

class QComboBox;
class QFrame;
class QLabel;
class QSplitter;

namespace kx {

class TKVBaseSiteForm : public TKVBaseForm {
    Q_OBJECT
public:
    explicit TKVBaseSiteForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKVBaseSiteForm"); }

    virtual void TopPanelUpDate(uint32_t ID, bool SiteVisible, bool EditableName);
    void GetData() override;
    void SetData() override;
    bool CheckDataBeforeClose() override;
    void FormShow() override;
    // The id of the site selected in cboSites (0 when none).
    uint32_t SetSiteID() const;
    // The colour chosen (from ccbColor or the colour dialog).
    void SetPanelColor(const QColor& C);

    QWidget* paTopPanel = nullptr;
    QWidget* paColorBase = nullptr;
    QComboBox* ccbColor = nullptr;
    QFrame* paColor = nullptr;
    QWidget* paNamesLabels = nullptr;
    QLabel* lDataName = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* lDataNameEdit = nullptr;
    QWidget* panSite = nullptr;
    QLabel* lSite = nullptr;
    QComboBox* cboSites = nullptr;
    // Inside a data-entry dialog whose close query runs: leaving the name field says nothing.
    bool DialogClosing = false;
    // The name typed in the name field since the item's name was shown (empty: none; a
    // name the item got elsewhere meanwhile, as by the tree's rename, is not retyped). The
    // name counts as shown afterwards.
    QString TakeTypedName();

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    bool FSelectAllOnClick = true;
    QString FShownName;
};

}  // namespace kx
