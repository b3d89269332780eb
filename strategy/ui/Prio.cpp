/*
 * Edits one market: its resource, kind, price series or tariff periods, CO2 factors, limits and
 * dependencies on other markets. GetData loads the item into the controls, with
 * TMarketTypeEditingFrame handling the part that depends on the kind, and StoreInto is the single
 * way back. StoreInto writes either to the item, when SetData saves, or to the working copy
 * FMylocData, when the input is checked or charted before it is saved. Formulas are stored with a
 * tab as decimal mark and pass through FormulaToEdit and FormulaFromEdit on the way in and out.
 * Saving a spot market can also rewrite the prices of payments that refer to it.
 */
#include "strategy/ui/Prio.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/kALODataModule.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "editors/ui/FuelBase.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/ToolTipPopup.h"
#include "formula/FunctionList.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/MarketsCalc.h"
#include "sites/SitesDataCalc.h"
#include "strategy/ui/MarketBaseForm.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/CycleGeneratorFrm.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QTime>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// Asked afresh on each call, but the kind selector asks just once, in the frame's constructor. Its
// regulation entries therefore follow the module's state at the time the frame was built.
bool MarketModule()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->MarketModuleSelected();
}

// The static empty list lets the function return a reference even when the unit list is not found;
// the combo then gets no units from it.
const TUnitSelectionList& MassUnitList()
{
    static const TUnitSelectionList none{QStringLiteral("cboMassRep"), {}};
    const TUnitSelectionList* l = kAloDM().UnitItem(QStringLiteral("cboMassRep"));
    return l ? *l : none;
}

// "(No time series attached)" and every series of the external conditions, each name
// once, with its unique id.
void FillSeriesCombo(QComboBox* Combo)
{
    // Clearing and adding entries moves the current index. Without the block each refill would run
    // SpotPricesChanged on a half-filled list.
    const QSignalBlocker block(Combo);
    Combo->clear();
    // This entry has to stay at index 0: SelectById falls back to that index and ChosenId reads it
    // as no series.
    Combo->addItem(QLatin1String(NoSeriesText), 0u);
    // The first series of a name supplies the id; later ones with exactly the same name are
    // skipped.
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
            if (TExtCondWeather* w = ext->GetWeather(i))
                if (Combo->findText(w->GetDataName()) < 0) Combo->addItem(w->GetDataName(), w->UniqueID());
}

// Id 0 and an id that is not in the list both select index 0, the entry for no series.
void SelectById(QComboBox* Combo, uint32_t Id)
{
    const int at = Id ? Combo->findData(Id) : -1;
    Combo->setCurrentIndex(at >= 0 ? at : 0);
}

// Index 0 (no series) and index -1 (nothing selected) both give 0, so callers need to test for one
// value only.
uint32_t ChosenId(const QComboBox* Combo)
{
    return Combo->currentIndex() > 0 ? Combo->currentData().toUInt() : 0;
}

TFuels* FuelOf(uint32_t Id)
{
    TFuelDataCalc* calc = GetFuelDataCalc();
    return calc ? calc->GetDataUID(Id) : nullptr;
}

// The wholesale markets other than the one edited (name and unique id).
QList<std::pair<QString, uint32_t>> OtherWholesaleMarkets(const TPriorityPeriods* Own)
{
    // A market is left out when it shares either the id or the name with Own, so a market can't be
    // made to depend on itself. With Own null every wholesale market is listed.
    QList<std::pair<QString, uint32_t>> out;
    IMarketsCalc* calc = GetMarketsCalc();
    if (!calc) return out;
    for (int32_t i = 0; i < calc->GetMarketCount(mmtWholesale); ++i)
        if (TPriorityPeriods* m = calc->GetData(mmtWholesale, i))
            if (!Own || (m->UniqueID() != Own->UniqueID() && m->GetDataName() != Own->GetDataName()))
                out.append({m->GetDataName(), m->UniqueID()});
    return out;
}

void FillDependencyList(QListWidget* List, const QList<std::pair<QString, uint32_t>>& Markets, const TLongWordAr& Ids)
{
    // TPrio takes itemChanged as a change made by the user. Without the block, loading a market
    // would already mark its dependencies as changed.
    const QSignalBlocker block(List);
    List->clear();
    for (const auto& [name, id] : Markets) {
        auto* it = new QListWidgetItem(name, List);
        it->setData(Qt::UserRole, id);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        bool checked = false;
        // An id of 0 is an empty slot and never ticks a row, not even one whose own id is 0.
        for (int32_t i = 0; i < Ids.Count(); ++i)
            if (Ids.GetItem(i) != 0 && Ids.GetItem(i) == id) checked = true;
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void StoreDependencies(const QListWidget* List, TLongWordAr& Ids)
{
    // Ids is rebuilt from the ticked rows in list order, so its earlier contents and order are
    // lost. With nothing ticked it stays empty.
    Ids.Clear();
    std::vector<uint32_t> chosen;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked) chosen.push_back(List->item(i)->data(Qt::UserRole).toUInt());
    if (chosen.empty()) return;
    Ids.SetCount(int32_t(chosen.size()));
    for (size_t i = 0; i < chosen.size(); ++i) Ids.SetItem(int32_t(i), chosen[i]);
}

QLineEdit* FormulaEdit(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setProperty("tag", FormulaFieldTag);
    return e;
}

}  // namespace

