/*
 * Edits and previews the capacity of one storage item, with a stacked page for each way of
 * describing it. BindData takes the item and its unit, then SetCapacityType picks the page, fills
 * it from the item and calculates; after that, finished edits recalculate from the widget texts
 * alone. The item is only read for this, for its formulas, unit factors and start date, and
 * entries reach a storage when SetData is called. The energy unit in fLocCapacityUnitStr is shared
 * by all pages, while fFilling holds back calculation as long as a page is half filled. Results go
 * out through the optional callbacks, so an owner sets these before binding if it wants the first
 * figures.
 */
#include "editors/ui/StStorageFuelCapacityForm.h"

#include "document/ConversionUnits.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "formula/FunctionList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Returns a reference, so an unknown list name yields a static empty list that outlives the call
// instead of a temporary.
const TUnitSelectionList& CfUnitList(const char* Name)
{
    static const TUnitSelectionList none;
    const TUnitSelectionList* l = kAloDM().UnitItem(QLatin1String(Name));
    return l ? *l : none;
}

// Reads an entry with the user's number format. Empty or unreadable text counts as 0, so a
// half-typed value gives a zero capacity rather than an error.
double CfNumber(const QLineEdit* E)
{
    double v = 0;
    return TryStrToFloat(E->text().trimmed(), v, FormatSettings()) ? v : 0.0;
}

// Writes with the same format settings that CfNumber reads with, so a shown number can be read
// back.
QString CfNumberText(double V)
{
    return FloatToStr(V, FormatSettings());
}

QString CfFixed(const char* Format, double V)
{
    return FormatFloat(QLatin1String(Format), V, FormatSettings());
}

// The object name equals the member name. ReadOnly is set for the boxes that only show calculated
// results.
QLineEdit* CfEdit(QWidget* Parent, const char* Name, const QString& Text = QString(), bool ReadOnly = false)
{
    auto* e = new QLineEdit(Text, Parent);
    e->setObjectName(QLatin1String(Name));
    e->setReadOnly(ReadOnly);
    return e;
}

QComboBox* CfCombo(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

QLabel* CfLabel(QWidget* Parent, const QString& Text, const char* Name = nullptr)
{
    auto* l = new QLabel(Text, Parent);
    if (Name) l->setObjectName(QLatin1String(Name));
    return l;
}

// Takes a pointer to member so that one helper serves several unit settings. The fallback key
// applies both when there are no settings and when the chosen setting is empty.
QString CfSettingsUnit(QString TSettings::*Field, const char* Fallback)
{
    const TSettings* s = Settings();
    const QString v = s ? s->*Field : QString();
    return v.isEmpty() ? QLatin1String(Fallback) : v;
}

// A unit key into another; a key that is no known unit counts as a failed conversion.
double CfConvert(double Value, const QString& From, const QString& To)
{
    // Equal keys, ignoring case, return the value without any lookup, so it comes back exactly and
    // even an unknown key converts to itself. Otherwise a failed conversion gives 0, not the
    // unconverted value.
    if (From.compare(To, Qt::CaseInsensitive) == 0) return Value;
    return ConvertOrDefault(Value, KXConvType(From), KXConvType(To), 0);
}

}  // namespace

// --- unit labels ------------------------------------------------------------------------------------------

void AddPowerUnitLabel(TPowerUnitLabels& Labels, QLabel* ALabel, bool IsPowerUnit)
{
    Labels.push_back({ALabel, IsPowerUnit});
}

// The flag list may be shorter than the label list, even empty. With three labels and one flag,
// the second and third labels become energy labels.
void AddPowerUnitLabels(TPowerUnitLabels& Labels, const std::vector<QLabel*>& ALabels,
                        const std::vector<bool>& IsPowerUnit)
{
    for (size_t i = 0; i < ALabels.size(); ++i) AddPowerUnitLabel(Labels, ALabels[i], i < IsPowerUnit.size() && IsPowerUnit[i]);
}

void SetPowerUnitLabelsUnit(const TPowerUnitLabels& Labels, const QString& Unit)
{
    // The power unit is worked out once for the whole list. If none is known for a unit X, the
    // power labels read "X/h". Null labels in the list are passed over.
    QString power = PowerUnitOfEnergyUnit(Unit);
    if (power.isEmpty()) power = QStringLiteral("%1/h").arg(Unit);
    for (const TPowerUnitLabel& l : Labels)
        if (l.aLabel) l.aLabel->setText(l.isPowerUnit ? power : Unit);
}

