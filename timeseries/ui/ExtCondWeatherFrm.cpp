/*
 * Joins an embedded time-series editor to two item windows, one for entered series and one for
 * series generated by a formula, a conversion table or a cycle. GetData fills the editor from the
 * project's item; LocSetData and Transfer carry the fields back into whichever item they are
 * given. Each window also owns a private copy with the id 1, into which the fields are written for
 * graphs and checks, so the project's item stays as it is until SetData. The helpers at the top
 * serve both windows and test for that id where the copy must be treated differently.
 */
#include "timeseries/ui/ExtCondWeatherFrm.h"

#include "document/ui/ChartType.h"
#include "document/ui/KVBaseForm.h"

#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/CycleGeneratorFrm.h"
#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"
#include "timeseries/ui/TimeSeriesUi.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "foundation/DynamicArrays.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

int32_t StepMinutes()
{
    // Without project data the step falls back to 60 minutes.
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
}

// The panel carries its colour as a dynamic property. If it was not set, the result is an invalid
// colour, which StoredColor turns into 0.
QColor PanelColor(const QFrame* F) { return F->property("kxColor").value<QColor>(); }

int32_t StoredColor(const QColor& C)
{
    // Red goes into the lowest byte, then green, then blue. Red 255, green 128, blue 0 gives 255 +
    // 128 * 256 = 33023. Alpha is not kept.
    return int32_t(uint32_t(C.red()) | (uint32_t(C.green()) << 8) | (uint32_t(C.blue()) << 16));
}

QColor ShownColor(int32_t Stored)
{
    // The reverse of StoredColor: 33023 is 0x0080FF, which gives red 255, green 128 and blue 0
    // again. The cast to unsigned keeps the shifts well defined for negative values, and the top
    // byte is ignored.
    const uint32_t c = uint32_t(Stored);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The embedded editor fills the host's panel.
TEditTimeSeriesForm* EmbedEditor(TKVBaseSiteForm* Host, QWidget*& Panel, const char* PanelName)
{
    // Qt's parent chain owns both widgets: the host owns the panel and the panel owns the editor.
    // They are therefore deleted after the host's own members, which the destructors of the two
    // windows have to allow for.
    Panel = new QWidget(Host);
    Panel->setObjectName(QString::fromLatin1(PanelName));
    auto* l = new QVBoxLayout(Panel);
    l->setContentsMargins(0, 0, 0, 0);
    auto* editor = new TEditTimeSeriesForm(Panel);
    l->addWidget(editor);
    // The cast relies on the base form giving gboxBase a vertical box layout. The stretch of 1
    // lets the panel take the spare height.
    static_cast<QVBoxLayout*>(Host->gboxBase->layout())->addWidget(Panel, 1);
    return editor;
}

// The item menu copied into the editor's menu; "Used In" is emptied and handed to the
// external conditions first, which hide it.
void CopyItemMenu(QMenu* From, QMenu* To, bool& UsedInFailed)
{
    // The editor's own entries stay (its base keeps them) but are hidden; copies made
    // before are replaced.
    for (QAction* a : To->actions()) {
        // actions() returns a list of its own, so deleting an action here does not disturb the
        // loop.
        if (a->property("kxCopied").toBool()) delete a;
        else a->setVisible(false);
    }
    for (QAction* a : From->actions()) {
        if (a->objectName() == QLatin1String("UsedIn1")) {
            // A failure here is only noted in the flag; the entry itself and the rest of the menu
            // are still copied, and the caller shows one message afterwards.
            try {
                if (QMenu* m = a->menu())
                    for (QAction* sub : m->actions())
                        if (sub->menu()) sub->menu()->clear();
                a->setVisible(false);
            } catch (...) {
                UsedInFailed = true;
            }
        }
        QAction* copy = To->addAction(a->text());
        copy->setObjectName(a->objectName());
        copy->setProperty("kxCopied", true);
        // Visibility is taken over as it stands now, so the source menu must have been set up
        // before it is copied. Later changes to the source do not reach the copy.
        copy->setVisible(a->isVisible());
        // The copy forwards its click to the original entry, so the handlers stay in one place. Qt
        // drops the connection when either action is deleted.
        QObject::connect(copy, &QAction::triggered, a, &QAction::trigger);
    }
}

// The offset and scale fields read; false with the message when one cannot be read.
bool ReadScaling(const TEditTimeSeriesForm& E, double& Offset, double& Gradient)
{
    auto read = [](const QLineEdit* Edit, double& Value) {
        const QString t = Edit->text().trimmed();
        if (TryStrToFloat(t, Value, FormatSettings())) return true;
        ReportEventMessage(QStringLiteral("'%1' is not a valid floating point value").arg(t), etError);
        return false;
    };
    Offset = 0;
    Gradient = 1;
    // With scaling off the neutral values 0 and 1 are returned and the fields are not parsed, so
    // leftover text in them cannot block storing. With scaling on, a bad offset stops the reading
    // before the scale is looked at, so there is one message at a time.
    if (!E.cbModifying->isChecked()) return true;
    return read(E.vOffset, Offset) && read(E.vScale, Gradient);
}

TTZIPersistent TziOf(const TTZI& Z)
{
    TTZIPersistent p;
    p.SetTimeZoneInfo(Z);
    return p;
}

std::unique_ptr<TExtCondWeather> CopyWithId1(const TExtCondWeather& Item)
{
    auto copy = std::make_unique<TExtCondWeather>();
    copy->Assign(Item);
    // The id is set after Assign, so it holds whatever Assign has copied. The value 1 is what
    // RenameSymbol, LocSetData and Transfer look for to recognise the private copy.
    copy->SetUniqueID(1);
    return copy;
}

// A new private copy of Item; the graph windows of the old one close first.
void ReplaceCopy(std::unique_ptr<TExtCondWeather>& Copy, const TExtCondWeather& Item)
{
    // Graph windows opened by ShowGenerated were given a pointer to this copy. They must let go of
    // it before the assignment below destroys the object.
    if (Copy && BaseFormHooks().ReleaseItemGraphs) BaseFormHooks().ReleaseItemGraphs(Copy.get());
    Copy = CopyWithId1(Item);
}

// Renames the symbol in every formula of the alternative (not for the private copy,
// whose symbol change the project must not see until the window writes the item).
void RenameSymbol(TExtCondWeather* T, const QString& NewSymbol)
{
    // The old name is read from the item, so this has to run before SetSymbol. Called afterwards,
    // both names would be equal and the formulas would keep the old symbol.
    if (T->UniqueID() == 1 || NewSymbol == T->Symbol()) return;
    if (TKVMain* alt = CurrentKVMain()) alt->WeatherSymbolUpdateAnyWhere(T->UniqueID(), T->UniqueID(), T->Symbol(), NewSymbol);
}

void ShowGenerated(TExtCondWeather& Copy, TKVBaseData* Item, int Kind)
{
    // Kind 0 shows lines, 1 a duration curve and 2 the investigator. The copy must already hold
    // its collated series, which the callers see to by writing the fields into it first. Without a
    // calculation both ends of the period are 0.
    TExtCondCalc* calc = GetExtCondCalc();
    const TDateTime start = calc ? calc->CalcStartTime() : 0, end = calc ? calc->CalcEndTime() : 0;
    // The private copy is collated over the whole planning period at once (it is no
    // series of the register, so it has no year slots).
    const TTimeValue& all = Copy.CalcWeatherData();
    const QString title = Item ? Item->GetDataName() : Copy.GetDataName();
    if (Kind == 2) {
        // The investigator gets the values themselves, cut to the planning period, whereas the
        // graph window gets the copy and the two dates.
        TTimeValueAr lines;
        all.ExtractArray(lines, start, end);
        // The set-up chosen in the investigator belongs to the project's item.
        ShowTimeSeriesInvestigator(Item, lines, Copy.WeatherUnit(), title, QString(), QString());
    } else {
        // The private copy (it lives as long as the window) in the item's graph window.
        if (BaseFormHooks().ShowTimeSeriesGraph)
            BaseFormHooks().ShowTimeSeriesGraph(&Copy, nullptr, start, end, Kind == 1 ? ctDurationCurve : ctLines, false);
    }
}

}  // namespace