// With a comma as the local decimal mark, a stored "1<tab>5" is shown as "1,5". The stored form
// holds no local mark, so it reads the same under other regional settings.
QString FormulaToEdit(const QString& Stored)
{
    QString s = Stored;
    return s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// The reverse of FormulaToEdit. Each occurrence of the local decimal mark becomes a tab, wherever
// it stands in the formula, so text from an edit field must pass through here once before it is
// stored.
QString FormulaFromEdit(const QString& Shown)
{
    QString s = Shown;
    return s.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'), Qt::CaseInsensitive);
}

// Looks for "(" directly followed by the name, ignoring case, and accepts a hit only where the
// name ends. For the market "Spot", "f(Spot)" matches because ")" follows. "f(Spot A)" does not:
// the blank is skipped and the letter A means a longer name. After such a miss the search goes on,
// so a later "(Spot)" in the same formula still counts.
bool FormulaNamesMarket(const QString& Formula, const QString& MarketName)
{
    if (MarketName.isEmpty()) return false;
    const QString needle = QLatin1Char('(') + MarketName;
    for (qsizetype at = Formula.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = Formula.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
        qsizetype next = at + needle.size();
        while (next < Formula.size() && Formula[next].isSpace()) ++next;
        // The name ends here unless a further name character follows.
        if (next >= Formula.size()) return true;
        const QChar c = Formula[next];
        if (!c.isLetterOrNumber() && c != QLatin1Char('_')) return true;
    }
    return false;
}

// Gives the payments that name this market the price formula of its settlement series; a series
// with the symbol "DA" yields "DA(_)". Market must already hold its new series id, so this runs
// after the frame has stored it. Without a known series nothing is changed.
void RepointMarketPayments(const TPriorityPeriods& Market)
{
    TKVMain* alt = CurrentKVMain();
    TKVSubData* eco = alt ? alt->SubDataById(800) : nullptr;
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* series = ext ? ext->GetWeatherUID(Market.ExternID()) : nullptr;
    if (!eco || !series) return;
    const QString price = series->Symbol() + QStringLiteral("(_)");
    // A std::function because the lambda calls itself by name to go down the tree.
    std::function<void(TKVSubData&)> walk = [&](TKVSubData& N) {
        for (int32_t i = 0; i < N.SubData().Count(); ++i) {
            TKVSubData& child = N.SubData().Items(i);
            auto* pay = dynamic_cast<TEconomyData*>(child.BaseData());
            // A node that holds no payment data is treated as a folder and searched further.
            if (!pay) {
                walk(child);
                continue;
            }
            // Only group types are searched for children, and only plain payments are rewritten. A
            // payment must also have its pool flag set and name the market in its selection
            // formula.
            const TPaymentType t = pay->PaymentType();
            if (t == ptPaymentGroup || t == ptEnvironmentGroup) walk(child);
            if ((t == ptPayment || t == ptEnvironment) && pay->PoolFlag() &&
                FormulaNamesMarket(pay->PaymentSelectFormular(), Market.GetDataName()))
                pay->SetPriceAsTSString(price);
        }
    };
    // At most the first two branches below the node are searched; the minimum keeps the index
    // valid when there are fewer.
    for (int32_t i = 0; i < std::min<int32_t>(2, eco->SubData().Count()); ++i) walk(eco->SubData().Items(i));
}

// --- the market-kind frame -------------------------------------------------------------------------

TMarketTypeEditingFrame::TMarketTypeEditingFrame(QWidget* Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("MarketTypeEditingFrame"));
    auto* l = new QVBoxLayout(this);
    auto* top = new QFormLayout();
    cboMarketTypes = new QComboBox(this);
    cboMarketTypes->setObjectName(QStringLiteral("cboMarketTypes"));
    top->addRow(QStringLiteral("Market type : "), cboMarketTypes);
    l->addLayout(top);
    pcMarket = new QStackedWidget(this);
    pcMarket->setObjectName(QStringLiteral("pcMarket"));
    // One page per family of kinds: empty, price series, and tariff periods. SelectPage chooses
    // between them.
    tsEmpty = new QWidget(pcMarket);
    tsSpot = new QWidget(pcMarket);
    tsTariff = new QWidget(pcMarket);
    pcMarket->addWidget(tsEmpty);
    pcMarket->addWidget(tsSpot);
    pcMarket->addWidget(tsTariff);
    l->addWidget(pcMarket, 1);

    auto* sl = new QVBoxLayout(tsSpot);
    gbSpotPrices = new QGroupBox(QStringLiteral("Settlement prices "), tsSpot);
    cbSpotPrices = new QComboBox(gbSpotPrices);
    cbSpotPrices->setObjectName(QStringLiteral("cbSpotPrices"));
    (new QVBoxLayout(gbSpotPrices))->addWidget(cbSpotPrices);
    gbPrognosis = new QGroupBox(QStringLiteral("Planning prices for operation (prognosis) "), tsSpot);
    cbPrognosis = new QComboBox(gbPrognosis);
    cbPrognosis->setObjectName(QStringLiteral("cbPrognosis"));
    (new QVBoxLayout(gbPrognosis))->addWidget(cbPrognosis);
    gbAdvanced = new QGroupBox(tsSpot);
    auto* al = new QFormLayout(gbAdvanced);
    edGateClosure = new QTimeEdit(gbAdvanced);
    edGateClosure->setObjectName(QStringLiteral("edGateClosure"));
    edGateClosure->setDisplayFormat(QStringLiteral("HH:mm"));
    cbTimeIntervalOfMarket = new QComboBox(gbAdvanced);
    cbTimeIntervalOfMarket->setObjectName(QStringLiteral("cbTimeIntervalOfMarket"));
    cbTimeIntervalOfMarket->addItem(QStringLiteral("30 ") + QStringLiteral("Minutes"), 30);
    cbTimeIntervalOfMarket->addItem(QStringLiteral("60 ") + QStringLiteral("Hour"), 60);
    al->addRow(QStringLiteral("Gate closure"), edGateClosure);
    al->addRow(QStringLiteral("Market time step"), cbTimeIntervalOfMarket);
    sl->addWidget(gbSpotPrices);
    sl->addWidget(gbPrognosis);
    sl->addWidget(gbAdvanced);
    sl->addStretch(1);

    FCycleGeneratorFrame = new TCycleGeneratorFrame(tsTariff);
    (new QVBoxLayout(tsTariff))->addWidget(FCycleGeneratorFrame);

    // Each entry carries its kind as item data. The user-defined kinds have no entry, which
    // SetupData has to handle.
    cboMarketTypes->addItem(QStringLiteral("Fixed Tariffs"), int(mtFixedTariffsAuto));
    cboMarketTypes->addItem(QStringLiteral("Day-ahead market, marginal price"), int(mtSpotMarketAuto));
    cboMarketTypes->addItem(QStringLiteral("Fuel market"), int(mtFuelMarket));
    if (MarketModule()) {
        // Both regulation entries carry mtNone, so findData can't tell them apart. SetupData and
        // MarketTypeChanged go by the entry's text instead, which must therefore stay the same
        // constant in all three places.
        cboMarketTypes->addItem(QLatin1String(UpwardRegulationText), int(mtNone));
        cboMarketTypes->addItem(QLatin1String(DownwardRegulationText), int(mtNone));
    }
    connect(cboMarketTypes, &QComboBox::currentIndexChanged, this, [this] {
        // Records that the user chose a kind, as opposed to the frame showing a stored one.
        // SetData relies on this to decide whether a kind without an entry may be replaced.
        if (!FSettingUp) FKindPicked = true;
        MarketTypeChanged();
    });
    connect(cbSpotPrices, &QComboBox::currentIndexChanged, this, [this] { SpotPricesChanged(); });
}

