/*
 * Shows energy units as rows of an overview grid and writes edited cells back to the unit data. A
 * rebuild runs FillEditorLists, which lays out a fixed group of columns, then a value and a unit
 * column per carrier for inputs and again for outputs, then the operational columns.
 * ShowDataInNode fills a row and records its filled carrier cells; the editor choosers decide per
 * cell how it can be edited; ApplyNodeToData writes changed cells back. The column members and the
 * carrier dictionary hold indexes into the current layout and go stale at the next rebuild.
 * Showing and applying share text formats and carrier order, so a change on one side needs the
 * same change on the other.
 */
#include "overviews/ui/KXDataOverviewECUForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "document/ui/kALODataModule.h"
#include "formula/FunctionList.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/NumFormat.h"
#include "sites/ECUsDatatypes.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// These texts are list entries, displayed values and comparison values at once:
// ApplyOperationalCells recognises the two fixed choices by comparing the cell with them.
constexpr const char* OffText = "Off";
constexpr const char* OnText = "On";

// Packs the carrier id above bit 8, the band from bit 1 and the unit flag in bit 0. Id 5, band 2,
// unit column gives 1280 + 4 + 1 = 1285. UnitColumnGetEditProperties gets the id back with a shift
// by 8, so the lower fields must stay inside eight bits.
quint64 KeyOf(uint32_t Id, int Band, bool IsUnit)
{
    return (quint64(Id) << 8) | (quint64(Band) << 1) | (IsUnit ? 1u : 0u);
}

// The words end the energy type texts, such as "Gas input". ApplyOperationalCells compares against
// the same functions to tell the two directions apart, so texts built elsewhere must use them too.
QString InputWord() { return QStringLiteral("Input").toLower(); }
QString OutputWord() { return QStringLiteral("Output").toLower(); }

// Gives an empty list when the data module has no list of this name, so an editor then simply
// offers no choices.
QStringList UnitTexts(const char* ListName)
{
    QStringList out;
    if (const TUnitSelectionList* l = kAloDM().UnitItem(QLatin1String(ListName)))
        for (const TUnitListItem& i : l->Items) out << i.Text;
    return out;
}

// The ids of a state's output carriers, each once, in their order.
QList<uint32_t> OutputIds(const TOperState& S)
{
    QList<uint32_t> out;
    const TLongWordAr& ids = S.FuelOutputIDs();
    // An id of 0 counts as no carrier and is skipped. The linear search for duplicates keeps the
    // first position of each id, which the digit strings of StateText rely on.
    for (int32_t i = 0; i < ids.Count(); ++i)
        if (ids[i] != 0 && !out.contains(ids[i])) out << ids[i];
    return out;
}

// Cells hold either numbers or typed text. Numbers pass straight through; text is trimmed and
// parsed, and text that is empty or cannot be parsed counts as 0 rather than as an error.
double CellNumber(const QVariant& V)
{
    if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Int) return V.toDouble();
    double d = 0;
    return TryStrToFloat(V.toString().trimmed(), d) ? d : 0.0;
}

// Doubles go through FloatToStr rather than QVariant's own conversion, which would ignore the
// number format used by the rest of the program; other types use their plain text form.
QString CellText(const QVariant& V)
{
    if (V.typeId() == QMetaType::Double) return FloatToStr(V.toDouble());
    return V.toString();
}

}  // namespace

TKXDataOverviewECUForm::TKXDataOverviewECUForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewECUForm"));
    FormCreate();
    FUseDefaultAddRibbon = false;
    // The capacity and area cells are typed as text (any decimal mark) but hold numbers.
    erCurrencyEdit.Numeric = true;
    TKXOverviewModel* m = Grid()->Model();
    // Site and Prod lists are shown, never written back: they cannot be typed into.
    colSite = AddColumn(QStringLiteral("colSite"), QStringLiteral("Site"), &erBlankTextEdit, 0);
    colType = AddColumn(QStringLiteral("colType"), QStringLiteral("Type"), &erBlankTextEdit, 0);
    // Replaces the base class's chooser for the chart column: rejection units get a blank editor,
    // and other rows are passed on to the inherited rule.
    m->Column(colShowAsChart).GetEditProperties = [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
        const TEnergyPlant* u = UnitOf(Row);
        if (u && u->EnergyPlantType() == eptRejection) return &erBlankTextEdit;
        return colShowAsChartGetEditProperties(Row);
    };
    // Marks the end of the columns that survive a rebuild. FillEditorLists cuts the model back to
    // this count, so a permanent column must be added before this line.
    FFixedColumns = int(m->Columns.size());
    // A column's Band number is an index into this list: 0 has no caption, 1 is inputs, 2 outputs,
    // 3 operational and 4 load change. Reordering the captions would put them over the wrong
    // columns.
    Grid()->BandCaptions = {QString(), QStringLiteral("Inputs"), QStringLiteral("Outputs"),
                            QStringLiteral("Operational"), QStringLiteral("Load change restrictions")};
    erPowerRep.Items = UnitTexts("cboPowerRep");
    erAreaRep.Items = UnitTexts("cboAreaRep");
    // Gives the column members usable indexes before the first rebuild. FillEditorLists later
    // drops these columns and adds them again behind the carrier columns.
    AddOperationalColumns();
    // A double click on a carrier cell opens the function list of its formula.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] { ShowFunctionListOfFocusedCell(); });
}

