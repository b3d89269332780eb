/*
 * Presents demands as rows of an editable grid and writes typed cells back to them. The
 * constructor creates the columns and gives most editable ones a callback that picks the editor
 * for each row, so a cell opens only where the demand's way of giving uses the value.
 * FillEditorLists loads the choice lists, which also serve as the allowed values in
 * ValidateChangedCells. ShowDataInNode copies a demand into its row, and ApplyNodeToData copies
 * back just the cells registered in ChangedCells. The energy type module supplies the unit lists;
 * it is pointed at the focused row's resource, and its change event can replace the unit in that
 * row.
 */
#include "editors/ui/KXDataOverviewDemandsForm.h"

#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "editors/DemandProfiles.h"
#include "formula/FunctionList.h"
#include "foundation/ui/SelectFromListDlg.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtWidgets/QTreeView>

#include <algorithm>

namespace kx {

namespace {

// These two texts are both the choices offered and the stored meaning: ApplyNodeToData compares
// the cell with the week text, and anything else counts as by date. Changing a text in one place
// only would break that comparison.
const QString DemandByWeekText = QStringLiteral("By week");
const QString DemandByDateText = QStringLiteral("By date");

// Hands out a reference, so the fallback is a static empty list that outlives the call. With the
// fallback the unit combo has no entries and units pass through the two conversions unchanged.
const TUnitSelectionList& DemandGridTemperatureUnits()
{
    static const TUnitSelectionList none{QStringLiteral("cboTemperatureRep"), {}};
    const TUnitSelectionList* l = kAloDM().UnitItem(QStringLiteral("cboTemperatureRep"));
    return l ? *l : none;
}

// Turns the stored temperature unit into its display text. A unit the list does not know is shown
// as stored instead of leaving the cell blank; ApplyNodeToData does the reverse on saving.
QString DemandGridTemperatureAbbrev(const QString& Stored)
{
    const QString t = GetConvAbbrev(DemandGridTemperatureUnits(), Stored);
    return t.isEmpty() ? Stored : t;
}

// Tries the variant's own conversion first, which covers cells holding numbers and plain numeric
// text, then parses the trimmed text. Text that neither can read gives 0.0, which differs from a
// typed 0 only through Ok.
double DemandCellNumber(const QVariant& V, bool* Ok = nullptr)
{
    bool ok = false;
    double d = V.toDouble(&ok);
    if (!ok) ok = TryStrToFloat(V.toString().trimmed(), d);
    if (Ok) *Ok = ok;
    return ok ? d : 0.0;
}

QStringList DemandUnitTexts(const TUnitEntries& L)
{
    QStringList out;
    for (const TUnitEntry& e : L) out << e.Text;
    return out;
}

// Decides whether the site column is shown and filled. Missing site data counts as a single site.
bool DemandGridMultipleSites()
{
    TSitesDataCalc* s = GetSitesDataCalc();
    return s && s->SiteListCount() > 1;
}

// Looks a resource up by its name. Uid 0 stands for no match, so an unknown name and missing
// resource data both give null, and callers must test for it.
TFuels* DemandGridFuelNamed(const QString& Name)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const uint32_t id = fuels ? fuels->DataNameToUid(Name) : 0;
    return id && fuels ? fuels->GetDataUID(id) : nullptr;
}

}  // namespace