TMarketTypeEditingFrame::~TMarketTypeEditingFrame() = default;

// Tests the kinds held in the frame, not those of the item, so the advanced box follows the
// selector before anything is saved.
bool TMarketTypeEditingFrame::AdvancedShown() const
{
    return MarketModule() && FLocMainMarketType == mmtWholesale && IsSpotMarket(FLocMarketType);
}

void TMarketTypeEditingFrame::SetupData(TPriorityPeriods* Data)
{
    if (!Data) throw Exception(QStringLiteral("Incorrect data type passed to TMarketTypeEditingFrame"));
    FData = Data;
    // The frame is reused for each load, so a choice made for an earlier market must not count for
    // this one.
    FKindPicked = false;
    FLocMainMarketType = Data->MainMarketType();
    FLocMarketType = Data->MarketType();
    int at = -1;
    if (Data->MarketType() == mtNone && RegulationKind())
        at = cboMarketTypes->findText(QLatin1String(FLocMainMarketType == mmtRegPowerUp ? UpwardRegulationText
                                                                                         : DownwardRegulationText));
    else if (Data->MarketType() != mtNone)
        at = cboMarketTypes->findData(int(Data->MarketType()));
    // Has to be noted before the fallback below. For mtSpotMarketUserDef the search gives -1, so
    // the flag becomes true, and only then is the mtSpotMarketAuto entry selected for display. Set
    // after the fallback, the flag would be false and saving would change the kind to
    // mtSpotMarketAuto.
    FKindWithoutEntry = at < 0;
    // The kinds the strategy gives markets while it is user defined show the entry of
    // their family; they keep their own kind unless the user picks an entry.
    if (at < 0 && IsSpotMarket(Data->MarketType())) at = cboMarketTypes->findData(int(mtSpotMarketAuto));
    else if (at < 0 && IsFixedTariffMarket(Data->MarketType())) at = cboMarketTypes->findData(int(mtFixedTariffsAuto));
    FSettingUp = true;
    {
        // A kind without an entry of its own keeps its kind until one is picked.
        const QSignalBlocker block(cboMarketTypes);
        cboMarketTypes->setCurrentIndex(at);
    }
    FSettingUp = false;
    // The selector's signal was blocked, so the page and the owner's callback, which
    // MarketTypeChanged would otherwise take care of, are run here.
    SelectPage();
    if (FOnMarketTypeChanged) FOnMarketTypeChanged(this);
}

// Changes just the frame's local kinds; the market itself gets them in SetData. An empty selection
// is ignored, so the last kinds stay.
void TMarketTypeEditingFrame::MarketTypeChanged()
{
    if (cboMarketTypes->currentIndex() < 0) return;
    const auto kind = TMarketType(cboMarketTypes->currentData().toInt());
    // With the module, an entry of mtNone stands for a regulation market and its text decides the
    // direction. Without the module, mtNone leaves the main kind as it was.
    if (MarketModule()) {
        if (kind != mtNone)
            FLocMainMarketType = mmtWholesale;
        else
            FLocMainMarketType =
                cboMarketTypes->currentText() == QLatin1String(UpwardRegulationText) ? mmtRegPowerUp : mmtRegPowerDown;
    } else if (kind != mtNone) {
        FLocMainMarketType = mmtWholesale;
    }
    FLocMarketType = kind;
    SelectPage();
    if (FOnMarketTypeChanged) FOnMarketTypeChanged(this);
}

// mtNone shares the price page with the spot kinds, since regulation markets use two series as
// well. Kinds of neither family, such as mtFuelMarket, get the empty page. The chosen page is
// refilled from the stored market each time, so choices made on it but not saved are replaced when
// the kind changes.
void TMarketTypeEditingFrame::SelectPage()
{
    if (FLocMarketType == mtNone || IsSpotMarket(FLocMarketType)) {
        pcMarket->setCurrentWidget(tsSpot);
        FillSpotPage();
    } else if (IsFixedTariffMarket(FLocMarketType)) {
        pcMarket->setCurrentWidget(tsTariff);
        FillTariffPage();
    } else {
        pcMarket->setCurrentWidget(tsEmpty);
    }
}

