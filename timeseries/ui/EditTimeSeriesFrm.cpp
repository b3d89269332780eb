/*
 * Edits a time series as a table of stamps and values and takes in lines from the clipboard, two
 * wizards and a data provider. The lines live twice: TTVA is the form's copy, Model is what the
 * table shows. TSGridExit and GetTTVAFromTable carry the table into TTVA, UpdateTSTable and
 * RefillTable carry TTVA back, so code that changes TTVA reads the table first and refills it
 * afterwards. Pasted times go from the clock their text names to the project's grid, and from
 * there to the series' own stamps in GridTimesToStamps.
 */
#include "timeseries/ui/EditTimeSeriesFrm.h"

#include "timeseries/AXTimezone.h"
#include "timeseries/PasteDateResolver.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/AddLineWizardFrm.h"
#include "timeseries/ui/EditTimeSeriesSettingsFrm.h"
#include "timeseries/ui/TimeSeriesImportFrm.h"
#include "timeseries/ui/TimeSeriesTableModel.h"
#include "timeseries/ui/TimeSeriesUi.h"
#include "timeseries/ui/TimeZoneSelectionDlgFrm.h"

#include "document/KVBaseData.h"
#include "document/ui/KVBaseForm.h"
#include "foundation/GridClock.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

#include <QtCharts/QChartView>
#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeySequence>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace kx {

