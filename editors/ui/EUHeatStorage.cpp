#include "editors/ui/EUHeatStorage.h"

#include "editors/ui/UnitEditorParts.h"
#include "formula/FunctionList.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/StStorageBaseData.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>
#include <limits>

namespace kx {

namespace {

QDoubleSpinBox* HsNumber(QWidget* Parent, const char* Name, int Decimals, double Min, double Max)
{
    auto* e = new QDoubleSpinBox(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setDecimals(Decimals);
    e->setRange(Min, Max);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return e;
}

QLineEdit* HsText(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}

QPushButton* HsButton(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(QLatin1String(Name));
    return b;
}

QString HsWithSymbol(const QString& Caption, const QString& Symbol) { return Caption + QStringLiteral(" [") + Symbol + QStringLiteral("]"); }

QString HsPeriodText(TDateTime T)
{
    const TFormatSettings& fs = FormatSettings();
    return FormatDateTime(fs.ShortDateFormat + QStringLiteral(" hh") + fs.TimeSeparator + QStringLiteral("mm"), T, fs);
}

// A temperature shown: the formula with the local decimal mark, or the number.
QString HsTempShown(bool UseEx, const QString& Ex, float Value)
{
    if (UseEx) return FormulaShown(Ex);
    return FormatFloat(QStringLiteral("0.00"), Value);
}

constexpr double kHsMax = std::numeric_limits<float>::max();

}  // namespace

TEUHeatStorage::TEUHeatStorage(QWidget* parent) : TEnergyUnits(parent)
{
    setObjectName(QStringLiteral("EUHeatStorage"));
    DefName = QStringLiteral("Thermal store");
    DefNew = QStringLiteral("New");
    DefSubType = 1;
    DefDataClassName = QStringLiteral("TEnergyPlant");
    DefFormClassName = QStringLiteral("TEUHeatStorage");
    ShowAsGraphicsEnabled = true;

    auto* g = new QGridLayout(tsTech);
    int row = 0;
    auto label = [this](const QString& Caption) { return new QLabel(Caption, tsTech); };
    vVolume = HsNumber(tsTech, "vVolume", 1, 0, kHsMax);
    g->addWidget(label(HsWithSymbol(QStringLiteral("Volume"), THeatStorageData::LossSymbolStorageVolume())), row, 0);
    g->addWidget(vVolume, row, 1);
    g->addWidget(label(QStringLiteral("m³")), row++, 2);
    vStorageUtilization = HsNumber(tsTech, "vStorageUtilization", 1, 0, 100);
    g->addWidget(label(QStringLiteral("Utilization")), row, 0);
    g->addWidget(vStorageUtilization, row, 1);
    g->addWidget(label(QStringLiteral("%")), row++, 2);
    tempTopTextEdit = HsText(tsTech, "tempTopTextEdit");
    showTempTopFunctionsButton = HsButton(tsTech, "showTempTopFunctionsButton", QStringLiteral("f(x)"));
    checkTempTopButton = HsButton(tsTech, "checkTempTopButton", QStringLiteral("✓"));
    g->addWidget(label(HsWithSymbol(QStringLiteral("Temperature in the top"), THeatStorageData::LossSymbolTempTop())), row, 0);
    g->addWidget(tempTopTextEdit, row, 1);
    g->addWidget(label(QStringLiteral("°C")), row, 2);
    g->addWidget(showTempTopFunctionsButton, row, 3);
    g->addWidget(checkTempTopButton, row++, 4);
    tempBottomTextEdit = HsText(tsTech, "tempBottomTextEdit");
    showTempBottomFunctionsButton = HsButton(tsTech, "showTempBottomFunctionsButton", QStringLiteral("f(x)"));
    checkTempBottomButton = HsButton(tsTech, "checkTempBottomButton", QStringLiteral("✓"));
    g->addWidget(label(HsWithSymbol(QStringLiteral("Temperature in the bottom"), THeatStorageData::LossSymbolTempBottom())), row, 0);
    g->addWidget(tempBottomTextEdit, row, 1);
    g->addWidget(label(QStringLiteral("°C")), row, 2);
    g->addWidget(showTempBottomFunctionsButton, row, 3);
    g->addWidget(checkTempBottomButton, row++, 4);
    vUsableCap = HsNumber(tsTech, "vUsableCap", 1, -kHsMax, kHsMax);
    vUsableCap->setReadOnly(true);
    calcCapDate = label(QString());
    calcCapDate->setObjectName(QStringLiteral("calcCapDate"));
    g->addWidget(label(QStringLiteral("Thermal storage capacity :")), row, 0);
    g->addWidget(vUsableCap, row, 1);
    g->addWidget(label(QStringLiteral("MWh")), row, 2);
    g->addWidget(calcCapDate, row++, 3, 1, 2);
    Label3 = label(QStringLiteral("Thermal store content at %s"));
    Label5 = label(QStringLiteral("Thermal store content desired at %s"));
    Label3Save = Label3->text();
    Label5Save = Label5->text();
    vStoragePrimo = HsNumber(tsTech, "vStoragePrimo", 1, 0, kHsMax);
    vStorageUltimo = HsNumber(tsTech, "vStorageUltimo", 1, 0, kHsMax);
    Label8 = label(QStringLiteral("MWh"));
    Label13 = label(QStringLiteral("MWh"));
    g->addWidget(Label3, row, 0);
    g->addWidget(vStoragePrimo, row, 1);
    g->addWidget(Label8, row++, 2);
    g->addWidget(Label5, row, 0);
    g->addWidget(vStorageUltimo, row, 1);
    g->addWidget(Label13, row++, 2);
    includeLossCheckBox = new QCheckBox(QStringLiteral("Storage Loss"), tsTech);
    includeLossCheckBox->setObjectName(QStringLiteral("includeLossCheckBox"));
    asGraphicsButton = HsButton(tsTech, "asGraphicsButton", QStringLiteral("Graph"));
    g->addWidget(includeLossCheckBox, row, 0);
    g->addWidget(asGraphicsButton, row++, 4);

    lossGroupBox = new QGroupBox(tsTech);
    lossGroupBox->setObjectName(QStringLiteral("lossGroupBox"));
    auto* lg = new QGridLayout(lossGroupBox);
    int lr = 0;
    auto llabel = [this](const QString& Caption) { return new QLabel(Caption, lossGroupBox); };
    heightMaskEdit = HsNumber(lossGroupBox, "heightMaskEdit", 2, -kHsMax, kHsMax);
    lg->addWidget(llabel(HsWithSymbol(QStringLiteral("Storage Height"), THeatStorageData::LossSymbolStorageHeight())), lr, 0);
    lg->addWidget(heightMaskEdit, lr, 1);
    lg->addWidget(llabel(QStringLiteral("m")), lr++, 2);
    isoThickMaskEdit = HsNumber(lossGroupBox, "isoThickMaskEdit", 2, -kHsMax, kHsMax);
    lg->addWidget(llabel(HsWithSymbol(QStringLiteral("Insulation Thickness"), THeatStorageData::LossSymbolIsolationThichness())), lr, 0);
    lg->addWidget(isoThickMaskEdit, lr, 1);
    lg->addWidget(llabel(QStringLiteral("mm")), lr++, 2);
    heatConMaskEdit = HsNumber(lossGroupBox, "heatConMaskEdit", 4, 0, kHsMax);
    lg->addWidget(llabel(HsWithSymbol(QStringLiteral("Thermal Conductivity"), THeatStorageData::LossSymbolThermalConductivity())), lr, 0);
    lg->addWidget(heatConMaskEdit, lr, 1);
    lg->addWidget(llabel(QStringLiteral("W/(m°C)")), lr++, 2);
    ambTempComboBox = new QComboBox(lossGroupBox);
    ambTempComboBox->setObjectName(QStringLiteral("ambTempComboBox"));
    ambConstCurrencyEdit = HsNumber(lossGroupBox, "ambConstCurrencyEdit", 2, -kHsMax, kHsMax);
    lg->addWidget(llabel(HsWithSymbol(QStringLiteral("Ambient Temperature"), THeatStorageData::LossSymbolAmbientTemperature())), lr, 0);
    lg->addWidget(ambTempComboBox, lr, 1);
    lg->addWidget(ambConstCurrencyEdit, lr, 2);
    lg->addWidget(llabel(QStringLiteral("°C")), lr++, 3);
    userDefinedLossheckBox = new QCheckBox(QStringLiteral("User Defined"), lossGroupBox);
    userDefinedLossheckBox->setObjectName(QStringLiteral("userDefinedLossheckBox"));
    showLossFunctionsButton = HsButton(lossGroupBox, "showLossFunctionsButton", QStringLiteral("f(x)"));
    checkLossFormularsButton = HsButton(lossGroupBox, "checkLossFormularsButton", QStringLiteral("Check"));
    lg->addWidget(userDefinedLossheckBox, lr, 0);
    lg->addWidget(showLossFunctionsButton, lr, 2);
    lg->addWidget(checkLossFormularsButton, lr++, 3);
    formulaFullStorageTextEdit = HsText(lossGroupBox, "formulaFullStorageTextEdit");
    formulaEmptyStorageTextEdit = HsText(lossGroupBox, "formulaEmptyStorageTextEdit");
    lg->addWidget(llabel(QStringLiteral("Formula for heat loss at full store")), lr, 0);
    lg->addWidget(formulaFullStorageTextEdit, lr, 1, 1, 2);
    lg->addWidget(llabel(QStringLiteral("MW")), lr++, 3);
    lg->addWidget(llabel(QStringLiteral("Formula for heat loss at empty store")), lr, 0);
    lg->addWidget(formulaEmptyStorageTextEdit, lr, 1, 1, 2);
    lg->addWidget(llabel(QStringLiteral("MW")), lr++, 3);
    g->addWidget(lossGroupBox, row++, 0, 1, 5);
    g->setRowStretch(row, 1);
    g->setColumnStretch(5, 1);

    for (QLineEdit* e : {tempTopTextEdit, tempBottomTextEdit}) connect(e, &QLineEdit::editingFinished, this, [this] { vVolumeExit(); });
    for (QDoubleSpinBox* e : {vVolume, vStorageUtilization})
        connect(e, &QDoubleSpinBox::editingFinished, this, [this] { vVolumeExit(); });
    connect(checkTempTopButton, &QPushButton::clicked, this, [this] { checkTempTopButtonClick(); });
    connect(checkTempBottomButton, &QPushButton::clicked, this, [this] { checkTempBottomButtonClick(); });
    connect(includeLossCheckBox, &QCheckBox::clicked, this, [this] { includeLossCheckBoxClick(); });
    connect(userDefinedLossheckBox, &QCheckBox::toggled, this, [this] { userDefinedLossheckBoxPropertiesChange(); });
    connect(ambTempComboBox, &QComboBox::currentIndexChanged, this, [this] { ambTempComboBoxPropertiesChange(); });
    connect(heightMaskEdit, &QDoubleSpinBox::editingFinished, this, [this] { heightMaskEditPropertiesChange(); });
    connect(isoThickMaskEdit, &QDoubleSpinBox::editingFinished, this, [this] { isoThickMaskEditPropertiesEditValueChanged(); });
    auto functions = [this](QLineEdit* Edit, int32_t Context) {
        if (BaseFormHooks().ShowFunctionList) BaseFormHooks().ShowFunctionList(Edit, Context, Unit());
    };
    connect(showTempTopFunctionsButton, &QPushButton::clicked, this, [=, this] { functions(tempTopTextEdit, FlTemperature); });
    connect(showTempBottomFunctionsButton, &QPushButton::clicked, this, [=, this] { functions(tempBottomTextEdit, FlTemperature); });
    connect(showLossFunctionsButton, &QPushButton::clicked, this, [=, this] { functions(formulaFullStorageTextEdit, FlStorageLoss); });
}

TEUHeatStorage::~TEUHeatStorage() = default;

void TEUHeatStorage::GetData()
{
    TEnergyUnits::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    FLoading = true;
    const THeatStorageData& h = u->HeatStorageData();
    includeLossCheckBox->show();
    asGraphicsButton->show();
    vVolume->setValue(u->GetStorageVolume());
    tempTopTextEdit->setText(HsTempShown(h.UseTempTopEx(), h.GetTempTopEx(), h.GetTempTop()));
    tempBottomTextEdit->setText(HsTempShown(h.UseTempBottomEx(), h.GetTempBottomEx(), h.GetTempBottom()));
    vStorageUtilization->setValue(u->GetStorageUtilization());
    includeLossCheckBox->setChecked(h.IncludeLoss());
    lossGroupBox->setVisible(h.IncludeLoss());
    heightMaskEdit->setValue(h.StorageHeight());
    isoThickMaskEdit->setValue(h.IsolationThichness());
    heatConMaskEdit->setValue(std::round(double(h.ThermalConductivity()) * 10000) / 10000);
    ambConstCurrencyEdit->setValue(h.AmbientTemperature());
    {
        const QSignalBlocker block(ambTempComboBox);
        ambTempComboBox->clear();
        ambTempComboBox->addItem(QStringLiteral("<Constant>"), QVariant::fromValue(uint32_t(0)));
        int at = 0;
        if (TExtCondCalc* ext = GetExtCondCalc())
            for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
                const TExtCondWeather* ws = ext->GetWeather(i);
                if (!ws) continue;
                ambTempComboBox->addItem(ext->WeatherName(i), QVariant::fromValue(uint32_t(ws->UniqueID())));
                if (h.UseAmbientTemperatureWeather() && ws->UniqueID() == h.GetAmbientTemperatureWeather())
                    at = ambTempComboBox->count() - 1;
            }
        ambTempComboBox->setCurrentIndex(at);
    }
    ambTempComboBoxPropertiesChange();
    formulaFullStorageTextEdit->setText(FormulaShown(h.FormularFullStorage()));
    formulaEmptyStorageTextEdit->setText(FormulaShown(h.FormularEmptyStorage()));
    {
        const QSignalBlocker block(userDefinedLossheckBox);
        userDefinedLossheckBox->setChecked(h.UserDefinedLossFormulars());
    }
    userDefinedLossheckBoxPropertiesChange();
    const bool operation = StorageOperationModuleSelected();
    if (operation) {
        Label3->setText(QString(Label3Save).replace(QStringLiteral("%s"), HsPeriodText(StorageCalcStart())));
        Label5->setText(QString(Label5Save).replace(QStringLiteral("%s"), HsPeriodText(StorageCalcEnd())));
        vStoragePrimo->setValue(u->PrimoStorage());
        vStorageUltimo->setValue(u->UltimoStorage());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, Label5, vStoragePrimo, vStorageUltimo, Label8, Label13})
        w->setVisible(operation);
    FLoading = false;
    vVolumeExit();
}