// Appends the operational and load change columns and stores the position of each in its member.
// It runs again on each rebuild because the number of carrier columns in front of them can change;
// the caller must have cut off the earlier set, or the columns would appear twice.
void TKXDataOverviewECUForm::AddOperationalColumns()
{
    TKXOverviewModel* m = Grid()->Model();
    auto add = [&](const char* Name, const QString& Caption, const TKXEditorProps* Props, int Band,
                   std::function<const TKXEditorProps*(TKXOverviewRow*)> Chooser) {
        TKXOverviewColumn c;
        c.Name = QLatin1String(Name);
        c.Caption = Caption;
        c.Band = Band;
        c.Properties = Props;
        // Columns passed an empty chooser carry only their fixed Properties; the others pick an
        // editor for each row.
        c.GetEditProperties = std::move(Chooser);
        // Long captions get a width cap so that they do not stretch the column. "Partial load" has
        // 12 characters and stays uncapped, "Production to store" has 19 and is capped.
        if (Caption.size() > 16) c.BestFitMaxWidth = 123;
        m->Columns.push_back(std::move(c));
        return int(m->Columns.size()) - 1;
    };
    // The returned lambda outlives this function inside the column, so it takes the editor pointer
    // by value; a reference to the parameter would dangle.
    auto notOper = [this](const TKXEditorProps* P) {
        return [this, P](TKXOverviewRow* Row) { return NotEditableWhenNotOperational(Row, P); };
    };
    colPartialLoad = add("colPartialLoad", QStringLiteral("Partial load"), &erPartialLoad, 3, notOper(&erPartialLoad));
    // This column and the next share one chooser; the flag selects stores (true) or transmission
    // to other sites (false).
    colProdToStore = add("colProdToStore", QStringLiteral("Production to store"), &erChbCbOutputFuels, 3,
                         [this](TKXOverviewRow* Row) { return ProdToStoreGetEditProperties(Row, true); });
    colAllowTransmit = add("colAllowTransmit", QStringLiteral("Allow transmit to other sites"), &erChbCbTransmitFuels,
                           3, [this](TKXOverviewRow* Row) { return ProdToStoreGetEditProperties(Row, false); });
    colAlwaysOperating = add("colAlwaysOperating", QStringLiteral("Forced operation"), &erCboForcedOperation, 3,
                             notOper(&erCboForcedOperation));
    colPriority =
        add("colPriority", QStringLiteral("Selected priority"), &erPriorityCombo, 3, notOper(&erPriorityCombo));
    // The two production lists are for display: they use the blank editor, and
    // ApplyOperationalCells does not read them.
    colProductionOn = add("colProductionOn", QStringLiteral("Only when production on"), &erBlankTextEdit, 3, {});
    colNoProductionOn = add("colNoProductionOn", QStringLiteral("Only when no production on"), &erBlankTextEdit, 3, {});
    colNonAvailPeriods = add("colNonAvailPeriods", QStringLiteral("Non availability periods"), &erNonAvail, 3,
                             notOper(&erNonAvail));
    colOperPeriodMin = add("colOperPeriodMin", QStringLiteral("Operation period min."), &erPerMinutesCurrencyEdit, 3,
                           notOper(&erPerMinutesCurrencyEdit));
    colNonOperPeriodMin = add("colNonOperPeriodMin", QStringLiteral("Non operation period min."),
                              &erPerMinutesCurrencyEdit, 3, notOper(&erPerMinutesCurrencyEdit));
    colNoMoreFreq = add("colNoMoreFreq", QStringLiteral("Change load no more frequently"), &erPerMinutesCurrencyEdit,
                        3, notOper(&erPerMinutesCurrencyEdit));
    colOperRestrictedFrom = add("colOperRestrictedFrom", QStringLiteral("Operation restricted to period"), &erDateEdit,
                                3, notOper(&erDateEdit));
    // Has no caption because it is the second half of the period that starts in the column before
    // it.
    colOperRestrictedTo = add("colOperRestrictedTo", QString(), &erDateEdit, 3, notOper(&erDateEdit));
    colStartupTime =
        add("colStartupTime", QStringLiteral("Startup time"), &erMinutesEdit, 3, notOper(&erMinutesEdit));
    colShutdownTime =
        add("colShutdownTime", QStringLiteral("Shutdown time"), &erMinutesEdit, 3, notOper(&erMinutesEdit));
    colRampUpTo = add("colRampUpTo", QStringLiteral("Ramp up to (minutes)"), &erNoDecimalCurrencyEdit, 4,
                      [this](TKXOverviewRow* Row) { return RampUpToGetEditProperties(Row); });
    colRampDownFrom = add("colRampDownFrom", QStringLiteral("Ramp down from (minutes)"), &erNoDecimalCurrencyEdit, 4,
                          [this](TKXOverviewRow* Row) { return RampUpToGetEditProperties(Row); });
    colEnergyType = add("colEnergyType", QStringLiteral("Energy type"), &erEnergyTypeList, 4,
                        [this](TKXOverviewRow* Row) { return EnergyTypeGetEditProperties(Row); });
    colMaxRampUp = add("colMaxRampUp", QStringLiteral("Maximum ramp up"), &erNoDecimalCurrencyEdit, 4,
                       [this](TKXOverviewRow* Row) { return MaxRampUpGetEditProperties(Row); });
    // The unit columns next to the two ramp limits are filled by ShowLoadChangeCells and have no
    // editor of their own, since the unit follows from the chosen carrier.
    colMaxRampUpUnit = add("colMaxRampUpUnit", QString(), &erBlankTextEdit, 4, {});
    colMaxRampDown = add("colMaxRampDown", QStringLiteral("Maximum ramp down"), &erNoDecimalCurrencyEdit, 4,
                         [this](TKXOverviewRow* Row) { return MaxRampUpGetEditProperties(Row); });
    colMaxRampDownUnit = add("colMaxRampDownUnit", QString(), &erBlankTextEdit, 4, {});
}

// --- rows and columns -------------------------------------------------------------------------------------------

TEnergyPlant* TKXDataOverviewECUForm::UnitOf(TKXOverviewRow* Row) const
{
    // The dynamic_cast gives null for a row without base data or with data of another type, so
    // callers must test the result before using it.
    return Row && Row->Data ? dynamic_cast<TEnergyPlant*>(Row->Data->BaseData()) : nullptr;
}

// False for a missing unit, for rejection units and for fuel consumers. A true result therefore
// also proves that UnitOf is not null, which EnergyTypeGetEditProperties depends on.
bool TKXDataOverviewECUForm::IsOperational(TKXOverviewRow* Row) const
{
    const TEnergyPlant* u = UnitOf(Row);
    return u && u->EnergyPlantType() != eptRejection && u->PUType() != puFuelConsumer;
}

// Returns -1 when the carrier has no column, for instance for id 0 when a unit has no carrier set.
// Test for that before indexing the model.
int TKXDataOverviewECUForm::IOColumn(uint32_t FuelID, int Band, bool IsUnit) const
{
    return FIOTypeColumnDict.value(KeyOf(FuelID, Band, IsUnit), -1);
}

void TKXDataOverviewECUForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    // The rows are gone (the rebuild has begun): the columns change inside the same reset.
    TKXOverviewModel* m = Grid()->Model();
    // Cuts away both the carrier columns and the operational columns of the last layout, leaving
    // the fixed group. The dictionary has to be cleared with them because its indexes point into
    // the removed part.
    m->Columns.resize(size_t(FFixedColumns));
    FIOTypeColumnDict.clear();
    // The keys are pointers to rows that are gone. A new row allocated at an old address would
    // otherwise inherit the filled cells of the old one.
    FIOCells.clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // All input columns come before the output columns, and each carrier takes two neighbouring
    // places. With 10 fixed columns and 2 carriers, the inputs take 10 to 13, the outputs 14 to
    // 17, and the operational columns start at 18.
    for (int band = 1; band <= 2; ++band)
        for (int32_t i = 0; fuels && i < fuels->FuelCount(); ++i) {
            const uint32_t id = fuels->NdxToUid(i);
            TKXOverviewColumn v;
            v.Name = QStringLiteral("colIO%1_%2").arg(band).arg(id);
            // The caption must be the carrier's data name: the energy type list is built from
            // captions, and ApplyOperationalCells stores the chosen name as it stands.
            v.Caption = fuels->IndexToDataName(i);
            v.Band = band;
            v.HeaderAlign = Qt::AlignCenter;
            v.Properties = &erIOTextEdit;
            const int vc = int(m->Columns.size());
            // The chooser receives only the row, so the column's own position is captured by value
            // here, before the column is pushed.
            v.GetEditProperties = [this, vc](TKXOverviewRow* Row) { return IOColumnGetEditProperties(Row, vc); };
            m->Columns.push_back(std::move(v));
            FIOTypeColumnDict.insert(KeyOf(id, band, false), vc);
            // The unit column gets no caption. Its empty caption is what makes
            // ValidateChangedCells, ColumnCaption and the energy type list pass over it.
            TKXOverviewColumn u;
            u.Name = QStringLiteral("colIOUnit%1_%2").arg(band).arg(id);
            u.Band = band;
            u.Tag = 0;
            u.Properties = &erTextEdit;
            const int uc = int(m->Columns.size());
            u.GetEditProperties = [this, uc](TKXOverviewRow* Row) { return UnitColumnGetEditProperties(Row, uc); };
            m->Columns.push_back(std::move(u));
            FIOTypeColumnDict.insert(KeyOf(id, band, true), uc);
        }
    // Must follow the carrier loop, so that the stored indexes account for the columns just added.
    AddOperationalColumns();

    // The two fixed choices come first and the weather series names follow. Without the external
    // conditions object, only the fixed choices remain.
    erCboForcedOperation.Items = {QLatin1String(OffText), QLatin1String(OnText)};
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TObjectStringList names;
        ext->WeatherNamesSimple(names);
        erCboForcedOperation.Items << names.Strings;
    }
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Falls back to 60 minutes when there is no project data. ShowLoadChangeCells uses the same
    // number for the ramp units.
    FCalcStepMinutes = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
    // Shows period cells as a multiple of the calculation step; with a step of 15 the pattern
    // reads "0 x 15 Minutes".
    erPerMinutesCurrencyEdit.DisplayFormat =
        QStringLiteral("0 x %1 Minutes").arg(FCalcStepMinutes);
}