void TMarketTypeEditingFrame::FillSpotPage()
{
    FillSeriesCombo(cbSpotPrices);
    FillSeriesCombo(cbPrognosis);
    if (FData) {
        // Blocked so that the planning series is not looked up here as well; the explicit call
        // below does it once, also when the selected index did not change.
        const QSignalBlocker block(cbSpotPrices);
        SelectById(cbSpotPrices, FData->ExternID());
    }
    SpotPricesChanged();
    // Must follow SpotPricesChanged, which selects the prognosis of the price series. A regulation
    // market uses the second box for its own regulation series, so that selection is overwritten
    // here.
    if (FData && RegulationKind()) {
        SelectById(cbPrognosis, FData->RegulationID());
        gbSpotPrices->setTitle(QStringLiteral("Time series with balancing prices"));
        gbPrognosis->setTitle(QStringLiteral("Time series indicating regulation"));
    } else {
        gbSpotPrices->setTitle(QStringLiteral("Settlement prices "));
        gbPrognosis->setTitle(QStringLiteral("Planning prices for operation (prognosis)"));
    }
    const bool advanced = AdvancedShown();
    gbAdvanced->setVisible(advanced);
    if (advanced && FData) {
        // The time of day is the fractional part of the value. A stored 0.5 gives 0.5 * 86400 =
        // 43200 seconds, shown as 12:00. Adding 0.5 before the cut to int rounds to the nearest
        // second, so a fraction that falls just short of a minute does not show the minute before.
        double secs = (FData->GateClosure() - std::floor(FData->GateClosure())) * 86400.0;
        edGateClosure->setTime(QTime(0, 0).addSecs(int(secs + 0.5)));
        // An interval that is neither 30 nor 60 is not found and gives index -1, which shows the
        // placeholder. SetData then leaves the stored minutes alone.
        const int at = cbTimeIntervalOfMarket->findData(FData->TimeIntervalOfMarketMinutes());
        cbTimeIntervalOfMarket->setCurrentIndex(at);
        cbTimeIntervalOfMarket->setPlaceholderText(QStringLiteral("(not selected)"));
    }
}

// The planning series is taken from the chosen price series, so picking another price series
// replaces the choice in the second box. With no price series chosen, the second box is left as it
// is.
void TMarketTypeEditingFrame::SpotPricesChanged()
{
    if (cbSpotPrices->currentIndex() <= 0) return;
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* w = ext ? ext->GetWeatherUID(ChosenId(cbSpotPrices)) : nullptr;
    SelectById(cbPrognosis, w ? w->PrognosisID() : 0);
}

void TMarketTypeEditingFrame::FillTariffPage()
{
    // Collects the period names used by the other wholesale markets, each once, and hands them to
    // the period editor as names to exclude. The edited market is skipped by id, as its own names
    // have to stay usable.
    FExcludePeriodNames.clear();
    if (IMarketsCalc* calc = GetMarketsCalc())
        for (int32_t i = 0; i < calc->GetMarketCount(mmtWholesale); ++i)
            if (TPriorityPeriods* m = calc->GetData(mmtWholesale, i))
                if (!FData || m->UniqueID() != FData->UniqueID())
                    for (const QString& n : m->PeriodNames())
                        if (!n.isEmpty() && !FExcludePeriodNames.contains(n)) FExcludePeriodNames << n;
    if (FData)
        FCycleGeneratorFrame->getData(QStringLiteral("Tariff element name"), FData->Periods(), FData->PeriodNames(),
                                      nullptr, &FExcludePeriodNames);
}

void TMarketTypeEditingFrame::SetData(TPriorityPeriods& Data)
{
    // A kind the selector has no entry for stays as it is unless the user picked one.
    const bool keep = !FKindPicked && FKindWithoutEntry;
    // When kept, a market with mtFixedTariffsUserDef is shown under the mtFixedTariffsAuto entry
    // but saved with its old kind. Picking an entry replaces both kinds together.
    if (!keep) {
        Data.SetMarketType(FLocMarketType);
        Data.SetMainMarketType(FLocMainMarketType);
    }
    // Read back from the market because it may have kept its own kind; the branches below must
    // follow what is really stored.
    const TMarketType kind = Data.MarketType();
    // The page test makes sure the period editor was filled for this market before its contents
    // overwrite the stored periods.
    if (IsFixedTariffMarket(kind) && pcMarket->currentWidget() == tsTariff) {
        TPrioTypeColl periods;
        QStringList names;
        bool changed = false;
        FCycleGeneratorFrame->SetData(periods, names, nullptr, int32_t(Data.UniqueID()), changed);
        Data.SetPeriods(periods);
        Data.SetPeriodNames(names);
        // The flag is only raised here, never lowered, so a change noted earlier is not lost.
        if (changed) Data.SetCalcChanged(true);
    } else if (IsSpotMarket(kind) || (kind == mtNone && (Data.MainMarketType() == mmtRegPowerUp ||
                                                         Data.MainMarketType() == mmtRegPowerDown))) {
        // Balancing markets keep their two series too: their check asks for the settlement one.
        const uint32_t settle = ChosenId(cbSpotPrices), plan = ChosenId(cbPrognosis);
        const bool regulation = Data.MainMarketType() == mmtRegPowerUp || Data.MainMarketType() == mmtRegPowerDown;
        // The branch for regulation markets accepts a missing second series, while a spot market
        // needs both. With a price series but no planning series, a spot market keeps its earlier
        // series id.
        if (!settle) {
            // "(No time series attached)" is kept as chosen; the data check names what the
            // market then lacks.
            Data.SetExternID(0);
        } else if (plan || regulation) {
            Data.SetExternID(settle);
            if (regulation) {
                Data.SetRegulationID(plan);
            } else if (TExtCondCalc* ext = GetExtCondCalc()) {
                // For a spot market the planning series is stored on the price series, not on the
                // market, so other markets that use the same price series see it too. A regulation
                // market keeps its second series itself.
                if (TExtCondWeather* w = ext->GetWeatherUID(settle)) w->SetPrognosisID(plan);
            }
        }
        if (AdvancedShown()) {
            const QTime t = edGateClosure->time();
            // Stored as a fraction of a day: 12:30 gives (12 * 60 + 30) / 1440 = 750 / 1440, about
            // 0.5208. FillSpotPage turns it back.
            Data.SetGateClosure(TDateTime((t.hour() * 60 + t.minute()) / 1440.0));
            if (cbTimeIntervalOfMarket->currentIndex() >= 0)
                Data.SetTimeIntervalOfMarketMinutes(cbTimeIntervalOfMarket->currentData().toInt());
        }
    }
}