namespace {

// Used by both paste buttons. The ". " between the sentences is where the Paste button's tooltip
// gets its line break, so a reworded text should keep it.
const QString kPasteHint = QStringLiteral(
    "Paste data from the clipboard and process time series based on the detected format. Supports combined "
    "date/time and separate date/time values.");

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <class W>
W* Named(W* Widget, const char* Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

// An empty hint leaves the button without a tooltip of its own.
QPushButton* TsButton(const char* Name, const QString& Caption, const QString& Hint, QWidget* Parent)
{
    auto* b = Named(new QPushButton(Caption, Parent), Name);
    if (!Hint.isEmpty()) b->setToolTip(Hint);
    return b;
}

// The marker is compared with a tolerance of 0.1, because a coordinate that has been through
// conversions need not equal it exactly. NaN and infinity count as undefined too.
bool IsUndefinedLocation(double Value) { return std::fabs(Value - TSUndefinedLocation) < 0.1 || !std::isfinite(Value); }

// The clipboard text's lines; a final line break adds no line.
QStringList PasteTextLines(const QString& Text)
{
    // "\r\n" stands first in the pattern so that it counts as one break and not two. "a\r\nb\r\n"
    // splits into "a", "b" and an empty last entry, which is then removed; further empty lines
    // stay for RemoveBlankPasteLines.
    QStringList lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Lines that are empty once tabs and ";" are read as blanks are dropped.
void RemoveBlankPasteLines(QStringList& Lines)
{
    // The replacement works on a copy, so the lines that stay keep their separators for
    // PasteFields.
    Lines.erase(std::remove_if(Lines.begin(), Lines.end(),
                               [](const QString& L) {
                                   QString s = L;
                                   s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
                                   return s.trimmed().isEmpty();
                               }),
                Lines.end());
}

// Fields are counted from 1, as in the messages to the user. A number outside the line gives an
// empty text, so a short line fails later as an unreadable value and not as an index error.
QString PasteField(const QStringList& Fields, int OneBased)
{
    return OneBased >= 1 && OneBased <= Fields.size() ? Fields[OneBased - 1] : QString();
}

// The planning period of the current alternative's external conditions.
TDateTime PlanningPeriodStart()
{
    // Without a calculation the result is 0.0, which TSAddLineBtnClick then uses as the first
    // line's time.
    TExtCondCalc* calc = GetExtCondCalc();
    return calc ? calc->CalcStartTime() : 0.0;
}

}  // namespace

// Builds the widgets first and connects them afterwards, so that filling them here starts no
// handler. The two update calls at the end bring the location and time zone controls in line with
// their fields; they need the table and its model, whose date caption they set.
TEditTimeSeriesForm::TEditTimeSeriesForm(QWidget* parent)
    : TKVBaseSiteForm(parent), SerializedSettings(std::make_unique<TSerializedEditTimeSeriesSettings>())
{
    setObjectName(QStringLiteral("EditTimeSeriesForm"));
    BtnText1 = QStringLiteral("Return");
    BtnText2 = QStringLiteral("Cancel");
    paTopPanel->hide();
    // Embedded in its host's panel: the host has the edit button and the description.
    EditBtn->hide();

    auto* body = new QVBoxLayout();
    // The cast is unchecked: it relies on the base form giving gboxBase a vertical box layout.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(body, 1);

    // Upper panel: symbol, unit, data provider, location, time zone.
    auto* upper = new QHBoxLayout();
    body->addLayout(upper);
    auto* names = new QFormLayout();
    upper->addLayout(names);
    lSymbol = Named(new QLabel(QStringLiteral("Symbol"), this), "lSymbol");
    vSymbol = Named(new QLineEdit(this), "vSymbol");
    names->addRow(lSymbol, vSymbol);
    auto* unitRow = new QHBoxLayout();
    vUnit = Named(new QLineEdit(this), "vUnit");
    cboUnit = Named(new QComboBox(this), "cboUnit");
    // The text field and the list share one row; UpdateTSTable decides by context which of the two
    // is shown.
    cboUnit->hide();
    unitRow->addWidget(vUnit);
    unitRow->addWidget(cboUnit);
    names->addRow(QStringLiteral("Unit"), unitRow);

    gbDataProv = Named(new QGroupBox(this), "gbDataProv");
    {
        auto* f = new QFormLayout(gbDataProv);
        cbDataProv = Named(new QComboBox(gbDataProv), "cbDataProv");
        cbDataProvData = Named(new QComboBox(gbDataProv), "cbDataProvData");
        f->addRow(QStringLiteral("Data provider"), cbDataProv);
        f->addRow(QStringLiteral("Data provider data"), cbDataProvData);
    }
    // Hidden until the context asks for it and the program has data providers.
    gbDataProv->hide();
    upper->addWidget(gbDataProv);
    // "activated" fires for the user's choice and not when code sets the index, so refilling the
    // list in FillDataProviders does not come back here. The item 0 passed on selects the new
    // provider's first entry.
    connect(cbDataProv, &QComboBox::activated, this, [this] {
        FillDataProviders(uint32_t(cbDataProv->currentData().toULongLong()), 0);
        ChangedColumnVisibility();
    });

    gbLatLon = Named(new QGroupBox(this), "gbLatLon");
    {
        auto* f = new QFormLayout(gbLatLon);
        cbDefineLocation = Named(new QCheckBox(QStringLiteral("Define location"), gbLatLon), "cbDefineLocation");
        f->addRow(cbDefineLocation);
        lLatitude = Named(new QLabel(QStringLiteral("Latitude"), gbLatLon), "lLatitude");
        lLongitude = Named(new QLabel(QStringLiteral("Longitude"), gbLatLon), "lLongitude");
        vLatitude = Named(new QLineEdit(gbLatLon), "vLatitude");
        vLongitude = Named(new QLineEdit(gbLatLon), "vLongitude");
        f->addRow(lLatitude, vLatitude);
        f->addRow(lLongitude, vLongitude);
    }
    upper->addWidget(gbLatLon);

    gbTimeZone = Named(new QGroupBox(this), "gbTimeZone");
    {
        auto* v = new QVBoxLayout(gbTimeZone);
        cbDifferentTimeZone = Named(new QCheckBox(QStringLiteral("Different time zone"), gbTimeZone), "cbDifferentTimeZone");
        lbTimeZone = Named(new QLabel(gbTimeZone), "lbTimeZone");
        lbTimeZone2 = Named(new QLabel(gbTimeZone), "lbTimeZone2");
        btEditTimeZone = Named(new QPushButton(QStringLiteral("Edit"), gbTimeZone), "btEditTimeZone");
        v->addWidget(cbDifferentTimeZone);
        v->addWidget(lbTimeZone);
        v->addWidget(lbTimeZone2);
        v->addWidget(btEditTimeZone);
    }
    upper->addWidget(gbTimeZone);
    cbIsInDaylightSaving =
        Named(new QCheckBox(QStringLiteral("Time series is in daylight saving time"), this), "cbIsInDaylightSaving");
    body->addWidget(cbIsInDaylightSaving);

    // The table page.
    auto* buttons = new QHBoxLayout();
    body->addLayout(buttons);
    TSAddLineBtn = TsButton("TSAddLineBtn", QStringLiteral("Add line"), QStringLiteral("Add line"), this);
    AddWizardBtn = TsButton("AddWizardBtn", QStringLiteral("Add Wizard"), QStringLiteral("Add Line Wizard"), this);
    DeleteSelectedBtn = TsButton("DeleteSelectedBtn", QStringLiteral("Delete selected"), QStringLiteral("Delete line"), this);
    TSDeleteLine = TsButton("TSDeleteLine", QStringLiteral("Delete line"), QStringLiteral("Delete line"), this);
    DeleteAllBtn = TsButton("DeleteAllBtn", QStringLiteral("Delete all"), QStringLiteral("Delete all"), this);
    TSPasteBtn = TsButton("TSPasteBtn", QStringLiteral("Paste"), QString(kPasteHint).replace(QStringLiteral(". "), QStringLiteral(".\n")), this);
    PasteWizBtn = TsButton("PasteWizBtn", QStringLiteral("Paste Wizard"), kPasteHint, this);
    TSCopyAllBtn = TsButton("TSCopyAllBtn", QStringLiteral("Copy all"), QString(), this);
    CopySelectedBtn = TsButton("CopySelectedBtn", QStringLiteral("Copy selected"), QString(), this);
    buDeselect = TsButton("buDeselect", QStringLiteral("Deselect"), QString(), this);
    GetDataBtn = TsButton("GetDataBtn", QStringLiteral("Get data"), QString(), this);
    PopoutSettingsBtn = Named(new QToolButton(this), "PopoutSettingsBtn");
    PopoutSettingsBtn->setText(QStringLiteral("..."));
    PopoutSettingsBtn->setToolTip(QStringLiteral("Settings"));
    CancelBtn = TsButton("CancelBtn", BtnText1, QString(), this);
    // The order in this list is the order of the buttons in the row. CancelBtn is left out because
    // it goes behind the stretch, at the right edge.
    for (QWidget* w : std::initializer_list<QWidget*>{TSAddLineBtn, AddWizardBtn, DeleteSelectedBtn, TSDeleteLine, DeleteAllBtn,
                                                       TSPasteBtn, PasteWizBtn, TSCopyAllBtn, CopySelectedBtn, buDeselect,
                                                       GetDataBtn, PopoutSettingsBtn})
        buttons->addWidget(w);
    TSGraphicsBtn = TsButton("TSGraphicsBtn", QStringLiteral("Graphics"), QStringLiteral("Show as graphics"), this);
    buCarpet = TsButton("buCarpet", QStringLiteral("Carpet"), QStringLiteral("Show as carpet"), this);
    buttons->addWidget(TSGraphicsBtn);
    buttons->addWidget(buCarpet);
    connect(TSGraphicsBtn, &QPushButton::clicked, this, [this] { TSGraphicsBtnClick(0); });
    connect(buCarpet, &QPushButton::clicked, this, [this] { buCarpetClick(0); });
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    buDeselect->hide();
    GetDataBtn->hide();
    connect(GetDataBtn, &QPushButton::clicked, this, [this] { GetDataBtnClick(); });

    Model = new TTimeSeriesTableModel(this);
    tvTSTable = Named(new QTableView(this), "tvTSTable");
    tvTSTable->setModel(Model);
    tvTSTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvTSTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvTSTable->verticalHeader()->hide();
    // Fixed row heights: a year of quarter hours scrolls without measuring rows.
    tvTSTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tvTSTable->horizontalHeader()->setStretchLastSection(true);
    // Hidden until ChangedColumnVisibility finds a data provider chosen.
    tvTSTable->setColumnHidden(TTimeSeriesTableModel::colValueChanged, true);
    // Lets eventFilter see the table lose the focus. Without it, lines typed into the table would
    // stay in Model and TTVA would go stale.
    tvTSTable->installEventFilter(this);
    body->addWidget(tvTSTable, 1);
    // A child of the viewport, so the text lies over the empty table area and takes no room in the
    // layout.
    auto* emptyText = Named(new QLabel(QStringLiteral("<No data to display>"), tvTSTable->viewport()), "lNoData");
    emptyText->move(8, 8);
    // Follows the model's signals, so code that changes lines through Model need not think of the
    // label.
    auto updateEmpty = [this, emptyText] { emptyText->setVisible(Model->rowCount() == 0); };
    connect(Model, &QAbstractItemModel::modelReset, this, updateEmpty);
    connect(Model, &QAbstractItemModel::rowsInserted, this, updateEmpty);
    connect(Model, &QAbstractItemModel::rowsRemoved, this, updateEmpty);

    // Bottom panel: scaling, week or date basis, development.
    auto* bottom = new QHBoxLayout();
    body->addLayout(bottom);
    gbScaling = Named(new QGroupBox(this), "gbScaling");
    {
        auto* v = new QVBoxLayout(gbScaling);
        cbModifying = Named(new QCheckBox(QStringLiteral("Modifying timeseries"), gbScaling), "cbModifying");
        v->addWidget(cbModifying);
        paScalingFields = Named(new QWidget(gbScaling), "paScalingFields");
        auto* f = new QFormLayout(paScalingFields);
        vOffset = Named(new QLineEdit(paScalingFields), "vOffset");
        vScale = Named(new QLineEdit(paScalingFields), "vScale");
        vScaleUnit = Named(new QLineEdit(paScalingFields), "vScaleUnit");
        f->addRow(QStringLiteral("Offset"), vOffset);
        f->addRow(QStringLiteral("Scale"), vScale);
        f->addRow(QStringLiteral("Unit"), vScaleUnit);
        v->addWidget(paScalingFields);
        paScalingFields->hide();
    }
    bottom->addWidget(gbScaling);
    rgUseWeekConservation = Named(new QGroupBox(QStringLiteral("Move timeseries on"), this), "rgUseWeekConservation");
    {
        auto* v = new QVBoxLayout(rgUseWeekConservation);
        rbWeekly = Named(new QRadioButton(QStringLiteral("Weekly basis"), rgUseWeekConservation), "rbWeekly");
        rbDate = Named(new QRadioButton(QStringLiteral("Date basis"), rgUseWeekConservation), "rbDate");
        v->addWidget(rbWeekly);
        v->addWidget(rbDate);
        rbWeekly->setChecked(true);
    }
    bottom->addWidget(rgUseWeekConservation);
    cbDeveloping = Named(new QCheckBox(QStringLiteral("Developing over the years"), this), "cbDeveloping");
    vDevelopingIndex = Named(new QComboBox(this), "vDevelopingIndex");
    vDevelopingIndex->hide();
    bottom->addWidget(cbDeveloping);
    bottom->addWidget(vDevelopingIndex);
    bottom->addStretch(1);
    BuildFunctionPage(body);

    // --- events ---------------------------------------------------------------------------
    connect(TSAddLineBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::TSAddLineBtnClick);
    connect(AddWizardBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::AddWizardBtnClick);
    connect(DeleteSelectedBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::DeleteSelectedBtnClick);
    connect(TSDeleteLine, &QPushButton::clicked, this, &TEditTimeSeriesForm::DeleteSelectedBtnClick);
    connect(DeleteAllBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::DeleteAllBtnClick);
    connect(TSPasteBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::TSPasteBtnClick);
    connect(PasteWizBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::TSPasteWizBtnClick);
    connect(TSCopyAllBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::CopyAllBtnClick);
    connect(CopySelectedBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::CopySelectedBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TEditTimeSeriesForm::CancelBtnClick);
    connect(buDeselect, &QPushButton::clicked, this, &TEditTimeSeriesForm::DeselectBtnClick);
    connect(PopoutSettingsBtn, &QToolButton::clicked, this, &TEditTimeSeriesForm::PopoutSettingsBtnClick);
    connect(Model, &TTimeSeriesTableModel::LineEdited, this, &TEditTimeSeriesForm::TSChange);
    connect(vSymbol, &QLineEdit::editingFinished, this, &TEditTimeSeriesForm::vSymbolPropertiesValidate);
    connect(vSymbol, &QLineEdit::textChanged, this, [this] { RefillTable(); });
    // A typed unit or symbol reaches RefillTable with the edit as sender(), which makes it renew
    // the heading and leave the lines alone.
    connect(vUnit, &QLineEdit::textChanged, this, [this] { RefillTable(); });
    // The value column names the unit its numbers are in, also when it is chosen in the list.
    connect(cboUnit, &QComboBox::currentTextChanged, this, [this] { RefillTable(); });
    // Switching it on copies the series' unit into the scaling unit, replacing what stood there.
    connect(cbModifying, &QCheckBox::toggled, this, [this](bool On) {
        paScalingFields->setVisible(On);
        if (On) vScaleUnit->setText(vUnit->text());
    });
    connect(cbDeveloping, &QCheckBox::toggled, vDevelopingIndex, &QWidget::setVisible);
    // Text that is no number makes the coordinate undefined instead of keeping the last good
    // value.
    auto typedLocation = [](QLineEdit* Edit, double& Target) {
        double v = 0;
        Target = TryStrToFloat(Edit->text().trimmed(), v, FormatSettings()) ? v : TSUndefinedLocation;
    };
    // "textEdited" and not "textChanged": UpdateLocationControls writes "<Undefined>" or a value
    // rounded to three decimals into these fields, and that text must not be read back over the
    // exact coordinate.
    connect(vLatitude, &QLineEdit::textEdited, this, [this, typedLocation] { typedLocation(vLatitude, FLatitudeUI); });
    connect(vLongitude, &QLineEdit::textEdited, this, [this, typedLocation] { typedLocation(vLongitude, FLongitudeUI); });
    // Unticking forgets both coordinates, so ticking it again starts with "<Undefined>" and not
    // with the earlier place.
    connect(cbDefineLocation, &QCheckBox::toggled, this, [this](bool On) {
        if (!On) FLatitudeUI = FLongitudeUI = TSUndefinedLocation;
        UpdateLocationControls();
    });
    // "clicked" and not "toggled": UpdateTimeZoneControls sets this box from FTimeZone, and a
    // toggled handler would answer by replacing a loaded zone with the project's.
    connect(cbDifferentTimeZone, &QCheckBox::clicked, this, [this](bool On) {
        if (On) {
            TExtCondCalc* calc = GetExtCondCalc();
            // The project's zone is the starting point for editing. With no calculation the name
            // stays empty, and UpdateTimeZoneControls unticks the box again.
            FTimeZone = calc ? calc->TimeZone() : QString();
            FTZI = calc ? calc->TimeZoneInfo() : TTZI{};
        } else {
            // Clearing the name is enough: StampZone looks at FTZI just when FTimeZone is not
            // empty.
            FTimeZone.clear();
        }
        UpdateTimeZoneControls();
    });
    connect(btEditTimeZone, &QPushButton::clicked, this, &TEditTimeSeriesForm::EditTimeZoneBtnClick);
    // Whether the stamps include summer time is part of the clock's name in the date heading.
    connect(cbIsInDaylightSaving, &QCheckBox::toggled, this, [this] { UpdateDateCaption(); });
    // The table's shortcut menu.
    tvTSTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Adds an entry to the menu and, with a key, a shortcut that works while the table or a child
    // such as its cell editor has the focus. Ctrl+C and Ctrl+V in the other fields of the form
    // therefore keep their usual meaning. A null slot leaves the action unconnected.
    auto addAction = [this](const QString& Caption, const QKeySequence& Key, auto Slot) {
        auto* a = new QAction(Caption, tvTSTable);
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        if (Slot) connect(a, &QAction::triggered, this, Slot);
        tvTSTable->addAction(a);
        return a;
    };
    using TSlot = void (TEditTimeSeriesForm::*)();
    addAction(QStringLiteral("Copy All"), {}, TSlot(&TEditTimeSeriesForm::CopyAllBtnClick));
    addAction(QStringLiteral("Copy Selected"), QKeySequence(QStringLiteral("Ctrl+C")), TSlot(&TEditTimeSeriesForm::CopySelectedBtnClick));
    addAction(QStringLiteral("Delete Selected"), {}, TSlot(&TEditTimeSeriesForm::DeleteSelectedBtnClick));
    addAction(QStringLiteral("Delete All"), {}, TSlot(&TEditTimeSeriesForm::DeleteAllBtnClick));
    // The shortcut opens the import wizard; the direct paste is reached through TSPasteBtn.
    addAction(QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")), TSlot(&TEditTimeSeriesForm::TSPasteWizBtnClick));
    // Sorting is the table's own order.
    GraphicsAction = addAction(QStringLiteral("Graphics"), QKeySequence(QStringLiteral("Ctrl+G")), TSlot(nullptr));
    // Connected apart from the others because TSGraphicsBtnClick takes an argument and does not
    // fit TSlot.
    connect(GraphicsAction, &QAction::triggered, this, [this] { TSGraphicsBtnClick(0); });
    addAction(QStringLiteral("Sort"), QKeySequence(QStringLiteral("Ctrl+S")), TSlot(nullptr));
    addAction(QStringLiteral("Cancel"), {}, TSlot(&TEditTimeSeriesForm::CancelBtnClick));

    UpdateLocationControls();
    UpdateTimeZoneControls();
}

TEditTimeSeriesForm::~TEditTimeSeriesForm()
{
    // Runs in the destructor's body, while FGraphData still exists, because the hook is handed a
    // plain pointer to it.
    if (FGraphData && BaseFormHooks().ReleaseItemGraphs) BaseFormHooks().ReleaseItemGraphs(FGraphData.get());
}

// Serves the table, the two formula fields and the conversion graph. The focus events are noted
// and passed on to the base form, since the widgets need them too; the handled double clicks end
// here with true.
bool TEditTimeSeriesForm::eventFilter(QObject* Watched, QEvent* e)
{
    // The table's exit: its lines go into TTVA.
    if (Watched == tvTSTable && e->type() == QEvent::FocusOut) TSGridExit();
    // The formula fields: the one entered last is the one the function list fills.
    if (Watched == edFunctionformula || Watched == edFunctionformula2Parameter) {
        if (e->type() == QEvent::FocusIn) LastFocussedTextEdit = static_cast<QLineEdit*>(Watched);
        if (e->type() == QEvent::MouseButtonDblClick) {
            // The list fills the field that had the focus last; the clicked field is the fallback
            // while none has had it.
            QLineEdit* edit = LastFocussedTextEdit ? LastFocussedTextEdit : static_cast<QLineEdit*>(Watched);
            if (BaseFormHooks().ShowFunctionList) BaseFormHooks().ShowFunctionList(edit, 1, lData);
            return true;
        }
    }
    // A double click on the conversion graph opens the chart editor.
    if (chConversion && Watched == chConversion->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        if (ExtCondFormHooks().ShowChartEditor) ExtCondFormHooks().ShowChartEditor(chConversion->chart(), this);
        return true;
    }
    return TKVBaseSiteForm::eventFilter(Watched, e);
}

// --- context and table ------------------------------------------------------------------------

void TEditTimeSeriesForm::UpdateTSTable(TTSFrom From)
{
    // tsfLocal means "same context, new lines": it skips the visibility rules and keeps lFrom.
    // Other values set up the form for a kind of series and are remembered in lFrom for later
    // local calls.
    if (From != tsfLocal) {
        const bool funcPage = From == tsfTSFunc || From == tsfFuelAsFunc || From == tsfDemandAsFunc;
        tsTimeSeriesFunc->setVisible(funcPage);
        const bool unitBox = From == tsfDemand;
        vUnit->setVisible(!unitBox && From != tsfDemandAsFunc);
        // isVisibleTo asks whether the field would show if the form did, so the rule also holds
        // before the form is on screen. The list appears exactly where the text field is hidden,
        // here for tsfDemand and tsfDemandAsFunc.
        cboUnit->setVisible(!vUnit->isVisibleTo(this));
        vUnit->setReadOnly(From == tsfFuel || From == tsfFuelAsFunc || From == tsfDemandAsFunc);
        const bool symbolShown = From != tsfFuel && From != tsfFuelAsFunc;
        vSymbol->setVisible(symbolShown);
        lSymbol->setVisible(symbolShown);
        rgUseWeekConservation->setVisible(From == tsfDemand || From == tsfTS || From == tsfFuel);
        gbLatLon->setVisible(From == tsfTS || From == tsfTSFunc);
        gbTimeZone->setVisible(From == tsfTS);
        cbIsInDaylightSaving->setVisible(From == tsfTS);
        gbScaling->setVisible(From == tsfTS);
        lFrom = From;
    }
    // The data providers' group, "Get data" and "Deselect" belong to plain series, in a
    // program that has data providers.
    gbDataProv->setVisible(lFrom == tsfTS && bool(ExtCondFormHooks().DataProviders));
    GetDataBtn->setVisible(lFrom == tsfTS && gbDataProv->isVisibleTo(this));
    buDeselect->setVisible(GetDataBtn->isVisibleTo(this));
    ChangedColumnVisibility();
    RefillTable();
    // "Cancel" while the data shows as a time series, "Return" otherwise; TSChange switches the
    // caption at the first edit.
    if (lData) CancelBtn->setText(lData->ShowAsTimeSeries() ? BtnText2 : BtnText1);
}

bool TEditTimeSeriesForm::ChangedColumnShown() const
{
    // Index 0 is the entry "None", which FillDataProviders puts first. The test decides both about
    // the column and about whether RefillTable passes the marks on.
    return gbDataProv->isVisibleTo(this) && cbDataProv->currentIndex() > 0;
}

void TEditTimeSeriesForm::ChangedColumnVisibility()
{
    tvTSTable->setColumnHidden(TTimeSeriesTableModel::colValueChanged, !ChangedColumnShown());
}

void TEditTimeSeriesForm::UpdateDateCaption()
{
    if (!Model || !tvTSTable) return;
    const QString caption = QStringLiteral("Date (%1)").arg(StampClock());
    // The date column is as wide as its caption, which names the clock (in bold, as the
    // header shows it beside a selected line).
    QFont bold = tvTSTable->horizontalHeader()->font();
    bold.setBold(true);
    const int captionWidth = QFontMetrics(bold).horizontalAdvance(caption) + 24;
    // Widens but never narrows, so a column the user has drawn wider stays so. It comes before the
    // caption comparison, so the width is also checked when the text is unchanged.
    if (tvTSTable->columnWidth(TTimeSeriesTableModel::colDate) < captionWidth)
        tvTSTable->setColumnWidth(TTimeSeriesTableModel::colDate, captionWidth);
    // An unchanged caption needs no repaint of the heading.
    if (caption == Model->DateCaption) return;
    Model->DateCaption = caption;
    emit Model->headerDataChanged(Qt::Horizontal, TTimeSeriesTableModel::colDate, TTimeSeriesTableModel::colDate);
}

void TEditTimeSeriesForm::RefillTable()
{
    // Takes the unit from the field that is shown; if neither is, the text field counts.
    const QString unit = vUnit->isVisibleTo(this) || !cboUnit->isVisibleTo(this) ? vUnit->text() : cboUnit->currentText();
    // Fuel series hide their symbol, so their heading is the bare unit, as in "[kW]". Others read
    // like "P [kW]".
    Model->ValueCaption = lFrom == tsfFuel ? QStringLiteral("[") + unit + QStringLiteral("]")
                                           : vSymbol->text() + QStringLiteral(" [") + unit + QStringLiteral("]");
    UpdateDateCaption();
    // While the user types a symbol or unit, just the heading changes. Setting the lines again at
    // each key would reset the table and replace its contents with TTVA, which may be behind the
    // table.
    if (sender() == vSymbol || sender() == vUnit || sender() == cboUnit) {
        emit Model->headerDataChanged(Qt::Horizontal, TTimeSeriesTableModel::colValue, TTimeSeriesTableModel::colValue);
        return;
    }
    // The marks are cleared on a copy; TTVA keeps its own until the table is next read back into
    // it.
    TTimeValueAr lines = TTVA;
    if (!ChangedColumnShown())
        for (TTimeValueRec& l : lines) l.Tags &= ~2;
    Model->SetLines(std::move(lines));
}

void TEditTimeSeriesForm::GetTTVAFromTable(TTimeValueAr& Lines) const
{
    // Works with TTVA itself as the target, because the lines are read from Model. The change
    // marks are dropped here; TSGridExit is the variant that keeps them.
    Lines.clear();
    Lines.reserve(Model->Lines().size());
    for (const TTimeValueRec& l : Model->Lines()) Lines.push_back({l.Time, l.Value, 0, 0});
}

void TEditTimeSeriesForm::TSGridExit()
{
    // Rebuilds TTVA in the table's row order, so a row number is valid for both afterwards. Of the
    // tags just the change mark, bit 2, survives: a value of 3 becomes 2.
    TTVA.clear();
    TTVA.reserve(Model->Lines().size());
    for (const TTimeValueRec& l : Model->Lines()) TTVA.push_back({l.Time, l.Value, (l.Tags & 2) ? 2 : 0, 0});
}

void TEditTimeSeriesForm::FillDataProviders(uint32_t ProviderID, uint32_t DataID)
{
    // Fills both lists and selects the given ids. An id that a list lacks gets an entry of its
    // own, such as "<provider 7>", so that a stored choice stays visible and is not silently
    // exchanged for another one.
    const TExtCondFormHooks& h = ExtCondFormHooks();
    {
        // Keeps listeners from seeing the states in between while the list is emptied and filled.
        const QSignalBlocker block(cbDataProv);
        cbDataProv->clear();
        cbDataProv->addItem(QStringLiteral("None"), QVariant::fromValue<qulonglong>(0));
        if (h.DataProviders)
            for (const auto& [name, id] : h.DataProviders()) cbDataProv->addItem(name, QVariant::fromValue<qulonglong>(id));
        int at = cbDataProv->findData(QVariant::fromValue<qulonglong>(ProviderID));
        if (at < 0) {
            cbDataProv->addItem(QStringLiteral("<provider %1>").arg(ProviderID), QVariant::fromValue<qulonglong>(ProviderID));
            at = cbDataProv->count() - 1;
        }
        cbDataProv->setCurrentIndex(at);
    }
    const QSignalBlocker block(cbDataProvData);
    cbDataProvData->clear();
    cbDataProvData->setEnabled(ProviderID != 0);
    if (ProviderID == 0) return;
    if (h.DataProviderItems)
        for (const auto& [name, id] : h.DataProviderItems(ProviderID))
            cbDataProvData->addItem(name, QVariant::fromValue<qulonglong>(id));
    // 0 stands for "no choice yet" and takes the first item; another id is looked up.
    int at = DataID == 0 ? 0 : cbDataProvData->findData(QVariant::fromValue<qulonglong>(DataID));
    if (at < 0) {
        cbDataProvData->addItem(QStringLiteral("<item %1>").arg(DataID), QVariant::fromValue<qulonglong>(DataID));
        at = cbDataProvData->count() - 1;
    }
    // An empty list has no item 0 to select, hence -1.
    cbDataProvData->setCurrentIndex(cbDataProvData->count() > 0 ? at : -1);
}

// Brings fetched points into the lines and sorts the result by time. A point that meets an
// existing line replaces its value and leaves its tags alone; others are appended without tags.
// Appended points take part in the search, so if two fetched points share a time, the later one
// wins. The search is linear for each point, which is slow for long series on both sides.
void MergeFetchedPoints(TTimeValueAr& Lines, const TTimeValueAr& Fetched)
{
    for (TTimeValueRec p : Fetched) {
        p.Tags = 0;
        p.TagsHigh = 0;
        // A time the table has already (to half a second) takes the fetched value.
        auto same = std::find_if(Lines.begin(), Lines.end(), [&p](const TTimeValueRec& l) {
            // Times are fractions of a day, so equal moments may differ in the last digits.
            // 10:00:00.3 meets a line at 10:00:00, while 10:00:00.5 lies outside the limit and
            // becomes a line of its own.
            return std::abs(l.Time - p.Time) < 0.5 * OneSecond;
        });
        if (same != Lines.end())
            same->Value = p.Value;
        else
            Lines.push_back(p);
    }
    // Stable, so lines with equal times keep the order they had.
    std::stable_sort(Lines.begin(), Lines.end(),
                     [](const TTimeValueRec& a, const TTimeValueRec& b) { return a.Time < b.Time; });
}

void TEditTimeSeriesForm::GetDataBtnClick()
{
    const auto& fetch = ExtCondFormHooks().FetchProviderData;
    const uint32_t provider = uint32_t(cbDataProv->currentData().toULongLong());
    const uint32_t item = uint32_t(cbDataProvData->currentData().toULongLong());
    // Id 0 means that nothing is chosen, both for the provider and for its item.
    if (!fetch || provider == 0 || item == 0) return;
    TTimeValueAr points;
    // A failed fetch returns before anything is touched, so the table stays as it was.
    if (!fetch(provider, item, points)) return;
    // The merge works on TTVA, and the refill after it replaces the table: edits not yet read back
    // would be lost.
    TSGridExit();
    MergeFetchedPoints(TTVA, points);
    UpdateTSTable(tsfLocal);
    TSChange();
}

void TEditTimeSeriesForm::TSChange()
{
    // The first change to data that did not show as a time series makes it one, and the button
    // then offers "Cancel" because there is something to discard.
    DChanged = true;
    if (lData && !lData->ShowAsTimeSeries()) {
        lData->SetShowAsTimeSeries(true);
        CancelBtn->setText(BtnText2);
    }
}

std::vector<int> TEditTimeSeriesForm::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : tvTSTable->selectionModel()->selectedRows()) rows.push_back(i.row());
    // The selection lists its rows in no promised order; callers get them ascending, so copied
    // lines follow the table.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// --- adding, deleting, copying --------------------------------------------------------------------

void TEditTimeSeriesForm::TSAddLineBtnClick()
{
    // Puts one line into Model at the end, at the top or behind the focused line, its time one
    // step away from its neighbour's. TTVA receives it at the next reading of the table. An empty
    // table needs no step: its first line stands at the planning period's start.
    const int count = Model->rowCount();
    TTimeValueRec line;
    int row = 0;
    if (count == 0) {
        line.Time = PlanningPeriodStart();
    } else {
        TTimeStepMode step;
        try {
            // Throws when the step settings cannot be read; the message is shown and no line is
            // added.
            step = ReadTimeStepMode();
        } catch (const Exception& e) {
            axsMessageDlg(e.Message(), mtError, {mbOK}, 0);
            return;
        }
        switch (SerializedSettings->LineAddSetting) {
        case lamBelow:
            row = count;
            line.Time = IncTimeStep(Model->Line(count - 1).Time, step, 1);
            break;
        case lamAbove:
            row = 0;
            line.Time = IncTimeStep(Model->Line(0).Time, step, -1);
            break;
        case lamInsert: {
            const QModelIndex focused = tvTSTable->currentIndex();
            // Inserting needs a focused line to follow, so without one nothing happens.
            if (!focused.isValid()) return;
            row = focused.row() + 1;
            line.Time = IncTimeStep(Model->Line(focused.row()).Time, step, 1);
            break;
        }
        }
    }
    Model->InsertLine(row, line);
    // After an insert the new line gets the focus, so that pressing the button again continues
    // behind it. The other two modes find their place from the table's ends and need no focus.
    if (count > 0 && SerializedSettings->LineAddSetting == lamInsert)
        tvTSTable->setCurrentIndex(Model->index(row, TTimeSeriesTableModel::colDate));
    else
        tvTSTable->selectionModel()->clearCurrentIndex();
    DChanged = true;
}

void TEditTimeSeriesForm::AddWizardBtnClick()
{
    TAddLineWizardForm wizard(this);
    if (wizard.exec() != QDialog::Accepted) return;
    // Reads the table first, so that its edits survive the refill. The wizard's lines are appended
    // behind them, without sorting.
    GetTTVAFromTable(TTVA);
    for (const TTimeValueRec& l : wizard.gTimeSeries) TTVA.push_back({l.Time, l.Value, 0, 0});
    UpdateTSTable(tsfLocal);
}

void TEditTimeSeriesForm::DeleteSelectedBtnClick()
{
    Model->RemoveLines(SelectedRows());
    // Model has already changed, so TTVA is taken from it and no refill is needed.
    TSGridExit();
    TSChange();
}

void TEditTimeSeriesForm::DeleteAllBtnClick()
{
    if (axsMessageDlg(QStringLiteral("Delete whole time series?"), mtWarning, {mbYes, mbNo}, 0) == mrYes) {
        TTVA.clear();
        UpdateTSTable(tsfLocal);
    }
    TSChange();
}

void TEditTimeSeriesForm::CopyLines(bool OnlySelected)
{
    // Brings TTVA up to date, which makes the table's row numbers valid as indices into it.
    TSGridExit();
    const TFormatSettings& fs = FormatSettings();
    std::vector<int> rows;
    if (OnlySelected) rows = SelectedRows();
    else
        for (int i = 0; i < int(TTVA.size()); ++i) rows.push_back(i);
    QStringList text;
    text.reserve(qsizetype(rows.size()) + 1);
    // The head names the clock of the times; Paste reads them back in it.
    text << QStringLiteral("Date\tTime (%1)\tValue").arg(StampClock());
    for (int r : rows) {
        if (r >= int(TTVA.size())) continue;
        const TTimeValueRec& l = TTVA[size_t(r)];
        // Date, time and value go out in the user's formats with tabs between them, so that Paste
        // finds three fields and reads them with the same settings. Values are rounded to four
        // decimals: 1.23456 is copied as 1.2346.
        text << Format(QStringLiteral("%s%s%s%s%.4f"),
                       {DateToStr(l.Time, fs), QStringLiteral("\t"), TimeToStr(l.Time, fs), QStringLiteral("\t"), l.Value}, fs);
    }
    SetClipboardText(text.join(QStringLiteral("\r\n")));
}

void TEditTimeSeriesForm::CopyAllBtnClick() { CopyLines(false); }
void TEditTimeSeriesForm::CopySelectedBtnClick() { CopyLines(true); }

void TEditTimeSeriesForm::DeselectBtnClick() { Model->ClearChangedMarks(); }

void TEditTimeSeriesForm::CancelBtnClick()
{
    // With CheckCancel off the form just closes. Otherwise unsaved changes need a "Yes", and any
    // other answer keeps the form open with its lines. OnReturn runs while the data still shows as
    // a time series; the flag is dropped after it.
    if (CheckCancel) {
        if (DChanged &&
            axsMessageDlg(QStringLiteral("If you cancel, you will loose all changes made in the time series data\nOk to cancel ?"),
                          mtWarning, {mbYes, mbNo}, 0) != mrYes)
            return;
        if (OnReturn) OnReturn();
        if (lData) lData->SetShowAsTimeSeries(false);
    }
    close();
}

void TEditTimeSeriesForm::PopoutSettingsBtnClick()
{
    // The popup works on a plain pointer to the settings, which this form owns, so it must not
    // outlive the form.
    auto* popup = new TEditTimeSeriesSettingsForm(this, SerializedSettings.get());
    popup->adjustSize();
    // In screen coordinates, because the popup is placed as a window and not inside this form.
    const QPoint topRight = PopoutSettingsBtn->mapToGlobal(QPoint(PopoutSettingsBtn->width(), 0));
    popup->move(topRight);
    popup->show();
    popup->raise();
    popup->activateWindow();
}

// --- symbol, location, time zone ------------------------------------------------------------------

QString TEditTimeSeriesForm::SymbolError(const QString& Symbol)
{
    // Returns an empty text for a good symbol, and an empty symbol is good as well. "T1" passes,
    // "1T" gets the first message because a digit cannot lead, and "T-1" gets the second. Blanks
    // around the symbol are ignored, one inside it is an error.
    const QString s = Symbol.trimmed();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool ok = c.isLetter() || c == QLatin1Char('_') || (i > 0 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok)
            return i == 0 ? QStringLiteral("Only 'A'..'Z','a'..'z','_' allowed as first character in Symbol")
                          : QStringLiteral("Only 'A'..'Z','a'..'z','_','0'..'9' allowed i Symbol");
    }
    return {};
}

void TEditTimeSeriesForm::vSymbolPropertiesValidate()
{
    const QString error = SymbolError(vSymbol->text());
    if (error.isEmpty()) return;
    ReportEventMessage(error, etError);
    // Remembered so that SymbolOK, called later for the same text, does not show the message
    // twice.
    SymbolErrorRaisedOnExit = true;
}

bool TEditTimeSeriesForm::SymbolOK()
{
    const QString error = SymbolError(vSymbol->text());
    // The user has seen the message when the field was left.
    if (!error.isEmpty() && !SymbolErrorRaisedOnExit) ReportEventMessage(error, etError);
    // The message is held back once; asking again about a symbol that is still wrong reports it.
    SymbolErrorRaisedOnExit = false;
    return error.isEmpty();
}

double TEditTimeSeriesForm::GetLatitude() const
{
    // The checkbox has the last word: while it is off, the coordinate reads as undefined whatever
    // the field holds.
    return cbDefineLocation->isChecked() && !IsUndefinedLocation(FLatitudeUI) ? FLatitudeUI : TSUndefinedLocation;
}

double TEditTimeSeriesForm::GetLongitude() const
{
    return cbDefineLocation->isChecked() && !IsUndefinedLocation(FLongitudeUI) ? FLongitudeUI : TSUndefinedLocation;
}

void TEditTimeSeriesForm::UpdateLocationControls()
{
    const bool on = cbDefineLocation->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lLatitude, lLongitude, vLatitude, vLongitude}) w->setVisible(on);
    gbLatLon->setFlat(!on);
    auto show = [](QLineEdit* Edit, double Value) {
        // Shows three decimals, while FLatitudeUI and FLongitudeUI keep their full precision.
        Edit->setText(IsUndefinedLocation(Value) ? QStringLiteral("<Undefined>") : FloatToStrF(Value, ffFixed, 15, 3, FormatSettings()));
    };
    show(vLatitude, FLatitudeUI);
    show(vLongitude, FLongitudeUI);
}