void TEUHeatStorage::SetData()
{
    TKVBaseSiteForm::SetData();
    if (!_Exit) LocSetData();
}

void TEUHeatStorage::ShowAsGraphics()
{
    TEnergyUnits::ShowAsGraphics();
    LocSetData();
}

void TEUHeatStorage::StoreHeatStore(TEnergyPlant& U) const
{
    THeatStorageData& h = U.HeatStorageData();
    U.SetStorageVolume(float(vVolume->value()));
    auto temp = [](const QString& Text, auto SetNumber, auto SetFormula) {
        double v = 0;
        if (TryStrToFloat(Text.trimmed(), v)) SetNumber(float(v));
        else SetFormula(FormulaStored(Text));
    };
    temp(tempTopTextEdit->text(), [&](float v) { h.SetTempTop(v); }, [&](const QString& f) { h.SetTempTopEx(f); });
    temp(tempBottomTextEdit->text(), [&](float v) { h.SetTempBottom(v); }, [&](const QString& f) { h.SetTempBottomEx(f); });
    h.SetIncludeLoss(includeLossCheckBox->isChecked());
    if (includeLossCheckBox->isChecked()) {
        h.SetStorageHeight(float(heightMaskEdit->value()));
        h.SetIsolationThichness(float(isoThickMaskEdit->value()));
        h.SetThermalConductivity(float(heatConMaskEdit->value()));
        if (ambTempComboBox->currentIndex() > 0) {
            h.SetUseAmbientTemperatureWeather(true);
            h.SetAmbientTemperatureWeather(ambTempComboBox->currentData().toUInt());
        } else {
            h.SetUseAmbientTemperatureWeather(false);
            h.SetAmbientTemperature(float(ambConstCurrencyEdit->value()));
        }
        h.SetUserDefinedLossFormulars(userDefinedLossheckBox->isChecked());
        h.SetFormularFullStorage(FormulaStored(formulaFullStorageTextEdit->text()));
        h.SetFormularEmptyStorage(FormulaStored(formulaEmptyStorageTextEdit->text()));
    }
    U.SetStorageUtilization(float(vStorageUtilization->value()));
    if (StorageOperationModuleSelected()) {
        U.SetPrimoStorage(vStoragePrimo->value());
        U.SetUltimoStorage(vStorageUltimo->value());
    }
}