// Columns come first, then their editor callbacks, then the signal connections. The callbacks
// replace the fixed editor given at creation with a choice made per row.
TKXDataOverviewDemandsForm::TKXDataOverviewDemandsForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewDemandsForm"));
    FormCreate();
    FUseDefaultAddRibbon = false;
    // These two lists are filled once, as they do not depend on the project's resources, sites or
    // indices; FillEditorLists reloads the ones that do.
    erConservationComboBox.Items = {DemandByWeekText, DemandByDateText};
    for (const TUnitListItem& i : DemandGridTemperatureUnits().Items) cboTemperatureRep.Items << i.Text;
    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    // A change of resource in the module comes back through this callback, which lets
    // EnergyTypeChanged bring the focused row's unit into line.
    FEnergyTypeDM->OnEnergyTypeChanged = [this](uint32_t Id) { EnergyTypeChanged(Id); };

    TKXOverviewModel* m = Grid()->Model();
    // The annual demand and the reference temperature are typed as text but hold numbers.
    erTextRight.Numeric = true;
    // The colour is the resource's, not the demand's.
    if (colColor >= 0) {
        m->Column(colColor).Visible = false;
        Grid()->setColumnHidden(colColor, true);
    }
    // The index returned is kept in a member that starts at -1, and later steps reach the column
    // only through it. A column must therefore be added before chooser is called for it.
    auto add = [this](const char* Name, const QString& Caption, const TKXEditorProps* P) {
        return AddColumn(QLatin1String(Name), Caption, P);
    };
    colType = add("colType", QStringLiteral("Type"), &erTypeList);
    colSymbol = add("colSymbol", QStringLiteral("Symbol"), &erText);
    colSite = add("colSite", QStringLiteral("Site"), &erSitesComboBox);
    // The way of giving, the formula kind, the profile and the statistics follow from the
    // demand's editor: shown here, never typed.
    colFixedOrCalc = add("colFixedOrCalc", QStringLiteral("Fixed or calculated"), &erBlankTextEdit);
    colAnnualDemand = add("colAnnualDemand", QStringLiteral("Annual Demand"), &erTextRight);
    colAnnualDemandUnit = add("colAnnualDemandUnit", QStringLiteral("Unit"), &repEnergyUnit);
    colDependsOnExt = add("colDependsOnExt", QStringLiteral("Depends on external conditions"), &erReadOnlyCheck);
    colDependentFrac = add("colDependentFrac", QStringLiteral("Dependent fraction"), &erFraction);
    colDemandRestrictedFrom =
        add("colDemandRestrictedFrom", QStringLiteral("Restricted season for dependent demand"), &erDayMonth);
    // The empty caption marks the second half of a pair: the heading of the column before it
    // covers both. The reference temperature's unit and the end of the connection period do the
    // same.
    colDemandRestrictedTo = add("colDemandRestrictedTo", QString(), &erDayMonth);
    colUserdefined = add("colUserdefined", QStringLiteral("Formula"), &erBlankTextEdit);
    colRefTemp = add("colRefTemp", QStringLiteral("Reference temperature"), &erTextRight);
    colRefTempUnit = add("colRefTempUnit", QString(), &cboTemperatureRep);
    colSymbolAmbient = add("colSymbolAmbient", QStringLiteral("Symbol for ambient temp."), &erWeatherSymbolList);
    colDependent = add("colDependent", QStringLiteral("Dependent"), &erCurrencyReadOnly);
    colFormula = add("colFormula", QStringLiteral("Formula"), &erFormulaTextEdit);
    colFixed = add("colFixed", QStringLiteral("Fixed"), &erCurrencyReadOnly);
    colFixedProfile = add("colFixedProfile", QStringLiteral("Fixed profile"), &erBlankTextEdit);
    colMoving = add("colMoving", QStringLiteral("Moving"), &erConservationComboBox);
    colDeveloping = add("colDeveloping", QStringLiteral("Developing"), &erIndexList);
    colRestrictedConnectionFrom =
        add("colRestrictedConnectionFrom", QStringLiteral("Restricted period of connection"), &erDate);
    colRestrictedConnectionTo = add("colRestrictedConnectionTo", QString(), &erDate);
    colMin = add("colMin", QStringLiteral("Min"), &erStat);
    colMax = add("colMax", QStringLiteral("Max"), &erStat);
    colMean = add("colMean", QStringLiteral("Mean"), &erStat);
    // The series' unit is written through the annual-demand unit: shown here only.
    colUnit = add("colUnit", QStringLiteral("Unit"), &erBlankTextEdit);

    // Installs the per-row editor choice for one column. F runs only when the row has a demand, so
    // the callbacks below may use the reference without a test; other rows get the blank editor.
    // NotEditableWhenBold has the last word. The pointers returned must outlive the call, which
    // holds because they point to members of the form.
    auto chooser = [this, m](int Col, std::function<const TKXEditorProps*(TKXOverviewRow*, TDemandData&)> F) {
        m->Column(Col).GetEditProperties = [this, F](TKXOverviewRow* Row) -> const TKXEditorProps* {
            TDemandData* d = DemandOf(Row);
            return NotEditableWhenBold(Row, d ? F(Row, *d) : &erBlankTextEdit);
        };
    };
    auto always = [](const TKXEditorProps* P) {
        return [P](TKXOverviewRow*, TDemandData&) { return P; };
    };
    for (auto [c, p] : std::initializer_list<std::pair<int, const TKXEditorProps*>>{
             {colType, &erTypeList}, {colSymbol, &erText}, {colSite, &erSitesComboBox}})
        chooser(c, always(p));
    // A connection date takes effect only while the restriction is on and that end does
    // not follow the planning period: elsewhere a typed date would be stored unseen.
    chooser(colRestrictedConnectionFrom, [this](TKXOverviewRow*, TDemandData& D) {
        return D.GetRestrictionEnabled() && !D.OperationRestriction().GetOperationalFromPlanPeriod() ? &erDate
                                                                                                     : &erBlankTextEdit;
    });
    chooser(colRestrictedConnectionTo, [this](TKXOverviewRow*, TDemandData& D) {
        return D.GetRestrictionEnabled() && !D.OperationRestriction().GetOperationalToPlanPeriod() ? &erDate
                                                                                                   : &erBlankTextEdit;
    });
    // Opens the cell only for demands with normal input, where an annual amount exists.
    auto normal = [this](const TKXEditorProps* P) {
        return [this, P](TKXOverviewRow*, TDemandData& D) {
            return D.DemandInputType() == ditNormal ? P : &erBlankTextEdit;
        };
    };
    chooser(colAnnualDemand, normal(&erTextRight));
    // Narrows the rule further to normal demands that depend on the weather, since the fraction,
    // season, unit and symbol belong to that dependency.
    auto weather = [this](const TKXEditorProps* P) {
        return [this, P](TKXOverviewRow*, TDemandData& D) {
            return D.DemandInputType() == ditNormal && D.WeatherDependend() ? P : &erBlankTextEdit;
        };
    };
    chooser(colDependentFrac, weather(&erFraction));
    chooser(colDemandRestrictedFrom, weather(&erDayMonth));
    chooser(colDemandRestrictedTo, weather(&erDayMonth));
    // The reference temperature needs a third condition, daily ratios driven by temperature. With
    // user-defined ratios this cell is blank while the unit and the symbol beside it stay
    // editable.
    chooser(colRefTemp, [this](TKXOverviewRow*, TDemandData& D) {
        return D.DemandInputType() == ditNormal && D.WeatherDependend() && D.DaylyWeatherRatios() == dwrTempDep
                   ? &erTextRight
                   : &erBlankTextEdit;
    });
    chooser(colRefTempUnit, weather(&cboTemperatureRep));
    chooser(colSymbolAmbient, weather(&erWeatherSymbolList));
    // One column serves two kinds of unit: energy units for an annual amount, power units for a
    // series or function. The list is refilled on each request from the module's current resource,
    // so FocusedRowChanged must have selected the row's resource for the right units to appear.
    chooser(colAnnualDemandUnit, [this](TKXOverviewRow*, TDemandData& D) -> const TKXEditorProps* {
        if (D.DemandInputType() == ditNormal) {
            repEnergyUnit.Items = DemandUnitTexts(FEnergyTypeDM->EnergyUnits());
            return &repEnergyUnit;
        }
        repPowerUnit.Items = DemandUnitTexts(FEnergyTypeDM->PowerUnits());
        return &repPowerUnit;
    });
    // An index can be chosen only for a demand that is marked as developing and is not given by a
    // function.
    chooser(colDeveloping, [this](TKXOverviewRow*, TDemandData& D) {
        return D.DemandDeveloping() && D.DemandInputType() != ditTimesSeriesFunc ? &erIndexList : &erBlankTextEdit;
    });
    // The column shows two different formulas: the function of a function demand, or the daily
    // ratios of a normal, weather-dependent demand with user-defined ratios. ApplyNodeToData picks
    // the target by input type, so the two places must agree.
    chooser(colFormula, [this](TKXOverviewRow*, TDemandData& D) {
        const bool userRatios =
            D.DemandInputType() == ditNormal && D.WeatherDependend() && D.DaylyWeatherRatios() == dwrUserDefined;
        return D.DemandInputType() == ditTimesSeriesFunc || userRatios ? &erFormulaTextEdit : &erBlankTextEdit;
    });
    chooser(colMoving, [this](TKXOverviewRow*, TDemandData& D) {
        return D.DemandInputType() == ditTimesSeriesFunc ? &erBlankTextEdit : &erConservationComboBox;
    });

    // The connection is made to the selection model the grid has at this moment; giving the grid
    // another one later would cut FocusedRowChanged off.
    connect(Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusedRowChanged(); });
    // The frozen columns are a tree view of their own, so a double click there does not reach the
    // main grid's signal. Both are connected, and the grid's focused cell decides whether the
    // function list opens.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] {
            TKXOverviewRow* row = Grid()->FocusedRow();
            if (row && Grid()->FocusedColumn() == colFormula) ShowFunctionListForm(row, colFormula, FlTSFunc, row->Data);
        });
}