QString TEditTimeSeriesForm::UserDefinedTimeZoneText(const TTZI& TZI)
{
    // Bias is in minutes and counts from local time to UTC, so its sign is the reverse of the
    // usual notation. -60 gives "UTC + 01:00", 210 gives "UTC - 03:30", and 0 gives "UTC + 00:00".
    // The closing comma leads on to the second label, which says whether there are daylight
    // savings.
    const int32_t bias = TZI.Bias;
    const int32_t m = std::abs(bias);
    const QString hhmm = QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("User defined, ") + (bias > 0 ? QStringLiteral("UTC - ") : QStringLiteral("UTC + ")) + hhmm +
           QStringLiteral(",");
}

void TEditTimeSeriesForm::UpdateTimeZoneControls()
{
    // An empty FTimeZone means the project's zone. "User defined" is described from the figures in
    // FTZI, and another name is looked up in the list of zones.
    const bool on = !FTimeZone.isEmpty();
    cbDifferentTimeZone->setChecked(on);
    lbTimeZone->setVisible(on);
    lbTimeZone2->setVisible(on);
    btEditTimeZone->setVisible(on);
    gbTimeZone->setFlat(!on);
    if (FTimeZone == QLatin1String("User defined")) {
        lbTimeZone->setText(UserDefinedTimeZoneText(FTZI));
        lbTimeZone2->setText(FTZI.DaylightBias != 0 ? QStringLiteral("with daylight savings")
                                                    : QStringLiteral("without daylight savings"));
    } else if (on) {
        lbTimeZone->setText(AXTimezones().DisplayNameFromID(FTimeZone));
        lbTimeZone2->clear();
    } else {
        lbTimeZone->clear();
        lbTimeZone2->clear();
    }
    // The stamps' clock is the zone's: the table's head names it.
    UpdateDateCaption();
}