// Fills one carrier's value and unit cells. A nonzero V wins and is shown with one decimal, so
// 12.34 becomes "12.3". With V at zero the stored text X is shown as a formula, and if X is "0"
// too, both cells stay empty. The one-decimal text is a display value only: applying skips cells
// the user has not changed, so the rounding does not reach the data.
void TKXDataOverviewECUForm::WriteIOCell(TKXOverviewRow* Row, uint32_t FuelID, int Band, double V, const QString& X,
                                         const QString& N)
{
    const int vc = IOColumn(FuelID, Band, false), uc = IOColumn(FuelID, Band, true);
    // Both columns must exist; a carrier outside the current layout is left out silently.
    if (vc < 0 || uc < 0) return;
    TKXOverviewModel* m = Grid()->Model();
    // The narrowing to float comes before the zero test, so a value below float's range, such as
    // 1e-60, counts as zero.
    const float single = float(V);
    if (single != 0.0f)
        m->SetValue(Row, vc, FloatToStrF(double(single), ffFixed, 15, 1));
    else if (X == QLatin1String("0"))
        return;
    else
        m->SetValue(Row, vc, FormulaFromStorage(X));
    m->SetValue(Row, uc, N);
    // Records the pair as filled for this row. Carriers that returned above are not recorded, and
    // the editor choosers give cells that InIOCells does not report a blank editor.
    FIOCells[Row] << vc << uc;
}

// Fills the cells of one row. Rejection units stop after their carriers, fuel consumers after type
// and carriers, and the rest go on to the operational and load change cells.
void TKXDataOverviewECUForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TEnergyPlant* u = UnitOf(Row);
    if (!u) return;
    TKXOverviewModel* m = Grid()->Model();
    m->SetValue(Row, colColor, u->Color());
    TSitesDataCalc* sites = GetSitesDataCalc();
    // The site name is shown only when there is more than one site to tell apart.
    if (sites && sites->SiteListCount() > 1) m->SetValue(Row, colSite, sites->UidToSiteName(u->GetSiteID()));
    if (u->EnergyPlantType() == eptRejection) {
        m->SetValue(Row, colType, QStringLiteral("Energy rejection"));
        ShowEnergyTypeCells(Row, *u);
        return;
    }
    m->SetValue(Row, colType, ProductionUnitTypeName(u->PUType()));
    ShowEnergyTypeCells(Row, *u);
    if (u->PUType() == puFuelConsumer) return;
    ShowOperationalCells(Row, *u);
    // Must run after ShowEnergyTypeCells, because it reads the carrier's unit text from the cell
    // written there.
    ShowLoadChangeCells(Row, *u);
}

// Picks which carriers and which capacity figure stand for the unit, by unit type, and passes them
// to WriteIOCell. Types without a case of their own list the carriers of their first power curve.
// ApplyEnergyTypeCells has a matching branch for each editable type.
void TKXDataOverviewECUForm::ShowEnergyTypeCells(TKXOverviewRow* Row, TEnergyPlant& U)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    // A carrier counts as known when its id is not 0 and the lookup does not answer with the name
    // "0".
    auto known = [fuels](uint32_t Id) { return Id != 0 && fuels->UidToDataName(Id) != QLatin1String("0"); };
    // Rejection units have no curve to read: electricity use is shown either as a percentage or as
    // a power, depending on the state type, and the blow-off capacity stands in the input band as
    // well. Passing "0" as the text leaves zero values blank.
    if (U.EnergyPlantType() == eptRejection) {
        const TRejectionData& r = U.RejectionData();
        if (r.ElecStateType() == estPct)
            WriteIOCell(Row, r.ElecInputID(), 1, r.ElecConsumptionPct(), QStringLiteral("0"), QStringLiteral("%"));
        else
            WriteIOCell(Row, r.ElecInputID(), 1, r.ElecConsumption(), QStringLiteral("0"), r.ElecConsPowerUnitStr());
        WriteIOCell(Row, r.FuelID(), 1, r.BlowOffCapacity(), QStringLiteral("0"), r.RejectionPowerUnitStr());
        return;
    }
    TOperState* s = U.State0();
    if (!s) return;
    // Only the first power curve is looked at. The pointer is null when there is none, and the
    // unit lookups below then return an empty text.
    TPowerCurve* pc = s->PowerCurve().Count() > 0 ? &s->PowerCurve().Items(0) : nullptr;
    const uint32_t out0 = s->FuelOutputIDs().Count() > 0 ? s->FuelOutputIDs()[0] : 0;
    const uint32_t in0 = s->FuelInputIDs().Count() > 0 ? s->FuelInputIDs()[0] : 0;
    auto outUnit = [&](uint32_t Id) {
        TPowerCurveElement* e = pc ? pc->energyTypes().getOutputelementByType(fuels->UidToDataName(Id)) : nullptr;
        return e ? e->puAsString() : QString();
    };
    auto inUnit = [&](uint32_t Id) {
        TPowerCurveElement* e = pc ? pc->energyTypes().getInputelementByType(fuels->UidToDataName(Id)) : nullptr;
        return e ? e->puAsString() : QString();
    };
    switch (U.PUType()) {
    case puWindfarm: {
        if (!known(out0)) return;
        const TWindFarmData& w = U.WindFarm();
        // The capacity is the highest value of the conversion table, unless the advanced
        // production calculation scales it. In MW mode the scale value replaces it; otherwise it
        // is a percentage, so a maximum of 2000 with scale 50 gives 1000.
        double cap = w.Conversiontable().MaxValue();
        if (w.Advanced() && w.WindFarmCalcType() == wProdCalc)
            cap = w.ScaleType() == scMW ? w.ScaleValue() : cap * w.ScaleValue() / 100;
        WriteIOCell(Row, out0, 2, cap, QStringLiteral("0"), outUnit(out0));
        return;
    }
    case puSolarCollector:
    case puTubeSolarCollector: {
        // Collectors show their area instead of a power. The unit is shown as an abbreviation if
        // the area list is there; ApplyEnergyTypeCells turns it back with SetConvAbbrev.
        const TUnitSelectionList* area = kAloDM().UnitItem(QStringLiteral("cboAreaRep"));
        WriteIOCell(Row, out0, 2, U.SolarUnit().TotalArea(), QStringLiteral("0"),
                    area ? GetConvAbbrev(*area, U.SolarUnit().TotalAreaUnitStr()) : U.SolarUnit().TotalAreaUnitStr());
        return;
    }
    case puSolarPV: {
        // Stops at the first output carrier that is known. If that carrier has no unit on the
        // curve, nothing is shown.
        for (uint32_t id : OutputIds(*s))
            if (known(id)) {
                const QString unit = outUnit(id);
                if (!unit.isEmpty())
                    WriteIOCell(Row, id, 2, U.SolarUnit().InstalledElecCapacity(), QStringLiteral("0"), unit);
                return;
            }
        return;
    }
    case puElHeatPump: {
        // Uses the carrier's own energy unit when the curve gives no unit, and an empty text when
        // the carrier cannot be found either.
        auto unitOr = [&](const QString& Unit, uint32_t Id) {
            if (!Unit.isEmpty()) return Unit;
            TFuels* f = fuels->GetDataUID(Id);
            return f ? f->puFuelEnergyStr() : QString();
        };
        WriteIOCell(Row, in0, 1, U.HeatPump().ElectricalCapacity(), QStringLiteral("0"), unitOr(inUnit(in0), in0));
        WriteIOCell(Row, out0, 2, U.HeatPump().MaxHeatCapacity(), QStringLiteral("0"), unitOr(outUnit(out0), out0));
        return;
    }
    case puElectrolyzer: {
        if (!pc) return;
        // The curve is regenerated from the electrolyzer data before it is shown, so showing a row
        // also changes the unit's curve. The earlier pointer may no longer be valid after that,
        // hence pc is fetched again below.
        U.Electrolyzer().GenerateStdPowerCurve();
        if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->UpdatePowerUnitsInAllPowercurves(&U, false);
        pc = U.State0()->PowerCurve().Count() > 0 ? &U.State0()->PowerCurve().Items(0) : nullptr;
        if (!pc) return;
        // The expression keeps a pointer to the data expression. Declared first, data is destroyed
        // last, so it outlives its user.
        TKXArtExpression data, expr;
        expr.SetSilent(true);
        expr.SetDataExpr(&data);
        expr.SetDataObj(&U);
        TEnergyPlantCalc::SetupFormularsElectrolyzerPowerCurve(expr);
        // Gives the plain value, or the computed result if the element uses an expression. A
        // formula that throws yields 0, and WriteIOCell then leaves the cells empty instead of the
        // whole rebuild failing.
        auto value = [&](const TPowerCurveElement& E) {
            if (!E.UseEX()) return E.Value();
            try {
                return expr.ComputeStrN(FormulaFromStorage(E.StoredValueEx()));
            } catch (...) {
                return 0.0;
            }
        };
        const TElectrolyzerData& el = U.Electrolyzer();
        // Each carrier is tried on both sides of the curve, so one that is allowed as input and as
        // output fills two pairs of cells.
        for (uint32_t id : {el.ElectricityInputID(), el.WaterInputID(), el.HeatOutputID(), el.HydrogenOutputUID(),
                            el.OxygenOutputID()}) {
            if (id == 0) continue;
            const QString name = fuels->UidToDataName(id);
            if (pc->energyTypes().CanUseThisInputType(name))
                if (TPowerCurveElement* e = pc->energyTypes().getInputelementByType(name))
                    WriteIOCell(Row, id, 1, value(*e), QStringLiteral("0"), e->puAsString());
            if (pc->energyTypes().CanUseThisOutputType(name))
                if (TPowerCurveElement* e = pc->energyTypes().getOutputelementByType(name))
                    WriteIOCell(Row, id, 2, value(*e), QStringLiteral("0"), e->puAsString());
        }
        return;
    }
    default:
        break;
    }
    if (!pc) return;
    // General case: each carrier that the curve accepts is shown. If the number is 0 and an
    // expression is in use, the stored formula appears, which is the state ApplyEnergyTypeCells
    // leaves behind after an edit.
    for (int32_t i = 0; i < fuels->FuelCount(); ++i) {
        const QString name = fuels->IndexToDataName(i);
        const uint32_t id = fuels->NdxToUid(i);
        if (pc->energyTypes().CanUseThisInputType(name))
            if (TPowerCurveElement* e = pc->energyTypes().getInputelementByType(name))
                WriteIOCell(Row, id, 1, e->Value(), e->UseEX() ? e->StoredValueEx() : FloatToStr(e->Value()),
                            e->puAsString());
        if (pc->energyTypes().CanUseThisOutputType(name))
            if (TPowerCurveElement* e = pc->energyTypes().getOutputelementByType(name))
                WriteIOCell(Row, id, 2, e->Value(), e->UseEX() ? e->StoredValueEx() : FloatToStr(e->Value()),
                            e->puAsString());
    }
}

