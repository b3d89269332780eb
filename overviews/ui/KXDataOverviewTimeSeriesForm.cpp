/*
 * Fills the overview grid of time series, time series functions and economy indexes, and writes
 * edited cells back to them. ShowDataInNode copies an item into its row, the column choosers
 * decide by item kind which cells take typing, ValidateChangedCells collects errors, and
 * ApplyNodeToData stores changed cells and starts the recalculation they call for. SeriesOf and
 * IndexOf tell the row kinds apart for all these steps. A date picker beside the grid drives the
 * value-at-time column through ShowValuesAt. Ticked series can also be exported as tab-separated
 * text over the calculation period.
 */
#include "overviews/ui/KXDataOverviewTimeSeriesForm.h"

#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "formula/FunctionList.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DateFormats.h"
#include "foundation/GridClock.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandDataCalc.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/TimeSeriesUi.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

namespace kx {

namespace {

// The position in the list is the numeric value of the index type, so the order has to follow that
// enumeration. ShowDataInNode reads it with value(), which gives an empty text for a number
// outside the list.
const QStringList& TSApproachTexts()
{
    static const QStringList t = {QStringLiteral("Constant annual increase"), QStringLiteral("Annual increase"),
                                  QStringLiteral("Index")};
    return t;
}

// Indexed by the number of the conversion type in the same way: a reordered enumeration would show
// wrong texts without an error.
const QStringList& TSConversionTexts()
{
    static const QStringList t = {QStringLiteral("None"), QStringLiteral("By conversion table"),
                                  QStringLiteral("By cycles")};
    return t;
}

// Stored formulas hold a tab where the user's decimal mark stands.
QString TSFormulaToEdit(QString Stored) { return Stored.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator); }
// The way back: with a comma as decimal mark, "1,5" is stored as "1", a tab and "5". Stored
// formulas therefore do not depend on the regional settings of the user who typed them.
QString TSFormulaFromEdit(QString Shown) { return Shown.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t')); }

// Reads a cell that may hold a number or typed text. Numbers are taken as they are, other values
// are trimmed and parsed with TryStrToFloat. Text that is no number gives 0, and only the optional
// Ok flag tells this apart from a real 0.
double TSCellNumber(const QVariant& V, bool* Ok = nullptr)
{
    bool ok = false;
    double d = 0;
    if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Int) {
        d = V.toDouble();
        ok = true;
    } else {
        ok = TryStrToFloat(V.toString().trimmed(), d);
    }
    if (Ok) *Ok = ok;
    return ok ? d : 0.0;
}

// Two decimals with grouped thousands: 1234.5 becomes 1,234.50 where the comma groups and the
// point marks decimals. The second section puts a minus before the same pattern for negative
// values.
QString TSStatText(double V) { return FormatFloat(QStringLiteral(",0.00;-,0.00"), V); }

// This test and the next accept null, so the result of SeriesOf can be passed in directly; a group
// or index row then simply answers false.
bool TSIsTimeSeries(const TExtCondWeather* W) { return W && W->WeatherDataType() == wdtTimeseries; }
bool TSIsFunction(const TExtCondWeather* W) { return W && W->WeatherDataType() == wdtTSFunctions; }

// Falls back to 60 minutes when there is no project data or the stored length is zero or negative.
// The export loop relies on a positive step: with 0 its time would stand still and the loop would
// not end.
int32_t TSCalcStepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    const int32_t m = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
    return m > 0 ? m : 60;
}

}  // namespace