bool IncludeBackwardsJSON()
{
    TQELVerReg* reg = QELVerReg();
    // A missing settings store counts as "off", the same answer as the default passed for a
    // missing entry.
    return reg && reg->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("IncludeBackwardsJSON"), false, true);
}

// --- the time series ---------------------------------------------------------------------------

TExtCondWeatherForm::TExtCondWeatherForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("ExtCondWeatherForm"));
    paTopPanel->show();
    paColorBase->show();
    FNewLevel = false;
    DefName = QStringLiteral("Time series");
    DefNew = QStringLiteral("New");
    FileExt = QStringLiteral("kxw");
    DefFormClassName = QStringLiteral("TExtCondWeatherForm");
    DefDataClassName = QStringLiteral("TExtCondWeather");
    // These switches belong to the four commands overridden below: graph, carpet, duration curve
    // and clipboard export.
    ShowAsGraphicsEnabled = ShowAsCarpetsEnabled = ShowAsDurationCurveEnabled = ExportTSToClipboardEnabled = true;
    fEditTimeSeriesForm = EmbedEditor(this, paTS, "paTS");
    // The copy exists, though empty, from the start, so the code using it before the first GetData
    // has an object to work on.
    MylocData = std::make_unique<TExtCondWeather>();
}

TExtCondWeatherForm::~TExtCondWeatherForm()
{
    // The graph windows release the copy while it still exists, since the member is destroyed
    // right after this body. The editor is a child widget and lives a little longer, so its
    // pointer to the item is cleared as well.
    if (BaseFormHooks().ReleaseItemGraphs) BaseFormHooks().ReleaseItemGraphs(MylocData.get());
    fEditTimeSeriesForm->lData = nullptr;
}

void TExtCondWeatherForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    if (QAction* a = MenuItem(QStringLiteral("meSaveAsJson"))) a->setVisible(false);
}