// --- the market editor -------------------------------------------------------------------------------

TPrio::TPrio(QWidget* parent) : TKVBaseSiteForm(parent), FMylocData(std::make_unique<TPriorityPeriods>())
{
    setObjectName(QStringLiteral("Prio"));
    paTopPanel->show();
    paColorBase->show();
    FNewLevel = false;
    DefName = QStringLiteral("Market");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TPrio");
    DefDataClassName = QStringLiteral("TPriorityPeriods");
    FileExt = QStringLiteral("pop");
    ShowAsGraphicsEnabled = ShowAsDurationCurveEnabled = ShowAsCarpetsEnabled = true;
    ShowFunctionListEnabled = true;

    auto* body = new QVBoxLayout();
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(body, 1);
    auto* res = new QFormLayout();
    cboEnergyTypes = new QComboBox(gboxBase);
    cboEnergyTypes->setObjectName(QStringLiteral("cboEnergyTypes"));
    cboEnergyTypes->setPlaceholderText(QStringLiteral("None selected"));
    res->addRow(QStringLiteral("Resource:"), cboEnergyTypes);
    body->addLayout(res);

    gbMarketdef = new QGroupBox(gboxBase);
    gbMarketdef->setObjectName(QStringLiteral("gbMarketdef"));
    FMarketTypeEditingFrame = new TMarketTypeEditingFrame(gbMarketdef);
    (new QVBoxLayout(gbMarketdef))->addWidget(FMarketTypeEditingFrame);
    // The frame does not know its owner; the callback lets this window switch its chart views when
    // the kind changes.
    FMarketTypeEditingFrame->FOnMarketTypeChanged = [this](QObject*) { MarketTypeChangedHandler(); };
    body->addWidget(gbMarketdef, 1);

    auto* co2 = new QGroupBox(gboxBase);
    auto* cl = new QGridLayout(co2);
    cbxCo2EmissionFactor = new QCheckBox(QStringLiteral("CO2 emission factor for import"), co2);
    cbxCo2EmissionFactor->setObjectName(QStringLiteral("cbxCo2EmissionFactor"));
    teCO2ImportFactor = FormulaEdit(co2, "teCO2ImportFactor");
    cboCO2MassUnit = new QComboBox(co2);
    cboCO2MassUnit->setObjectName(QStringLiteral("cboCO2MassUnit"));
    laSlash = new QLabel(QStringLiteral("/"), co2);
    cboCO2perEnergy = new QComboBox(co2);
    cboCO2perEnergy->setObjectName(QStringLiteral("cboCO2perEnergy"));
    laCO2Export = new QLabel(QStringLiteral("Replaced CO2 emission factor for export"), co2);
    teCO2ExportFactor = FormulaEdit(co2, "teCO2ExportFactor");
    cl->addWidget(cbxCo2EmissionFactor, 0, 0);
    cl->addWidget(teCO2ImportFactor, 0, 1);
    cl->addWidget(cboCO2MassUnit, 0, 2);
    cl->addWidget(laSlash, 0, 3);
    cl->addWidget(cboCO2perEnergy, 0, 4);
    cl->addWidget(laCO2Export, 1, 0);
    cl->addWidget(teCO2ExportFactor, 1, 1);
    body->addWidget(co2);

    auto* restr = new QGroupBox(gboxBase);
    auto* rl = new QVBoxLayout(restr);
    cbMarketRestrictions = new QCheckBox(QStringLiteral("Market Restrictions"), restr);
    cbMarketRestrictions->setObjectName(QStringLiteral("cbMarketRestrictions"));
    rl->addWidget(cbMarketRestrictions);
    cbMarketRestrictObjects = new QWidget(restr);
    auto* rg = new QGridLayout(cbMarketRestrictObjects);
    teMaxExportCapacity = FormulaEdit(cbMarketRestrictObjects, "teMaxExportCapacity");
    cbMaxExportPU = new QComboBox(cbMarketRestrictObjects);
    cbMaxExportPU->setObjectName(QStringLiteral("cbMaxExportPU"));
    teMaxImportCapacity = FormulaEdit(cbMarketRestrictObjects, "teMaxImportCapacity");
    cbMaxImportPU = new QComboBox(cbMarketRestrictObjects);
    cbMaxImportPU->setObjectName(QStringLiteral("cbMaxImportPU"));
    rg->addWidget(new QLabel(QStringLiteral("Max Export  Capacity"), cbMarketRestrictObjects), 0, 0);
    rg->addWidget(teMaxExportCapacity, 0, 1);
    rg->addWidget(cbMaxExportPU, 0, 2);
    rg->addWidget(new QLabel(QStringLiteral("Max Import Capacity"), cbMarketRestrictObjects), 1, 0);
    rg->addWidget(teMaxImportCapacity, 1, 1);
    rg->addWidget(cbMaxImportPU, 1, 2);
    rl->addWidget(cbMarketRestrictObjects);
    cbOperationDependencies = new QCheckBox(QStringLiteral("Operation dependent on other markets"), restr);
    cbOperationDependencies->setObjectName(QStringLiteral("cbOperationDependencies"));
    rl->addWidget(cbOperationDependencies);
    paDependencies = new QWidget(restr);
    auto* dl = new QFormLayout(paDependencies);
    ccbImportRestrictingMarkets = new QListWidget(paDependencies);
    ccbImportRestrictingMarkets->setObjectName(QStringLiteral("ccbImportRestrictingMarkets"));
    ccbExportRestrictingMarkets = new QListWidget(paDependencies);
    ccbExportRestrictingMarkets->setObjectName(QStringLiteral("ccbExportRestrictingMarkets"));
    for (QListWidget* l : {ccbImportRestrictingMarkets, ccbExportRestrictingMarkets}) l->setMaximumHeight(70);
    dl->addRow(QStringLiteral("- Import not allowed when participation on :"), ccbImportRestrictingMarkets);
    dl->addRow(QStringLiteral("- Export not allowed when participation on :"), ccbExportRestrictingMarkets);
    rl->addWidget(paDependencies);
    cbPreventSimultaneousOperation = new QCheckBox(QStringLiteral("Prevent simultaneous market import-export"), restr);
    cbPreventSimultaneousOperation->setObjectName(QStringLiteral("cbPreventSimultaneousOperation"));
    // The information image beside the check box opens a bubble with the explanation.
    auto* simulRow = new QHBoxLayout();
    simulRow->addWidget(cbPreventSimultaneousOperation);
    btInfoPreventSimul = new QToolButton(restr);
    btInfoPreventSimul->setObjectName(QStringLiteral("btInfoPreventSimul"));
    btInfoPreventSimul->setAutoRaise(true);
    btInfoPreventSimul->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    simulRow->addWidget(btInfoPreventSimul);
    simulRow->addStretch(1);
    AttachToolTipPopup(btInfoPreventSimul, cbPreventSimultaneousOperation->text(),
                       QLatin1String(PreventSimultaneousHelpText), 400);
    rl->addLayout(simulRow);
    body->addWidget(restr);

    // Registers the four formula fields with the function list group for markets.
    AddFunctionEdits({TFunctionEdit::Create(flMarket, teMaxExportCapacity),
                      TFunctionEdit::Create(flMarket, teMaxImportCapacity),
                      TFunctionEdit::Create(flMarket, teCO2ImportFactor),
                      TFunctionEdit::Create(flMarket, teCO2ExportFactor)});

    // The module ties the unit boxes to the resource box, so the boxes have to exist before they
    // are registered and linked here.
    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    FEnergyTypeDM->OnEnergyTypeChanged = [this](uint32_t Id) { EnergyTypeChanged(Id); };
    FEnergyTypeDM->RegisterEnergyTypeCombo(cboEnergyTypes);
    FEnergyTypeDM->LinkPowerCombo(std::vector<QComboBox*>{cbMaxExportPU, cbMaxImportPU});
    FEnergyTypeDM->LinkEnergyCombo(cboCO2perEnergy);

    // toggled is emitted only when the state really changes. GetData therefore also sets the
    // visibility itself, or loading a market with the same state as the box would leave the
    // controls as they were.
    connect(cbMarketRestrictions, &QCheckBox::toggled, cbMarketRestrictObjects, &QWidget::setVisible);
    connect(cbOperationDependencies, &QCheckBox::toggled, paDependencies, &QWidget::setVisible);
    connect(cbxCo2EmissionFactor, &QCheckBox::toggled, this, [this] { ShowCO2Controls(); });
    // Raised by ticks of the user; FillDependencyList blocks the signal while it fills the lists.
    // StoreInto turns the flag into a calculation change.
    for (QListWidget* l : {ccbImportRestrictingMarkets, ccbExportRestrictingMarkets})
        connect(l, &QListWidget::itemChanged, this, [this] { FRestrictingMarketsChanged = true; });
}