void TEditTimeSeriesForm::EditTimeZoneBtnClick()
{
    // On copies: a cancelled dialog leaves the zone as it was (it would turn an empty
    // zone into "User defined").
    QString zone = FTimeZone;
    TTZI tzi = FTZI;
    if (!ExecuteTimeZoneSelection(zone, tzi)) return;
    FTimeZone = zone;
    FTZI = tzi;
    UpdateTimeZoneControls();
}

// --- paste -----------------------------------------------------------------------------------------

QStringList TEditTimeSeriesForm::PasteFields(const QString& Line)
{
    // Empty parts are skipped, so neighbouring separators count as one: "a;;b" has two fields. A
    // cell holding a blank keeps its place. Field numbers and the field count that selects the
    // paste layout rest on this.
    static const QRegularExpression separators(QStringLiteral("[;\t]"));
    return Line.split(separators, Qt::SkipEmptyParts);
}

bool TEditTimeSeriesForm::PasteTextToFloat(const QString& Text, bool RemoveThousandSeparator, double& Value)
{
    // Reads a number in the user's format by turning it into the invariant one. "1.234,56" with a
    // comma as decimal sign becomes "1234,56" and then "1234.56". The thousand separator must go
    // first: where it is a dot, the converted decimal point could otherwise be taken for it. One
    // such separator is removed.
    const TFormatSettings& fs = FormatSettings();
    QString s = Text;
    if (RemoveThousandSeparator) {
        const qsizetype at = s.indexOf(fs.ThousandSeparator);
        if (at >= 0) s.remove(at, 1);
    }
    while (!s.isEmpty() && s.back().unicode() <= 32) s.chop(1);
    const qsizetype dec = s.indexOf(fs.DecimalSeparator);
    if (dec >= 0) s[dec] = QLatin1Char('.');
    return TryStrToFloat(s, Value, TFormatSettings::Invariant());
}