void TExtCondWeatherForm::GetData()
{
    // The editor is filled in two stages, the series with its labels first and the developing and
    // scaling fields after the table is shown. Last of all the private copy is renewed and run
    // through LocSetData, so it starts from what the editor shows.
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TExtCondWeather*>(Data());
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    try {
        EditBtn->hide();
        if (item) {
            ed->lData = item;
            // The qualified name calls the base version directly and passes by any override in the
            // editor.
            ed->TKVBaseForm::SetData(item);
            ed->FTimeZone = item->TimeZone();
            ed->FTZI = item->TimeZoneInfo().TimeZoneInfo();
            ed->UpdateTimeZoneControls();
            // The link to a data provider shown as it is stored, so that storing keeps it.
            ed->FillDataProviders(item->DataProviderID(), item->DataProviderDataID());
            TopPanelUpDate(item->UniqueID(), false, true);
            setWindowTitle(QStringLiteral("Development of time series function in Planning period"));
            SetPanelColor(ShownColor(item->Color()));
        }
        if (item) {
            ed->vSymbol->setText(item->Symbol());
            ed->vUnit->setText(item->WeatherUnit());
            ed->vUnit->setReadOnly(false);
            item->SetShowAsTimeSeries(true);
            ed->CancelBtn->hide();
            ed->Header = item->GetDataName() + QStringLiteral(" [") + item->WeatherUnit() + QStringLiteral("]");
            // The entered lines are extracted together with the stored record of changed ones.
            // LocSetData later takes both back out of the same array, the values with AddArray and
            // the marks with AddChangedArray.
            item->WeatherData().ExtractArray(ed->TTVA, item->WDataChanged());
            ed->setWindowTitle(windowTitle());
            bool usedInFailed = false;
            // Must come before the copying, because CopyItemMenu takes over the visibility each
            // entry has at that moment.
            SetUpMenuLocal();
            CopyItemMenu(PopupMenu(), ed->PopupMenu(), usedInFailed);
            if (usedInFailed) axsShowMessage(QStringLiteral("Breakdown in adding timeseries Used in"));
            const bool located = item->LocationDefined();
            ed->FLatitudeUI = located ? item->Latitude() : TSUndefinedLocation;
            ed->FLongitudeUI = located ? item->Longitude() : TSUndefinedLocation;
            {
                // The tick is set without its signal, so no handler reacts as if the user had
                // clicked. The controls that depend on it are brought into line by the explicit
                // call below.
                const QSignalBlocker block(ed->cbDefineLocation);
                ed->cbDefineLocation->setChecked(located);
            }
            ed->UpdateLocationControls();
            ed->cbIsInDaylightSaving->setChecked(item->IsInDaylightSaving());
            (item->UseWeekConservation() ? ed->rbWeekly : ed->rbDate)->setChecked(true);
        }
        ed->UpdateTSTable(tsfTS);
        // Cleared after the table is filled, so that loading does not pass for an edit; LocSetData
        // forces a recalculation when this flag is set.
        ed->DChanged = false;
        ed->show();
        if (item) {
            ed->cbDeveloping->setChecked(item->DevelopingFlag());
            ed->vDevelopingIndex->setVisible(item->DevelopingFlag());
            ed->vDevelopingIndex->clear();
            if (TExtCondCalc* calc = GetExtCondCalc()) {
                TObjectStringList names;
                calc->IndexNames(names);
                for (int32_t i = 0; i < names.Count(); ++i) ed->vDevelopingIndex->addItem(names.Strings[i], QVariant::fromValue(names.Objects[i]));
            }
            // The stored index is looked up by its id. An id that is not in the list falls back to
            // the first entry. With an empty list the selection stays at -1, and LocSetData then
            // stores the developing flag as off.
            int sel = ed->vDevelopingIndex->findData(QVariant::fromValue(quintptr(item->DevelopingIndexID())));
            if (sel < 0 && ed->vDevelopingIndex->count() > 0) sel = 0;
            ed->vDevelopingIndex->setCurrentIndex(sel);
            ed->cbModifying->setChecked(item->ScalingFlag());
            ed->vOffset->setText(FloatToStr(item->ScalingOffset(), FormatSettings()));
            ed->vScale->setText(FloatToStr(item->ScalingGradient(), FormatSettings()));
            // An item without a scaling unit of its own shows the unit of the series.
            ed->vScaleUnit->setText(item->ScalingUnit().isEmpty() ? item->WeatherUnit() : item->ScalingUnit());
            ed->paScalingFields->setVisible(item->ScalingFlag());
        }
    } catch (const std::exception&) {
        // A half-loaded window still shows what it could read.
    }
    if (item) {
        // Done outside the try block, so the copy is renewed even when part of the filling failed.
        ReplaceCopy(MylocData, *item);
        LocSetData(MylocData.get());
    }
}