// Lists the output carriers that have at least one simple store at the unit's site, or at least
// one transmission there. The order is that of OutputIds. StateText, the check list items and
// ApplyOperationalCells match carriers by position in this list, so its order must stay the same
// for all three.
QList<uint32_t> TKXDataOverviewECUForm::QualifyingOutputs(const TEnergyPlant& U, bool Store) const
{
    QList<uint32_t> out;
    const TOperState* s = U.State0();
    if (!s) return out;
    TStorageDataCalc* stores = GetStorageDataCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    TSitesDataCalc* sites = GetSitesDataCalc();
    // An unknown site gives a negative index, which is raised to 0, the first site.
    const int32_t siteNdx = sites ? std::max(0, sites->UIDToSiteNdx(U.GetSiteID())) : 0;
    for (uint32_t id : OutputIds(*s)) {
        // If the storage or transmission object is missing, no carrier qualifies and the cell
        // stays empty.
        const bool has = Store ? stores && stores->GetNumberOfSimpleStores(id, siteNdx) > 0
                               : trans && trans->GetDataCountByTypeAndSite(id, U.GetSiteID()) > 0;
        if (has) out << id;
    }
    return out;
}

// Builds one digit per qualifying carrier, 1 for allowed. If outputs A, B and C exist, A and C
// have stores and only A is allowed, the text is "10"; B has no digit.
QString TKXDataOverviewECUForm::StateText(const TEnergyPlant& U, bool Store) const
{
    QString t;
    for (uint32_t id : QualifyingOutputs(U, Store))
        t += (Store ? U.GetAllowedStorage(id) : U.GetAllowedTransmit(id)) ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

void TKXDataOverviewECUForm::ShowOperationalCells(TKXOverviewRow* Row, TEnergyPlant& U)
{
    TKXOverviewModel* m = Grid()->Model();
    const TOperState* s = U.State0();
    if (!s) return;
    m->SetValue(Row, colPartialLoad, (s->ControlFlags() & kCtrlPartialLoad) != 0);
    // An empty text means no carrier qualifies. The cell is then left untouched, in line with the
    // blank editor from ProdToStoreGetEditProperties.
    if (const QString t = StateText(U, true); !t.isEmpty()) m->SetValue(Row, colProdToStore, t);
    if (const QString t = StateText(U, false); !t.isEmpty()) m->SetValue(Row, colAllowTransmit, t);
    // Off unless the unit must run. A forced unit shows the name of its weather series, or On if
    // it has none or the series cannot be found.
    QString forced = QLatin1String(OffText);
    if (U.MustRunUnit()) {
        TExtCondCalc* ext = GetExtCondCalc();
        TExtCondWeather* w = ext && U.MustRunUnitTSUID() != 0 ? ext->GetWeatherUID(U.MustRunUnitTSUID()) : nullptr;
        forced = w ? w->GetDataName() : QLatin1String(OnText);
    }
    m->SetValue(Row, colAlwaysOperating, forced);
    // The enum value serves as an index into the combo items, and applying maps back with indexOf,
    // so the items must keep the enum's order. A value outside the list shows an empty text.
    m->SetValue(Row, colPriority, erPriorityCombo.Items.value(int(U.AutoPrioType())));
    if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) {
        TObjectStringList names;
        calc->EnergyPlantNames(names, -1);
        QString on, noOn;
        for (int32_t i = 0; i < names.Count(); ++i) {
            // The object slot of each name carries the unit id; entries with 0 are not units that
            // can be matched and are skipped.
            const auto id = int32_t(names.Objects[i]);
            if (id == 0) continue;
            auto holds = [id](const TLongintAr& L) {
                for (int32_t k = 0; k < L.Count(); ++k)
                    if (L[k] == id) return true;
                return false;
            };
            // Each hit adds a space, the name and a semicolon, so two hits read " Boiler 1; Boiler
            // 2;".
            if (holds(s->OperOnlyProdIDs())) on += QLatin1Char(' ') + names.Strings[i] + QLatin1Char(';');
            if (holds(s->OperOnlyNoProdIDs())) noOn += QLatin1Char(' ') + names.Strings[i] + QLatin1Char(';');
        }
        if (!on.isEmpty()) m->SetValue(Row, colProductionOn, on);
        if (!noOn.isEmpty()) m->SetValue(Row, colNoProductionOn, noOn);
    }
    m->SetValue(Row, colNonAvailPeriods, U.NonAvailableTimes().NonAvailPeriodsUsed());
    m->SetValue(Row, colOperPeriodMin, double(U.MinimumOperatingTime()));
    m->SetValue(Row, colNonOperPeriodMin, double(U.MinimumNonOperatingTime()));
    m->SetValue(Row, colNoMoreFreq, double(U.LoadChangeFrequency()));
    // The restriction counts only with both ends set. If either is 0, both cells stay blank.
    if (U.GetOperationalFrom() != 0 && U.GetOperationalTo() != 0) {
        m->SetValue(Row, colOperRestrictedFrom, double(U.GetOperationalFrom()));
        m->SetValue(Row, colOperRestrictedTo, double(U.GetOperationalTo()));
    }
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Startup and shutdown times are shown only if the project has starting up selected; otherwise
    // the cells stay empty even when the unit stores values.
    if (pid && pid->GetData() && pid->GetData()->StartingUPSelected()) {
        m->SetValue(Row, colStartupTime, double(U.StartUpPeriod()));
        m->SetValue(Row, colShutdownTime, double(U.ShutDownPeriod()));
    }
}