void TEUHeatStorage::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    StoreOldSiteID(*u);
    TEnergyUnits::LocSetData();
    StoreHeatStore(*u);
    MoveDiagramComponentToNewSite(*u);
}

TEnergyPlant* TEUHeatStorage::RefreshWorkingCopy()
{
    TEnergyPlant* u = Unit();
    if (!u) return nullptr;
    FWork = std::make_unique<TEnergyPlant>();
    u->CloneBaseData(*FWork);
    FWork->SetUniqueID(1);
    StoreHeatStore(*FWork);
    return FWork.get();
}

void TEUHeatStorage::vVolumeExit()
{
    if (FLoading) return;
    TEnergyPlant* w = RefreshWorkingCopy();
    if (!w) return;
    const TDateTime start = StorageCalcStart();
    TDateTime ref = start;
    THeatStorageData& h = w->HeatStorageData();
    h.SetupFormulars(start, StorageCalcEnd());
    vUsableCap->setValue(h.StorageCapacity(ref, false));
    calcCapDate->setText(QStringLiteral("as of %1").arg(DateToStr(ref)));
}

void TEUHeatStorage::CheckTemp(bool Top)
{
    TEnergyPlant* w = RefreshWorkingCopy();
    if (!w) return;
    THeatStorageData& h = w->HeatStorageData();
    h.SetupFormulars(StorageCalcStart(), StorageCalcEnd());
    const bool ok = Top ? h.TempTopFormularOK() : h.TempBottomFormularOK();
    if (ok) axsMessageDlg(QStringLiteral("Formula ok !"), mtInformation, {mbOK}, 0);
    else
        axsMessageDlg(QStringLiteral("The formula of the %1 temperature is not valid").arg(Top ? QStringLiteral("top") : QStringLiteral("bottom")),
                      mtError, {mbOK}, 0);
}