bool TExtCondWeatherForm::LocSetData(TExtCondWeather* Item)
{
    // Writes the editor's fields into Item, which may be the project's item or the private copy.
    // False means that there was no item or that the offset or scale could not be read, and that
    // nothing was written. A series that fails to update afterwards is reported but still gives
    // true.
    if (!Item) return false;
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    // Everything is read before anything is written: a field that cannot be read leaves
    // the item whole.
    double offset = 0, gradient = 1;
    if (!ReadScaling(*ed, offset, gradient)) return false;
    ed->TSGridExit();
    TTimeValue data;
    data.AddArray(ed->TTVA, true);
    // The marks are worked out from a copy of the array, so the editor's own lines stay as they
    // are whatever the call does to its argument.
    TTimeValueAr marks = ed->TTVA;
    TTimeValue changed;
    changed.AddChangedArray(marks, StepMinutes());
    const int index = ed->vDevelopingIndex->currentIndex();
    const bool developing = ed->cbDeveloping->isChecked() && index >= 0;

    // Starts as false and is raised again below only if the lines or other edited data have
    // changed; the update at the end depends on it.
    Item->NeedUpdateNow = false;
    Item->SetColor(StoredColor(PanelColor(paColor)));
    Item->SetTimeZone(ed->FTimeZone);
    // The record is copied whole by its setter, which always raises the change flags.
    if (!(Item->TimeZoneInfo().TimeZoneInfo() == ed->FTZI)) Item->SetTimeZoneInfo(TziOf(ed->FTZI));
    Item->SetDataProviderID(uint32_t(ed->cbDataProv->currentData().toULongLong()));
    Item->SetDataProviderDataID(uint32_t(ed->cbDataProvData->currentData().toULongLong()));
    Item->SetLatitude(ed->GetLatitude());
    Item->SetLongitude(ed->GetLongitude());
    Item->SetIsInDaylightSaving(ed->cbIsInDaylightSaving->isChecked());
    Item->SetUseWeekConservation(ed->rbWeekly->isChecked());
    try {
        // Runs while the item still has its old symbol. If renaming in the formulas fails, the
        // error is reported and the new symbol is stored all the same.
        RenameSymbol(Item, ed->vSymbol->text());
    } catch (const std::exception& e) {
        ReportEventMessage(QString::fromUtf8(e.what()), etError);
    }
    Item->SetSymbol(ed->vSymbol->text());
    Item->SetWeatherUnit(ed->vUnit->text());
    // Only a real change of the lines counts: the change flags stay clear otherwise.
    const bool linesChanged = Item->WeatherData().SetTimeseriesChanged(data);
    if (linesChanged) Item->SetWDataChanged(changed);
    if (ed->DChanged || linesChanged) {
        Item->SetUpdateTimeseries(true);
        Item->NeedUpdateNow = true;
        Item->SetCalcChanged(true);
    }
    Item->SetDevelopingFlag(developing);
    // The id goes back to 0 when the series is not developing, so no link to an index remains
    // behind a cleared flag.
    Item->SetDevelopingIndexID(developing ? uint32_t(ed->vDevelopingIndex->itemData(index).toULongLong()) : 0);
    Item->SetScalingFlag(ed->cbModifying->isChecked());
    Item->SetScalingOffset(offset);
    Item->SetScalingGradient(gradient);
    Item->SetScalingUnit(ed->cbModifying->isChecked() ? ed->vScaleUnit->text() : QString());
    TExtCondCalc* calc = GetExtCondCalc();
    if (!calc) return true;
    try {
        // The private copy is collated every time, because a graph may be drawn from it next. The
        // project's item goes through the calculation's update, and only when something has
        // changed. Without a calculation the fields are stored and the series is left as it is.
        if (Item->UniqueID() == 1)
            calc->CollateTS(Item, false, 0, 0, false, false);
        else if (Item->NeedUpdateNow)
            calc->TimeSeriesUpdate(Item);
    } catch (const std::exception& e) {
        // The item is written; its series could not be brought up to date.
        ReportEventMessage(QString::fromUtf8(e.what()), etError);
    }
    return true;
}

void TExtCondWeatherForm::SetData()
{
    TKVBaseSiteForm::SetData();
    // When _Exit is set after the base has run, the editor's fields are not written to the item.
    if (_Exit) return;
    LocSetData(dynamic_cast<TExtCondWeather*>(Data()));
}

bool TExtCondWeatherForm::CheckDataBeforeClose()
{
    // The symbol is tested only after the base has agreed to close, so a refusal by the base does
    // not bring a second check.
    return TKVBaseSiteForm::CheckDataBeforeClose() && fEditTimeSeriesForm->SymbolOK();
}

void TExtCondWeatherForm::ShowCopy(int Kind)
{
    // Unsaved input is written to the private copy, and the graph is made from that; the project's
    // item keeps its stored values. Input that cannot be read ends the command, as LocSetData has
    // reported it by then.
    if (!LocSetData(MylocData.get())) return;
    if (MylocData->GetStatus() == stError) {
        ReportEventMessage(QStringLiteral("Error when generating timeseries"), etInfo);
        return;
    }
    ShowGenerated(*MylocData, Data(), Kind);
}

void TExtCondWeatherForm::ShowAsGraphics() { ShowCopy(0); }
void TExtCondWeatherForm::ShowAsDurationCurve() { ShowCopy(1); }
void TExtCondWeatherForm::ShowAsCarpet() { ShowCopy(2); }
void TExtCondWeatherForm::ExportTSToClipboard() { fEditTimeSeriesForm->DumpPlanningPeriodsToClipboard(); }

void TExtCondWeatherForm::CopyData()
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return;
    TKVSubData* copy = alt->CopyData(FKVSubData, true, nullptr, QString(), false);
    auto* item = copy ? dynamic_cast<TExtCondWeather*>(copy->BaseData()) : nullptr;
    if (!item) return;
    // The mark is set before the calculation is asked for, so a copy made without one still
    // carries the request for an update. With one, the internal data is refreshed first and the
    // new series is then collated.
    item->SetUpdateTimeseries(true);
    if (TExtCondCalc* calc = GetExtCondCalc()) {
        calc->UpdateInternalData(1, 0);
        calc->CollateTS(item, true, 0, 0, false, false);
    }
}

void TExtCondWeatherForm::Synchronizetoreference1Click()
{
    TKVBaseSiteForm::Synchronizetoreference1Click();
    auto* item = dynamic_cast<TExtCondWeather*>(Data());
    // The base synchronises the item first; the series depending on it are brought up to date
    // afterwards, so they build on the new data.
    if (TExtCondCalc* calc = GetExtCondCalc(); calc && item) calc->UpdateCalcTimeSeriesPrecedentOnWeatherData(item, false);
}

// --- the time-series function ----------------------------------------------------------------