// Sets up the columns, their editors per row, the drawing hooks and the date picker. The column
// indexes returned by AddColumn are kept in members, and later code names columns by these
// members, so a column can be moved here without touching the rest.
TKXDataOverviewTimeSeriesForm::TKXDataOverviewTimeSeriesForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewTimeSeriesForm"));
    FormCreate();
    FUseDefaultAddRibbon = false;
    FUseDefaultLoadRibbon = false;
    // "Time series (JSON)" in "Load local" is its JSON load.
    FUseDefaultJsonLoadRibbon = false;
    // The same two constants fill the cell in ShowDataInNode and are compared in ApplyNodeToData,
    // so shown, selectable and stored choices stay in step.
    erMovingComboBox.Items = {QLatin1String(TSByWeekText), QLatin1String(TSByDateText)};

    auto add = [this](const char* Name, const QString& Caption, const TKXEditorProps* P) {
        return AddColumn(QLatin1String(Name), Caption, P);
    };
    colSymbol = add("colSymbol", QStringLiteral("Symbol"), &erText);
    colUnit = add("colUnit", QStringLiteral("Unit"), &erText);
    colInDaylightSavings = add("colInDaylightSavings", QStringLiteral("In daylight saving time"), &erCheckBox);
    colMoving = add("colMoving", QStringLiteral("Moving"), &erMovingComboBox);
    colDeveloping = add("colDeveloping", QStringLiteral("Developing"), &erComboBox);
    colModificationScale = add("colModificationScale", QStringLiteral("Scale"), &erScale);
    colModificationOffset = add("colModificationOffset", QStringLiteral("Offset"), &erScale);
    colModificationUnit = add("colModificationUnit", QStringLiteral("Unit"), &erText);
    colFunction = add("colFunction", QStringLiteral("Function"), &erFormulaTextEdit);
    colModified = add("colModified", QStringLiteral("Modified"), &erShown);
    colApproach = add("colApproach", QStringLiteral("Approach"), &erShown);
    colPercentage = add("colPercentage", QStringLiteral("%"), &erPercent);
    colLocation = add("colLocation", QStringLiteral("Location"), &erShown);
    colInfo = add("colInfo", QStringLiteral("Info"), &erInfo);
    colDataProvider = add("colDataProvider", QStringLiteral("Data provider"), &erShown);
    colDataProviderData = add("colDataProviderData", QStringLiteral("Data provider data"), &erShown);
    colValAtTime = add("colValAtTime", QStringLiteral("Value at time"), &erStat);
    colMin = add("colMin", QStringLiteral("Min"), &erStat);
    colMax = add("colMax", QStringLiteral("Max"), &erStat);
    colMean = add("colMean", QStringLiteral("Mean"), &erStat);

    TKXOverviewModel* m = Grid()->Model();
    for (int c : {colValAtTime, colMin, colMax, colMean})
        m->Column(c).HeaderAlign = Qt::AlignRight | Qt::AlignBottom;
    m->Column(colInfo).Sortable = false;
    m->Column(colInfo).Filterable = false;

    // Wraps a choice function so that rows without data and group rows get the blank editor before
    // F runs; F can then rely on a row with data. F is captured by value because the column keeps
    // the handler after the constructor has returned.
    auto chooser = [this, m](int Col, std::function<const TKXEditorProps*(TKXOverviewRow*)> F) {
        m->Column(Col).GetEditProperties = [this, F](TKXOverviewRow* Row) -> const TKXEditorProps* {
            if (!Row || !Row->Data || Row->Data->HasBoldData()) return &erBlankTextEdit;
            return F(Row);
        };
    };
    chooser(colColor, [this](TKXOverviewRow* R) { return SeriesOf(R) ? &erColorComboBox : &erBlankTextEdit; });
    // Symbol is the one text column here that both series and indexes can edit.
    chooser(colSymbol, [this](TKXOverviewRow* R) {
        return SeriesOf(R) || IndexOf(R) ? &erText : &erBlankTextEdit;
    });
    chooser(colUnit, [this](TKXOverviewRow* R) { return SeriesOf(R) ? &erText : &erBlankTextEdit; });
    chooser(colInDaylightSavings,
            [this](TKXOverviewRow* R) { return TSIsTimeSeries(SeriesOf(R)) ? &erCheckBox : &erBlankTextEdit; });
    // Besides the series kind, the cell itself must hold a value. ShowDataInNode writes one for
    // each time series, so a row that is not filled yet offers no choice.
    chooser(colMoving, [this](TKXOverviewRow* R) {
        return TSIsTimeSeries(SeriesOf(R)) && !OverviewValueIsEmpty(R->Value(colMoving)) ? &erMovingComboBox
                                                                                       : &erBlankTextEdit;
    });
    // An index can be chosen just for a series whose developing flag is already set; picking an
    // index here does not switch the flag on.
    chooser(colDeveloping, [this](TKXOverviewRow* R) {
        TExtCondWeather* w = SeriesOf(R);
        return TSIsTimeSeries(w) && w->DevelopingFlag() ? &erComboBox : &erBlankTextEdit;
    });
    // The modification of a series without scaling is not used: it takes no typing.
    for (int c : {colModificationScale, colModificationOffset})
        chooser(c, [this](TKXOverviewRow* R) {
            TExtCondWeather* w = SeriesOf(R);
            return TSIsTimeSeries(w) && w->ScalingFlag() ? &erScale : &erBlankTextEdit;
        });
    chooser(colModificationUnit, [this](TKXOverviewRow* R) {
        TExtCondWeather* w = SeriesOf(R);
        return TSIsTimeSeries(w) && w->ScalingFlag() ? &erText : &erBlankTextEdit;
    });
    chooser(colFunction,
            [this](TKXOverviewRow* R) { return TSIsFunction(SeriesOf(R)) ? &erFormulaTextEdit : &erBlankTextEdit; });
    // The other index types have no single percentage, so their cell stays blank and takes no
    // typing.
    chooser(colPercentage, [this](TKXOverviewRow* R) {
        TIndexData* i = IndexOf(R);
        return i && i->IndexType() == itConstAnnualIncrease ? &erPercent : &erBlankTextEdit;
    });

    // The info cell's hint.
    std::function<QVariant(TKXOverviewRow*, int, int)> look = m->ExtraData;
    // The previous handler is copied before it is replaced and answers every other column and
    // role. Without that chain the base's own cell data would be lost.
    m->ExtraData = [this, look](TKXOverviewRow* Row, int Col, int Role) -> QVariant {
        if (Col == colInfo && Role == Qt::ToolTipRole) {
            const QString h = InfoHint(Row);
            return h.isEmpty() ? QVariant() : QVariant(h);
        }
        return look ? look(Row, Col, Role) : QVariant();
    };
    Grid()->OnCustomDrawCell = [this](QPainter* P, const QStyleOptionViewItem& O, const QModelIndex& I) {
        return CustomDrawCell(P, O, I);
    };
    // The reference frames follow the focused cell.
    connect(Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Now, const QModelIndex& Before) {
                // Both the old and the new column count: entering the function column must draw
                // the frames, and leaving it must erase them. The frozen part is a view of its own
                // and needs its own repaint.
                if (Now.column() == colFunction || Before.column() == colFunction ||
                    Grid()->FocusedColumn() == colFunction) {
                    Grid()->viewport()->update();
                    Grid()->Frozen()->viewport()->update();
                }
            });
    // A double click can land in either of the two views, so both are connected. The handler asks
    // the grid for the focused cell instead of using the clicked index, which makes it the same
    // for both.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] {
            TKXOverviewRow* row = Grid()->FocusedRow();
            if (row && Grid()->FocusedColumn() == colFunction) ShowFunctionListForm(row, colFunction, FlTSFunc, nullptr);
        });

    edDatePicker = new QDateTimeEdit(gbTopBox);
    edDatePicker->setObjectName(QStringLiteral("edDatePicker"));
    edDatePicker->setDisplayFormat(DateEditFormat(true));
    edDatePicker->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // With keyboard tracking off, typing reports a new time when the entry is finished and not
    // after each key, so the column is not recomputed for half-typed dates.
    edDatePicker->setKeyboardTracking(false);
    // UTC keeps Qt from applying the computer's own daylight saving rules to the times shown,
    // which would skip or shift an hour of the grid's clock.
    edDatePicker->setTimeSpec(Qt::UTC);
    connect(edDatePicker, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& T) { ShowValuesAt(QDateTimeToDateTime(T)); });
    PickerToPlanningStart();
    PlaceDatePicker();
}

