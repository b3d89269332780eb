// The window of the "Prognoses" node: every time series some data item uses, with the
// items that use it, its prognosis series to choose, and a button that shows the series
// and its prognosis together in the graph window.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "trading/PrognosesUsage.h"

class QStandardItemModel;
class QTableView;

namespace kx {

class TPrognosesBaseData;

class TPrognosesBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TPrognosesBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TPrognosesBaseForm"); }
    void GetData() override;
    void SetData() override;

    enum TColumn {
        colItemsUsedIn,
        colTSName,
        colUsed,
        colTSNameID,
        colPrognosisName,
        colPrognosisNameID,
        ColAsGraphic,
        ColumnCount
    };
    // The graph of the series of Row with its prognosis.
    void ColAsGraphicPropertiesButtonClick(int Row);
    TPrognosesBaseData* Item() const;

    QTableView* tvPrognoses = nullptr;
    QStandardItemModel* FModel = nullptr;
    QStringList FPrognosisNames;
    TUsedTSList TimeseriesUsedList;

private:
    void RecordChanged(int Row, int Column);
    bool FFilling = false;
};

void RegisterPrognosesForm();

}  // namespace kx