// Shows one of two kinds of restriction: ramp times between load points, taken from the first
// curve item, or limits per time step for one carrier. The other kind's cells stay empty, and
// without a checked restriction both do.
void TKXDataOverviewECUForm::ShowLoadChangeCells(TKXOverviewRow* Row, TEnergyPlant& U)
{
    const TOperState* s = U.State0();
    if (!s || !s->LoadChangeRestrictionChecked()) return;
    TKXOverviewModel* m = Grid()->Model();
    if (s->LoadChangeRestriction() == pLoadLineTime) {
        const TPowerCurveColl& pc = s->PowerCurve();
        // Ramp times need at least two curve items to ramp between; with fewer, 0 is shown.
        m->SetValue(Row, colRampUpTo, pc.Count() >= 2 ? CellNumber(pc.Items(0).LoadChgMaxUp()) : 0.0);
        m->SetValue(Row, colRampDownFrom, pc.Count() >= 2 ? CellNumber(pc.Items(0).LoadChgMaxDown()) : 0.0);
        return;
    }
    const QString t = s->LoadChgEnergyType();
    // The stored text is a carrier name plus a direction suffix. Cutting at the last underscore
    // lets the name contain underscores itself: "Bio_gas_FuelCons" splits into "Bio_gas" and
    // "_FuelCons", and shows as "Bio_gas input".
    const int cut = t.lastIndexOf(QLatin1Char('_'));
    const QString name = cut >= 0 ? t.left(cut) : t, ending = cut >= 0 ? t.mid(cut) : QString();
    int band = 0;
    if (ending == QLatin1String("_FuelCons")) band = 1;
    else if (ending == QLatin1String("_FuelProd")) band = 2;
    if (band) m->SetValue(Row, colEnergyType, name + QLatin1Char(' ') + (band == 1 ? InputWord() : OutputWord()));
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const uint32_t id = fuels ? fuels->DataNameToUid(name) : 0;
    const int uc = IOColumn(id, band == 1 ? 1 : 2, true);
    // The unit is read from the row's own unit cell and is empty if the carrier was not shown.
    // With "MW" and a step of 60, the limit's unit reads "MW / 60 minutes".
    const QString unit = uc >= 0 ? Row->Value(uc).toString() : QString();
    const QString per = QStringLiteral(" / %1 ").arg(FCalcStepMinutes) + QStringLiteral("Minutes").toLower();
    // An empty stored text means that no limit is entered and leaves both cells blank, whereas a
    // stored "0" appears as 0. The ramp down limit below works alike.
    if (!s->LoadChgMaxRampUp().isEmpty()) {
        m->SetValue(Row, colMaxRampUp, CellNumber(s->LoadChgMaxRampUp()));
        m->SetValue(Row, colMaxRampUpUnit, unit + per);
    }
    if (!s->LoadChgMaxRampDown().isEmpty()) {
        m->SetValue(Row, colMaxRampDown, CellNumber(s->LoadChgMaxRampDown()));
        m->SetValue(Row, colMaxRampDownUnit, unit + per);
    }
}

// --- editors ------------------------------------------------------------------------------------------------------

const TKXEditorProps* TKXDataOverviewECUForm::IOColumnGetEditProperties(TKXOverviewRow* Row, int Col) const
{
    TEnergyPlant* u = UnitOf(Row);
    // Only cells that were filled can be edited. A carrier whose value was zero without a formula
    // therefore cannot be given a value from this grid.
    if (!u || !InIOCells(Row, Col)) return &erBlankRight;
    if (u->EnergyPlantType() == eptRejection) return &erCurrencyEdit;
    switch (u->PUType()) {
    case puWindfarm:
        return &erBlankRight;
    case puSolarCollector:
    case puSolarPV:
    case puTubeSolarCollector:
    case puElHeatPump:
        return &erCurrencyEdit;
    case puElectrolyzer:
        // Of the electrolyzer's cells only electricity input and heat output can be edited, the
        // same two that ApplyEnergyTypeCells writes. The others are results of the generated
        // curve.
        return Col == IOColumn(u->Electrolyzer().ElectricityInputID(), 1, false) ||
                       Col == IOColumn(u->Electrolyzer().HeatOutputID(), 2, false)
                   ? &erCurrencyEdit
                   : &erBlankRight;
    default:
        // Fuel consumers take formulas in any case, other units only if their state enables them.
        // ValidateChangedCells recognises formula cells by this editor pointer.
        return u->PUType() == puFuelConsumer || (u->State0() && u->State0()->EnableFormulars()) ? &erFormulaTextEdit
                                                                                                 : &erCurrencyEdit;
    }
}

const TKXEditorProps* TKXDataOverviewECUForm::UnitColumnGetEditProperties(TKXOverviewRow* Row, int Col) const
{
    TEnergyPlant* u = UnitOf(Row);
    const TKXOverviewModel* m = Grid()->Model();
    if (!u || !InIOCells(Row, Col)) return &erBlankTextEdit;
    // The carrier of the unit column.
    uint32_t id = 0;
    // Searches the dictionary backwards, from column to key, and shifts out the band and unit
    // bits: key 1285 gives carrier 5. If the column is not listed, the id stays 0 and the cell
    // gets a blank editor.
    for (auto it = FIOTypeColumnDict.cbegin(); it != FIOTypeColumnDict.cend(); ++it)
        if (it.value() == Col) id = uint32_t(it.key() >> 8);
    if (id == 0) return &erBlankTextEdit;
    (void)m;
    if (u->EnergyPlantType() == eptRejection) {
        const TRejectionData& r = u->RejectionData();
        // Electricity given as a percentage has no other unit to choose, so that cell is closed;
        // the remaining rejection units can be typed.
        return id == r.ElecInputID() && r.ElecStateType() == estPct ? &erBlankTextEdit : &erTextEdit;
    }
    switch (u->PUType()) {
    case puWindfarm:
        return &erBlankTextEdit;
    case puSolarCollector:
    case puTubeSolarCollector:
        return &erAreaRep;
    case puElectrolyzer:
        return Col == IOColumn(u->Electrolyzer().ElectricityInputID(), 1, true) ||
                       Col == IOColumn(u->Electrolyzer().HeatOutputID(), 2, true)
                   ? &erPowerRep
                   : &erBlankTextEdit;
    default: {
        TFuelDataCalc* fuels = GetFuelDataCalc();
        TFuels* f = fuels ? fuels->GetDataUID(id) : nullptr;
        if (!f) return &erBlankTextEdit;
        // Carriers with standard units choose from the power units. A carrier with a user unit
        // offers a list only if its heat value is checked, since the conversion to other units
        // needs it; otherwise the unit is fixed.
        if (!f->UseUserUnit()) return &erPowerRep;
        if (f->GetHeatValueChecked()) {
            // The editor object is shared between rows, so its list is reloaded and its first
            // entry set to this carrier's own unit on each call. The contents fit only the row
            // asked for last.
            erPowerFuelRep.Items = UnitTexts("cboPowerFuelRep");
            if (erPowerFuelRep.Items.isEmpty())
                erPowerFuelRep.Items << f->PowerUnitStr();
            else
                erPowerFuelRep.Items[0] = f->PowerUnitStr();
            return &erPowerFuelRep;
        }
        return &erBlankTextEdit;
    }
    }
}

const TKXEditorProps* TKXDataOverviewECUForm::NotEditableWhenNotOperational(TKXOverviewRow* Row,
                                                                          const TKXEditorProps* Props) const
{
    return IsOperational(Row) ? Props : &erBlankTextEdit;
}