void TKXDataOverviewTimeSeriesForm::PickerToPlanningStart()
{
    // Before any series is shown the box starts at the planning period's start (not at
    // Qt's default day), and it names the clock of the grid its times are on.
    TExtCondCalc* ext = GetExtCondCalc();
    if (!edDatePicker || !ext) return;
    // Moving the box would otherwise fire dateTimeChanged and run ShowValuesAt over the rows.
    const QSignalBlocker block(edDatePicker);
    edDatePicker->setDateTime(DateTimeToQDateTime(ext->CalcStartTime()));
    edDatePicker->setToolTip(QStringLiteral("Value at time (%1)").arg(GridClockName(ext->TimeZoneInfo())));
}

// The series behind a row, or null for a missing row, a row without data, a group row or an item
// of another class. Callers use the null result as their test for the row kind.
TExtCondWeather* TKXDataOverviewTimeSeriesForm::SeriesOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data && !Row->Data->HasBoldData() ? dynamic_cast<TExtCondWeather*>(Row->Data->BaseData())
                                                         : nullptr;
}

// The counterpart of SeriesOf for indexes, with the same null cases.
TIndexData* TKXDataOverviewTimeSeriesForm::IndexOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data && !Row->Data->HasBoldData() ? dynamic_cast<TIndexData*>(Row->Data->BaseData()) : nullptr;
}

void TKXDataOverviewTimeSeriesForm::resizeEvent(QResizeEvent* e)
{
    TKXDataOverviewBaseForm::resizeEvent(e);
    PlaceDatePicker();
}

// Puts the picker 10 pixels left of the expand image and centres it on the image's height: with
// the image at x = 500 and a picker 120 wide, it lands at x = 370. Called again on each resize
// because the position is computed, not kept by a layout. It does nothing while either widget is
// missing.
void TKXDataOverviewTimeSeriesForm::PlaceDatePicker()
{
    if (!edDatePicker || !imgExpand) return;
    edDatePicker->adjustSize();
    const QRect e = imgExpand->geometry();
    edDatePicker->move(e.left() - 10 - edDatePicker->width(), e.center().y() - edDatePicker->height() / 2);
    // A child widget created after its parent became visible stays hidden until it is shown
    // explicitly.
    edDatePicker->show();
}

// Reloads what the editors and frames depend on. The index names also serve as the allowed values
// in ValidateChangedCells, and they are cleared first so that no names of an earlier state remain
// when there is no calculation object. ReferenceFrameColor reads the reference registry set up
// here.
void TKXDataOverviewTimeSeriesForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    erComboBox.Items.clear();
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TObjectStringList names;
        ext->IndexNames(names);
        erComboBox.Items = names.Strings;
    }
    if (TKVMain* alt = Alternative()) alt->SetupDataReferenceRegistry();
    PickerToPlanningStart();
}