// Rebuilds the list and selects SelectedUid without raising change signals, so filling a combo is
// never taken for a choice by the user.
void FillSeriesCombo(QComboBox* Combo, const QString& First, uint32_t SelectedUid)
{
    const QSignalBlocker block(Combo);
    Combo->clear();
    TComboContent content;
    // Without the series calculation the combo still gets its fixed first entry, which is selected
    // whatever SelectedUid says.
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        ext->MakeExtCondCombo(content, {First}, {}, SelectedUid, 0);
    } else {
        content.Items = {First};
        content.Objects = {nullptr};
        content.ItemIndex = 0;
    }
    // Each row keeps the series' id and not its pointer, so a stored choice does not depend on the
    // series object staying alive. A row with no series object carries 0, which SeriesComboUid
    // reads back as no series.
    for (qsizetype i = 0; i < content.Items.size(); ++i) {
        const TExtCondWeather* w = content.Objects.value(i);
        Combo->addItem(content.Items[i], QVariant::fromValue<uint>(w ? w->UniqueID() : 0u));
    }
    Combo->setCurrentIndex(content.ItemIndex);
}

// No selection gives the same 0 as the fixed first entry, so callers need not tell the two apart.
uint32_t SeriesComboUid(const QComboBox* Combo)
{
    return Combo->currentIndex() < 0 ? 0 : Combo->currentData().toUInt();
}

// --- the frame -------------------------------------------------------------------------------------------------

