/*
 * Fills two combo boxes from the mode text lists, selects the stored choices and passes later
 * changes to the caller's settings object through SettingValueChanged. Every way of hiding the
 * window ends in hideEvent and Deactivated, which write both choices back. The FSaved flag lets
 * that write happen once per window.
 */
#include "timeseries/ui/EditTimeSeriesSettingsFrm.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TEditTimeSeriesSettingsForm::TEditTimeSeriesSettingsForm(QWidget* owner, TSerializedEditTimeSeriesSettings* Settings)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), SerializedSettings(Settings)
{
    setObjectName(QStringLiteral("EditTimeSeriesSettingsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Line Settings"), this);
    layout->addWidget(group);
    auto* form = new QFormLayout(group);
    cbAddSetting = new QComboBox(group);
    cbAddSetting->setObjectName(QStringLiteral("cbAddSetting"));
    cbTimeStep = new QComboBox(group);
    cbTimeStep->setObjectName(QStringLiteral("cbTimeStep"));
    form->addRow(QStringLiteral("Add setting:"), cbAddSetting);
    form->addRow(QStringLiteral("Timestep:"), cbTimeStep);

    isUpdatingValues = true;
    // Each entry carries its own position as data, so findData, currentData and currentIndex all
    // give the same number, which is also the value cast to the mode type.
    for (int i = 0; i < LineAddModeTexts().size(); ++i) cbAddSetting->addItem(LineAddModeTexts()[i], i);
    for (int i = 0; i < TimeStepModeTexts().size(); ++i) cbTimeStep->addItem(TimeStepModeTexts()[i], i);
    InitializeSettings();
    isUpdatingValues = false;
    // Connected after the boxes are filled, so the first selection does not write into the
    // settings. The pointer to them may be null; changes are then just not passed on.
    connect(cbAddSetting, &QComboBox::currentIndexChanged, this, &TEditTimeSeriesSettingsForm::SettingValueChanged);
    connect(cbTimeStep, &QComboBox::currentIndexChanged, this, &TEditTimeSeriesSettingsForm::SettingValueChanged);
}

void TEditTimeSeriesSettingsForm::InitializeSettings()
{
    // A stored value outside the lists selects nothing.
    cbAddSetting->setCurrentIndex(cbAddSetting->findData(ReadAddSetting()));
    cbTimeStep->setCurrentIndex(cbTimeStep->findData(ReadTimeStepSetting()));
}

void TEditTimeSeriesSettingsForm::SettingValueChanged()
{
    if (isUpdatingValues || !SerializedSettings) return;
    if (cbAddSetting->currentIndex() >= 0)
        SerializedSettings->LineAddSetting = TLineAddMode(cbAddSetting->currentData().toInt());
    if (cbTimeStep->currentIndex() >= 0)
        SerializedSettings->TimeStepSetting = TTimeStepMode(cbTimeStep->currentData().toInt());
}

void TEditTimeSeriesSettingsForm::SaveEditSettingsToReg() const
{
    WriteAddSetting(cbAddSetting->currentIndex());
    WriteTimeStepSetting(cbTimeStep->currentIndex());
}

void TEditTimeSeriesSettingsForm::Deactivated()
{
    // The flag is set before close(), because closing hides the window and hideEvent comes back
    // here; that second pass must return at once.
    if (FSaved) return;
    FSaved = true;
    SaveEditSettingsToReg();
    close();
}

void TEditTimeSeriesSettingsForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    Deactivated();
}

}  // namespace kx