// Fills one row after the base has done its part. Group rows get just a caption, indexes a few
// cells, and series the full set including statistics; each kind returns as soon as its cells are
// done.
void TKXDataOverviewTimeSeriesForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    if (!Row || !Data) return;
    TKXOverviewModel* m = Grid()->Model();
    if (Data->HasBoldData()) {
        const QString cls = Data->DataClassName();
        // Groups are recognised by class name, ignoring case. A group with another class name
        // keeps the caption the base gave it.
        if (cls.compare(QLatin1String("TExtCondSubDataIndexes"), Qt::CaseInsensitive) == 0)
            m->SetValue(Row, colName, QStringLiteral("Indexes"));
        else if (cls.compare(QLatin1String("TExtCondSubDataTimeSeries"), Qt::CaseInsensitive) == 0)
            m->SetValue(Row, colName, QStringLiteral("Time series"));
        else if (cls.compare(QLatin1String("TExtCondSubDataTimeSeriesFunctions"), Qt::CaseInsensitive) == 0)
            m->SetValue(Row, colName, QStringLiteral("Time series functions"));
        return;
    }
    TExtCondCalc* ext = GetExtCondCalc();
    // Packs the marks of the info cell into one number: 1 for a comment, 2 for a conversion, 4 for
    // errors. An item with a comment and an error gets 1 + 4 = 5. CustomDrawCell takes the bits
    // apart again, so both places must agree on them.
    auto info = [&](const TKVBaseData& Item, bool Converted) {
        int n = 0;
        if (!Item.Description().isEmpty()) n += 1;
        if (Converted) n += 2;
        if (!const_cast<TKVBaseData&>(Item).ErrorList().isEmpty()) n += 4;
        m->SetValue(Row, colInfo, n);
    };
    if (TIndexData* idx = IndexOf(Row)) {
        m->SetValue(Row, colSymbol, idx->Symbol());
        m->SetValue(Row, colApproach, TSApproachTexts().value(int(idx->IndexType())));
        info(*idx, false);
        // The percentage is the index value at the calculation start, the same time at which
        // ApplyNodeToData stores an edited one. Reading at another time could show something
        // different from what was typed.
        if (idx->IndexType() == itConstAnnualIncrease && ext)
            m->SetValue(Row, colPercentage, FloatToStrF(idx->Indexvalues().Value(ext->CalcStartTime()), ffFixed, 15, 2));
        return;
    }
    TExtCondWeather* w = SeriesOf(Row);
    if (!w) return;
    m->SetValue(Row, colColor, w->Color());
    m->SetValue(Row, colSymbol, w->Symbol());
    m->SetValue(Row, colUnit, w->WeatherUnit());
    // A location needs both coordinates; with one of them unset the cell stays without text.
    if (w->Latitude() != kCoordinateNotSet && w->Longitude() != kCoordinateNotSet)
        m->SetValue(Row, colLocation,
                    QStringLiteral("Lat ") + FloatToStrF(w->Latitude(), ffFixed, 15, 3) + QStringLiteral(" Lon ") +
                        FloatToStrF(w->Longitude(), ffFixed, 15, 3));
    if (TSIsTimeSeries(w)) {
        m->SetValue(Row, colInDaylightSavings, w->IsInDaylightSaving());
        m->SetValue(Row, colMoving, QLatin1String(w->UseWeekConservation() ? TSByWeekText : TSByDateText));
        // The flag alone is not enough: the index must still be found by its id, otherwise no name
        // is written.
        if (w->DevelopingFlag() && ext && ext->GetIndexDataUID(w->DevelopingIndexID()))
            m->SetValue(Row, colDeveloping, ext->IndexUIDToName(w->DevelopingIndexID()));
        // Matches the choosers of these three columns, which also ask for the scaling flag, so
        // unused scaling values are neither shown nor editable.
        if (w->ScalingFlag()) {
            m->SetValue(Row, colModificationScale, w->ScalingGradient());
            m->SetValue(Row, colModificationOffset, w->ScalingOffset());
            m->SetValue(Row, colModificationUnit, w->ScalingUnit());
        }
    } else {
        // Reached by any series that is not a plain time series. The formula is shown with the
        // user's decimal mark in place of the stored tab.
        m->SetValue(Row, colFunction, TSFormulaToEdit(w->FuncFormular()));
        m->SetValue(Row, colModified, TSConversionTexts().value(int(w->TSFConversionType())));
    }
    info(*w, w->TSFConversionType() != tsfcNone);
    // Data providers are not part of this program: a provider id names nothing and the
    // provider cells stay empty.
    if (!ext) return;
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    // Showing a series again starts the picker at the calculation start.
    {
        // The signal is held back because the values are computed by the direct call below. That
        // call also works when the picker already stood at the start, a case in which Qt would
        // send no signal.
        const QSignalBlocker block(edDatePicker);
        edDatePicker->setDateTime(DateTimeToQDateTime(start));
    }
    // Comes after the symbol has been set, because ShowValuesAt skips rows whose symbol cell is
    // empty. It refreshes the other filled series rows too, so the whole column refers to the same
    // time as the picker.
    ShowValuesAt(start);
    const int32_t ndx = ext->UIDToNdxWeather(w->UniqueID());
    TTimeValue* tv = ndx >= 0 ? ext->GetWeatherData(ndx) : nullptr;
    // A series without calculated values has no minimum, maximum or mean, so these three cells are
    // left alone.
    if (!tv || tv->Count() == 0) return;
    // The statistics cover the calculation period from start to end, not the whole stored series.
    m->SetValue(Row, colMin, TSStatText(tv->MinValue(start, end)));
    m->SetValue(Row, colMax, TSStatText(tv->MaxValue(start, end)));
    m->SetValue(Row, colMean, TSStatText(tv->MeanValue(start, end)));
}

// Writes the value of each shown series at time T. Called by the picker and by ShowDataInNode.
void TKXDataOverviewTimeSeriesForm::ShowValuesAt(TDateTime T)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || !Grid()) return;
    TKXOverviewModel* m = Grid()->Model();
    for (TKXOverviewRow* r : m->AllRows()) {
        TExtCondWeather* w = SeriesOf(r);
        // Leaves out groups, indexes and rows that have not been filled yet.
        if (!w || OverviewValueIsEmpty(r->Value(colSymbol))) continue;
        const int32_t ndx = ext->UIDToNdxWeather(w->UniqueID());
        TTimeValue* tv = ndx >= 0 ? ext->GetWeatherData(ndx) : nullptr;
        // An empty variant clears the cell when there are no values, so no number of an earlier
        // time stays behind.
        m->SetValue(r, colValAtTime, tv && tv->Count() > 0 ? QVariant(TSStatText(tv->Value(T))) : QVariant());
    }
    Grid()->viewport()->update();
}