TStStorageFuelCapacityForm::TStStorageFuelCapacityForm(QWidget* Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("StStorageFuelCapacityForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pcCapacity = new QStackedWidget(this);
    pcCapacity->setObjectName(QStringLiteral("pcCapacity"));
    outer->addWidget(pcCapacity);
    // Assigns the page to the member passed by reference before returning its grid, so the calls
    // that follow can use that member as the parent. Widgets must be direct children of their
    // page, because GetActiveControlHeight looks no deeper.
    const auto page = [this](QWidget*& P, const char* Name) {
        P = new QWidget(pcCapacity);
        P->setObjectName(QLatin1String(Name));
        pcCapacity->addWidget(P);
        return new QGridLayout(P);
    };

    // General and battery.
    QGridLayout* g = page(tsSimple, "tsSimple");
    teSimStorageMaxCapacityEx = CfEdit(tsSimple, "teSimStorageMaxCapacityEx", QStringLiteral("0.0"));
    teSimStorageMaxCapacityEx->setPlaceholderText(QStringLiteral("0"));
    // The tag marks the entry as one that takes a formula; its text can be a plain number or an
    // expression.
    teSimStorageMaxCapacityEx->setProperty("tag", FormulaFieldTag);
    cbSimCapacityUnit = CfCombo(tsSimple, "cbSimCapacityUnit");
    edSimStorageUtilization = CfEdit(tsSimple, "edSimStorageUtilization", QStringLiteral("100.0"));
    edSimCapacity = CfEdit(tsSimple, "edSimCapacity", QString(), true);
    laSimCapacityUnit = CfLabel(tsSimple, QStringLiteral("W"), "laSimCapacityUnit");
    laSimCapacity = CfLabel(tsSimple, QStringLiteral("Capacity"), "laSimCapacity");
    g->addWidget(CfLabel(tsSimple, QStringLiteral("Max Capacity")), 0, 0);
    g->addWidget(teSimStorageMaxCapacityEx, 0, 1);
    g->addWidget(cbSimCapacityUnit, 0, 2);
    g->addWidget(CfLabel(tsSimple, QStringLiteral("Utilization")), 1, 0);
    g->addWidget(edSimStorageUtilization, 1, 1);
    g->addWidget(CfLabel(tsSimple, QStringLiteral("%")), 1, 2);
    g->addWidget(laSimCapacity, 2, 0);
    g->addWidget(edSimCapacity, 2, 1);
    g->addWidget(laSimCapacityUnit, 2, 2);
    g->setRowStretch(3, 1);

    // Thermal.
    QGridLayout* v = page(tsVolume, "tsVolume");
    laVolVolume = CfLabel(tsVolume, QStringLiteral("Volume"), "laVolVolume");
    edVolVolume = CfEdit(tsVolume, "edVolVolume", QStringLiteral("0.0"));
    cbVolVolumeUnit = CfCombo(tsVolume, "cbVolVolumeUnit");
    laVolTempTop = CfLabel(tsVolume, QStringLiteral("Temperature in the top"), "laVolTempTop");
    edVolTempTop = CfEdit(tsVolume, "edVolTempTop", QStringLiteral("0"));
    cbVolTemperatureUnit = CfCombo(tsVolume, "cbVolTemperatureUnit");
    laVolTempBottom = CfLabel(tsVolume, QStringLiteral("Temperature in the bottom"), "laVolTempBottom");
    edVolTempBottom = CfEdit(tsVolume, "edVolTempBottom", QStringLiteral("0"));
    lbVolTempBottomUnit = CfLabel(tsVolume, QStringLiteral("C"), "lbVolTempBottomUnit");
    // Utilization starts at 100 and the minimum content at 0, the values at which neither changes
    // the calculated energy nor reserves a part of it.
    edVolUtilization = CfEdit(tsVolume, "edVolUtilization", QStringLiteral("100.0"));
    edVolMinStoragePct = CfEdit(tsVolume, "edVolMinStoragePct", QStringLiteral("0.0"));
    edVolMinstorageMWh = CfEdit(tsVolume, "edVolMinstorageMWh", QString(), true);
    lbVolCalcCapDate = CfLabel(tsVolume, QStringLiteral("MWh"), "lbVolCalcCapDate");
    edVolCapacity = CfEdit(tsVolume, "edVolCapacity", QString(), true);
    cbVolCapacityUnit = CfCombo(tsVolume, "cbVolCapacityUnit");
    laVolCapacity = CfLabel(tsVolume, QStringLiteral("Capacity"), "laVolCapacity");
    v->addWidget(laVolVolume, 0, 0);
    v->addWidget(edVolVolume, 0, 1);
    v->addWidget(cbVolVolumeUnit, 0, 2);
    v->addWidget(laVolTempTop, 1, 0);
    v->addWidget(edVolTempTop, 1, 1);
    v->addWidget(cbVolTemperatureUnit, 1, 2);
    v->addWidget(laVolTempBottom, 2, 0);
    v->addWidget(edVolTempBottom, 2, 1);
    v->addWidget(lbVolTempBottomUnit, 2, 2);
    v->addWidget(CfLabel(tsVolume, QStringLiteral("Utilization")), 3, 0);
    v->addWidget(edVolUtilization, 3, 1);
    v->addWidget(CfLabel(tsVolume, QStringLiteral("%")), 3, 2);
    v->addWidget(CfLabel(tsVolume, QStringLiteral("Minimum Storage content in % of capacity")), 4, 0);
    v->addWidget(edVolMinStoragePct, 4, 1);
    v->addWidget(CfLabel(tsVolume, QStringLiteral("%")), 4, 2);
    v->addWidget(edVolMinstorageMWh, 5, 1);
    v->addWidget(lbVolCalcCapDate, 5, 2);
    v->addWidget(laVolCapacity, 6, 0);
    v->addWidget(edVolCapacity, 6, 1);
    v->addWidget(cbVolCapacityUnit, 6, 2);
    v->setRowStretch(7, 1);

    // Electric cars.
    QGridLayout* d = page(tsDriveDemand, "tsDriveDemand");
    // The time series is only stored with the item and does not enter the capacity figure, so this
    // combo has no link to the recalculation.
    cbDDmTimeseries = CfCombo(tsDriveDemand, "cbDDmTimeseries");
    edDDmCapacity = CfEdit(tsDriveDemand, "edDDmCapacity", QStringLiteral("0"));
    cbDDmCapacityUnit = CfCombo(tsDriveDemand, "cbDDmCapacityUnit");
    ceDDmCalcCapacity = CfEdit(tsDriveDemand, "ceDDmCalcCapacity", QString(), true);
    lbDDmCalcCapacityUnit = CfLabel(tsDriveDemand, QStringLiteral("MWh"), "lbDDmCalcCapacityUnit");
    laDDmCalcCapacity = CfLabel(tsDriveDemand, QStringLiteral("Capacity"), "laDDmCalcCapacity");
    d->addWidget(CfLabel(tsDriveDemand, QStringLiteral("Driving demand as time series:")), 0, 0);
    d->addWidget(cbDDmTimeseries, 0, 1, 1, 2);
    d->addWidget(CfLabel(tsDriveDemand, QStringLiteral("Capacity")), 1, 0);
    d->addWidget(edDDmCapacity, 1, 1);
    d->addWidget(cbDDmCapacityUnit, 1, 2);
    d->addWidget(laDDmCalcCapacity, 2, 0);
    d->addWidget(ceDDmCalcCapacity, 2, 1);
    d->addWidget(lbDDmCalcCapacityUnit, 2, 2);
    d->setRowStretch(3, 1);

    // Hydro.
    QGridLayout* h = page(tsHydro, "tsHydro");
    edHyHeightDiff = CfEdit(tsHydro, "edHyHeightDiff", QStringLiteral("0.0"));
    lbHyHeight = CfLabel(tsHydro, QStringLiteral("m"), "lbHyHeight");
    edHyWaterMax = CfEdit(tsHydro, "edHyWaterMax", QStringLiteral("0.0"));
    lbHyVolume = CfLabel(tsHydro, QStringLiteral("m3"), "lbHyVolume");
    edHyUtilization = CfEdit(tsHydro, "edHyUtilization", QStringLiteral("100.0"));
    gbHyInlet = new QGroupBox(QStringLiteral("Water inlet time series"), tsHydro);
    gbHyInlet->setObjectName(QStringLiteral("gbHyInlet"));
    auto* inl = new QHBoxLayout(gbHyInlet);
    cbHyInlet = CfCombo(gbHyInlet, "cbHyInlet");
    cbHyInletUnit = CfCombo(gbHyInlet, "cbHyInletUnit");
    // The order matters: ShowCapacityControls and SetData treat index 1 as cubic metres per hour
    // and anything else as MW. New units have to be added in both places.
    cbHyInletUnit->addItems({QStringLiteral("MW"), QStringLiteral("m3/h")});
    inl->addWidget(cbHyInlet, 1);
    inl->addWidget(cbHyInletUnit);
    edHyCapacity = CfEdit(tsHydro, "edHyCapacity", QString(), true);
    cbHyCapacityUnit = CfCombo(tsHydro, "cbHyCapacityUnit");
    laHyCapacity = CfLabel(tsHydro, QStringLiteral("Capacity"), "laHyCapacity");
    h->addWidget(CfLabel(tsHydro, QStringLiteral("Height difference")), 0, 0);
    h->addWidget(edHyHeightDiff, 0, 1);
    h->addWidget(lbHyHeight, 0, 2);
    h->addWidget(CfLabel(tsHydro, QStringLiteral("Water reservoir (Max)")), 1, 0);
    h->addWidget(edHyWaterMax, 1, 1);
    h->addWidget(lbHyVolume, 1, 2);
    h->addWidget(CfLabel(tsHydro, QStringLiteral("Utilization")), 2, 0);
    h->addWidget(edHyUtilization, 2, 1);
    h->addWidget(CfLabel(tsHydro, QStringLiteral("%")), 2, 2);
    h->addWidget(gbHyInlet, 3, 0, 1, 3);
    h->addWidget(laHyCapacity, 4, 0);
    h->addWidget(edHyCapacity, 4, 1);
    h->addWidget(cbHyCapacityUnit, 4, 2);
    h->setRowStretch(5, 1);

    // editingFinished comes on Return or loss of focus, not on each keystroke and not on setText,
    // so formulas are evaluated only once they are complete. The read-only result boxes are left
    // out, as they are written by the calculation itself.
    for (QLineEdit* e : {teSimStorageMaxCapacityEx, edSimStorageUtilization, edVolMinStoragePct, edVolUtilization,
                         edVolTempBottom, edVolTempTop, edVolVolume, edDDmCapacity, edHyUtilization, edHyWaterMax,
                         edHyHeightDiff})
        connect(e, &QLineEdit::editingFinished, this, [this] { UpdateCapacityControlTrigger(); });
    // currentTextChanged is also raised by changes made in code, for hidden pages too, so the
    // handler gets the combo and decides whether it counts.
    for (QComboBox* c : {cbSimCapacityUnit, cbVolCapacityUnit, cbDDmCapacityUnit, cbHyCapacityUnit})
        connect(c, &QComboBox::currentTextChanged, this, [this, c] { cbCapacityUnitPropertiesChange(c); });
}

void TStStorageFuelCapacityForm::BindData(TKVBaseData* Item)
{
    // The cast comes before any member is touched, which is what keeps the frame unchanged on a
    // refusal. A null item fails the cast and is refused as well.
    auto* store = dynamic_cast<TStStorageFuelData*>(Item);
    if (!store) throw Exception(QLatin1String(IncorrectCapacityDataText));
    fData = store;
    // The unit has to be taken over before SetCapacityType, because filling the page ends by
    // selecting fLocCapacityUnitStr in the unit combos.
    fLocCapacityUnitStr = store->CapacityUnitStr();
    SetCapacityType(store->CapacityType());
}

void TStStorageFuelCapacityForm::SetCapacityType(TCapacityType Value)
{
    // The page is switched before anything is filled, since ActiveCapacityCombo goes by the
    // current page. With an item bound, the new page is filled from the item, so entries made
    // there earlier and not yet stored by SetData are replaced; the chosen capacity unit is kept.
    fCapacityType = Value;
    switch (Value) {
        case ctSimple:
        case ctBattery: pcCapacity->setCurrentWidget(tsSimple); break;
        case ctVolume: pcCapacity->setCurrentWidget(tsVolume); break;
        case ctDemand: pcCapacity->setCurrentWidget(tsDriveDemand); break;
        case ctHydro: pcCapacity->setCurrentWidget(tsHydro); break;
    }
    // Without an item only the page changes, so the type can be chosen before BindData.
    if (!fData) return;
    ShowCapacityControls();
    CalculateCapacity();
}

void TStStorageFuelCapacityForm::SetCapacityUnitStr(const QString& Value)
{
    // The unit is kept even if no combo lists it; such a combo stays at its old entry.
    // MatchFixedString ignores case, so "mwh" finds "MWh". When the visible combo changes here,
    // its signal has already called OnCapacityUnitChanged, and the call at the end makes a second
    // one, so a listener must bear being told twice.
    fLocCapacityUnitStr = Value;
    for (QComboBox* c : {cbSimCapacityUnit, cbVolCapacityUnit, cbDDmCapacityUnit, cbHyCapacityUnit}) {
        const int at = c->findText(Value, Qt::MatchFixedString);
        if (at >= 0) c->setCurrentIndex(at);
    }
    // A combo that already showed the unit raises nothing: the labels and the figure
    // still follow.
    if (OnCapacityUnitChanged) OnCapacityUnitChanged(fLocCapacityUnitStr);
}

// Derives the combo from the page on display, not from fCapacityType. General stores and batteries
// share one page and so one combo; hydro is what remains after the other three.
QComboBox* TStStorageFuelCapacityForm::ActiveCapacityCombo() const
{
    QWidget* p = pcCapacity->currentWidget();
    if (p == tsSimple) return cbSimCapacityUnit;
    if (p == tsVolume) return cbVolCapacityUnit;
    if (p == tsDriveDemand) return cbDDmCapacityUnit;
    return cbHyCapacityUnit;
}

void TStStorageFuelCapacityForm::cbCapacityUnitPropertiesChange(QObject* Sender)
{
    // Clearing a combo raises an empty text, which must not wipe the unit in use. This handler
    // does not recalculate; it hands the new unit to the listener.
    auto* combo = qobject_cast<QComboBox*>(Sender);
    // The lists of the hidden pages follow the carrier too; only the shown one counts.
    if (!combo || combo != ActiveCapacityCombo() || combo->currentText().isEmpty()) return;
    fLocCapacityUnitStr = combo->currentText();
    if (OnCapacityUnitChanged) OnCapacityUnitChanged(fLocCapacityUnitStr);
}

void TStStorageFuelCapacityForm::cbVolTemperatureUnitPropertiesChange()
{
    // Both temperatures share one unit, so the bottom row has a label that copies the combo.
    // ShowCapacityControls calls this directly, as the combo's signals are blocked while it is
    // filled; fFilling then leaves the calculation to the caller.
    lbVolTempBottomUnit->setText(cbVolTemperatureUnit->currentText());
    if (OnTemperatureUnitChanged) OnTemperatureUnitChanged();
    if (!fFilling) CalculateCapacity();
}

void TStStorageFuelCapacityForm::ShowCapacityControls()
{
    TStStorageFuelData& s = *fData;
    // Holds back the calculation until all entries of the page belong to the same item; otherwise
    // a new volume could be combined with old temperatures.
    fFilling = true;
    switch (fCapacityType) {
        case ctSimple:
        case ctBattery: {
            edSimStorageUtilization->setText(CfFixed("0.0", s.StorageUtilization()));
            // A stored plain number is rewritten in the user's number format, any other text is
            // shown untouched as a formula, and an empty text falls back to the item's numeric
            // maximum.
            double n = 0;
            if (TryStrToFloat(s.MaxCapacityEx().trimmed(), n, FormatSettings()))
                teSimStorageMaxCapacityEx->setText(CfNumberText(n));
            else if (!s.MaxCapacityEx().isEmpty())
                teSimStorageMaxCapacityEx->setText(s.MaxCapacityEx());
            else
                teSimStorageMaxCapacityEx->setText(CfNumberText(s.GetMaxCapacity()));
            break;
        }
        case ctVolume: {
            // A tab in a stored temperature expression stands for the decimal separator. With a
            // comma as separator, "60", tab, "5" is shown as "60,5". Without an expression the
            // numeric temperature is shown with two decimals.
            const QChar sep = FormatSettings().DecimalSeparator;
            edVolVolume->setText(CfFixed("0.0", s.StorageVolume()));
            edVolTempTop->setText(s.UseTempTopEx() ? QString(s.TempTopEx()).replace(QLatin1Char('\t'), sep)
                                                   : QString::asprintf("%.2f", s.GetTempTop()));
            edVolTempBottom->setText(s.UseTempBottomEx() ? QString(s.TempBottomEx()).replace(QLatin1Char('\t'), sep)
                                                         : QString::asprintf("%.2f", s.GetTempBottom()));
            edVolUtilization->setText(CfFixed("0.0", s.StorageUtilization()));
            edVolMinStoragePct->setText(CfFixed("0.0", s.MinStorageCapPct()));
            {
                // The blockers cover clearing and refilling, so no handler runs while a list is
                // empty. They end with this block, and the temperature handler is then called once
                // by hand to bring the label up to date.
                const QSignalBlocker b1(cbVolVolumeUnit);
                const QSignalBlocker b2(cbVolTemperatureUnit);
                cbVolVolumeUnit->clear();
                cbVolTemperatureUnit->clear();
                InitUnitComboBox(cbVolVolumeUnit, CfUnitList("cboVolumenRep"), s.VolumeUnitStr(),
                                 [this] { UpdateCapacityControlTrigger(); });
                InitUnitComboBox(cbVolTemperatureUnit, CfUnitList("cboTemperatureRep"), s.TempUnitStr(),
                                 [this] { cbVolTemperatureUnitPropertiesChange(); });
            }
            cbVolTemperatureUnitPropertiesChange();
            break;
        }
        case ctDemand:
            edDDmCapacity->setText(s.MaxCapacityEx());
            FillSeriesCombo(cbDDmTimeseries, QStringLiteral("None"), s.StoredOutflowTimeSeries());
            break;
        case ctHydro:
            edHyHeightDiff->setText(CfFixed("0.0", s.HeightDiff()));
            edHyWaterMax->setText(CfFixed("0.0", s.StorageVolume()));
            edHyUtilization->setText(CfFixed("0.0", s.StorageUtilization()));
            cbHyInletUnit->setCurrentIndex(s.InflowUnit() == siuM3H ? 1 : 0);
            FillSeriesCombo(cbHyInlet, QStringLiteral("None"), s.StoredInflowTimeSeries());
            // These labels name the project's own length and volume units. CalcHydro converts from
            // the same settings with the same fallbacks, so the two places must change together.
            lbHyVolume->setText(GetConvAbbrev(CfUnitList("cboVolumenRep"), CfSettingsUnit(&TSettings::vuVolumeStr, "CubicMeters")));
            lbHyHeight->setText(GetConvAbbrev(CfUnitList("cboDistanceRep"), CfSettingsUnit(&TSettings::duLargeStr, "Meters")));
            break;
    }
    // Cleared before the unit is announced, so that a listener which answers through
    // UpdateCapacityControlTrigger does get a calculation.
    fFilling = false;
    SetCapacityUnitStr(fLocCapacityUnitStr);
}

void TStStorageFuelCapacityForm::SetData(TStStorageFuelData& Item) const
{
    // Item need not be the bound one; the values come from the widgets and the frame itself stays
    // unchanged. Only the entries of the current type are written, plus fixed values for the
    // settings that its page does not offer.
    Item.SetCapacityType(fCapacityType);
    // The item is marked for recalculation here only when the unit really differs. An empty unit
    // in the frame leaves the item's unit alone.
    if (Item.CapacityUnitStr() != fLocCapacityUnitStr && !fLocCapacityUnitStr.isEmpty()) {
        Item.SetCapacityUnitStr(fLocCapacityUnitStr);
        Item.SetCalcChanged(true);
    }
    switch (fCapacityType) {
        case ctSimple:
        case ctBattery:
            Item.SetMaxCapacityEx(teSimStorageMaxCapacityEx->text());
            Item.SetStorageUtilization(float(CfNumber(edSimStorageUtilization)));
            Item.SetMinStorageCapPct(0);
            break;
        case ctVolume: {
            Item.SetStorageVolume(CfNumber(edVolVolume));
            Item.SetTempTopEx(edVolTempTop->text());
            Item.SetTempBottomEx(edVolTempBottom->text());
            Item.SetStorageUtilization(float(CfNumber(edVolUtilization)));
            Item.SetMinStorageCapPct(CfNumber(edVolMinStoragePct));
            // The combos show abbreviations, while the item stores unit keys. If no key is found,
            // the item keeps the unit it had.
            const QString vol = SetConvAbbrev(cbVolVolumeUnit, cbVolVolumeUnit->currentText());
            const QString temp = SetConvAbbrev(cbVolTemperatureUnit, cbVolTemperatureUnit->currentText());
            if (!vol.isEmpty()) Item.SetVolumeUnitStr(vol);
            if (!temp.isEmpty()) Item.SetTempUnitStr(temp);
            // The calculation's conversion ids follow the new unit texts.
            Item.vuStoreVolume = 0;
            break;
        }
        case ctDemand:
            Item.SetMaxCapacityEx(edDDmCapacity->text());
            Item.SetOutflowTimeSeries(SeriesComboUid(cbDDmTimeseries));
            // The page has no utilization entry, so the full 100 percent is stored, in line with
            // CalcDriveDemand, which applies no reduction.
            Item.SetStorageUtilization(100);
            Item.SetMinStorageCapPct(0);
            break;
        case ctHydro:
            Item.SetHeightDiff(CfNumber(edHyHeightDiff));
            Item.SetStorageVolume(CfNumber(edHyWaterMax));
            Item.SetStorageUtilization(float(CfNumber(edHyUtilization)));
            Item.SetInflowUnit(cbHyInletUnit->currentIndex() == 1 ? siuM3H : siuMW);
            Item.SetInflowTimeSeries(SeriesComboUid(cbHyInlet));
            Item.SetMinStorageCapPct(0);
            break;
    }
}

int TStStorageFuelCapacityForm::GetActiveControlHeight() const
{
    QWidget* p = pcCapacity->currentWidget();
    if (!p) return 0;
    int h = 0;
    // Uses isHidden and not isVisible, because children of a window that is not yet shown are not
    // visible although they will take up room. QRect::bottom is the last row inside the rectangle,
    // hence the 1: a widget at y 100 with height 24 has bottom 123 and needs 124.
    for (QWidget* w : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden()) h = std::max(h, w->geometry().bottom() + 1);
    // Before the first layout pass the geometries are still empty; once squeezed they are
    // too small: never less than the page's rows need.
    return std::max(h, p->minimumSizeHint().height());
}

TPowerUnitLabels TStStorageFuelCapacityForm::PowerUnitLabels() const
{
    TPowerUnitLabels l;
    // The empty flag list makes all three energy labels. The hydro page adds none, since its unit
    // is shown in a combo.
    AddPowerUnitLabels(l, {laSimCapacityUnit, lbVolCalcCapDate, lbDDmCalcCapacityUnit}, {});
    return l;
}

std::vector<TFunctionEdit> TStStorageFuelCapacityForm::FunctionEdits() const
{
    // Pairs each entry that accepts a formula with the function list that suits it: storage
    // content for the two capacities, temperature for the two tank temperatures.
    return {TFunctionEdit::Create(flStorageContent, teSimStorageMaxCapacityEx),
            TFunctionEdit::Create(FlTemperature, edVolTempTop), TFunctionEdit::Create(FlTemperature, edVolTempBottom),
            TFunctionEdit::Create(flStorageContent, edDDmCapacity)};
}

void TStStorageFuelCapacityForm::UpdateCapacityControlTrigger()
{
    if (!fFilling) CalculateCapacity();
}

TDateTime TStStorageFuelCapacityForm::ReferenceDate() const
{
    TExtCondCalc* ext = GetExtCondCalc();
    // Formulas can depend on time, so they are evaluated at the later of the calculation start and
    // the item's first day of operation. Without a series calculation the start counts as 0 and
    // the item's date decides, unless it is earlier still.
    const TDateTime start = ext ? ext->CalcStartTime() : 0;
    return fData ? std::max(fData->GetOperationalFrom(), start) : start;
}

double TStStorageFuelCapacityForm::IntoCapacityUnit(double Value, const char* BaseUnit) const
{
    // Scales through the factors of the item's carrier. If MJ has factor 1 and MWh 3600, 7200 MJ
    // become 7200 * 1 / 3600 = 2 MWh. A factor of 0 for the capacity unit is replaced by 1 to
    // avoid dividing by zero. Needs a bound item, which CalculateCapacity makes sure of before it
    // calls the page calculations.
    const double into = fData->GetEnergyUnitScaleFactor(fLocCapacityUnitStr);
    return Value * fData->GetEnergyUnitScaleFactor(QLatin1String(BaseUnit)) / (into != 0 ? into : 1.0);
}

void TStStorageFuelCapacityForm::CalculateCapacity()
{
    if (!fData) return;
    // The caption carries the reference date because a formula may give another capacity on
    // another day.
    const QString caption = QStringLiteral("Capacity (%1)").arg(DateToStr(ReferenceDate(), FormatSettings()));
    switch (fCapacityType) {
        case ctSimple:
        case ctBattery:
            laSimCapacity->setText(caption);
            CalcSimple();
            break;
        case ctVolume:
            laVolCapacity->setText(caption);
            CalcVolume();
            break;
        case ctDemand:
            laDDmCalcCapacity->setText(caption);
            CalcDriveDemand();
            break;
        case ctHydro:
            laHyCapacity->setText(caption);
            CalcHydro();
            break;
    }
}

void TStStorageFuelCapacityForm::RaiseCapacityChange(double Value)
{
    // Listeners get a whole number, rounded to the nearest with halves away from zero, so 12.5 is
    // passed as 13. fCalculated keeps the exact value.
    if (OnCapacityChange) OnCapacityChange(int(std::lround(Value)));
}

void TStStorageFuelCapacityForm::CalcSimple()
{
    // The formula's result is taken to be in the capacity unit already, so no conversion follows.
    // A formula giving 50 at 80 percent utilization shows 40.000.
    const double f = fData->EvaluateInletOutletFunction(teSimStorageMaxCapacityEx->text(), ReferenceDate());
    fCalculated = f * CfNumber(edSimStorageUtilization) / 100;
    edSimCapacity->setText(CfFixed("0.000", fCalculated));
    RaiseCapacityChange(fCalculated);
}

double TStStorageFuelCapacityForm::VolumeInCubicMetres() const
{
    // An index below 0 means that the unit list is empty or nothing is chosen, so there is no unit
    // to convert from.
    if (cbVolVolumeUnit->currentIndex() < 0) return 0;
    const QString unit = SetConvAbbrev(cbVolVolumeUnit, cbVolVolumeUnit->currentText());
    return CfConvert(CfNumber(edVolVolume), unit, QStringLiteral("CubicMeters"));
}

void TStStorageFuelCapacityForm::CalcVolume()
{
    // Without a volume unit the last figures stay as they are and no callback is raised.
    if (cbVolVolumeUnit->currentIndex() < 0) return;
    const QString temp = SetConvAbbrev(cbVolTemperatureUnit, cbVolTemperatureUnit->currentText());
    const TDateTime d = ReferenceDate();
    // The temperatures are evaluated as expressions first and converted afterwards, so a formula
    // gives its result in the unit chosen in the combo. The energy function gets both in Celsius
    // and the volume in cubic metres.
    const double tt = CfConvert(fData->GetExprValue(edVolTempTop->text(), d, nullptr), temp, QStringLiteral("Celsius"));
    const double tb =
        CfConvert(fData->GetExprValue(edVolTempBottom->text(), d, nullptr), temp, QStringLiteral("Celsius"));
    const double e = IntoCapacityUnit(VolumeStoreEnergyMJ(VolumeInCubicMetres(), tt, tb), "MJ");
    fCalculated = e * CfNumber(edVolUtilization) / 100;
    // The minimum is a share of the usable capacity, after utilization. An energy of 100 at 80
    // percent utilization gives a capacity of 80, and a minimum of 10 percent is then 8, not 10.
    fCalculatedMinimum = fCalculated * CfNumber(edVolMinStoragePct) / 100;
    edVolCapacity->setText(CfFixed("0.000", fCalculated));
    edVolMinstorageMWh->setText(CfFixed("0.000", fCalculatedMinimum));
    // This page passes the figure rounded down, so 12.9 arrives as 12, where RaiseCapacityChange
    // on the other pages would pass 13.
    if (OnCapacityChange) OnCapacityChange(int(std::floor(fCalculated)));
    // Raised after every completed calculation of this page, also when only a temperature or a
    // percentage was edited.
    if (OnVolumeChange) OnVolumeChange(edVolVolume);
}

void TStStorageFuelCapacityForm::CalcDriveDemand()
{
    // Evaluated like the simple page's formula, directly in the capacity unit, but without a
    // utilization factor.
    fCalculated = fData->EvaluateInletOutletFunction(edDDmCapacity->text(), ReferenceDate());
    ceDDmCalcCapacity->setText(CfFixed("0.000", fCalculated));
    RaiseCapacityChange(fCalculated);
}

void TStStorageFuelCapacityForm::CalcHydro()
{
    // The entries are in the project's units, while the energy function gets metres and cubic
    // metres. Its result in MWh is then brought into the capacity unit and reduced by the
    // utilization: 200 at 90 percent gives 180.
    const double h =
        CfConvert(CfNumber(edHyHeightDiff), CfSettingsUnit(&TSettings::duLargeStr, "Meters"), QStringLiteral("Meters"));
    const double v = CfConvert(CfNumber(edHyWaterMax), CfSettingsUnit(&TSettings::vuVolumeStr, "CubicMeters"),
                                 QStringLiteral("CubicMeters"));
    const double e = IntoCapacityUnit(HydroStoreEnergyMWh(h, v), "MWh");
    fCalculated = e * CfNumber(edHyUtilization) / 100;
    edHyCapacity->setText(CfFixed("0.000", fCalculated));
    RaiseCapacityChange(fCalculated);
}

}  // namespace kx