TKXDataOverviewDemandsForm::~TKXDataOverviewDemandsForm() = default;

// Gives null for a null row, a row without data and data that is not a demand. The callers use
// this as their test for rows to skip.
TDemandData* TKXDataOverviewDemandsForm::DemandOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TDemandData*>(Row->Data->BaseData()) : nullptr;
}

// Reloads the choices that depend on the project. Lists are cleared before their source is tested,
// so a missing source leaves an empty list and not the entries of an earlier fill.
void TKXDataOverviewDemandsForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    const bool sites = DemandGridMultipleSites();
    // The model's flag and the view's hidden state are separate and have to be set together, as
    // for the colour column in the constructor.
    Grid()->Model()->Column(colSite).Visible = sites;
    Grid()->setColumnHidden(colSite, !sites);
    erSitesComboBox.Items.clear();
    if (TSitesDataCalc* s = GetSitesDataCalc()) {
        TObjectStringList names;
        s->SiteNames(names);
        erSitesComboBox.Items = names.Strings;
    }
    erIndexList.Items.clear();
    erWeatherSymbolList.Items.clear();
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TObjectStringList idx, sym;
        ext->IndexNames(idx);
        ext->WeatherSymbols(sym);
        erIndexList.Items = idx.Strings;
        erWeatherSymbolList.Items = sym.Strings;
    }
    // The module must reread the resources before its names are copied, otherwise a new or renamed
    // resource would be missing from the list and ValidateComboCell would refuse it.
    FEnergyTypeDM->RefreshFuels();
    erTypeList.Items.clear();
    for (const TCarrierEntry& e : FEnergyTypeDM->EnergyTypes()) erTypeList.Items << e.Name;
}