TTSfunctionsfrm::TTSfunctionsfrm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("TSfunctionsfrm"));
    paTopPanel->show();
    FNewLevel = false;
    DefName = QStringLiteral("Time series functions");
    DefNew = QStringLiteral("New");
    FileExt = QStringLiteral("kxw");
    // Functions share the file extension and data class of the entered series; this form class
    // name is what separates the two kinds.
    DefFormClassName = QStringLiteral("TTSfunctionsfrm");
    DefDataClassName = QStringLiteral("TExtCondWeather");
    DefSubType = 15;
    ShowAsGraphicsEnabled = ShowAsCarpetsEnabled = ShowAsDurationCurveEnabled = ExportTSToClipboardEnabled = true;
    fEditTimeSeriesForm = EmbedEditor(this, paTSFunc, "paTSFunc");
    fEditTimeSeriesForm->rgUseWeekConservation->hide();
    // The editor calls back into this window, which owns it through the parent chain, so the
    // captured pointer stays valid while the editor is in use.
    fEditTimeSeriesForm->OnCheckFunction = [this](bool FromControl) { buCheckFunctionClick(FromControl); };
    // The graph button of the table page first checks the function.
    disconnect(fEditTimeSeriesForm->TSGraphicsBtn, nullptr, fEditTimeSeriesForm, nullptr);
    connect(fEditTimeSeriesForm->TSGraphicsBtn, &QPushButton::clicked, this, &TTSfunctionsfrm::TSGraphicsBtnClick);
    UnitTimer = new QTimer(this);
    UnitTimer->setObjectName(QStringLiteral("UnitTimer"));
    // Twice a second the captions are matched to the typed unit and symbol. The timer runs from
    // GetData until SetData stores the item.
    UnitTimer->setInterval(500);
    connect(UnitTimer, &QTimer::timeout, this, &TTSfunctionsfrm::UnitTimerTimer);
    // A filter is used because the reason for losing focus matters, and the signals of a line edit
    // do not carry it.
    fEditTimeSeriesForm->edFunctionformula->installEventFilter(this);
    // Filling the tables from code raises this signal too, so GetData clears lChanged once it has
    // finished filling.
    connect(fEditTimeSeriesForm->FixedTariffCyclefrm->tvElements, &QTableWidget::itemChanged, this, [this] { lChanged = true; });
    connect(fEditTimeSeriesForm->FixedTariffCyclefrm->tvPeriods, &QTableWidget::itemChanged, this, [this] { lChanged = true; });
    MylocData = std::make_unique<TExtCondWeather>();
    paColorBase->show();
    meBackwardJSON = PopupMenu()->addAction(QStringLiteral("Save as backwards compatible JSON"));
    meBackwardJSON->setObjectName(QStringLiteral("meBackwardJSON"));
    connect(meBackwardJSON, &QAction::triggered, this, &TTSfunctionsfrm::meBackwardJSONClick);
    meBackwardJSON->setVisible(IncludeBackwardsJSON() && bool(ExtCondFormHooks().CreateJsonForData));
}

TTSfunctionsfrm::~TTSfunctionsfrm()
{
    // The copy must outlive the graph windows' use of it, and the editor, deleted later as a
    // child, must not keep its pointer to the item.
    if (BaseFormHooks().ReleaseItemGraphs) BaseFormHooks().ReleaseItemGraphs(MylocData.get());
    fEditTimeSeriesForm->lData = nullptr;
}

void TTSfunctionsfrm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // The entry needs the setting and a converter of items to JSON.
    meBackwardJSON->setVisible(IncludeBackwardsJSON() && bool(ExtCondFormHooks().CreateJsonForData));
}

void TTSfunctionsfrm::GetData()
{
    // Fills the editor for a generated series: conversion kind, formulas, table or grid, and
    // cycle. Both change flags are cleared after the filling, and only then is the private copy
    // renewed and passed through Transfer, which generates its series. The caption timer starts
    // last, when the fields it reads hold this item's values.
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TExtCondWeather*>(Data());
    if (!item) return;
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    paTSFunc->setVisible(true);
    // This one stored value is replaced in the item itself before the panel is coloured, so panel
    // and item agree.
    if (item->Color() == 1234567) item->SetColor(item->AGetColor());
    SetPanelColor(ShownColor(item->Color()));
    TopPanelUpDate(item->UniqueID(), false, true);
    ed->lData = item;
    ed->TKVBaseForm::SetData(item);
    const bool located = item->LocationDefined();
    ed->FLatitudeUI = located ? item->Latitude() : TSUndefinedLocation;
    ed->FLongitudeUI = located ? item->Longitude() : TSUndefinedLocation;
    {
        const QSignalBlocker block(ed->cbDefineLocation);
        ed->cbDefineLocation->setChecked(located);
    }
    ed->UpdateLocationControls();
    // A function's entered pairs are not kept: its series is generated.
    item->WeatherData().Clear();
    item->SetShowAsTimeSeries(true);
    ed->TTVA.clear();
    ed->UpdateTSTable(tsfTSFunc);
    ed->Header = item->GetDataName() + QStringLiteral(" [") + item->WeatherUnit() + QStringLiteral("]");
    ed->vSymbol->setText(item->Symbol());
    ed->vUnit->setText(item->WeatherUnit());
    ed->cbDeveloping->hide();
    ed->vDevelopingIndex->hide();
    ed->setWindowTitle(windowTitle());
    bool usedInFailed = false;
    SetUpMenuLocal();
    CopyItemMenu(PopupMenu(), ed->PopupMenu(), usedInFailed);
    lDataName->setText(item->GetDataName() + QStringLiteral("_") + item->Symbol());
    {
        // Ticked without its signal; the grid or the rows that belong to the setting are loaded
        // explicitly below.
        const QSignalBlocker block(ed->cbx2Parameter);
        ed->cbx2Parameter->setChecked(item->FuncFormular2ParamChecked());
    }
    ed->SetConversionIndex(int(item->TSFConversionType()));
    // The item keeps two separate tables: a matrix for two parameters and input/output pairs for
    // one. Only the one in use is loaded into the editor.
    if (item->FuncFormular2ParamChecked()) {
        ed->SetBilinearGrid(item->BiInterPolMat());
    } else {
        std::vector<std::pair<double, double>> rows;
        for (int32_t i = 0; i < item->Conversiontable().Count(); ++i)
            rows.emplace_back(item->Conversiontable()[i].ConvInput(), item->Conversiontable()[i].ConvOutput());
        ed->SetConversionRows(rows);
    }
    ed->FixedTariffCyclefrm->getData(QStringLiteral("Cycle periods"), item->Periods(), item->PeriodNames(),
                                     &item->PeriodValuesSL(), nullptr);
    // The cycle mode shows "1"; the stored formula comes back in the other modes.
    if (item->TSFConversionType() != tsfcCycle) ed->edFunctionformula->setText(FormulaFromStorage(item->FuncFormular()));
    ed->edFunctionformula2Parameter->setText(FormulaFromStorage(item->FuncFormular2Param()));
    ed->rgConversionPropertiesEditValueChanged();
    ed->tsLinear->setHorizontalHeaderLabels(
        {QStringLiteral("Input values"), QStringLiteral("Converted to") + QStringLiteral(" [") + item->WeatherUnit() + QStringLiteral("]")});
    ed->TSGraphicsBtn->hide();
    ed->buCarpet->hide();
    ed->show();
    ed->DChanged = false;
    lChanged = false;
    ReplaceCopy(MylocData, *item);
    Transfer(MylocData.get());
    UnitTimer->start();
}