// Fills the shared check list with the names of the qualifying carriers, in the order of the
// digits from StateText, so that item n belongs to digit n. The list belongs to the row asked for
// last.
const TKXEditorProps* TKXDataOverviewECUForm::ProdToStoreGetEditProperties(TKXOverviewRow* Row, bool Store) const
{
    TEnergyPlant* u = UnitOf(Row);
    if (!u || !u->State0()) return &erBlankTextEdit;
    const QList<uint32_t> ids = QualifyingOutputs(*u, Store);
    if (ids.isEmpty()) return &erBlankTextEdit;
    TKXEditorProps& p = Store ? erChbCbOutputFuels : erChbCbTransmitFuels;
    p.Items.clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    for (uint32_t id : ids) p.Items << (fuels ? fuels->UidToDataName(id) : QString::number(id));
    return &p;
}

const TKXEditorProps* TKXDataOverviewECUForm::RampUpToGetEditProperties(TKXOverviewRow* Row) const
{
    TEnergyPlant* u = UnitOf(Row);
    const TOperState* s = u ? u->State0() : nullptr;
    // The conditions follow ShowLoadChangeCells, including the two curve items, so the editor
    // opens only where a ramp time has a meaning.
    if (IsOperational(Row) && s && s->LoadChangeRestrictionChecked() && s->LoadChangeRestriction() == pLoadLineTime &&
        s->PowerCurve().Count() >= 2)
        return &erNoDecimalCurrencyEdit;
    return &erBlankTextEdit;
}

// Counterpart of RampUpToGetEditProperties for limits per time step. Both test the same
// restriction field for different values, so a row can edit one kind or the other, not both.
const TKXEditorProps* TKXDataOverviewECUForm::MaxRampUpGetEditProperties(TKXOverviewRow* Row) const
{
    TEnergyPlant* u = UnitOf(Row);
    const TOperState* s = u ? u->State0() : nullptr;
    if (IsOperational(Row) && s && s->LoadChangeRestrictionChecked() && s->LoadChangeRestriction() == pTimestep)
        return &erNoDecimalCurrencyEdit;
    return &erBlankTextEdit;
}

const TKXEditorProps* TKXDataOverviewECUForm::EnergyTypeGetEditProperties(TKXOverviewRow* Row) const
{
    TEnergyPlant* u = UnitOf(Row);
    if (!IsOperational(Row)) return &erBlankTextEdit;
    const TOperState* s = u->State0();
    if (!s || s->LoadChangeRestriction() != pTimestep) return &erTextEdit;
    erEnergyTypeList.Items.clear();
    const TKXOverviewModel* m = Grid()->Model();
    // Offers the carriers whose value cell is filled in this row, inputs before outputs. Empty
    // captions drop the unit columns. An item reads like "Gas input", the form that
    // ApplyOperationalCells takes apart.
    for (int band = 1; band <= 2; ++band)
        for (size_t c = 0; c < m->Columns.size(); ++c) {
            const TKXOverviewColumn& col = m->Columns[c];
            if (col.Band != band || col.Caption.isEmpty() || OverviewValueIsEmpty(Row->Value(int(c)))) continue;
            erEnergyTypeList.Items << col.Caption + QLatin1Char(' ') + (band == 1 ? InputWord() : OutputWord());
        }
    return &erEnergyTypeList;
}

// --- apply ----------------------------------------------------------------------------------------------------------

void TKXDataOverviewECUForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TEnergyPlant* u = UnitOf(Row);
    if (!u) return;
    // A new name or colour alone asks for no new calculation.
    bool other = false;
    // Looks for a change outside the name and colour columns; one such cell is enough to request a
    // new calculation.
    for (size_t c = 0; c < Grid()->Model()->Columns.size(); ++c)
        if (int(c) != colName && int(c) != colColor && Changed(Row, int(c))) other = true;
    if (other) u->SetCalcChanged(true);
    if (Changed(Row, colColor)) {
        // The flag is saved before the colour is set and cleared afterwards only if it was not set
        // before and nothing else changed. A calculation that was already pending is thus kept,
        // while a mere colour change does not ask for one.
        const bool calc = u->GetCalcChanged();
        u->SetColor(Row->Value(colColor).toInt());
        if (!other && !calc) u->SetCalcChanged(false);
    }
    ApplyEnergyTypeCells(Row, *u);
    if (u->EnergyPlantType() != eptRejection) ApplyOperationalCells(Row, *u);
}

// Writes changed carrier cells back, with one branch per unit type as in ShowEnergyTypeCells.
// Cells that did not change are skipped, so rounded display values do not overwrite the exact
// stored ones.
void TKXDataOverviewECUForm::ApplyEnergyTypeCells(TKXOverviewRow* Row, TEnergyPlant& U)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    auto vcol = [this](uint32_t Id, int Band) { return IOColumn(Id, Band, false); };
    auto ucol = [this](uint32_t Id, int Band) { return IOColumn(Id, Band, true); };
    auto num = [Row](int Col) { return CellNumber(Row->Value(Col)); };
    auto text = [Row](int Col) { return CellText(Row->Value(Col)); };
    if (U.EnergyPlantType() == eptRejection) {
        TRejectionData& r = U.RejectionData();
        if (Changed(Row, vcol(r.ElecInputID(), 1))) {
            const double v = num(vcol(r.ElecInputID(), 1));
            // Percentage and absolute consumption exclude each other: the one not in use is reset
            // to 0, so that no old figure remains beside the new one.
            if (r.ElecStateType() == estPct) {
                r.SetElecConsumption(0);
                r.SetElecConsumptionPct(v);
            } else {
                r.SetElecConsumption(v);
                r.SetElecConsumptionPct(0);
            }
        }
        if (Changed(Row, ucol(r.ElecInputID(), 1))) r.SetElecConsPowerUnitStr(text(ucol(r.ElecInputID(), 1)));
        if (Changed(Row, vcol(r.FuelID(), 1))) r.SetBlowOffCapacity(float(num(vcol(r.FuelID(), 1))));
        if (Changed(Row, ucol(r.FuelID(), 1))) r.SetRejectionPowerUnitStr(text(ucol(r.FuelID(), 1)));
        return;
    }
    TOperState* s = U.State0();
    if (!s) return;
    TPowerCurve* pc = s->PowerCurve().Count() > 0 ? &s->PowerCurve().Items(0) : nullptr;
    const uint32_t out0 = s->FuelOutputIDs().Count() > 0 ? s->FuelOutputIDs()[0] : 0;
    const uint32_t in0 = s->FuelInputIDs().Count() > 0 ? s->FuelInputIDs()[0] : 0;
    switch (U.PUType()) {
    case puSolarCollector:
    case puTubeSolarCollector:
        if (Changed(Row, vcol(out0, 2))) U.SolarUnit().SetTotalArea(num(vcol(out0, 2)));
        // The cell shows the abbreviation, so the text is converted back to the stored unit name.
        // Without the area list no conversion is possible and the unit stays as it was.
        if (Changed(Row, ucol(out0, 2)))
            if (const TUnitSelectionList* area = kAloDM().UnitItem(QStringLiteral("cboAreaRep")))
                U.SolarUnit().SetTotalAreaUnitStr(SetConvAbbrev(*area, text(ucol(out0, 2))));
        return;
    case puSolarPV:
        if (Changed(Row, vcol(out0, 2))) U.SolarUnit().SetInstalledElecCapacity(num(vcol(out0, 2)));
        if (Changed(Row, ucol(out0, 2)) && pc && pc->energyTypes().Count() > 0) {
            // The unit is kept in two places, on the curve's first element and on its production
            // column; both are set so that they agree.
            pc->energyTypes().Items(0).Output().SetpuAsString(text(ucol(out0, 2)));
            pc->SetColumnUnit(pvElProd, text(ucol(out0, 2)));
        }
        return;
    case puElHeatPump:
        if (Changed(Row, vcol(in0, 1))) U.HeatPump().SetElectricalCapacity(num(vcol(in0, 1)));
        if (Changed(Row, ucol(in0, 1)) && pc)
            if (TPowerCurveElement* e = pc->energyTypes().getInputelementByType(fuels->UidToDataName(in0)))
                e->SetpuAsString(text(ucol(in0, 1)));
        if (Changed(Row, vcol(out0, 2))) U.HeatPump().SetMaxHeatCapacity(num(vcol(out0, 2)));
        if (Changed(Row, ucol(out0, 2)) && pc)
            if (TPowerCurveElement* e = pc->energyTypes().getOutputelementByType(fuels->UidToDataName(out0)))
                e->SetpuAsString(text(ucol(out0, 2)));
        return;
    case puElectrolyzer: {
        TElectrolyzerData& el = U.Electrolyzer();
        // The edits go to the electrolyzer data and not to the curve, because ShowEnergyTypeCells
        // regenerates the curve from that data and would discard changes made there.
        if (Changed(Row, vcol(el.ElectricityInputID(), 1)))
            el.SetElectricCapacity(FormulaToStorage(text(vcol(el.ElectricityInputID(), 1))));
        if (Changed(Row, ucol(el.ElectricityInputID(), 1))) el.SetElecCapUnitStr(text(ucol(el.ElectricityInputID(), 1)));
        if (Changed(Row, vcol(el.HeatOutputID(), 2)))
            el.SetHeatOutPutStr(FormulaToStorage(text(vcol(el.HeatOutputID(), 2))));
        if (Changed(Row, ucol(el.HeatOutputID(), 2))) el.SetHeatCapUnitStr(text(ucol(el.HeatOutputID(), 2)));
        return;
    }
    // Wind farm cells are display only, so there is nothing to write back.
    case puWindfarm:
        return;
    default:
        break;
    }
    if (!pc) return;
    for (int32_t i = 0; i < fuels->FuelCount(); ++i) {
        const QString name = fuels->IndexToDataName(i);
        const uint32_t id = fuels->NdxToUid(i);
        for (int band = 1; band <= 2; ++band) {
            const bool input = band == 1;
            // Uses the same tests as the general case of ShowEnergyTypeCells, so just the carriers
            // that could be shown are considered.
            if (!(input ? pc->energyTypes().CanUseThisInputType(name) : pc->energyTypes().CanUseThisOutputType(name)))
                continue;
            TPowerCurveElement* e = input ? pc->energyTypes().getInputelementByType(name)
                                          : pc->energyTypes().getOutputelementByType(name);
            if (!e) continue;
            if (Changed(Row, vcol(id, band)) || Changed(Row, ucol(id, band))) U.SetChanged(true);
            // Any entry is kept as an expression, even a plain number. The numeric value is set to
            // 0 because WriteIOCell prefers a nonzero number and would otherwise go on showing the
            // old one in place of the new text.
            if (Changed(Row, vcol(id, band))) {
                // Stored with the tab for the decimal mark, so the project reads alike under any locale.
                e->SetValue(0);
                e->SetValueEx(FormulaToStorage(text(vcol(id, band)).trimmed()));
                e->SetUseEX(true);
            }
            if (Changed(Row, ucol(id, band))) {
                e->SetpuAsString(text(ucol(id, band)));
                // Marks the unit text as the one to use; it is set together with the text whenever
                // the user picks a unit.
                e->SetUsepuAsString(true);
            }
        }
    }
}

