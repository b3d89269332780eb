// The data-entry windows of one series of the external conditions: a time series
// (TExtCondWeatherForm) and a time-series function (TTSfunctionsfrm). Each embeds the
// time-series editor in its panel, loads the item into it, writes it back, and keeps a
// private copy of the item from which graphs, carpets and duration curves are drawn
// without touching the project.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <memory>

class QTimer;

namespace kx {

class TEditTimeSeriesForm;
class TExtCondWeather;

class TExtCondWeatherForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TExtCondWeatherForm(QWidget* parent = nullptr);
    ~TExtCondWeatherForm() override;
    QString FormClassName() const override { return QStringLiteral("TExtCondWeatherForm"); }

    void Synchronizetoreference1Click() override;
    void GetData() override;
    void SetData() override;
    bool CheckDataBeforeClose() override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowAsCarpet() override;
    void ExportTSToClipboard() override;
    void CopyData() override;
    void SetUpMenuLocal() override;
    // Writes the window into Item; false (the error reported, Item as it was) when a
    // field cannot be read.
    bool LocSetData(TExtCondWeather* Item);

    QWidget* paTS = nullptr;
    TEditTimeSeriesForm* fEditTimeSeriesForm = nullptr;
    std::unique_ptr<TExtCondWeather> MylocData;

private:
    // 0 line graph, 1 duration curve, 2 carpet.
    void ShowCopy(int Kind);
};

class TTSfunctionsfrm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TTSfunctionsfrm(QWidget* parent = nullptr);
    ~TTSfunctionsfrm() override;
    QString FormClassName() const override { return QStringLiteral("TTSfunctionsfrm"); }

    void GetData() override;
    void SetData() override;
    bool CheckDataBeforeClose() override;
    bool WantsToBeWidder() const override;
    bool WantsToBeHigher() const override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowAsCarpet() override;
    void ExportTSToClipboard() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    void CopyData() override;
    void SetUpMenuLocal() override;

    // The editor into T (the item, or the scratch copy); false with the error reported
    // and T as it was when a field cannot be read.
    bool Transfer(TExtCondWeather* T);
    // Both formulas (the second when checked) pass the quiet test.
    bool SilentFormulaTest(TExtCondWeather* T);
    void buCheckFunctionClick(bool FromControl);
    void TSGraphicsBtnClick();
    void meBackwardJSONClick();
    // Leaving the formula field: the copy takes the page and, for a formula that passes
    // the check, the editor's table shows the generated series.
    void edFunctionformulaExit();
    // The captions that follow the editor's unit and symbol.
    void UnitTimerTimer();
    QTimer* UnitTimer = nullptr;

    QWidget* paTSFunc = nullptr;
    TEditTimeSeriesForm* fEditTimeSeriesForm = nullptr;
    std::unique_ptr<TExtCondWeather> MylocData;
    bool lChanged = false;
    QAction* meBackwardJSON = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowCopy(int Kind);
};

// The setting that shows "Save as backwards compatible JSON" ("UI", "IncludeBackwardsJSON").
bool IncludeBackwardsJSON();

}  // namespace kx