bool TTSfunctionsfrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Focus going to another control of the window; another window's activation (a
    // message box) is no exit.
    if (fEditTimeSeriesForm && Watched == fEditTimeSeriesForm->edFunctionformula && Event->type() == QEvent::FocusOut) {
        // The cast is valid because a FocusOut event is a QFocusEvent. Tabbing to the next field
        // triggers the check; switching to another application or opening the field's context menu
        // does not.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(Event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) edFunctionformulaExit();
    }
    // The event is passed on in every case, so the field still handles its own loss of focus.
    return TKVBaseSiteForm::eventFilter(Watched, Event);
}

void TTSfunctionsfrm::edFunctionformulaExit()
{
    if (!Data() || !MylocData) return;
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    // The fields go into the private copy first, as the check and the preview both work from it.
    // Input that cannot be read ends here, before the formula is looked at.
    if (!Transfer(MylocData.get())) return;
    // A faulty formula is reported; a sound one is previewed without an "OK" box on
    // every exit of the field.
    if (!MylocData->FormularsArtOk(true, MylocData->FuncFormular())) {
        // The first call tests silently; this one repeats the test with messages on, and its
        // result is not needed.
        MylocData->FormularsArtOk(false, MylocData->FuncFormular());
        return;
    }
    TExtCondCalc* calc = GetExtCondCalc();
    if (!calc) return;
    TTimeValue preview;
    try {
        calc->GenerateFunctionTSNew(MylocData.get(), ed->edFunctionformula->text(), preview, -1, -1, false, false);
    } catch (...) {
        return;  // the preview is only a help: the check above has told what is wrong
    }
    // The preview ends up in the editor's array and table only. Neither the item nor the private
    // copy takes these lines.
    preview.ExtractArray(ed->TTVA);
    ed->UpdateTSTable(tsfTSFunc);
}

void TTSfunctionsfrm::UnitTimerTimer()
{
    auto* item = dynamic_cast<TExtCondWeather*>(Data());
    if (!item) return;
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    // Rebuilds the column caption from the unit field as typed, so it follows the input before
    // anything is stored. The header item may be missing, hence the test.
    if (QTableWidgetItem* h = ed->tsLinear->horizontalHeaderItem(1))
        h->setText(QStringLiteral("Converted to") + QStringLiteral(" [") + ed->vUnit->text() + QStringLiteral("]"));
    lDataName->setText(item->GetDataName() + QStringLiteral("   [") + ed->vSymbol->text() + QStringLiteral("]"));
    update();
}

bool TTSfunctionsfrm::SilentFormulaTest(TExtCondWeather* T)
{
    TExtCondCalc* calc = GetExtCondCalc();
    // No calculation or no item counts as a failed test. Transfer relies on this: after a true
    // result it uses the calculation without testing the pointer again.
    if (!calc || !T) return false;
    if (!calc->FormularsArtOkNew(true, T->FuncFormular())) return false;
    // The second formula counts only while the two-parameter box is ticked, so a faulty text left
    // in it does not matter otherwise.
    return !fEditTimeSeriesForm->cbx2Parameter->isChecked() || calc->FormularsArtOkNew(true, T->FuncFormular2Param());
}