void TKXDataOverviewECUForm::ApplyOperationalCells(TKXOverviewRow* Row, TEnergyPlant& U)
{
    TOperState* s = U.State0();
    if (!s) return;
    // A change in one of these three cells writes all three again, from the row's current values.
    if (Changed(Row, colPartialLoad) || Changed(Row, colProdToStore) || Changed(Row, colAllowTransmit)) {
        int32_t flags = s->ControlFlags();
        if (Row->Value(colPartialLoad).toBool())
            flags |= kCtrlPartialLoad;
        else
            flags &= ~kCtrlPartialLoad;
        for (int pass = 0; pass < 2; ++pass) {
            const bool store = pass == 0;
            const QList<uint32_t> qualifying = QualifyingOutputs(U, store);
            const QString state = Row->Value(store ? colProdToStore : colAllowTransmit).toString();
            int next = 0;
            // Walks through all outputs, but only qualifying ones use up a digit; the others are
            // set to allowed. With outputs A, B and C, A and C qualifying and the state "10", A is
            // allowed, B is allowed by default and C is not. A missing digit counts as not
            // allowed.
            for (uint32_t id : OutputIds(*s)) {
                bool allowed = true;
                if (qualifying.contains(id)) {
                    allowed = next < state.size() && state[next] == QLatin1Char('1');
                    ++next;
                }
                if (store)
                    U.SetAllowedStorage(id, allowed);
                else
                    U.SetAllowedTransmit(id, allowed);
            }
        }
        // The allowed flags may live in the control flags as well: the partial-load bit goes last.
        int32_t now = s->ControlFlags();
        // Of the earlier copy only the partial load bit is taken; the other bits come from the
        // fresh read, so changes made by the loop above are kept.
        now = (flags & kCtrlPartialLoad) ? (now | kCtrlPartialLoad) : (now & ~kCtrlPartialLoad);
        s->SetControlFlags(now);
    }
    // On clears the series id, a series name sets it, and Off only ends the forced operation and
    // leaves the stored id alone.
    if (Changed(Row, colAlwaysOperating)) {
        const QString t = Row->Value(colAlwaysOperating).toString();
        U.SetMustRunUnit(t != QLatin1String(OffText));
        if (t == QLatin1String(OnText))
            U.SetMustRunUnitTSUID(0);
        else if (t != QLatin1String(OffText))
            if (TExtCondCalc* ext = GetExtCondCalc()) U.SetMustRunUnitTSUID(ext->WeatherDataNameToUid(t));
    }
    if (Changed(Row, colPriority)) {
        const int p = erPriorityCombo.Items.indexOf(Row->Value(colPriority).toString());
        // A text that is not in the list leaves the priority unchanged.
        if (p >= 0) U.SetAutoPrioType(TAutoPrioType(p));
    }
    if (Changed(Row, colOperPeriodMin)) U.SetMinimumOperatingTime(float(CellNumber(Row->Value(colOperPeriodMin))));
    // Whole-number fields are rounded to the nearest integer, with halves away from zero: 2.5
    // becomes 3, where a plain cast would give 2. Text that is not a number becomes 0.
    if (Changed(Row, colNonOperPeriodMin))
        U.SetMinimumNonOperatingTime(int32_t(std::lround(CellNumber(Row->Value(colNonOperPeriodMin)))));
    if (Changed(Row, colNoMoreFreq))
        U.SetLoadChangeFrequency(int32_t(std::lround(CellNumber(Row->Value(colNoMoreFreq)))));
    // An emptied date cell converts to 0, which ShowOperationalCells reads as no restriction.
    if (Changed(Row, colOperRestrictedFrom)) U.SetOperationalFrom(Row->Value(colOperRestrictedFrom).toDouble());
    if (Changed(Row, colOperRestrictedTo)) U.SetOperationalTo(Row->Value(colOperRestrictedTo).toDouble());
    if (Changed(Row, colStartupTime))
        U.SetStartUpPeriod(int32_t(std::lround(CellNumber(Row->Value(colStartupTime)))));
    if (Changed(Row, colShutdownTime))
        U.SetShutDownPeriod(int32_t(std::lround(CellNumber(Row->Value(colShutdownTime)))));
    // Ramp times live on the first curve item, where ShowLoadChangeCells reads them; without a
    // curve they are dropped.
    TPowerCurve* pc = s->PowerCurve().Count() > 0 ? &s->PowerCurve().Items(0) : nullptr;
    if (pc && Changed(Row, colRampUpTo)) pc->SetLoadChgMaxUp(CellText(Row->Value(colRampUpTo)));
    if (pc && Changed(Row, colRampDownFrom)) pc->SetLoadChgMaxDown(CellText(Row->Value(colRampDownFrom)));
    if (Changed(Row, colEnergyType)) {
        const QString t = Row->Value(colEnergyType).toString();
        // Cuts at the last space, so names with spaces survive: "Natural gas input" is stored as
        // "Natural gas_FuelCons". A text that ends in neither direction word leaves the stored
        // type as it is.
        const int cut = t.lastIndexOf(QLatin1Char(' '));
        const QString first = cut >= 0 ? t.left(cut) : t, second = cut >= 0 ? t.mid(cut + 1) : QString();
        if (second == InputWord())
            s->SetLoadChgEnergyType(first + QStringLiteral("_FuelCons"));
        else if (second == OutputWord())
            s->SetLoadChgEnergyType(first + QStringLiteral("_FuelProd"));
    }
    // Stored as text, so an emptied cell gives an empty string and shows as no limit, unlike a
    // typed 0.
    if (Changed(Row, colMaxRampUp)) s->SetLoadChgMaxRampUp(CellText(Row->Value(colMaxRampUp)));
    if (Changed(Row, colMaxRampDown)) s->SetLoadChgMaxRampDown(CellText(Row->Value(colMaxRampDown)));
}