void TEUHeatStorage::checkTempTopButtonClick() { CheckTemp(true); }
void TEUHeatStorage::checkTempBottomButtonClick() { CheckTemp(false); }

void TEUHeatStorage::includeLossCheckBoxClick()
{
    lossGroupBox->setVisible(includeLossCheckBox->isChecked());
    TEnergyPlant* u = Unit();
    if (u && u->HeatStorageData().StorageHeight() == -2) {
        const double v = std::max(1.0, std::round(vVolume->value()));
        heightMaskEdit->setValue(std::round(3 * std::cbrt(v / 9.42) * 10) / 10);
    }
}

void TEUHeatStorage::userDefinedLossheckBoxPropertiesChange()
{
    const bool on = userDefinedLossheckBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{formulaFullStorageTextEdit, formulaEmptyStorageTextEdit,
                                                      checkLossFormularsButton, showLossFunctionsButton})
        w->setEnabled(on);
    if (!on) {
        formulaFullStorageTextEdit->setText(FormulaShown(THeatStorageData::GetDefaultFormularForLossAtFull()));
        formulaEmptyStorageTextEdit->setText(FormulaShown(THeatStorageData::GetDefaultFormularForLossAtEmpty()));
    }
}

void TEUHeatStorage::ambTempComboBoxPropertiesChange() { ambConstCurrencyEdit->setEnabled(ambTempComboBox->currentIndex() == 0); }

void TEUHeatStorage::heightMaskEditPropertiesChange()
{
    const double v = heightMaskEdit->value();
    if (std::round(v) <= 0 && v != -2) {
        heightMaskEdit->setValue(1);
        axsMessageDlg(QStringLiteral("Storage Height has to be greater than 0"), mtError, {mbOK}, 0);
    }
}

void TEUHeatStorage::isoThickMaskEditPropertiesEditValueChanged()
{
    if (std::round(isoThickMaskEdit->value()) <= 0) {
        isoThickMaskEdit->setValue(100);
        axsMessageDlg(QStringLiteral("Storage Insulation Thickness has to be greater than 0"), mtError, {mbOK}, 0);
    }
}

}  // namespace kx