bool TEditTimeSeriesForm::ConfirmOtherDateFormat(const QString& FoundFormat, const QString& FirstText, TDateTime FirstDate)
{
    // The first date is repeated as year-month-day, so the user can tell whether day and month
    // were taken the right way round.
    const QString msg =
        QStringLiteral("The pasted dates do not fit the expected format %1, but can be read as %2 (first row: %3 is read as %4).")
            .arg(FormatSettings().ShortDateFormat, FoundFormat, FirstText.trimmed(),
                 FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), FirstDate)) +
        QStringLiteral("\n\nInterpret the dates as %1?").arg(FoundFormat);
    return axsMessageDlg(msg, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
}

namespace {
TTZI ProjectZone()
{
    // Without a calculation this is a default zone, so callers need no null check.
    TExtCondCalc* calc = GetExtCondCalc();
    return calc ? calc->TimeZoneInfo() : TTZI();
}

// The clock a pasted text's first line names ("Date<TAB>Time (standard time, UTC+01:00)
// <TAB>Value", as "Copy all" writes it) and its zone; false for a line of data.
bool PasteHeadClock(const QString& Line, TSourceClock& Clock, TTZI& Zone)
{
    const QString l = Line.trimmed();
    // A head starts with a word and a line of data with its date's first digit.
    if (l.isEmpty() || l.front().isDigit()) return false;
    static const QRegularExpression localOf(QStringLiteral(R"(local time of (.+?), summer time included)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression offset(QStringLiteral(R"(standard time, UTC([+-])(\d{2}):(\d{2}))"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The zone for texts that name a clock but no zone, and the fallback for unknown ones.
    Zone = ProjectZone();
    // Tried from the most to the least specific: "standard time, UTC+01:00" also contains
    // "standard time", and the plain test placed first would lose the offset.
    if (const QRegularExpressionMatch m = localOf.match(l); m.hasMatch()) {
        Clock = TSourceClock::LocalClock;
        // A zone this program does not know: the project's.
        if (!AXTimezones().DisplayNameFromID(m.captured(1)).isEmpty()) Zone = AXTimezones().TimezoneInfoFromID(m.captured(1));
    } else if (const QRegularExpressionMatch o = offset.match(l); o.hasMatch()) {
        Clock = TSourceClock::StandardTime;
        // "UTC+01:00" gives 60 minutes and a Bias of -60; "UTC-03:30" gives -210 and a Bias of
        // 210.
        const int32_t minutes = (o.captured(2).toInt() * 60 + o.captured(3).toInt()) * (o.captured(1) == QLatin1String("-") ? -1 : 1);
        Zone = TTZI();
        Zone.Bias = -minutes;
    } else if (l.contains(QLatin1String("standard time"), Qt::CaseInsensitive)) {
        Clock = TSourceClock::StandardTime;
    } else if (l.contains(QLatin1String("(UTC)"))) {
        Clock = TSourceClock::Utc;
    } else if (l.contains(QLatin1String("local time"), Qt::CaseInsensitive)) {
        Clock = TSourceClock::LocalClock;
    } else {
        // A first line that names no clock stays with the data, and Clock keeps the value the
        // caller gave it.
        return false;
    }
    return true;
}
}  // namespace

QString TEditTimeSeriesForm::GridClock() const { return GridClockName(ProjectZone()); }

TTZI TEditTimeSeriesForm::StampZone() const
{
    // The zone of the series' stamps: its own if it has one, else the project's. A daylight bias
    // of 0 makes it standard time all year, which holds unless the summer time box is offered and
    // ticked. isHidden asks about the box's own setting, not whether the form is on screen.
    TTZI zone = FTimeZone.isEmpty() ? ProjectZone() : FTZI;
    if (cbIsInDaylightSaving->isHidden() || !cbIsInDaylightSaving->isChecked()) zone.DaylightBias = 0;
    return zone;
}

QString TEditTimeSeriesForm::StampClock() const
{
    // Names the zone that StampZone works with, so the heading, the copied text and the messages
    // agree about the clock.
    TExtCondCalc* calc = GetExtCondCalc();
    return StampClockName(StampZone(), FTimeZone.isEmpty() ? (calc ? calc->TimeZone() : QString()) : FTimeZone);
}

void TEditTimeSeriesForm::GridTimesToStamps(std::vector<TDateTime>& Times, size_t Kept)
{
    // Turns grid times into the series' stamps, in place; the first Kept lines of TTVA are the
    // ones already there. On a clock with summer time, the grid's 01:30 and 02:30 of the autumn
    // night may both be stamped 02:30. If old and new times together would lose an hour in this
    // way, the whole series changes to standard time, the old lines included.
    const TTZI summer = StampZone();
    // The table's lines and the new times together: one of each may meet on a stamp too.
    Kept = std::min(Kept, TTVA.size());
    std::vector<TDateTime> all;
    all.reserve(Kept + Times.size());
    std::vector<TDateTime> kept;
    for (size_t i = 0; i < Kept; ++i) kept.push_back(TTVA[i].Time);
    // The old lines carry stamps and the new times are on the grid; they can be compared once both
    // are grid times.
    ToProjectGrid(kept, TSourceClock::LocalClock, summer, ProjectZone());
    all = kept;
    all.insert(all.end(), Times.begin(), Times.end());
    TTZI stamps = summer;
    // False means that no two times collide: the old lines keep their stamps and just the new
    // times are converted.
    if (!GridToStampTimesKeepingEach(all, stamps, ProjectZone())) {
        GridToStampTimes(Times, summer, ProjectZone());
        return;
    }
    // The converted list starts with the old lines, followed by the new times in the caller's
    // order.
    for (size_t i = 0; i < Kept; ++i) TTVA[i].Time = all[i];
    std::copy(all.begin() + std::ptrdiff_t(Kept), all.end(), Times.begin());
    {
        // Keeps the toggle from triggering its handlers; the caption is renewed once below. The
        // box must be off before StampClock is asked, or the caption and the message would name
        // the former clock.
        const QSignalBlocker quiet(cbIsInDaylightSaving);
        cbIsInDaylightSaving->setChecked(false);
    }
    UpdateDateCaption();
    axsShowMessage(QStringLiteral("The series holds both hours of the autumn's clock change, which a clock with "
                                  "summer time shows once: it keeps them on %1 and is no longer marked \"Time series "
                                  "is in daylight saving time\".")
                       .arg(StampClock()));
}

// Pasted times are read as the wizard reads a file's: in the clock the text names, else on
// the project zone's local clock, brought onto the grid's standard time (the autumn's
// repeated hour kept).
void TEditTimeSeriesForm::PastedTimesOntoGrid(std::vector<TDateTime>& Dates)
{
    // Must run before the pasted lines are added to TTVA, because the call below counts everything
    // in TTVA as lines already there.
    ToProjectGrid(Dates, PasteClock, PasteZone, ProjectZone());
    GridTimesToStamps(Dates, TTVA.size());
}

void TEditTimeSeriesForm::HandleCombinedDateTimeData(QStringList Lines)
{
    // One field holds date and time, the second the value. The dates are resolved as a whole
    // before TTVA is touched, so a refused or unreadable paste adds no line.
    RemoveBlankPasteLines(Lines);
    const TFormatSettings& fs = FormatSettings();
    std::vector<QStringList> fields;
    QStringList texts;
    for (const QString& l : Lines) {
        fields.push_back(PasteFields(l));
        texts << PasteField(fields.back(), 1);
    }
    // The time of day is part of the text here, so there is nothing to add to the dates.
    std::vector<double> offsets(size_t(texts.size()), 0.0);
    std::vector<TDateTime> dates;
    if (!ResolvePasteDates(texts, offsets, dates, [&](const QString& Bad) {
            return QStringLiteral("Invalid date time format: %1 is found. The expected format is %2 %3")
                .arg(Bad, fs.ShortDateFormat, fs.LongTimeFormat);
        }))
        return;
    PastedTimesOntoGrid(dates);
    for (size_t i = 0; i < fields.size(); ++i) {
        double v = 0;
        // An unreadable or missing value is taken as 0, and the line stays. The tag 2 below marks
        // it as changed.
        if (!PasteTextToFloat(PasteField(fields[i], 2), true, v)) v = 0;
        TTVA.push_back({dates[i], v, 2, 0});
    }
}

bool TEditTimeSeriesForm::ResolvePasteDates(const QStringList& Texts, const std::vector<double>& Offsets,
                                            std::vector<TDateTime>& Dates,
                                            const std::function<QString(const QString& Bad)>& NoFormatMessage)
{
    // Tries the system's date format first. If another format fits the texts, the user decides; if
    // none does, the first bad text goes into the caller's message. True means that Dates can be
    // used, false that the user has been told or has refused.
    QString found;
    int32_t bad = -1;
    switch (ResolvePastedDates(Texts, Offsets, FormatSettings(), Dates, found, bad)) {
    case pdrOtherFormat:
        if (!ConfirmOtherDateFormat(found, Texts.value(0), Dates.empty() ? 0.0 : Dates[0])) {
            UpdateTSTable(tsfLocal);
            return false;
        }
        return true;
    case pdrNoFormat:
        axsMessageDlg(NoFormatMessage(Texts.value(bad)), mtError, {mbOK}, 0);
        UpdateTSTable(tsfLocal);
        return false;
    case pdrSystemFormat:
        break;
    }
    return true;
}

void TEditTimeSeriesForm::HandleSeparateDateTimeData(QStringList Lines)
{
    // Date, time and value are fields 1, 2 and 3. All times are read before the dates are
    // resolved, and TTVA changes after both have succeeded.
    RemoveBlankPasteLines(Lines);
    const TFormatSettings& fs = FormatSettings();
    std::vector<QStringList> fields;
    QStringList texts;
    std::vector<double> offsets;
    for (const QString& l : Lines) {
        fields.push_back(PasteFields(l));
        texts << PasteField(fields.back(), 1);
        const QString timeText = PasteField(fields.back(), 2).trimmed();
        TDateTime t = 0;
        if (!TryStrToTime(timeText, t, fs)) {
            QString expected = fs.LongTimeFormat;
            // The format language writes minutes as "nn", which users would not recognise:
            // "hh:nn:ss" is shown as "hh:mm:ss".
            const qsizetype nn = expected.indexOf(QLatin1String("nn"));
            if (nn >= 0) expected.replace(nn, 2, QStringLiteral("mm"));
            axsMessageDlg(QStringLiteral("Invalid time format: %1 is found. The expected format is %2").arg(timeText, expected),
                          mtError, {mbOK}, 0);
            UpdateTSTable(tsfLocal);
            return;
        }
        // A time is a fraction of a day, so 06:00 adds 0.25 to its date.
        offsets.push_back(t);
    }
    std::vector<TDateTime> dates;
    if (!ResolvePasteDates(texts, offsets, dates, [&](const QString& Bad) {
            return QStringLiteral("Invalid date format: %1 is found. The expected format is %2").arg(Bad, fs.ShortDateFormat);
        }))
        return;
    PastedTimesOntoGrid(dates);
    for (size_t i = 0; i < fields.size(); ++i) {
        double v = 0;
        if (!PasteTextToFloat(PasteField(fields[i], 3), true, v)) v = 0;
        TTVA.push_back({dates[i], v, 2, 0});
    }
}

// A day per line, its values in steps from the day's start. The day is one of the paste's
// clock (as the list layouts'): on the local clock the spring day holds 23 hours' values and
// the autumn day 25, each at its own hour of the grid.
void TEditTimeSeriesForm::TSMatrixFromClipboard(const QStringList& Lines)
{
    // Lines go straight into TTVA while the rows are read; a failure cuts it back to this size, so
    // a matrix comes in whole or not at all.
    const size_t before = TTVA.size();
    auto fail = [&](const QString& Msg) {
        TTVA.resize(before);
        axsShowMessage(Msg);
    };
    if (Lines.isEmpty()) return;
    const TFormatSettings& fs = FormatSettings();
    const QStringList first = PasteFields(Lines[0]);
    // Counts the fields before the first number, normally the date. The thousand separator is not
    // removed in this test: with a dot as separator, "01.02.2024" would become "0102.2024" and
    // pass for a value. Without any number the count is the whole line, and the check of the
    // values per row rejects it.
    int leading = int(first.size());
    for (int i = 0; i < first.size(); ++i) {
        double v = 0;
        if (PasteTextToFloat(first[i], false, v)) {
            leading = i;
            break;
        }
    }
    // A line's value count, empty cells at its end (a sheet's shorter rows) left out.
    auto valueCount = [&](const QStringList& F) {
        int n = int(F.size());
        while (n > leading && F[n - 1].trimmed().isEmpty()) --n;
        return n - leading;
    };
    // The day's start on the grid and its hours on the paste's clock.
    auto dayOnGrid = [&](TDateTime Day, TDateTime& Start) { return int(DayOnGrid(Day, PasteClock, PasteZone, Start)); };
    // Reads the row's date in the system format and turns the exception of a bad one into a
    // message with the row's number.
    auto dayOf = [&](const QStringList& F, int Row, TDateTime& Day) {
        try {
            Day = StrToDateTime(PasteField(F, 1).trimmed(), fs);
            return true;
        } catch (const Exception& e) {
            fail(QStringLiteral("Invalid date format in row %1. Expected format: %2. Error: %3")
                     .arg(Row)
                     .arg(fs.ShortDateFormat, e.Message()));
            return false;
        }
    };
    TDateTime firstDay = 0, firstStart = 0;
    if (!dayOf(first, 1, firstDay)) return;
    const int firstHours = dayOnGrid(firstDay, firstStart);
    const int firstCount = valueCount(first);
    // Values per 24-hour day, also when the first row is a day of the clock change: 100 values on
    // 25 hours give 100 * 24 / 25 = 96, and 23 values on 23 hours give 24. A count that does not
    // divide evenly is taken as it is: 24 values on 25 hours stay 24, and the loop then reports
    // the missing hour.
    const int perLine = firstHours > 0 && firstCount * 24 % firstHours == 0 ? firstCount * 24 / firstHours : firstCount;
    if (perLine != 24 && perLine != 48 && perLine != 96) {
        fail(QStringLiteral("Invalid number of values in row %1: %2 found, expected 24, 48 or 96.").arg(1).arg(firstCount));
        return;
    }
    // In whole milliseconds, 900,000 for 96 values. Each time is the day's start plus a multiple
    // of it, so no rounding error builds up along the day.
    const int64_t stepMs = int64_t(86'400'000) / perLine;
    for (int k = 0; k < Lines.size(); ++k) {
        const QStringList f = PasteFields(Lines[k]);
        TDateTime day = 0, start = 0;
        if (!dayOf(f, k + 1, day)) return;
        const int hours = dayOnGrid(day, start);
        // With 96 values per normal day, 23 hours need 92 and 25 hours need 100. The division is
        // exact because perLine is a multiple of 24.
        const int count = perLine * hours / 24;
        // A day the clock changes must hold its own count: 24 hours' values there are of
        // another clock and would land an hour off from that day on.
        if (hours != 24 && valueCount(f) != count) {
            fail(QStringLiteral("Invalid number of values in row %1: %2 found, expected %3 (%4 has %5 hours on the "
                                "local clock; a first line naming \"standard time\" reads days of 24 hours).")
                     .arg(k + 1)
                     .arg(valueCount(f))
                     .arg(count)
                     .arg(PasteField(f, 1).trimmed())
                     .arg(hours));
            return;
        }
        for (int j = 0; j < count; ++j) {
            // Counted from 1, for PasteField and for the message. A row that is too short yields
            // an empty text here and fails at its first missing value.
            const int column = leading + j + 1;
            const QString text = PasteField(f, column);
            double v = 0;
            if (!PasteTextToFloat(text, false, v)) {
                fail(QStringLiteral("Invalid numeric value in row %1, column %2: \"%3\". Please ensure it is a valid number.")
                         .arg(k + 1)
                         .arg(column)
                         .arg(text));
                return;
            }
            TTVA.push_back({start + double(stepMs * j) / 86'400'000.0, v, 2, 0});
        }
    }
    // The days' steps are of the paste zone's standard time: onto the grid, then the stamps.
    std::vector<TDateTime> times;
    // Just the new lines are converted; those before them hold stamps already.
    for (size_t i = before; i < TTVA.size(); ++i) times.push_back(TTVA[i].Time);
    // StandardTime and not PasteClock, since DayOnGrid has already accounted for the clock change
    // and a second correction would shift the summer days.
    ToProjectGrid(times, TSourceClock::StandardTime, PasteZone, ProjectZone());
    // "before" and not TTVA.size(): the new lines are in TTVA by now and would otherwise be
    // compared with themselves.
    GridTimesToStamps(times, before);
    for (size_t i = before; i < TTVA.size(); ++i) TTVA[i].Time = times[i - before];
}

void TEditTimeSeriesForm::TSPasteBtnClick()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty()) {
        axsShowMessage(QStringLiteral("Clipboard is empty"));
        return;
    }
    // The table's own edits first, as leaving the table for the button does.
    TSGridExit();
    QStringList lines = PasteTextLines(text);
    // The defaults for a text that names no clock; they must be set anew, as an earlier paste may
    // have left others.
    PasteClock = TSourceClock::LocalClock;
    PasteZone = ProjectZone();
    // Removed before the fields are counted, because the layout is chosen by the first line of
    // data.
    if (!lines.isEmpty() && PasteHeadClock(lines[0], PasteClock, PasteZone)) lines.removeFirst();
    const qsizetype fieldCount = lines.isEmpty() ? 0 : PasteFields(lines[0]).size();
    // Two fields are date with time and a value; 25 or more are a day with at least 24 values.
    // Everything else is read as separate date, time and value.
    if (fieldCount == 2) HandleCombinedDateTimeData(lines);
    else if (fieldCount >= 25) TSMatrixFromClipboard(lines);
    else HandleSeparateDateTimeData(lines);
    UpdateTSTable(tsfLocal);
    TSChange();
}