// Fills only the cells that apply to the demand's way of giving. Rows with bold data get no more
// than the base form writes.
void TKXDataOverviewDemandsForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TDemandData* d = DemandOf(Row);
    if (!d || Data->HasBoldData()) return;
    TKXOverviewModel* m = Grid()->Model();
    m->SetValue(Row, colType, d->GetEnergyTypeName());
    m->SetValue(Row, colSymbol, d->Symbol());
    if (DemandGridMultipleSites())
        if (TSitesDataCalc* s = GetSitesDataCalc()) m->SetValue(Row, colSite, s->UidToSiteName(d->GetSiteID()));
    const TDemandInputType input = d->DemandInputType();
    // A series or function has no annual amount, so that cell is left unfilled and the unit next
    // to it is the power unit of the series. Weather dependency is shown as off.
    if (input == ditTimeSeries || input == ditTimesSeriesFunc) {
        m->SetValue(Row, colAnnualDemandUnit, d->PowerUnitAsStr());
        m->SetValue(Row, colUnit, d->PowerUnitAsStr());
        m->SetValue(Row, colDependsOnExt, false);
        if (input == ditTimesSeriesFunc) {
            m->SetValue(Row, colFixedOrCalc, QStringLiteral("Function"));
            m->SetValue(Row, colFormula, DemandFormulaToEdit(d->FuncFormular()));
        } else {
            m->SetValue(Row, colFixedOrCalc, QStringLiteral("Time series"));
        }
    } else {
        m->SetValue(Row, colFixedOrCalc,
                    d->DemandCalcType() == dtcCalc ? QStringLiteral("Calculated") : QStringLiteral("Fixed"));
        // The text is rounded to two decimals, so 1234.567 appears as 1234.57. The rounding stays
        // in the display as long as the cell is not changed, because ApplyNodeToData passes over
        // unchanged cells.
        m->SetValue(Row, colAnnualDemand, QString::asprintf("%.2f", d->Demand()));
        m->SetValue(Row, colAnnualDemandUnit, d->DemandEUStr());
        m->SetValue(Row, colDependsOnExt, d->WeatherDependend());
        if (d->WeatherDependend()) {
            TProjectIDCalc* pid = GetProjectIDCalc();
            const TProjectID* p = pid ? pid->GetData() : nullptr;
            // The season appears only with the budget or investment module selected. Both ends at
            // 0 mean no season; if just one is set, both cells are filled, the other with 0.
            if (p && (p->BudgetModuleSelected() || p->InvestModuleSelected()) &&
                (d->WeatherDepSeasonFrom() != 0 || d->WeatherDepSeasonTo() != 0)) {
                m->SetValue(Row, colDemandRestrictedFrom, double(d->WeatherDepSeasonFrom()));
                m->SetValue(Row, colDemandRestrictedTo, double(d->WeatherDepSeasonTo()));
            }
            m->SetValue(Row, colDependentFrac, double(d->WeatherDepFraction()));
            if (d->DaylyWeatherRatios() == dwrTempDep) {
                m->SetValue(Row, colUserdefined, QStringLiteral("Amb. temperature"));
                m->SetValue(Row, colRefTemp, double(d->ReferenceTemperature()));
                m->SetValue(Row, colRefTempUnit, DemandGridTemperatureAbbrev(d->TemperatureUnitStr()));
                m->SetValue(Row, colSymbolAmbient, d->OutDoorTempSymbol());
            } else {
                m->SetValue(Row, colUserdefined, QStringLiteral("User defined"));
            }
            // The resource's default power unit names the dependent and the fixed part.
            const TFuels* f = DemandGridFuelNamed(d->GetEnergyTypeName());
            // Four decimals with thousands separators: a multiplicator of 12.5 with kW and °C
            // reads 12.5000 kW/°C where the decimal mark is a point. If the resource is not found,
            // the bare number is shown. Passing all texts to one arg call keeps a percent sign
            // inside a unit from being taken as a placeholder.
            const QString dep = FormatFloat(QStringLiteral(",0.0000"), d->DemandCalcMultiplicator());
            const QString fix = FormatFloat(QStringLiteral(",0.0000"), d->DemandCalcConstant());
            m->SetValue(Row, colDependent,
                        f ? QStringLiteral("%1 %2/%3").arg(dep, f->GetDefaultPowerUnit(),
                                                           DemandGridTemperatureAbbrev(d->TemperatureUnitStr()))
                          : dep);
            m->SetValue(Row, colFixed, f ? QStringLiteral("%1 %2").arg(fix, f->GetDefaultPowerUnit()) : fix);
            m->SetValue(Row, colFormula, DemandFormulaToEdit(d->DaylyRatioFormular()));
        }
        // Any other cycle type leaves the profile cell without a text.
        if (d->TimeCycleType() == tcDayly) m->SetValue(Row, colFixedProfile, QStringLiteral("Daily"));
        else if (d->TimeCycleType() == tcWeekly) m->SetValue(Row, colFixedProfile, QStringLiteral("Weekly"));
    }
    TExtCondCalc* ext = GetExtCondCalc();
    if (input != ditTimesSeriesFunc) {
        m->SetValue(Row, colMoving, d->UseWeekConservation() ? DemandByWeekText : DemandByDateText);
        // The stored index must still resolve to existing index data; otherwise no name is
        // written.
        if (d->DemandDeveloping() && ext && ext->GetIndexDataUID(d->DevelopingIndex()))
            m->SetValue(Row, colDeveloping, ext->IndexUIDToName(d->DevelopingIndex()));
    }
    // Unlike the season above, the period is shown only when both ends are set: with a start but
    // an end of 0, neither cell is filled.
    if (d->GetOperationalFrom() != 0 && d->GetOperationalTo() != 0) {
        m->SetValue(Row, colRestrictedConnectionFrom, double(d->GetOperationalFrom()));
        m->SetValue(Row, colRestrictedConnectionTo, double(d->GetOperationalTo()));
    }
    // The test for an empty series is required, since min_element and max_element would return the
    // end iterator and reading it is undefined. Minimum and maximum cover the whole array, while
    // the mean is taken between the calculation's start and end and therefore needs the external
    // conditions.
    const auto& v = d->CalcDemands().ValuesArray();
    if (!v.empty()) {
        m->SetValue(Row, colMin, *std::min_element(v.begin(), v.end()));
        m->SetValue(Row, colMax, *std::max_element(v.begin(), v.end()));
        if (ext) m->SetValue(Row, colMean, d->CalcDemands().MeanValue(ext->CalcStartTime(), ext->CalcEndTime()));
    }
}