// --- validation and the function list ----------------------------------------------------------------------------

void TKXDataOverviewECUForm::ValidateChangedCells()
{
    // Adds formula checks to the base class's checks. Only changed cells in carrier value columns
    // whose editor is the formula editor are compiled; each one that fails adds its own error
    // message.
    TKXDataOverviewBaseForm::ValidateChangedCells();
    TKXOverviewModel* m = Grid()->Model();
    for (size_t c = 0; c < m->Columns.size(); ++c) {
        const TKXOverviewColumn& col = m->Columns[c];
        if (col.Tag != 0 || (col.Band != 1 && col.Band != 2) || col.Caption.isEmpty()) continue;
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(int32_t(c))) {
            TKXOverviewRow* row = RowAt(cell.RowNdx);
            // Asks for the editor of this particular row, since the same column can hold a formula
            // for one unit and a plain number for another.
            if (!row || m->EditProps(row, int(c)) != &erFormulaTextEdit) continue;
            // Compiled with the symbols of the unit's formulas.
            bool ok = false;
            {
                TKXArtExpression data, expr;
                expr.SetSilent(true);
                expr.SetDataExpr(&data);
                expr.SetDataObj(row->Data ? row->Data->BaseData() : nullptr);
                try {
                    // Loads the unit's symbols into the expression, without which names used in a
                    // formula would be unknown. Silent mode is set again afterwards, so the test
                    // runs silently whatever the setup left behind.
                    SetupFormulaContext(FLEUnit, expr, row->Data ? row->Data->BaseData() : nullptr);
                    expr.SetSilent(true);
                    ok = expr.Test(CellText(row->Value(int(c))));
                } catch (...) {
                    ok = false;
                }
            }
            // A failed test and an exception are reported alike, for example 'Boiler 1' : Invalid
            // formula entered in 'Gas input' column.
            if (!ok)
                AddCellError(QStringLiteral("'%1' : Invalid formula entered in '%2' column.")
                                 .arg(RowName(cell.RowNdx),
                                      QStringLiteral("%1 %2").arg(col.Caption, col.Band == 1 ? InputWord() : OutputWord())));
        }
    }
}

// A carrier's name heads a column in both bands, so the direction is added to tell them apart, as
// in "Gas input" and "Gas output". Other columns keep the caption from the base class, and an
// index outside the model gives an empty text.
QString TKXDataOverviewECUForm::ColumnCaption(int Col) const
{
    const TKXOverviewModel* m = Grid()->Model();
    if (Col < 0 || size_t(Col) >= m->Columns.size()) return QString();
    const TKXOverviewColumn& col = m->Columns[size_t(Col)];
    if (col.Tag != 0 || (col.Band != 1 && col.Band != 2) || col.Caption.isEmpty())
        return TKXDataOverviewBaseForm::ColumnCaption(Col);
    return QStringLiteral("%1 %2").arg(col.Caption, col.Band == 1 ? InputWord() : OutputWord());
}

void TKXDataOverviewECUForm::ShowFunctionListOfFocusedCell()
{
    TKXOverviewRow* row = Grid()->FocusedRow();
    const int col = Grid()->FocusedColumn();
    if (!row || col < 0) return;
    const int band = Grid()->Model()->Column(col).Band;
    // Formulas exist only in the carrier bands; a double click elsewhere does nothing here.
    if (band == 1 || band == 2) ShowFunctionListForm(row, col, FLEUnit, row->Data);
}

// --- the ribbon -----------------------------------------------------------------------------------------------------

void TKXDataOverviewECUForm::AddOwnRibbonItems()
{
    // The click handlers are empty because the buttons work through their menus, which
    // InstantPopup opens on a press.
    QToolButton* prod = AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Production unit"), [] {}, true);
    QToolButton* rej = AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Energy rejection"), [] {}, true);
    // The menus come from the unit editors (their types, groups and presets).
    const auto& build = OverviewGridHooks().BuildAddUnitMenu;
    if (prod) {
        // The button is the menu's parent and so deletes it; setMenu alone does not take
        // ownership.
        auto* menu = new QMenu(prod);
        menu->setObjectName(QStringLiteral("ProductionUnitMenu"));
        // Only the production callback is given here and only the rejection callback in the second
        // menu, which is how one builder serves both. If no builder is registered, the menu stays
        // empty.
        if (build) build(menu, [this](int32_t T) { AddProductionUnit(T); }, {}, true);
        prod->setMenu(menu);
        prod->setPopupMode(QToolButton::InstantPopup);
    }
    if (rej) {
        auto* menu = new QMenu(rej);
        menu->setObjectName(QStringLiteral("RejectionUnitMenu"));
        if (build) build(menu, {}, [this](int32_t K) { AddRejectionUnit(K); }, true);
        rej->setMenu(menu);
        rej->setPopupMode(QToolButton::InstantPopup);
    }
}

namespace {
// The type of the unit being added (the new-data callback takes no state of its own).
int32_t PendingUnitType = 0;
// A plain function, because AddNewData is given a function pointer that cannot capture the unit
// type. It reads PendingUnitType instead and does nothing if no setup hook is registered.
void InitNewProductionUnit(TKVBaseData* Data, TKVSubData* Node, void*)
{
    if (const auto& setup = OverviewGridHooks().SetupNewProductionUnit) setup(Data, Node, PendingUnitType);
}
}  // namespace

void TKXDataOverviewECUForm::AddProductionUnit(int32_t Type)
{
    TKVMain* alt = Alternative();
    // Both kinds of new unit go under this node; without an alternative or without the node,
    // nothing is added.
    TKVSubData* cat = alt ? alt->SubDataById(600) : nullptr;
    if (!cat) return;
    // Must be set before AddNewData, which is handed the callback that reads it.
    PendingUnitType = Type;
    const auto& form = OverviewGridHooks().UnitTypeToFormClassName;
    AddNewData(cat, ProductionUnitTypeFormID(Type), ProductionUnitTypeName(Type), QStringLiteral("TEnergyPlant"),
               form ? form(Type) : QString(), &InitNewProductionUnit);
}

void TKXDataOverviewECUForm::AddRejectionUnit(int32_t Kind)
{
    TKVMain* alt = Alternative();
    TKVSubData* cat = alt ? alt->SubDataById(600) : nullptr;
    if (!cat) return;
    // Passes no callback, so unlike production units a rejection unit gets no setup by type here,
    // and the form class is the same for each kind.
    AddNewData(cat, RejectionTypeFormID(Kind), RejectionTypeName(Kind), QStringLiteral("TEnergyPlant"),
               QStringLiteral("TEUBlowOff"));
}

}  // namespace kx
