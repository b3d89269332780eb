// The overview grid of the sites (category 350): one row per site with its colour and,
// when the project takes transmission constraints into account, the site's temperature
// requirements for one chosen carrier and its temperature zone with the zone's flow and
// return temperatures. "Goto" shows the row's site diagram; the ribbon tab adds a site
// and loads sites from another project file ("UI"/"AllowLoadingSites").
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

class QComboBox;
class QFileDialog;

namespace kx {

class TSitedata;

// The zone columns of one row: the flow and return texts of every site in the zone.
struct TZoneTemperatures {
    QString Flow, Return;
};
// Heating when a flow text is a formula or the highest flow exceeds the highest return;
// then the maxima, else (cooling) the minima; "(fx)" for a column with a formula. The
// minima start at 100 and the maxima at 0, as the zone values always have.
TZoneTemperatures ZoneTemperatures(const QStringList& FlowTexts, const QStringList& ReturnTexts);

class TKXDataOverviewSitesForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewSitesForm(QWidget* parent = nullptr);

    int colMinSupplyTemp = -1, colMinReturnTemp = -1, colTempZone = -1, colSupplyTempInZone = -1,
        colReturnTempInZone = -1, colGoto = -1;
    QComboBox* cboEnergyType = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    uint32_t SelectedEnergyTypeId() const { return FSelectedEnergyTypeId; }

    void UpdateControls() override;
    // "Goto": the diagram of the row's site.
    void colGotoPropertiesButtonClick(TKXOverviewRow* Row);
    void AddSiteClick();
    void LoadSitesClick();
    QToolButton* AddSiteButton() const { return FAddSite; }
    QToolButton* LoadSitesButton() const { return FLoadSites; }

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    static TSitedata* SiteOf(const TKXOverviewRow* Row);
    void EnergyTypeChanged();
    int SiteCount() const;

    uint32_t FSelectedEnergyTypeId = 100;
    QToolButton* FAddSite = nullptr;
    QToolButton* FLoadSites = nullptr;
    TKXEditorProps erCheckBox{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erGoto{TKXEditorKind::EditButton};
    TKXEditorProps erTempText{TKXEditorKind::Text, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erZone{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
};

// Enters the grid's class for the sites category.
void RegisterSitesOverview();

}  // namespace kx