// Builds the hint from the item itself, one line per mark and in the order of the icons: comment,
// conversion, error. It tells the two kinds of conversion apart, which share one icon. An empty
// result means no hint.
QString TKXDataOverviewTimeSeriesForm::InfoHint(TKXOverviewRow* Row) const
{
    if (!Row || !Row->Data || Row->Data->HasBoldData() || !Row->Data->BaseData()) return {};
    TKVBaseData* item = Row->Data->BaseData();
    QString h;
    if (!item->Description().isEmpty()) h += QStringLiteral("Comment: ") + item->Description() + QLatin1Char('\n');
    if (TExtCondWeather* w = SeriesOf(Row)) {
        if (w->TSFConversionType() == tsfcConvTable) h += QStringLiteral("Notice: Conversiontable is present\n");
        else if (w->TSFConversionType() == tsfcCycle) h += QStringLiteral("Notice: Cycle function is used\n");
    }
    if (!item->ErrorList().isEmpty()) h += QStringLiteral("Warning: Error in data\n");
    return h;
}

// Compares the drawn row with the focused one while the function column has the focus. Red marks a
// series found by GetReferences, blue one found by GetReferencesToData; red wins if both apply. An
// invalid colour means no frame.
QColor TKXDataOverviewTimeSeriesForm::ReferenceFrameColor(TKXOverviewRow* Row) const
{
    if (Grid()->FocusedColumn() != colFunction) return {};
    TExtCondWeather* drawn = SeriesOf(Row);
    TExtCondWeather* focused = SeriesOf(Grid()->FocusedRow());
    TKVMain* alt = Alternative();
    if (!drawn || !focused || !alt) return {};
    if (alt->DataReferenceRegistry().GetReferences(focused).contains(drawn)) return QColor(Qt::red);
    if (alt->DataReferenceRegistry().GetReferencesToData(focused).contains(drawn)) return QColor(Qt::blue);
    return {};
}

// Returns true when the cell has been painted here and false to leave it to the normal drawing.
// Handled are the info cells and, while the function column has the focus, the symbol cells.
bool TKXDataOverviewTimeSeriesForm::CustomDrawCell(QPainter* Painter, const QStyleOptionViewItem& Option,
                                                   const QModelIndex& Index)
{
    // The delegate called below can come back into this hook for the same cell. The flag makes
    // that inner call return false, so the normal drawing runs and the calls do not repeat without
    // end.
    if (FDrawingBase) return false;
    const int col = Index.column();
    TKXOverviewRow* row = Grid()->Model()->RowOf(Index);
    const bool frames = col == colSymbol && Grid()->FocusedColumn() == colFunction;
    if (!row || (col != colInfo && !frames)) return false;
    {
        // The cell as every grid draws it, then this grid's marks on top.
        FDrawingBase = true;
        Grid()->itemDelegate()->paint(Painter, Option, Index);
        FDrawingBase = false;
    }
    Painter->save();
    const QRect r = Option.rect;
    if (col == colInfo) {
        const int n = row->Value(colInfo).toInt();
        const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_FileDialogDetailedView,
                                                QStyle::SP_MessageBoxWarning};
        // At most 16 pixels, and in a low row 4 less than its height: a row 18 high gets icons of
        // 14.
        const int size = qMin(16, r.height() - 4);
        // Counts the set bits to centre the icons as a group. For n = 5 and size 16 two icons take
        // 32 pixels, so the first starts 16 left of the centre and the second at the centre.
        int x = r.center().x() - (size * ((n & 1) + ((n >> 1) & 1) + ((n >> 2) & 1))) / 2;
        for (int bit = 0; bit < 3; ++bit) {
            if (!(n & (1 << bit))) continue;
            style()->standardIcon(icons[bit]).paint(Painter, QRect(x, r.center().y() - size / 2, size, size));
            x += size;
        }
    } else {
        // Paints the cell's right edge in the background colour. It has to come before the frame,
        // whose right side lies on the same pixels.
        Painter->setPen(QPen(Colors().Background, 1));
        Painter->drawLine(r.topRight(), r.bottomRight());
        const QColor c = ReferenceFrameColor(row);
        if (c.isValid()) {
            Painter->setPen(QPen(c, 1));
            Painter->setBrush(Qt::NoBrush);
            // A one-pixel outline covers one pixel more than the rectangle's width and height.
            // Taking one off both keeps the frame inside the cell: 80 by 20 is drawn as 79 by 19.
            Painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    Painter->restore();
    return true;
}

// Collects errors for the changed cells without storing anything: the base's checks first, then
// formulas, symbols and choice texts.
void TKXDataOverviewTimeSeriesForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(colFunction))
        ValidateFormulaCell(cell, FlTSFunc, nullptr);
    TExtCondCalc* ext = GetExtCondCalc();
    TObjectStringList stored;
    // Without a calculation object the list stays empty, and just the changed cells are compared
    // with each other.
    if (ext) ext->WeatherSymbols(stored);
    const std::vector<TKXCellIdentifier> symbols = ChangedCells().AllCellsWithColNdx(colSymbol);
    for (const TKXCellIdentifier& cell : symbols) {
        const QString s = CellValue(cell.RowNdx, colSymbol).toString();
        const QString n = RowName(cell.RowNdx);
        const QString message = QStringLiteral("'%1' : Symbol '%2' is already defined.");
        // Its own stored symbol in another letter case names no other series.
        const TExtCondWeather* own = SeriesOf(RowAt(cell.RowNdx));
        // Changing "Temp" to "temp" would otherwise collide with the series' own stored entry. For
        // an index row own is null, so a match with any stored series symbol counts as taken.
        const bool itself = own && own->Symbol().compare(s, Qt::CaseInsensitive) == 0;
        if (!itself && stored.Strings.contains(s, Qt::CaseInsensitive)) AddCellError(message.arg(n, s));
        // Two new symbols can clash although neither is stored yet. Each cell reports the others:
        // if A and B both become "T1", A's turn names B and B's turn names A, so both rows appear
        // in the messages.
        if (symbols.size() > 1)
            for (const TKXCellIdentifier& other : symbols)
                if (other.RowNdx != cell.RowNdx && CellValue(other.RowNdx, colSymbol).toString() == s)
                    AddCellError(message.arg(RowName(other.RowNdx), s));
    }
    // A combo text that names nothing listed would be stored as a dangling reference.
    auto combo = [this](int Col, const QStringList& Allowed, const QString& Caption) {
        // The text must match an entry exactly, including its case. An emptied cell is refused as
        // well, unless the list holds an empty entry.
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(Col)) {
            const QString t = CellValue(cell.RowNdx, Col).toString();
            if (Allowed.contains(t)) continue;
            AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the '%3' column.")
                             .arg(RowName(cell.RowNdx), t, Caption));
        }
    };
    combo(colMoving, erMovingComboBox.Items, QStringLiteral("Moving"));
    combo(colDeveloping, erComboBox.Items, QStringLiteral("Developing"));
    // The scale, offset and percentage cells are number cells: the base names text in them.
}