TPrio::~TPrio() = default;

void TPrio::ShowCO2Controls()
{
    const bool on = cbxCo2EmissionFactor->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{teCO2ImportFactor, teCO2ExportFactor, cboCO2MassUnit,
                                                      cboCO2perEnergy, laCO2Export, laSlash})
        w->setVisible(on);
}

// Loads the item in an order that matters: the resource is selected before the units, since the
// unit boxes are linked to it, and the working copy is taken from the item at the end.
void TPrio::GetData()
{
    TKVBaseSiteForm::GetData();
    auto* item = dynamic_cast<TPriorityPeriods*>(Data());
    if (!item) return;
    // Passes the item's own resource along before it is selected further down.
    FEnergyTypeDM->AllowMarketLegal(item->FuelId());
    FMarketTypeEditingFrame->SetupData(item);
    {
        const QSignalBlocker block(cboCO2MassUnit);
        cboCO2MassUnit->clear();
        InitUnitComboBox(cboCO2MassUnit, MassUnitList(), item->muCO2Str());
    }
    teCO2ImportFactor->setText(FormulaToEdit(item->CO2ImportFactorEx()));
    teCO2ExportFactor->setText(FormulaToEdit(item->CO2ExportFactorEx()));
    cbxCo2EmissionFactor->setChecked(item->ShowCO2Factor());
    ShowCO2Controls();
    cbMarketRestrictions->setChecked(item->IsMarketRestrictionsPresent());
    cbMarketRestrictObjects->setVisible(item->IsMarketRestrictionsPresent());
    FEnergyTypeDM->SelectEnergyType(item->FuelId());
    // Matches without regard to case. A unit that the resource's list lacks leaves the selection
    // as it is instead of clearing the box.
    auto pick = [](QComboBox* C, const QString& T) {
        const int at = C->findText(T, Qt::MatchFixedString);
        if (at >= 0) C->setCurrentIndex(at);
    };
    pick(cbMaxExportPU, item->puMaxExportCapacityAsStr());
    pick(cbMaxImportPU, item->puMaxImportCapacityAsStr());
    pick(cboCO2perEnergy, item->euCO2perEnergyStr());
    // Called directly so that the site choice and top panel are updated even when selecting the
    // resource raised no change.
    EnergyTypeChanged(item->FuelId());
    teMaxExportCapacity->setText(FormulaToEdit(item->MaxExportCapacityEX()));
    teMaxImportCapacity->setText(FormulaToEdit(item->MaxImportCapacityEX()));
    cbPreventSimultaneousOperation->setChecked(item->PreventSimultaneousOperation());
    // Both lists offer the same markets; they differ in which ids are ticked.
    const auto others = OtherWholesaleMarkets(item);
    FillDependencyList(ccbImportRestrictingMarkets, others, item->ImportDependsOnMarkets());
    FillDependencyList(ccbExportRestrictingMarkets, others, item->ExportDependsOnMarkets());
    cbOperationDependencies->setChecked(item->OperationDependenciesFlag());
    paDependencies->setVisible(item->OperationDependenciesFlag());
    FMylocData->Assign(*item);
    // The working copy gets the fixed id 1 after each Assign, so that it does not carry the id of
    // the real item.
    FMylocData->SetUniqueID(1);
}