// Writes back only cells registered as changed, because many cells hold rounded, converted or
// composed texts that must not overwrite the real values. The resource is written before the unit
// on purpose: the unit step reads the demand's resource, so when both changed it already sees the
// new one.
void TKXDataOverviewDemandsForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TDemandData* d = DemandOf(Row);
    if (!d) return;
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    auto text = [&](int c) { return Row->Value(c).toString(); };
    TExtCondCalc* ext = GetExtCondCalc();
    if (changed(colType)) {
        TFuelDataCalc* fuels = GetFuelDataCalc();
        d->SetFuelId(fuels ? fuels->DataNameToUid(text(colType)) : 0);
    }
    if (changed(colSymbol)) d->SetSymbol(text(colSymbol));
    if (changed(colSite))
        if (TSitesDataCalc* s = GetSitesDataCalc()) {
            // The old site has to be read before SetSiteID, as the diagram component is still
            // filed under it. Moving a demand from site 3 to site 5 looks up the component with 3
            // and gives it 5; choosing the same site again touches nothing.
            const uint32_t old = d->SiteIDSimple();
            d->SetSiteID(s->SiteNameToUid(text(colSite)));
            // Its diagram component moves along to the new site.
            if (old != d->SiteIDSimple())
                if (TKVGraphComponent* link = d->GetPrimaryGraphComponents().GetItemBySiteId(old))
                    link->SiteID = d->SiteIDSimple();
        }
    if (changed(colAnnualDemand)) d->SetDemand(DemandCellNumber(Row->Value(colAnnualDemand)));
    if (changed(colAnnualDemandUnit)) {
        // For a normal demand the cell holds the unit of the annual amount, and the power unit is
        // derived from the resource. For a series or function the cell is itself the power unit.
        if (d->DemandInputType() == ditNormal) {
            d->SetDemandEUStr(text(colAnnualDemandUnit));
            TFuelDataCalc* fuels = GetFuelDataCalc();
            const TFuels* f = fuels ? fuels->GetDataUID(d->FuelId()) : nullptr;
            const TSettings* st = Settings();
            // A resource with a calorific value takes the power unit for fuels from the program
            // settings. Without that value, or without settings, the resource's own power unit is
            // used; with no resource the demand keeps the power unit it had.
            if (f && f->GetHeatValueChecked() && st) d->SetPowerUnitAsStr(st->puFuelStr);
            else if (f) d->SetPowerUnitAsStr(f->PowerUnitStr());
        } else {
            d->SetPowerUnitAsStr(text(colAnnualDemandUnit));
        }
    }
    if (changed(colDependentFrac)) d->SetWeatherDepFraction(float(DemandCellNumber(Row->Value(colDependentFrac))));
    if (changed(colDemandRestrictedFrom)) d->SetWeatherDepSeasonFrom(Row->Value(colDemandRestrictedFrom).toDouble());
    if (changed(colDemandRestrictedTo)) d->SetWeatherDepSeasonTo(Row->Value(colDemandRestrictedTo).toDouble());
    if (changed(colRefTemp)) d->SetReferenceTemperature(float(DemandCellNumber(Row->Value(colRefTemp))));
    if (changed(colRefTempUnit)) {
        // Converts the displayed abbreviation back to the stored form. A text the list does not
        // know is stored as it stands, mirroring the fallback used for display.
        const QString k = SetConvAbbrev(DemandGridTemperatureUnits(), text(colRefTempUnit));
        d->SetTemperatureUnitStr(k.isEmpty() ? text(colRefTempUnit) : k);
    }
    if (changed(colSymbolAmbient)) d->SetOutDoorTempSymbol(text(colSymbolAmbient));
    if (changed(colFormula)) {
        // Stored with the tab in place of the local decimal mark.
        const QString f = DemandFormulaFromEdit(text(colFormula));
        // The input type decides which formula is replaced. For a plain time series the text is
        // not stored, as neither formula applies.
        if (d->DemandInputType() == ditNormal) d->SetDaylyRatioFormular(f);
        else if (d->DemandInputType() == ditTimesSeriesFunc) d->SetFuncFormular(f);
    }
    if (changed(colMoving)) d->SetUseWeekConservation(text(colMoving) == DemandByWeekText);
    if (changed(colDeveloping) && ext) d->SetDevelopingIndex(ext->IndexNameToUID(text(colDeveloping)));
    if (changed(colRestrictedConnectionFrom))
        d->SetOperationalFrom(Row->Value(colRestrictedConnectionFrom).toDouble());
    if (changed(colRestrictedConnectionTo)) d->SetOperationalTo(Row->Value(colRestrictedConnectionTo).toDouble());
}