// Stores just the changed cells, so values that were rounded or left blank for display do not
// overwrite the data. Series are handled first and return; what remains is treated as an index or
// ignored.
void TKXDataOverviewTimeSeriesForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    auto text = [&](int c) { return Row->Value(c).toString(); };
    TExtCondCalc* ext = GetExtCondCalc();
    TKVMain* alt = Alternative();
    if (TExtCondWeather* w = SeriesOf(Row)) {
        if (changed(colColor)) w->SetColor(Row->Value(colColor).toInt());
        if (changed(colSymbol)) {
            // Every formula that names the old symbol names the new one from now on.
            if (alt) alt->WeatherSymbolUpdateAnyWhere(w->UniqueID(), w->UniqueID(), w->Symbol(), text(colSymbol));
            // Set after the update above, which still reads the old symbol from the series.
            w->SetSymbol(text(colSymbol));
        }
        if (changed(colUnit)) w->SetWeatherUnit(text(colUnit));
        if (changed(colInDaylightSavings)) w->SetIsInDaylightSaving(Row->Value(colInDaylightSavings).toBool());
        // Any text other than the by-week one means by date; ValidateChangedCells accepts no third
        // text.
        if (changed(colMoving)) w->SetUseWeekConservation(text(colMoving) == QLatin1String(TSByWeekText));
        // The cell holds the index's name while the series stores its id, so the name is
        // translated back here.
        if (changed(colDeveloping) && ext) w->SetDevelopingIndexID(ext->IndexNameToUID(text(colDeveloping)));
        if (changed(colModificationScale)) w->SetScalingGradient(TSCellNumber(Row->Value(colModificationScale)));
        if (changed(colModificationOffset)) w->SetScalingOffset(TSCellNumber(Row->Value(colModificationOffset)));
        if (changed(colModificationUnit)) w->SetScalingUnit(text(colModificationUnit));
        if (changed(colFunction)) w->SetFuncFormular(TSFormulaFromEdit(text(colFunction)));
        // These columns change the calculated values. Colour, symbol and unit do not set the flag,
        // so editing them alone starts no recalculation.
        bool update = false;
        for (int c : {colFunction, colInDaylightSavings, colMoving, colDeveloping, colModificationScale,
                      colModificationOffset, colModificationUnit})
            update = update || changed(c);
        if (update) {
            // Both marks are set before TimeSeriesUpdate, so that they are in place when it runs.
            // It is called once per row, however many of its cells changed.
            if (alt) alt->FFullUpdateTimeseriesFlag = true;
            w->SetUpdateTimeseries(true);
            if (ext) ext->TimeSeriesUpdate(w);
        }
        return;
    }
    TIndexData* idx = IndexOf(Row);
    if (!idx) return;
    if (changed(colSymbol)) idx->SetSymbol(text(colSymbol));
    if (changed(colPercentage) && ext) {
        // Uses the calculation start, the time ShowDataInNode reads. Without a calculation object
        // this time is unknown and the percentage is not stored.
        idx->Indexvalues().InsertTimeValue(ext->CalcStartTime(), TSCellNumber(Row->Value(colPercentage)));
        // An index change reaches other data just through its users: series are recalculated if
        // one develops with this index, and demands are collated again if one of them does.
        if (ext->AnyTSDevelopingWithThisIndex(idx->UniqueID())) {
            if (alt) alt->FFullUpdateTimeseriesFlag = true;
            ext->TimeSeriesFullUpdate();
        }
        if (TDemandCalc* demands = GetDemandCalc())
            if (demands->AnyDemandsDevelopingWithThisIndex(idx->UniqueID())) demands->CollateDemands(-1);
    }
}

// Runs the given add or load step and then refreshes the neighbour's list, in that order so that a
// new index is already there. The refresh follows even if the step added nothing, and it is
// skipped when no handler is registered.
void TKXDataOverviewTimeSeriesForm::AddIndexRefreshed(const std::function<void()>& Add)
{
    Add();
    // The economy tab lists the indexes for its inflation choice.
    if (NeighbourServices().UpdateInflationIndexItems) NeighbourServices().UpdateInflationIndexItems();
}