bool TTSfunctionsfrm::Transfer(TExtCondWeather* T)
{
    // Writes the editor's fields into T, the project's item or the private copy, then generates
    // the series if the formulas pass. False means no item or an unreadable table cell, and T is
    // untouched. True says the fields were written, not that the series could be calculated.
    if (!T) return false;
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    auto* item = dynamic_cast<TExtCondWeather*>(Data());
    const int choice = ed->ConversionIndex();
    const bool twoParameters = ed->cbx2Parameter->isChecked();
    // Read the tables first: nothing is written when a cell cannot be read.
    std::vector<std::vector<double>> grid;
    std::vector<std::pair<double, double>> rows;
    for (int r = 0; r < ed->tsLinear->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) {
            const QTableWidgetItem* i = ed->tsLinear->item(r, c);
            double v = 0;
            // A missing or blank cell is accepted; any other text must be a number. The value is
            // thrown away, because ConversionRows reads the table again. The first bad cell, such
            // as "1.5x", is reported and ends the transfer.
            if (i && !i->text().trimmed().isEmpty() && !TryStrToFloat(i->text().trimmed(), v, FormatSettings())) {
                ReportEventMessage(QStringLiteral("'%1' is not a valid floating point value").arg(i->text().trimmed()), etError);
                return false;
            }
        }
    if (twoParameters) grid = ed->BilinearGrid();
    else rows = ed->ConversionRows();

    T->NeedUpdateNow = false;
    T->SetColor(StoredColor(PanelColor(paColor)));
    T->SetLatitude(ed->GetLatitude());
    T->SetLongitude(ed->GetLongitude());
    T->SetUseWeekConservation(false);
    try {
        // For the private copy RenameSymbol returns without doing anything, so formulas elsewhere
        // change only when the project's item is written. It has to come before SetSymbol, which
        // overwrites the old name.
        if (item && ed->vSymbol->text() != item->Symbol()) RenameSymbol(T, ed->vSymbol->text());
    } catch (const std::exception& e) {
        ReportEventMessage(QString::fromUtf8(e.what()), etError);
    }
    T->SetSymbol(ed->vSymbol->text());
    T->SetWeatherUnit(ed->vUnit->text());
    // Cycle mode stores the constant "1" in place of the typed formula. GetData matches this by
    // not loading the formula field in that mode.
    const QString formula = choice == 2 ? QStringLiteral("1") : FormulaToStorage(ed->edFunctionformula->text());
    // Compared before it is set; afterwards the two would be equal and the update would be missed.
    if (formula != T->FuncFormular()) T->SetUpdateTimeseries(true);
    T->SetFuncFormular(formula);
    T->SetFuncFormular2ParamChecked(twoParameters);
    const QString formula2 = FormulaToStorage(ed->edFunctionformula2Parameter->text());
    if (formula2 != T->FuncFormular2Param()) T->SetUpdateTimeseries(true);
    T->SetFuncFormular2Param(formula2);
    // Choice 0 is no conversion and 1 the table; any other value is stored as a cycle.
    T->SetTSFConversionType(choice == 0 ? tsfcNone : choice == 1 ? tsfcConvTable : tsfcCycle);
    bool changed = lChanged;
    if (choice == 2) {
        bool cycleChanged = false;
        // The cycle frame writes straight into the item's period lists and reports through
        // cycleChanged whether they differ. That is added to the edits noted in lChanged.
        ed->FixedTariffCyclefrm->SetData(T->Periods(), T->PeriodNames(), &T->PeriodValuesSL(), int32_t(T->UniqueID()), cycleChanged);
        changed = changed || cycleChanged;
    }
    // The conversion table: the one-parameter rows, or the two-parameter grid with its
    // columns ordered by the second parameter's values.
    std::vector<std::pair<double, double>> oldRows;
    // The old pairs are kept because the table is cleared next, and the comparison at the end
    // needs them. Clearing happens in every mode, so pairs remain only for the one-parameter
    // table.
    for (int32_t i = 0; i < T->Conversiontable().Count(); ++i)
        oldRows.emplace_back(T->Conversiontable()[i].ConvInput(), T->Conversiontable()[i].ConvOutput());
    T->Conversiontable().Clear();
    if (twoParameters) {
        const size_t nr = grid.size(), nc = nr ? grid[0].size() : 0;
        std::vector<size_t> order(nc);
        for (size_t j = 0; j < nc; ++j) order[j] = j;
        // Column 0 keeps its place, as it holds the row inputs; the others are sorted by the value
        // in row 0. A first row of corner, 30, 10, 20 gives the order 0, 2, 3, 1. Equal values
        // keep their sequence. For an empty grid the offset is 0, so the start does not pass the
        // end.
        std::stable_sort(order.begin() + (nc ? 1 : 0), order.end(), [&](size_t a, size_t b) { return grid[0][a] < grid[0][b]; });
        if (choice == 1) {
            TDoubleMat& m = T->BiInterPolMat();
            // The matrix has at least two rows and two columns and grows when needed, but does not
            // shrink. If it is 5 by 5 and the grid 3 by 4, rows 3 and 4 and column 4 are filled
            // with 0.
            const uint32_t rowsNeeded = uint32_t(std::max<size_t>(2, nr)), colsNeeded = uint32_t(std::max<size_t>(2, nc));
            if (m.Rows() < rowsNeeded) m.SetRows(rowsNeeded);
            if (m.Cols() < colsNeeded) m.SetCols(colsNeeded);
            for (uint32_t i = 0; i < m.Rows(); ++i)
                for (uint32_t j = 0; j < m.Cols(); ++j) {
                    // The corner is no input: it is skipped here and gets its fixed value after
                    // the loop, so it cannot count as a change.
                    if (i == 0 && j == 0) continue;
                    const double v = i < nr && j < nc ? grid[i][order[j]] : 0.0;
                    // Compared before the cell is overwritten. The columns are compared in sorted
                    // order, so entering the same columns in another sequence is no change.
                    if (m.GetItem(i, j) != v) changed = true;
                    m.SetItem(i, j, v);
                }
            m.SetItem(0, 0, -2147483647.0);
        }
    } else if (choice == 1) {
        for (const auto& [in, out] : rows) {
            TConversionItem& c = T->Conversiontable().Add();
            c.SetConvInput(in);
            c.SetConvOutput(out);
        }
        // The pairs are compared in sequence and exactly, so a reordered table counts as changed.
        if (rows != oldRows) changed = true;
    }
    if (changed) {
        T->SetChanged(true);
        T->SetCalcChanged(true);
        T->NeedUpdateNow = true;
        T->SetUpdateTimeseries(true);
    }
    // The series is generated only from formulas that pass the test. The private copy is collated
    // every time; the project's item is updated only if it was changed above and its status is in
    // order.
    if (SilentFormulaTest(T)) {
        TExtCondCalc* calc = GetExtCondCalc();
        try {
            if (T->UniqueID() == 1)
                calc->CollateTS(T, false, 0, 0, false, false);
            else if (T->NeedUpdateNow && T->GetStatus() == stOk)
                calc->TimeSeriesUpdate(T);
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("Error in formular: ") + QString::fromUtf8(e.what());
            // The message is kept in the item's own error list as well as shown, and the transfer
            // still counts as done.
            T->ErrorList().append(text);
            axsShowMessage(text);
        }
    }
    return true;
}