// Reports every changed cell of the column whose text is not in the list, one message per cell
// with the row's name. Empty text passes as no choice made. The comparison is exact, including
// upper and lower case.
void TKXDataOverviewDemandsForm::ValidateComboCell(int Col, const QStringList& Allowed, const QString& Caption)
{
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(Col)) {
        const QString t = CellValue(cell.RowNdx, Col).toString();
        if (t.isEmpty() || Allowed.contains(t)) continue;
        AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the '%3' column.")
                         .arg(RowName(cell.RowNdx), t, Caption));
    }
}

// Adds the checks for this grid's columns to those of the base form. They look at changed cells
// only, so an old value that is no longer listed does not raise an error until its cell is edited.
void TKXDataOverviewDemandsForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // The formula is checked against the row's own data; if the row cannot be found, the check
    // runs without it.
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(colFormula)) {
        TKXOverviewRow* row = RowAt(cell.RowNdx);
        ValidateFormulaCell(cell, FlTSFunc, row ? row->Data : nullptr);
    }
    for (int c : {colDemandRestrictedFrom, colDemandRestrictedTo, colRestrictedConnectionFrom,
                  colRestrictedConnectionTo})
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) ValidateDateWithinCalcPeriod(cell);
    // A combo text that names nothing listed would be stored as a dangling reference.
    ValidateComboCell(colType, erTypeList.Items, QStringLiteral("Type"));
    ValidateComboCell(colSite, erSitesComboBox.Items, QStringLiteral("Site"));
    ValidateComboCell(colMoving, erConservationComboBox.Items, QStringLiteral("Moving"));
    ValidateComboCell(colDeveloping, erIndexList.Items, QStringLiteral("Developing"));
    ValidateComboCell(colRefTempUnit, cboTemperatureRep.Items, QStringLiteral("Reference temperature"));
    ValidateComboCell(colSymbolAmbient, erWeatherSymbolList.Items, QStringLiteral("Symbol for ambient temp."));
}