void TEditTimeSeriesForm::TSPasteWizBtnClick()
{
    TTimeSeriesImportForm dialog(this);
    if (dialog.exec() == QDialog::Accepted && !dialog.TimeSeriesFormats().empty()) {
        PopulateFromImportWizard(dialog);
        UpdateTSTable(tsfLocal);
    }
}

void TEditTimeSeriesForm::PopulateFromImportWizard(const TTimeSeriesImportForm& Dialog)
{
    // Takes the table's edits along and drops the change marks. The imported lines carry none
    // either.
    GetTTVAFromTable(TTVA);
    // The start counts from 1 and includes the entries of MetaDataArr, the rows do not: a start of
    // 5 with 3 such entries skips one row. A negative result is taken as 0 in the loop.
    const int skip = Dialog.seValueStartValue() - int(Dialog.Reader.MetaDataArr.size()) - 1;
    // Pointers into the dialog's own data, which spare copying the texts and are valid as long as
    // Dialog is.
    std::vector<const std::pair<const TDateTime, QStringList>*> rows;
    for (const auto& entry : Dialog.TimeSeriesFormats()) rows.push_back(&entry);
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) {
        return TTimeSeriesImportReader::CompareImportTimes(a->first, b->first) < 0;
    });
    // Numbers are read in the format chosen in the wizard, which may differ from the system's.
    const TFormatSettings fs = Dialog.GetFormatSettings();
    // Column 2 is the first entry of a row's values, so the index is two lower.
    const int column = Dialog.SelectedImportColumn - 2;
    TTimeValueAr imported;
    for (size_t i = size_t(std::max(skip, 0)); i < rows.size(); ++i) {
        const QStringList& values = rows[i]->second;
        if (column < 0 || column >= values.size()) continue;
        double v = 0;
        // A row without a readable number is left out, unlike in the direct paste, where it
        // becomes 0.
        if (TryStrToFloat(values[column].trimmed(), v, fs)) imported.push_back({rows[i]->first, v, 0, 0});
    }
    // The wizard's times are the grid's: the series holds its own clock's stamps.
    std::vector<TDateTime> times;
    for (const TTimeValueRec& r : imported) times.push_back(r.Time);
    // Comes before the import is added to TTVA, so its present size is the number of old lines.
    GridTimesToStamps(times, TTVA.size());
    for (size_t i = 0; i < imported.size(); ++i) imported[i].Time = times[i];
    // A new series comes with one line of 0 (at the calculation start, or where that was
    // when the series was made): the import takes its place, or the series would hold
    // that hour twice. A table with anything more keeps its lines.
    if (!imported.empty() && TTVA.size() == 1 && TTVA[0].Value == 0) TTVA.clear();
    // Appended behind the lines that are there, without sorting the whole by time.
    TTVA.insert(TTVA.end(), imported.begin(), imported.end());
}

}  // namespace kx