// A site is offered only for a resource with restricted transmission. If the item's site is not
// among the known ones, the first known site is proposed, or 0 when there are none. This affects
// the panel only; the item gets its site in PostSetData.
void TPrio::EnergyTypeChanged(uint32_t FuelId)
{
    auto* item = dynamic_cast<TPriorityPeriods*>(Data());
    if (!item) return;
    const TFuels* fuel = FuelOf(FuelId);
    const bool siteShown = fuel && fuel->RestrictedTransmission();
    uint32_t site = item->GetSiteID();
    if (siteShown) {
        bool known = false;
        // The hook may be unset, in which case the site id is passed on as stored.
        if (const auto& names = BaseFormHooks().SiteNames; names)
            for (const auto& [n, id] : names()) known = known || id == site;
        if (!known && BaseFormHooks().SiteNames) {
            const auto names = BaseFormHooks().SiteNames();
            site = names.isEmpty() ? 0 : names.first().second;
        }
    }
    TopPanelUpDate(site, siteShown, true);
}

// A fuel market has no chart views here, so all three are switched off. The hook then lets the
// surrounding window follow, if it is set.
void TPrio::MarketTypeChangedHandler()
{
    const bool views = FMarketTypeEditingFrame->LocMarketType() != mtFuelMarket;
    ShowAsGraphicsEnabled = ShowAsDurationCurveEnabled = ShowAsCarpetsEnabled = views;
    if (UpdateParentControls) UpdateParentControls();
}

// Moves the input into X, which is the real item or the working copy. IsItem must be true for the
// real item only, because it allows the payments in the economy data to be rewritten.
void TPrio::StoreInto(TPriorityPeriods& X, bool IsItem)
{
    if (paColorBase->isVisible()) {
        const QColor c = ccbColor->currentData().value<QColor>();
        // Packs the colour with red in the low byte. Red 255, green 128, blue 0 gives 255 + 128 *
        // 256 = 33023.
        if (c.isValid()) X.SetColor(c.red() | (c.green() << 8) | (c.blue() << 16));
    }
    X.SetmuCO2Str(SetConvAbbrev(cboCO2MassUnit, cboCO2MassUnit->currentText()));
    X.SetCO2ImportFactorEx(FormulaFromEdit(teCO2ImportFactor->text()));
    X.SetCO2ExportFactorEx(FormulaFromEdit(teCO2ExportFactor->text()));
    X.SeteuCO2perEnergyStr(cboCO2perEnergy->currentText());
    X.SetShowCO2Factor(cbxCo2EmissionFactor->isChecked());
    // 0 means that no resource is selected; the market then keeps the one it has.
    if (const uint32_t fuel = FEnergyTypeDM->SelectedFuelId()) X.SetFuelId(fuel);
    // Has to come before the spot test at the end, which reads the kind stored by this call.
    FMarketTypeEditingFrame->SetData(X);
    X.SetIsMarketRestrictionsPresent(cbMarketRestrictions->isChecked());
    // With the box unticked the stored limits and units are not touched, so they are there again
    // when the box is ticked later.
    if (cbMarketRestrictions->isChecked()) {
        X.SetMaxExportCapacityEX(FormulaFromEdit(teMaxExportCapacity->text()));
        X.SetMaxImportCapacityEX(FormulaFromEdit(teMaxImportCapacity->text()));
        X.SetpuMaxExportCapacityAsStr(cbMaxExportPU->currentText());
        X.SetpuMaxImportCapacityAsStr(cbMaxImportPU->currentText());
    }
    X.SetPreventSimultaneousOperation(cbPreventSimultaneousOperation->isChecked());
    X.SetOperationDependencies(cbOperationDependencies->isChecked());
    // Cleared in any case, so unticking the dependency box also removes the stored ids, unlike the
    // limits above.
    X.ImportDependsOnMarkets().Clear();
    X.ExportDependsOnMarkets().Clear();
    if (cbOperationDependencies->isChecked()) {
        StoreDependencies(ccbImportRestrictingMarkets, X.ImportDependsOnMarkets());
        StoreDependencies(ccbExportRestrictingMarkets, X.ExportDependsOnMarkets());
    }
    // Has to stand before the next line, which repoints the payments only when a change of the
    // calculation has been noted.
    if (FRestrictingMarketsChanged) X.SetCalcChanged(true);
    if (IsItem && IsSpotMarket(X.MarketType()) && X.GetCalcChanged()) RepointMarketPayments(X);
}

void TPrio::SetData()
{
    TKVBaseSiteForm::SetData();
    // The base call can set this flag to stop the save; nothing is then written to the item.
    if (_Exit) return;
    auto* item = dynamic_cast<TPriorityPeriods*>(Data());
    if (!item) return;
    // The item's own PreSetData and PostSetData enclose the store. The form's PostSetData runs in
    // between because it reads the resource just stored and sets the site from it.
    item->PreSetData();
    StoreInto(*item, true);
    PostSetData();
    item->PostSetData();
}

// A site is kept only for a resource with restricted transmission in a project with at least two
// sites; with one site, or another resource, the id becomes 0. If a site is needed but none is
// selected, the item keeps its earlier one.
void TPrio::PostSetData()
{
    auto* item = dynamic_cast<TPriorityPeriods*>(Data());
    if (!item) return;
    const TFuels* fuel = FuelOf(item->FuelId());
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (fuel && fuel->RestrictedTransmission() && sites && sites->SiteCount() >= 2) {
        if (const uint32_t site = SetSiteID()) item->SetSiteID(site);
    } else {
        item->SetSiteID(0);
    }
}