void TKXDataOverviewDemandsForm::AddOwnRibbonItems()
{
    // The dialog's answer goes straight to AddDemandOfType, which ignores an empty name, so no
    // separate test for a cancelled choice is needed here.
    AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Demand"), [this] {
        AddDemandOfType(SelectFromListDialog(QStringLiteral("Please select a resource:"), erTypeList.Items));
    }, true);
}

// Adds nothing if the name is empty or unknown, or if the project alternative or its demand
// category cannot be found. The resource's uid is handed on with the new data, and SetupNewDemand
// is passed along as the setup function.
void TKXDataOverviewDemandsForm::AddDemandOfType(const QString& EnergyTypeName)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const uint32_t id = fuels && !EnergyTypeName.isEmpty() ? fuels->DataNameToUid(EnergyTypeName) : 0;
    if (id == 0) return;
    TKVMain* kv = Alternative();
    TKVSubData* cat = kv ? kv->SubDataById(500) : nullptr;
    if (!cat) return;
    AddNewData(cat, int32_t(id), QStringLiteral("Demand"), QStringLiteral("TDemandData"),
               QStringLiteral("TDemandForm"), &SetupNewDemand, nullptr);
}

// Keeps the focused row's unit if the module's list for the resource contains it, otherwise
// replaces it with the resource's own unit. A normal demand in kWh given a resource that lists
// only litres changes to litres; the number in the amount cell stays the same. Series and
// functions are treated likewise with power units. Without a focused demand or a known resource
// nothing happens.
void TKXDataOverviewDemandsForm::EnergyTypeChanged(uint32_t FuelId)
{
    TKXOverviewRow* row = Grid()->FocusedRow();
    TDemandData* d = DemandOf(row);
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* e = fuels ? fuels->GetDataUID(FuelId) : nullptr;
    if (!d || !e) return;
    const QString unit = row->Value(colAnnualDemandUnit).toString();
    if (d->DemandInputType() == ditNormal) {
        if (!DemandUnitTexts(FEnergyTypeDM->EnergyUnits()).contains(unit)) {
            Grid()->Model()->SetValue(row, colAnnualDemandUnit, e->GetUnitName());
            // Registering the cell makes ApplyNodeToData store the replaced unit just as if it had
            // been typed.
            ChangedCells().AddRowCol(row->AbsoluteIndex, colAnnualDemandUnit, row);
        }
    } else if (!DemandUnitTexts(FEnergyTypeDM->PowerUnits()).contains(unit)) {
        Grid()->Model()->SetValue(row, colAnnualDemandUnit, e->PowerUnitStr());
        ChangedCells().AddRowCol(row->AbsoluteIndex, colAnnualDemandUnit, row);
    }
    Grid()->viewport()->update();
    UpdateControls();
}

// Selects the module's resource from the text in the cell, not from the demand, so a resource
// chosen but not yet applied already counts. For an unknown name the module keeps its earlier
// selection.
void TKXDataOverviewDemandsForm::FocusedRowChanged()
{
    TKXOverviewRow* row = Grid()->FocusedRow();
    if (!DemandOf(row)) return;
    if (const TFuels* f = DemandGridFuelNamed(row->Value(colType).toString())) FEnergyTypeDM->SelectEnergyType(f->UniqueID());
}

}  // namespace kx