void TTSfunctionsfrm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (_Exit) return;
    // The timer stops once the input is final. If _Exit is set it keeps running, since the fields
    // have not been stored.
    UnitTimer->stop();
    Transfer(dynamic_cast<TExtCondWeather*>(Data()));
}

bool TTSfunctionsfrm::CheckDataBeforeClose()
{
    return TKVBaseSiteForm::CheckDataBeforeClose() && fEditTimeSeriesForm->SymbolOK();
}

// The embedded editor would scroll when it is squeezed below what its content needs.
bool TTSfunctionsfrm::WantsToBeWidder() const
{
    const TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    // A hidden editor asks for nothing. A visible one 580 wide whose content needs 600 asks for
    // more room.
    return TKVBaseSiteForm::WantsToBeWidder() || (ed->isVisible() && ed->width() < ed->minimumSizeHint().width());
}

bool TTSfunctionsfrm::WantsToBeHigher() const
{
    const TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    return TKVBaseSiteForm::WantsToBeHigher() || (ed->isVisible() && ed->height() < ed->minimumSizeHint().height());
}

void TTSfunctionsfrm::ShowCopy(int Kind)
{
    if (!Transfer(MylocData.get())) return;
    // Transfer also returns true for a faulty formula, so the formulas are tested again before
    // anything is shown or exported.
    if (!SilentFormulaTest(MylocData.get())) {
        ReportEventMessage(QStringLiteral("Error when generating timeseries"), etInfo);
        return;
    }
    // Kind 3 goes to the clipboard through the editor; the other three are the kinds ShowGenerated
    // knows.
    if (Kind == 3) {
        fEditTimeSeriesForm->DumpPlanningPeriodsToClipboard();
        return;
    }
    ShowGenerated(*MylocData, Data(), Kind);
}

void TTSfunctionsfrm::ShowAsGraphics() { ShowCopy(0); }
void TTSfunctionsfrm::ShowAsDurationCurve() { ShowCopy(1); }
void TTSfunctionsfrm::ShowAsCarpet() { ShowCopy(2); }
void TTSfunctionsfrm::ExportTSToClipboard() { ShowCopy(3); }

void TTSfunctionsfrm::ShowFunctionList()
{
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    // The function list works on the field that last had the focus, so the second formula can be
    // served too. Before any field had it, the main formula is used.
    QLineEdit* edit = ed->LastFocussedTextEdit ? ed->LastFocussedTextEdit : ed->edFunctionformula;
    if (BaseFormHooks().ShowFunctionList) BaseFormHooks().ShowFunctionList(edit, 1, Data());
}

void TTSfunctionsfrm::CheckFormula()
{
    if (BaseFormHooks().TestFormula) BaseFormHooks().TestFormula(fEditTimeSeriesForm->edFunctionformula->text(), 1, Data());
}

void TTSfunctionsfrm::buCheckFunctionClick(bool FromControl)
{
    if (!Transfer(MylocData.get())) return;
    // The check runs with messages on. FromControl only decides whether success is confirmed too,
    // so TSGraphicsBtnClick can check without an extra box.
    if (MylocData->FormularsArtOk(false, MylocData->FuncFormular()) && FromControl) axsShowMessage(QStringLiteral("Formula ok !"));
}

void TTSfunctionsfrm::TSGraphicsBtnClick()
{
    Transfer(MylocData.get());
    if (fEditTimeSeriesForm->edFunctionformula->text().trimmed().isEmpty()) {
        axsShowMessage(QStringLiteral("The function field is empty"));
        return;
    }
    buCheckFunctionClick(false);
    // The editor's own handler is called directly, because the constructor cut the button's
    // connection to it.
    fEditTimeSeriesForm->TSGraphicsBtnClick(0);
}

void TTSfunctionsfrm::CopyData()
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return;
    TKVSubData* copy = alt->CopyData(FKVSubData, true, nullptr, QString(), false);
    // The copied function is only marked for an update here; its series is not generated on the
    // spot. If copying fails or gives another kind of data, nothing is marked.
    if (auto* item = copy ? dynamic_cast<TExtCondWeather*>(copy->BaseData()) : nullptr) item->SetUpdateTimeseries(true);
}

void TTSfunctionsfrm::meBackwardJSONClick()
{
    // The JSON is made before a file name is asked for, so a failed conversion ends without a
    // dialog.
    QString json, file;
    if (!ExtCondFormHooks().CreateJsonForData || !ExtCondFormHooks().CreateJsonForData(Data(), json)) return;
    const QString ext = QStringLiteral("json");
    if (!AskSaveFileName(QStringLiteral("JSON|*.json|"), ext, InitialFolder(ext), file)) return;
    // The folder is remembered before the file is written, so the next dialog starts there even if
    // writing fails.
    RememberFolder(ext, file);
    // UTF-8 with a byte-order mark, as the readers of these files expect.
    try {
        WriteWholeFile(file, QByteArray("\xEF\xBB\xBF") + json.toUtf8());
    } catch (const EWholeFileError& e) {
        ReportEventMessage(e.Message(), etError);
    }
}

}  // namespace kx
