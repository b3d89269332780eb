// The time-series editor's settings pop-up: where a new line goes and its time
// step. It shows the stored values, copies a changed choice into the editor's
// settings at once, stores both when it closes (a click elsewhere closes a pop-up)
// and then releases itself.
#pragma once

#include "timeseries/TimeSeriesSettings.h"

#include <QtWidgets/QWidget>

class QComboBox;

namespace kx {

class TEditTimeSeriesSettingsForm : public QWidget {
    Q_OBJECT
public:
    TEditTimeSeriesSettingsForm(QWidget* owner, TSerializedEditTimeSeriesSettings* Settings);

    void InitializeSettings();
    void SaveEditSettingsToReg() const;

    QComboBox* cbAddSetting = nullptr;
    QComboBox* cbTimeStep = nullptr;
    bool isUpdatingValues = false;
    TSerializedEditTimeSeriesSettings* SerializedSettings = nullptr;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void SettingValueChanged();
    void Deactivated();
    bool FSaved = false;
};

}  // namespace kx