bool TPrio::CheckDataBeforeClose()
{
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    auto* item = dynamic_cast<TPriorityPeriods*>(Data());
    if (!item) return true;
    // The check runs on the working copy; a refused close leaves the item as it was.
    FMylocData->Assign(*item);
    FMylocData->SetUniqueID(1);
    StoreInto(*FMylocData, false);
    // The working copy is used for one check after another, so messages of an earlier check are
    // cleared before GetStatus is asked.
    FMylocData->ErrorList().clear();
    // Applies only when the site box is on screen and the market has a resource. It is tested
    // before the data check, so a missing site is reported first.
    if (FMylocData->FuelId() != 0 && cboSites->isVisible() && SetSiteID() == 0) {
        ReportEventMessage(QStringLiteral("No site has been selected for the market"), etInfo);
        return false;
    }
    // Both conditions must hold: an error status without a message does not stop the window from
    // closing. Only the first message is shown.
    if (FMylocData->GetStatus() == stError && !FMylocData->ErrorList().isEmpty()) {
        ReportEventMessage(item->GetDataName() + QLatin1Char(' ') + FMylocData->ErrorList().first(), etError);
        return false;
    }
    return true;
}

// Charts the working copy, so the graph follows the input on screen while the item stays unsaved.
void TPrio::ShowAsGraphics()
{
    auto* item = dynamic_cast<TPriorityPeriods*>(Data());
    if (!item) return;
    FMylocData->Assign(*item);
    FMylocData->SetUniqueID(1);
    StoreInto(*FMylocData, false);
    ShowItemTimeSeriesGraph(FMylocData.get(), TChartType::ctLines);
}

void TPrio::ShowAsDurationCurve()
{
    if (Data()) ShowItemTimeSeriesGraph(Data(), TChartType::ctDurationCurve);
}

// Builds one array of values for the investigator from the input as shown. Tariff markets supply
// the index of their period group, spot markets their settlement prices; other kinds, such as
// mtFuelMarket, return without a window.
void TPrio::ShowAsCarpet()
{
    auto* item = dynamic_cast<TPriorityPeriods*>(Data());
    TExtCondCalc* ext = GetExtCondCalc();
    if (!item || !ext) return;
    FMylocData->Assign(*item);
    FMylocData->SetUniqueID(1);
    StoreInto(*FMylocData, false);
    const TEconomyDataCalc* economy = GetEconomyDataCalc();
    // With the currency "EUR" the unit reads "EUR/MWh"; without economy data just "/MWh" remains.
    const QString unit = (economy ? economy->GetCurrency() : QString()) + QStringLiteral("/MWh");
    TTimeValueAr values;
    const TMarketType kind = FMylocData->MarketType();
    if (kind == mtNone || kind == mtFlatRate || IsFixedTariffMarket(kind)) {
        // The tariff element index of every step of the calculation period, of the input as shown.
        FMylocData->UpdateInternal(ext->CalcStartTime(), ext->CalcEndTime());
        FMylocData->PriorityGroupNdxTV().ExtractArray(values);
    } else if (IsSpotMarket(kind)) {
        // An id of 0 and an id of a series that no longer exists are handled alike: the user gets
        // a message and no chart.
        TExtCondWeather* settlement = FMylocData->ExternID() ? ext->GetWeatherUID(FMylocData->ExternID()) : nullptr;
        if (!settlement) {
            axsMessageDlg(QStringLiteral("Not possible due to error in data"), mtInformation, {mbOK}, 0);
            return;
        }
        TTimeValue all;
        // Joins the years of the calculation into one series. A year without data is skipped and
        // adds no values.
        for (int32_t y = 0; y < ext->YearsInCalculation(); ++y)
            if (const TTimeValue* tv = settlement->GetACalcWeatherData(y)) all.AddTimeValue(*tv, nullptr);
        all.ExtractArray(values);
    } else {
        return;
    }
    ShowTimeSeriesInvestigator(item, values, unit, item->GetDataName(), QString(), QString());
}

void TPrio::ShowFunctionList()
{
    // Needs both a formula field that had the focus, as the target for the function, and the hook;
    // otherwise nothing happens.
    if (LastFocusedFormulaField() && BaseFormHooks().ShowFunctionList)
        BaseFormHooks().ShowFunctionList(LastFocusedFormulaField(), flMarket, Data());
}

void TPrio::CheckFormula()
{
    TKVBaseSiteForm::CheckFormula();
    QLineEdit* e = LastFocusedFormulaField();
    // Only the two capacity fields are tested here. The text is converted first, so the test sees
    // the formula with tabs, as it would be stored.
    if ((e == teMaxExportCapacity || e == teMaxImportCapacity) && BaseFormHooks().TestFormula)
        BaseFormHooks().TestFormula(FormulaFromEdit(e->text()), flMarket, Data());
}

void TPrio::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // With no default name the menu stays as the base has set it up.
    if (DefName.isEmpty()) return;
    MenuItem(QStringLiteral("Open1"))->setVisible(true);
    // Adding and copying are not offered from a single market. AddItem is disabled as well as
    // hidden.
    MenuItem(QStringLiteral("AddItem"))->setVisible(false);
    MenuItem(QStringLiteral("AddItem"))->setEnabled(false);
    MenuItem(QStringLiteral("CopyItem"))->setVisible(false);
}

void TPrio::LoadItemClick() { LoadMatchingItem(*this, QStringLiteral("TPrio")); }

void TPrio::FormShow()
{
    TKVBaseSiteForm::FormShow();
    // Cleared after the base call, so a window that is shown again starts without a remembered
    // text field.
    LastFocussedTextEdit = nullptr;
}

}  // namespace kx