// Builds this grid's ribbon groups. The order of the calls matters: groups are moved or renamed
// before later buttons ask for them by name.
void TKXDataOverviewTimeSeriesForm::AddOwnRibbonItems()
{
    TKXRibbon* ribbon = Ribbon();
    if (!ribbon) return;
    // Looked up at each click instead of once here, because the buttons outlive this method and
    // the calculation object may be another one by then.
    auto ext = [] { return GetExtCondCalc(); };
    const QString addGroup = QStringLiteral("Add new");
    AddRibbonButton(addGroup, QStringLiteral("Time series"), [this, ext] {
        if (TExtCondCalc* e = ext())
            AddNewData(e->GetTimeSeriesSubData(), 10, QStringLiteral("Time series"), QStringLiteral("TExtCondWeather"),
                       QStringLiteral("TExtCondWeatherForm"));
    }, true);
    AddRibbonButton(addGroup, QStringLiteral("Time series function"), [this, ext] {
        if (TExtCondCalc* e = ext())
            AddNewData(e->GetTimeSeriesFunctionSubData(), 15, QStringLiteral("Time series function"),
                       QStringLiteral("TExtCondWeather"), QStringLiteral("TTSfunctionsfrm"));
    }, false);
    AddRibbonButton(addGroup, QStringLiteral("Index"), [this, ext] {
        AddIndexRefreshed([this, ext] {
            if (TExtCondCalc* e = ext())
                AddNewData(e->GetIndexSubData(), 20, QStringLiteral("Index"), QStringLiteral("TIndexData"),
                           QStringLiteral("TEconomyIndexForm"));
        });
    }, false);

    // "Load online" stands second, before the local loads.
    const QString online = QStringLiteral("Load online");
    // Taken out of the row and put back at position 1, the second place. Nothing is moved if the
    // group does not sit in a horizontal layout.
    if (TKXRibbonGroup* g = ribbon->Group(FRibbonTab, online))
        if (auto* row = qobject_cast<QHBoxLayout*>(g->parentWidget() ? g->parentWidget()->layout() : nullptr)) {
            row->removeWidget(g);
            row->insertWidget(1, g);
        }
    // Refuses to start while edited cells are waiting, because it ends by refreshing the grid from
    // the data. The button's visibility is decided once, when the ribbon is built; the handler is
    // tested again at the click.
    if (QToolButton* b = AddRibbonButton(online, QStringLiteral("Meteorological time series"), [this, ext] {
            if (ChangesPending()) {
                ShowMessage(QString::fromLatin1(PendingChangesText).replace(QStringLiteral("%s"), QStringLiteral("added")));
                return;
            }
            TExtCondCalc* e = ext();
            if (!e || !ExtCondFormHooks().AddOnlineClimateTimeSeries) return;
            ExtCondFormHooks().AddOnlineClimateTimeSeries(e->GetTimeSeriesSubData());
            RefreshData(nullptr);
        }, false))
        b->setVisible(bool(ExtCondFormHooks().AddOnlineClimateTimeSeries));
    if (QToolButton* b = AddRibbonButton(online, QStringLiteral("Online time series"), [] {
            if (ExtCondFormHooks().ShowOnlineTimeSeries) ExtCondFormHooks().ShowOnlineTimeSeries();
        }, false))
        b->setVisible(bool(ExtCondFormHooks().ShowOnlineTimeSeries));

    // The base's load group holds the single-item file loads.
    const QString local = QStringLiteral("Load local");
    // Renamed before the buttons below are added, as they ask for the group by its new title.
    if (TKXRibbonGroup* g = ribbon->FindGroup(FRibbonTab, QStringLiteral("Load"))) g->setTitle(local);
    AddRibbonButton(local, QStringLiteral("Time series"), [this, ext] {
        if (TExtCondCalc* e = ext())
            LoadDataFromFile(QStringLiteral("Time series"), QStringLiteral("kxw"), QStringLiteral("TExtCondWeather"),
                             QStringLiteral("TExtCondWeatherForm"), e->GetTimeSeriesSubData());
    }, false);
    // Uses the same file type and data class as the time series load; the form and the target
    // group make the difference.
    AddRibbonButton(local, QStringLiteral("Time series function"), [this, ext] {
        if (TExtCondCalc* e = ext())
            LoadDataFromFile(QStringLiteral("Time series"), QStringLiteral("kxw"), QStringLiteral("TExtCondWeather"),
                             QStringLiteral("TTSfunctionsfrm"), e->GetTimeSeriesFunctionSubData());
    }, false);
    // Stands in for the base's own JSON button, which the constructor switched off, so the load
    // appears once and in this group.
    AddRibbonButton(local, QStringLiteral("Time series (JSON)"), [this] { LoadJsonClick(); }, false);
    AddRibbonButton(local, QStringLiteral("Index"), [this, ext] {
        AddIndexRefreshed([this, ext] {
            if (TExtCondCalc* e = ext())
                LoadDataFromFile(QStringLiteral("Index"), QStringLiteral("ein"), QStringLiteral("TIndexData"),
                                 QStringLiteral("TEconomyIndexForm"), e->GetIndexSubData());
        });
    }, false);

    FExportButton = AddRibbonButton(QStringLiteral("Graphs"), QStringLiteral("Export to clipboard"),
                                    [this] { ExportToClipboard(); }, true);
    if (FExportButton) {
        FExportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        // Both graph buttons start disabled; UpdateControls enables them when a row is ticked as a
        // chart.
        FExportButton->setEnabled(false);
    }
    FSeparateChartsButton = AddRibbonButton(QStringLiteral("Graphs"), QStringLiteral("Show in separate charts"),
                                            [this] { ShowLineChartsClick(true); }, false);
    if (FSeparateChartsButton) {
        FSeparateChartsButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        FSeparateChartsButton->setEnabled(false);
    }
    // The line charts come last, as a small button after the export.
    QToolButton* charts = ShowLineChartsButton();
    TKXRibbonGroup* graphs = ribbon->FindGroup(FRibbonTab, QStringLiteral("Graphs"));
    // The button is moved just when it already belongs to the graphs group.
    if (charts && graphs && graphs->Items().contains(charts)) {
        graphs->InsertItem(-1, charts);
        charts->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

// Runs after the base has set its buttons and narrows the result: a JSON save the base disabled
// stays disabled, and an enabled one also needs a series in the focused row.
void TKXDataOverviewTimeSeriesForm::UpdateControls()
{
    TKXDataOverviewBaseForm::UpdateControls();
    if (!Grid()) return;
    // Only series have a JSON form (an index has none).
    if (QToolButton* save = SaveJsonButton(); save && save->isEnabled())
        save->setEnabled(SeriesOf(Grid()->FocusedRow()) != nullptr);
    // Looks at the rows of the model, not at the focus, since the graph buttons work on the ticked
    // rows.
    bool ticked = false;
    for (TKXOverviewRow* r : Grid()->Model()->AllRows()) ticked = ticked || r->Value(colShowAsChart).toBool();
    for (QToolButton* b : {FExportButton, FSeparateChartsButton})
        if (b) b->setEnabled(ticked);
}

// Gives the form that does the JSON load, pointed at the time series group, or null when there is
// no alternative, no group or no form.
TKVBaseForm* TKXDataOverviewTimeSeriesForm::JsonLoadForm() const
{
    // The external conditions as a whole have no JSON form; their series do, and the file
    // itself says whether it holds a series or a function.
    TKVMain* alt = Alternative();
    TExtCondCalc* ext = GetExtCondCalc();
    TKVSubData* group = ext ? ext->GetTimeSeriesSubData() : nullptr;
    if (!alt || !group) return nullptr;
    TKVBaseForm* form = GetOrCreateDataForm(*alt, group->FormClassName);
    if (form) form->SetNode(group);
    return form;
}

// Asks the same form, so the call also creates it if needed and sets its node to the series group.
// Without a form the extension is empty.
QString TKXDataOverviewTimeSeriesForm::JsonFileExt() const
{
    TKVBaseForm* form = JsonLoadForm();
    return form ? form->JsonFileExt() : QString();
}

// Returns the export as a list; ExportToClipboard calls AppendExportLines itself so that it keeps
// the lines made before an exception.
QStringList TKXDataOverviewTimeSeriesForm::ExportLines() const
{
    QStringList lines;
    AppendExportLines(lines);
    return lines;
}

// Appends a header and one line per calculation step, with the time first and then one column per
// ticked series. Nothing is appended, not even the header, when no series is ticked.
void TKXDataOverviewTimeSeriesForm::AppendExportLines(QStringList& Lines) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || !Grid()) return;
    QList<TKXOverviewRow*> rows;
    for (TKXOverviewRow* r : Grid()->Model()->AllRows())
        if (r->Value(colShowAsChart).toBool() && SeriesOf(r)) rows << r;
    if (rows.isEmpty()) return;
    QString header = QStringLiteral("Date-Time (%1)").arg(GridClockName(ext->TimeZoneInfo()));
    for (TKXOverviewRow* r : rows) header += QLatin1Char('\t') + r->Value(colName).toString();
    Lines << header;
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    // Dates count in days, so minutes are divided by 1440: a step of 60 minutes is about 0.041667.
    const double step = double(TSCalcStepMinutes()) / (24.0 * 60.0);
    // Each time is counted from the start, so no rounding adds up over the years.
    for (int64_t j = 0;; ++j) {
        // Both ends are included: a period of exactly one day in steps of 60 minutes gives 25
        // lines, for j = 0 to 24.
        const TDateTime t = start + double(j) * step;
        // A step that lands on the end within a millisecond is the end itself.
        if (t > end + 1.0 / (24.0 * 3600.0 * 1000.0)) break;
        QString line = DateTimeToStr(t);
        // The calculated values are fetched by year, so the year is determined anew for each line
        // and a period across New Year switches to the next year's data.
        const int32_t year = ext->YearNdx(t);
        for (TKXOverviewRow* r : rows) {
            const TTimeValue* tv = SeriesOf(r)->GetACalcWeatherData(year);
            // A missing year is written as 0, which keeps the columns aligned under the header.
            line += QLatin1Char('\t') + FloatToStr(tv ? tv->Value(t) : 0.0);
        }
        Lines << line;
    }
}

// Puts the export on the clipboard under a wait cursor. The closing steps sit in a destructor, so
// they also run when AppendExportLines leaves with an exception.
void TKXDataOverviewTimeSeriesForm::ExportToClipboard()
{
    QStringList lines;
    // The lines made so far reach the clipboard and the cursor comes back, whatever happens.
    struct TFinish {
        // A reference, so it sees the lines added later. The list is declared before the guard and
        // therefore still exists when the guard is destroyed.
        QStringList& Lines;
        ~TFinish()
        {
            // With no lines the clipboard keeps its former content. Otherwise each line, the last
            // included, ends with a carriage return and line feed.
            if (!Lines.isEmpty())
                QGuiApplication::clipboard()->setText(Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            QGuiApplication::restoreOverrideCursor();
        }
    };
    // Set before the guard is created, because the guard takes back exactly one override cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TFinish finish{lines};
    AppendExportLines(lines);
}

}  // namespace kx
