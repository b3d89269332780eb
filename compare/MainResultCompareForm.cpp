/*
 * Prints the energy conversion comparison with one value column per alternative. GetData starts
 * the printing, and ReportRowPrint sets up the page and calls the blocks in the order they appear.
 * A typical block first walks the alternatives to unite their items by unique id in a TUnited,
 * then reads each row through PerAlternative. The calculation objects are those of the current
 * alternative, so a read has to follow the MakeCurrent it belongs to. ValueRow and its wrappers
 * write the same texts to the page and to the copy table.
 */
#include "compare/MainResultCompareForm.h"

#include "compare/AlternativeMethods.h"

#include <cmath>

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoReportState.h"
#include "formula/KVCTimeValue.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "results/FuelImbalance.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageBaseData.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// Starts a cell. A row consists of a tab and its label, a tab and its unit, then a tab before each
// value, which matches the tab stops set in PageFrame.
const QString T = QStringLiteral("\t");

// The calculation-side object of the current alternative; an alternative without it
// cannot be compared.
template <class TCalc>
TCalc& Need(TCalc* Calc, const char* What)
{
    // Ends the whole report rather than one column; while the exception passes, the guards and the
    // TFinally in GetData still set the current alternative.
    if (!Calc) throw Exception(QStringLiteral("The alternative has no %1 to compare").arg(QLatin1String(What)));
    return *Calc;
}
// Like the accessors below, this answers for the alternative that is current at the call. A
// reference obtained from it must be fetched again after the next MakeCurrent.
TFuelDataCalc& Fuels()
{
    return Need(GetFuelDataCalc(), "energy carriers");
}
TDemandCalc& Demands()
{
    return Need(GetDemandCalc(), "demands");
}
TPriorityPeriodsCalc& Markets()
{
    return Need(GetPriorityPeriodsCalc(), "markets");
}
TEnergyPlantCalc& Units()
{
    return Need(GetEnergyPlantCalc(), "energy units");
}
TStorageDataCalc& Stores()
{
    return Need(GetStorageDataCalc(), "storages");
}
TSitesDataCalc& Sites()
{
    return Need(GetSitesDataCalc(), "sites");
}
TTransmissionCalc& Lines()
{
    return Need(GetTransmissionCalc(), "transmissions");
}

void MakeCurrent(int32_t Alt)
{
    SetCurrentKVMain(KVMainList().Items(Alt));
}

// Alternative 0 current again when a block has read its values, also when an exception
// passes.
struct TBackToReference {
    TBackToReference() = default;
    // Copying is ruled out because the destructor does the work, and a copy would switch the
    // alternative at a second, unexpected place.
    TBackToReference(const TBackToReference&) = delete;
    TBackToReference& operator=(const TBackToReference&) = delete;
    ~TBackToReference()
    {
        // Switches to alternative 0, not to the one that was current before; GetData remembers
        // that one. A walk started inside another walk's step would therefore leave the outer step
        // on alternative 0, so walks must follow one another and not nest.
        if (KVMainList().Count() > 0) MakeCurrent(0);
    }
};

// The position of the carrier's demand with that unique id among the carrier's demands
// of the current alternative; -1 when it has none.
int32_t DemandPosition(uint32_t FuelId, uint32_t DemandId)
{
    // The calculation wants a position, and that can differ between alternatives: a demand at
    // position 2 in the reference stands at 1 where an earlier demand was deleted. The id stays
    // the same, so it is looked up in each alternative.
    TDemandCalc& d = Demands();
    for (int32_t i = 0; i < d.GetDemandCount(FuelId); ++i)
        if (const TDemandData* x = d.GetData(FuelId, i); x && x->UniqueID() == DemandId) return i;
    return -1;
}

// Accepts null, so the result of ProdUnitOfId can be passed in untested. The state returned can be
// null as well, and callers test it.
const TOperState* FirstState(const TEnergyPlant* Unit)
{
    return Unit ? Unit->State0() : nullptr;
}

TEnergyPlant* ProdUnitOfId(uint32_t UnitId)
{
    TEnergyPlantCalc& u = Units();
    const int32_t n = u.UIDToNdx(UnitId);
    // A negative index means that the current alternative has no such unit; callers get null for
    // it.
    return n < 0 ? nullptr : u.GetProdUnit(n);
}

}  // namespace

// --- the window ---------------------------------------------------------------------------

TMainResultCompareForm::TMainResultCompareForm()
{
    SetNeedCalculation(true);
    FIsCompareReport = true;
}

void TMainResultCompareForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    TKVMain* before = CurrentKVMain();
    // Four or more value columns need the wider page, as in the economy comparisons.
    FStartOrientation = KVMainList().Count() >= 4 ? poLandScape : poPortrait;
    if (TExtCondCalc* ext = GetExtCondCalc()) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    FReportTitle = QStringLiteral("Compare energy conversion");
    // Returns before the TFinally exists: without printing, no walk over the alternatives takes
    // place, and there is nothing to set back.
    if (!DoPrintNow) return;
    // Needed although the blocks have guards of their own, because those end at alternative 0 and
    // not at the one the user had open.
    TFinally after([before] {
        SetCurrentKVMain(before);
        if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
    });
    ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

double TMainResultCompareForm::FontSizeFor(int32_t Alternatives)
{
    // A result of 0 means that the font stays as it is, and PageFrame tests for that. Six
    // alternatives give 0, seven and eight give 6.5, nine give 6.
    if (Alternatives > 8) return 6;
    if (Alternatives >= 7) return 6.5;
    return 0;
}

double TMainResultCompareForm::ValueColumnWidth(double SectionWidth, int32_t Alternatives)
{
    // Keeps a count of 0 out of the division below.
    if (Alternatives <= 0) return 35;
    // Of the 70 taken off, PageFrame uses 5 + 45 + 10 = 60 for margin, label and unit, which
    // leaves 10 free. A section 190 wide gives three alternatives 120 / 3 = 40, cut to 35, and six
    // alternatives 120 / 6 = 20.
    return std::min(35.0, (SectionWidth - 50 - 20) / Alternatives);
}

void TMainResultCompareForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // The row helpers print through this pointer, so it has to be set before the first of them
    // runs.
    FCanvas = &ReportPrinter;
    EcoReportState().ReportKind = uint8_t(ECC);
    // The report is laid out completely in this call; Valid is set back after the base class had
    // its turn.
    Valid = false;
    FValueFormat = QStringLiteral("%.1n");
    // Read once for the whole print, so that header, tab stops and rows have the same number of
    // columns.
    FAlternatives = KVMainList().Count();
    // Takes effect when the function ends; it does not make alternative 0 current at this point.
    TBackToReference reference;
    // Comes first, since the blocks rely on the font and the tab stops it sets.
    PageFrame();
    PrintDemands();
    // Gets the shell and Valid because each market block runs the base class's row print again.
    PrintMarkets(ReportShell, Valid);
    PrintUnits();
    PrintMissing();
    PrintStorageLosses();
    PrintInletOutletStores();
    PrintTransmissions();
    PrintResources();
    PrintFootnotes();
}

// --- reading across the alternatives ----------------------------------------------------------

void TMainResultCompareForm::TUnited::Add(uint32_t Id, const QString& Name)
{
    // The first name met stays. A unit called North in the reference and North 2 in a later
    // alternative, with the same id, gives one row named North. Ids keeps the order of first
    // appearance, which the hash alone would lose.
    if (Names.contains(Id)) return;
    Ids.push_back(Id);
    Names.insert(Id, Name);
}

std::vector<double> TMainResultCompareForm::PerAlternative(const std::function<double(int32_t Alt)>& Read) const
{
    // The result has one entry per alternative, at the alternative's own index, so Read must
    // return a value, usually 0, also where the item does not exist.
    TBackToReference reference;
    std::vector<double> values;
    for (int32_t a = 0; a < FAlternatives; ++a) {
        MakeCurrent(a);
        values.push_back(Read(a));
    }
    return values;
}

int32_t TMainResultCompareForm::FirstHolding(const std::function<bool()>& Holds) const
{
    // Many callers use Holds to copy out names and units as well. They must do so inside it: on
    // return alternative 0 is current again, not the one that was found. The search ends with the
    // first true, and -1 means that none held.
    TBackToReference reference;
    for (int32_t a = 0; a < FAlternatives; ++a) {
        MakeCurrent(a);
        if (Holds()) return a;
    }
    return -1;
}

bool TMainResultCompareForm::AnyCarrierHeatValueChecked(uint32_t FuelId) const
{
    // One alternative is enough, because a row runs across all columns: if one needs it, it is
    // printed for the others too.
    return FirstHolding([FuelId] {
               const TFuels* f = Fuels().GetDataUID(FuelId);
               return f && f->GetHeatValueChecked();
           }) >= 0;
}

bool TMainResultCompareForm::AnyMarketShowsCO2Factor(uint32_t MarketId) const
{
    return FirstHolding([MarketId] {
               const TPriorityPeriods* m = Markets().UidToData(MarketId);
               return m && m->ShowCO2Factor();
           }) >= 0;
}

bool TMainResultCompareForm::UnitCanUseCarrier(uint32_t UnitId, const QString& Carrier, bool Consumption) const
{
    return FirstHolding([&] {
               const TOperState* s = FirstState(ProdUnitOfId(UnitId));
               // Items(0) may be read after this test. A unit without a power curve counts as
               // unable to use the carrier in this alternative.
               if (!s || s->PowerCurve().Count() == 0) return false;
               // The first curve of the first state speaks for the unit.
               const TPowerCurve& c = s->PowerCurve().Items(0);
               return Consumption ? c.CanUseThisInputType(Carrier) : c.CanUseThisOutputType(Carrier);
           }) >= 0;
}

bool TMainResultCompareForm::UnitUsesOrProducesCO2(uint32_t UnitId) const
{
    bool uses = false;
    // The search is used differently here: it stops at the first alternative that has the unit,
    // whatever the answer about CO2 is. That alternative decides, and the index returned is not
    // needed.
    FirstHolding([&] {
        TEnergyPlant* u = ProdUnitOfId(UnitId);
        if (!u) return false;
        const TOperState* s = FirstState(u);
        uses = s && s->DoUseOrProduceCO2();
        return true;
    });
    return uses;
}

// --- rows -------------------------------------------------------------------------------------

void TMainResultCompareForm::PrintBoldCell(const QString& AText)
{
    FCanvas->SetBold(true);
    FCanvas->Print(AText);
    // Turns bold off and does not bring back an earlier setting, so a caller that prints in bold
    // must switch it on again afterwards.
    FCanvas->SetBold(false);
}

void TMainResultCompareForm::PrintBoldTextLine(const QString& AText)
{
    PrintBoldCell(AText);
    FCanvas->NewLine();
}

void TMainResultCompareForm::EmptyLine(bool Print, bool Copy)
{
    // Page and copy table are chosen separately, as some gaps are wanted on paper alone.
    if (Print) FCanvas->NewLine();
    if (Copy && ClipBoardData()) ClipBoardData()->AddLine(QString());
}

void TMainResultCompareForm::ValueRow(const QString& PrintLabel, const QString& Unit, const QStringList& CopyCells,
                                      const std::vector<double>& Values, const QString& AFormat)
{
    // An empty format stands for the report's usual one with one decimal.
    const QString f = AFormat.isEmpty() ? FValueFormat : AFormat;
    PrintBoldCell(T + PrintLabel + T + Unit);
    QStringList texts;
    // Formatted once and used for both outputs, so they cannot differ: 1234.56 appears as 1,234.6
    // on the page and in the table, where the comma is the separator.
    for (double v : Values) texts << Format(f, {v});
    for (const QString& t : texts) FCanvas->Print(T + t);
    FCanvas->NewLine();
    if (TReportClipBoardData* clip = ClipBoardData()) {
        // CopyCells has to bring three cells, because PageFrame puts the alternatives' names after
        // three empty ones. With two, each value would stand under the name of the alternative
        // before its own.
        for (const QString& c : CopyCells) clip->AddCell(c);
        for (const QString& t : texts) clip->AddCell(t);
        clip->CommitLine();
    }
}

void TMainResultCompareForm::TopLevelRow(const QString& Label, const QString& Unit, const std::vector<double>& Values)
{
    // The label goes into the first cell of the copy table; IndentedRow puts it into the second.
    // On the page both look alike, and an indent comes from blanks at the start of Label.
    ValueRow(Label, Unit, {Label, QString(), Unit}, Values, QString());
}

void TMainResultCompareForm::IndentedRow(const QString& Label, const QString& Unit, const std::vector<double>& Values,
                                         const QString& AFormat)
{
    ValueRow(Label, Unit, {QString(), Label, Unit}, Values, AFormat);
}

// --- the page frame ---------------------------------------------------------------------------

void TMainResultCompareForm::PageFrame()
{
    TReportCanvas& c = *FCanvas;
    // Set before anything is printed, so the header has the same size as the rows.
    if (const double size = FontSizeFor(FAlternatives); size > 0) c.SetFontSize(size);
    TReportClipBoardData* clip = ClipBoardData();

    const QString label = QStringLiteral("Calculated period") + QStringLiteral(": ");
    QString period;
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TProjectIDCalc* pid = GetProjectIDCalc();
        // In the operation module the period is given to the minute, otherwise as the text of the
        // report year. Without external conditions it stays empty.
        if (pid && pid->GetData() && pid->OperationModuleSelected()) {
            const QString f = QStringLiteral("dd-mm-yyyy  hh:mm");
            period = QStringLiteral("  ") + QStringLiteral("from") + QStringLiteral("  ") +
                     FormatDateTime(f, ext->CalcStartTime()) + QStringLiteral("  ") + QStringLiteral("to") +
                     QStringLiteral("  ") + FormatDateTime(f, ext->CalcEndTime());
        } else {
            period = ext->StartTimeStr(FYearNdx);
        }
    }
    c.SetBold(true);
    c.PrintLeft(label, c.SectionLeft() + 5);
    c.SetBold(false);
    c.Print(period);
    c.NewLine();
    c.NewLine();
    if (clip) {
        clip->AddCell(label);
        clip->AddCell(period);
        clip->CommitLine();
        clip->AddLine(QString());
    }

    // The period line above is placed without these stops; from here on the label, unit and value
    // columns hold for the rest of the report.
    c.ClearTabs();
    c.SetTab(c.SectionLeft() + 5, pjLeft, 45, 0, BOXLINENONE, 0);
    c.SetTab(kTabAfterPrevious, pjRight, 10, 0, BOXLINENONE, 0);
    const double width = ValueColumnWidth(c.SectionRight() - c.SectionLeft(), FAlternatives);
    // The stops follow one another, each starting where the one before ends, so their order is the
    // order of the alternatives.
    for (int32_t a = 0; a < FAlternatives; ++a) c.SetTab(kTabAfterPrevious, pjRight, width, 0, BOXLINENONE, 0);

    c.Print(T + T);
    // Leaves room for the heading, the label and the unit, which the rows fill with their three
    // copy cells.
    if (clip) clip->AddEmptyCells(3);
    for (int32_t a = 0; a < FAlternatives; ++a) {
        const QString name = KVMainList().Items(a)->GetName();
        PrintBoldCell(T + name);
        if (clip) clip->AddCell(name);
    }
    c.NewLine();
    if (clip) clip->CommitLine();
    // Alternatives may be calculated by different methods: each column says by which.
    const QString method = QStringLiteral("Calculation method");
    c.Print(T + method + T);
    if (clip) {
        clip->AddCell(method);
        // The caption has taken one of the three leading cells, so two more bring the method names
        // under the alternatives' names.
        clip->AddEmptyCells(2);
    }
    for (const QString& m : AlternativeMethodNames()) {
        c.Print(T + m);
        if (clip) clip->AddCell(m);
    }
    c.NewLine();
    if (clip) clip->CommitLine();
}

// --- 1. demands -------------------------------------------------------------------------------

void TMainResultCompareForm::PrintDemands()
{
    TUnited carriers;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TFuelDataCalc& f = Fuels();
            // Carriers without a demand in this alternative are passed over; one demand in a
            // single alternative is enough for a block of its own.
            for (int32_t i = 0; i < f.FuelCount(); ++i)
                if (Demands().GetDemandCount(f.NdxToUid(i)) > 0) carriers.Add(f.NdxToUid(i), f.FuelName(i));
        }
    }
    for (uint32_t id : carriers.Ids) {
        QString unit;
        // The unit shown for the row is that of the first alternative that holds the carrier.
        FirstHolding([&] {
            const TFuels* f = Fuels().GetDataUID(id);
            if (f) unit = AddSquareBracket(f->GeteuFuelEnergyStr());
            return f != nullptr;
        });
        CheckNewPage(*FCanvas, 3);
        TopLevelRow(Format(QStringLiteral("%s %s"), {carriers.Names.value(id), QStringLiteral("demand")}), unit,
                    PerAlternative([this, id](int32_t) {
                        // The first -1 stands where PrintDemandRows passes a demand's position:
                        // this row is the carrier as a whole. An alternative without the carrier
                        // shows 0.
                        return Fuels().GetDataUID(id) ? Demands().GetADemand(FYearNdx, id, -1, -1, -1) : 0.0;
                    }));
        PrintDemandRows(id, unit);
        EmptyLine(true, true);
    }
    EmptyLine(true, true);
}

void TMainResultCompareForm::PrintDemandRows(uint32_t FuelId, const QString& Unit)
{
    TUnited demands;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TDemandCalc& d = Demands();
            for (int32_t i = 0; i < d.GetDemandCount(FuelId); ++i)
                if (const TDemandData* x = d.GetData(FuelId, i)) demands.Add(x->UniqueID(), x->GetDataName());
        }
    }
    const int32_t y = FYearNdx;
    for (uint32_t id : demands.Ids) {
        CheckNewPage(*FCanvas, 3);
        // Read by unique id: two demands of one name are two rows with their own figures,
        // and a demand renamed in an alternative keeps its figure there.
        TopLevelRow(QStringLiteral(" ") + demands.Names.value(id), Unit, PerAlternative([&](int32_t) {
                        // Looked up again for each alternative, since the position found in one
                        // says nothing about another. Without the demand the column shows 0.
                        const int32_t n = DemandPosition(FuelId, id);
                        return n < 0 ? 0.0 : Demands().GetADemand(y, FuelId, n, -1, -1);
                    }));
    }
}

// --- 2. electricity markets -----------------------------------------------------------------

void TMainResultCompareForm::PrintMarkets(TReportShell& ReportShell, bool& Valid)
{
    TUnited markets;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TPriorityPeriodsCalc& m = Markets();
            // Wholesale markets are the ones compared here; the list and the reads below use the
            // same kind.
            for (int32_t i = 0; i < m.GetMarketCount(mmtWholesale); ++i)
                if (const TPriorityPeriods* x = m.GetData(mmtWholesale, i))
                    markets.Add(x->UniqueID(), x->GetDataName());
        }
    }
    for (uint32_t id : markets.Ids) {
        // The exports of a market stand before its imports, each as a block with its own test for
        // amounts.
        PrintMarketBlock(id, true, ReportShell, Valid);
        PrintMarketBlock(id, false, ReportShell, Valid);
    }
}

void TMainResultCompareForm::PrintMarketBlock(uint32_t MarketId, bool Sale, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(*FCanvas, ReportShell, Valid);
    // The base call above may have changed Valid, and it would otherwise reach the caller like
    // that.
    Valid = false;
    const int32_t y = FYearNdx;
    // The sale or purchase of the year in priority period Prio (-1: all); 0 where the
    // alternative does not hold the market.
    auto amount = [&](int32_t Prio) {
        TPriorityPeriodsCalc& m = Markets();
        // The id is looked up once there is at least one wholesale market; otherwise -1 leads
        // straight to the 0 below.
        const int32_t n = m.GetMarketCount(mmtWholesale) > 0 ? m.UidToIndex(MarketId) : -1;
        // Without results for the year the amounts are not asked for, and the column shows 0.
        if (n < 0 || !m.HasYearResults(n, y)) return 0.0;
        return Sale ? m.GetAElecSale(y, Prio, n) : m.GetAElecPurchase(y, Prio, n);
    };
    QString name, eu, pu;
    int32_t groups = 1;
    QStringList periodNames;
    // Finds the first alternative with a positive amount in this direction; an alternative that
    // holds the market but has no trade does not count. Name, units and period names come from
    // there. If none is found, the block shrinks to an empty line on the page.
    const int32_t source = FirstHolding([&] {
        TPriorityPeriodsCalc& m = Markets();
        if (m.GetMarketCount(mmtWholesale) == 0 || m.UidToIndex(MarketId) < 0 || amount(-1) <= 0) return false;
        const int32_t n = m.UidToIndex(MarketId);
        name = m.UidToDataName(MarketId);
        const TPriorityPeriods* data = m.UidToData(MarketId);
        if (const TFuels* f = data ? Fuels().GetDataUID(data->FuelId()) : nullptr) {
            eu = f->GeteuFuelEnergyStr();
            pu = f->puFuelEnergyStr();
        }
        // This alternative's grouping sets the rows for all columns.
        groups = m.PriorityGroupCount(n);
        m.PrioPeriodsNames(periodNames);
        return true;
    });
    if (source >= 0) {
        // Three groups ask for 6 lines: the heading, the total, three periods and the peak.
        CheckNewPage(*FCanvas, groups + 3);
        const QString heading = QStringLiteral("Market") + QStringLiteral(": ") + name + QLatin1Char(' ') +
                                (Sale ? QStringLiteral("exported") : QStringLiteral("imported")) + QLatin1Char(' ');
        PrintBoldTextLine(T + heading);
        if (TReportClipBoardData* clip = ClipBoardData()) {
            clip->AddCell(heading);
            clip->CommitLine();
        }
        const QString euText = AddSquareBracket(eu);
        ValueRow(QString(), euText, {QString(), QString(), euText}, PerAlternative([&](int32_t) { return amount(-1); }),
                 QString());
        // With a single priority group its row would repeat the total just printed.
        if (groups > 1)
            for (int32_t g = 0; g < groups; ++g)
                IndentedRow(QStringLiteral("  ") + periodNames.value(g), euText,
                            PerAlternative([&](int32_t) { return amount(g); }));
        // The peak is a power, so it has its own unit, and it is given with three decimals where
        // the amounts have one.
        IndentedRow(QStringLiteral("  ") + QStringLiteral("Peak"), AddSquareBracket(pu), PerAlternative([&](int32_t) {
                        TPriorityPeriodsCalc& m = Markets();
                        const int32_t n = m.GetMarketCount(mmtWholesale) > 0 ? m.UidToIndex(MarketId) : -1;
                        // The same tests as for the amounts: no market or no results for the year
                        // gives 0.
                        if (n < 0 || !m.HasYearResults(n, y)) return 0.0;
                        return Sale ? m.GetAElecSalePeak(y, -1, n) : m.GetAElecPurchasePeak(y, -1, n);
                    }),
                    QStringLiteral("%.3n"));
        // The row appears as soon as the market shows the factor in one alternative. Exported
        // electricity counts as avoided emission, imported electricity as emission.
        if (AnyMarketShowsCO2Factor(MarketId)) {
            // Without settings the rows are still printed, with an empty unit.
            const QString co2 = Settings() ? Settings()->GetCo2UnitStr(QStringLiteral("]")) : QString();
            IndentedRow(
                QStringLiteral("  ") + (Sale ? QStringLiteral("Avoided CO2 emission") : QStringLiteral("CO2 emission")),
                co2, PerAlternative([&](int32_t) {
                    TPriorityPeriodsCalc& m = Markets();
                    const int32_t n = m.GetMarketCount(mmtWholesale) > 0 ? m.UidToIndex(MarketId) : -1;
                    if (n < 0 || !m.HasYearResults(n, y)) return 0.0;
                    return Sale ? m.GetACO2ExportedElec(y, n) : m.GetACO2ImportedElec(y, n);
                }));
            EmptyLine(true, true);
        }
    }
    EmptyLine(true, false);
}

// --- 3. energy units --------------------------------------------------------------------------

void TMainResultCompareForm::PrintUnits()
{
    TUnited units, carriers;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TEnergyPlantCalc& u = Units();
            for (int32_t i = 0; i < u.ProductionUnitCount(); ++i)
                if (const TEnergyPlant* x = u.GetProdUnit(i)) units.Add(x->UniqueID(), x->GetDataName());
            TFuelDataCalc& f = Fuels();
            // Takes in carriers that a unit may have nothing to do with; PrintUnitCarrierRows
            // drops those for each unit.
            for (int32_t i = 0; i < f.FuelCount(); ++i) carriers.Add(f.NdxToUid(i), f.FuelName(i));
        }
    }
    const int32_t y = FYearNdx;
    for (uint32_t id : units.Ids) {
        // Asks for room for 16 lines, so that a unit's heading is not parted from its figures at
        // the foot of a page.
        CheckNewPage(*FCanvas, 16);
        const QString heading = QStringLiteral("Energy unit") + QStringLiteral(": ") + units.Names.value(id);
        PrintBoldTextLine(T + heading);
        if (ClipBoardData()) ClipBoardData()->AddLine(heading);
        // First what the unit consumes, carrier by carrier, then what it produces.
        for (bool consumption : {true, false})
            for (uint32_t carrier : carriers.Ids) {
                const QString name = carriers.Names.value(carrier);
                PrintUnitCarrierRows(id, name, consumption, false);
                // A second pass in energy units, for carriers whose heat value is checked in at
                // least one alternative.
                if (AnyCarrierHeatValueChecked(carrier)) PrintUnitCarrierRows(id, name, consumption, true);
            }

        // One figure of the unit per alternative, 0 where the alternative has no such unit.
        auto figure = [&](double (TEnergyPlantCalc::*Get)(int32_t, int32_t) const) {
            return PerAlternative([&](int32_t) {
                TEnergyPlantCalc& u = Units();
                // The unit's index is found anew in each alternative, as it may stand elsewhere in
                // the list.
                const int32_t n = u.UIDToNdx(id);
                return n < 0 ? 0.0 : (u.*Get)(y, n);
            });
        };
        // Tests the type in every alternative until one matches: a unit that is a heat pump in a
        // single alternative still gets its COP row, in all columns.
        auto stateIs = [&](std::initializer_list<TProductionUnitType> Types) {
            return FirstHolding([&] {
                       const TOperState* s = FirstState(ProdUnitOfId(id));
                       if (!s) return false;
                       for (TProductionUnitType t : Types)
                           if (s->ProductionUnitType() == t) return true;
                       return false;
                   }) >= 0;
        };
        const QString hours = AddSquareBracket(QStringLiteral("hours")), percent = QStringLiteral(" [%]");
        const QString two = QStringLiteral("  ");
        IndentedRow(two + QStringLiteral("Operating hours"), hours, PerAlternative([&](int32_t) {
                        TEnergyPlantCalc& u = Units();
                        const int32_t n = u.UIDToNdx(id);
                        return n < 0 ? 0.0 : u.GetAOperTime(y, n, -1);
                    }));
        IndentedRow(two + QStringLiteral("Full load operating hours"), hours,
                    figure(&TEnergyPlantCalc::GetAFullLoadHours));
        IndentedRow(two + QStringLiteral("Turn ons"), QStringLiteral(" "), figure(&TEnergyPlantCalc::GetATurnOns));
        // A COP is a ratio of energies (3.0), no percentage: no unit.
        if (stateIs({puElHeatPump}))
            IndentedRow(two + QStringLiteral("COP heating"), QStringLiteral(" "), figure(&TEnergyPlantCalc::GetACOPHeat));
        if (stateIs({puAbsorpCool, puElectricalCool}))
            IndentedRow(two + QStringLiteral("COP cooling"), QStringLiteral(" "), figure(&TEnergyPlantCalc::GetACOPCooling));
        IndentedRow(two + QStringLiteral("Utilization factor"), percent,
                    figure(&TEnergyPlantCalc::GetAUtilzationFactor));
        IndentedRow(two + QStringLiteral("Total efficiency"), percent, figure(&TEnergyPlantCalc::GetATotalEfficiency));
        // Both CO2 rows come together, even where one of them stays at 0.
        if (UnitUsesOrProducesCO2(id)) {
            const QString co2 = Settings() ? Settings()->GetCo2UnitStr(QStringLiteral("]")) : QString();
            IndentedRow(two + QStringLiteral("CO2 emission"), co2, figure(&TEnergyPlantCalc::GetACO2Prod));
            IndentedRow(two + QStringLiteral("Avoided CO2 emission"), co2, figure(&TEnergyPlantCalc::GetACO2Consum));
        }
        EmptyLine(true, true);
    }
}

void TMainResultCompareForm::PrintUnitCarrierRows(uint32_t UnitId, const QString& Carrier, bool Consumption,
                                                  bool EnergyUnits)
{
    // Without this test each unit would list every carrier of the project, twice, with zeros.
    if (!UnitCanUseCarrier(UnitId, Carrier, Consumption)) return;
    QString unit;
    bool moreUnits = false;
    QStringList moreNames;
    // The labels come from the first alternative that has both the carrier and the unit; the
    // values are read separately from each alternative.
    FirstHolding([&] {
        const TFuels* f = Fuels().DataNameToData(Carrier);
        if (!f || !ProdUnitOfId(UnitId)) return false;
        unit = QStringLiteral(" ") + AddSquareBracket(EnergyUnits ? f->UIReportEUStr() : f->GetUnitName());
        moreUnits = f->GetUseMoreUnits();
        for (int32_t k = 0; k < f->MoreUnits().Count(); ++k) moreNames << f->MoreUnits().GetItems(k).NameStr;
        return true;
    });
    const QString label =
        Carrier + QLatin1Char(' ') + (Consumption ? QStringLiteral("consum.") : QStringLiteral("prod."));
    const int32_t y = FYearNdx;
    // The carrier's amount of the current alternative, in carrier or energy units.
    auto amount = [&](bool InEnergyUnits) {
        TEnergyPlantCalc& u = Units();
        TFuelDataCalc& f = Fuels();
        const int32_t n = u.UIDToNdx(UnitId);
        const TFuels* fuel = f.DataNameToData(Carrier);
        if (n < 0 || !fuel) return 0.0;
        // The amounts are asked for by the carrier's position, which is reached from the name
        // through the unique id.
        const int32_t c = f.UIDToNdx(fuel->UniqueID());
        if (InEnergyUnits)
            return Consumption ? u.GetAFuelConsumption2(y, n, c, fctAll) : u.GetAFuelProduction2(y, n, c, fctAll);
        // Mind the order of the arguments: here the carrier comes last, after a -1, while the
        // calls in energy units take it in third place.
        return Consumption ? u.GetAFuelConsumptionFuelUnit2(y, n, -1, c) : u.GetAFuelProductionFuelUnit2(y, n, -1, c);
    };
    ValueRow(QStringLiteral("  ") + label, unit, {QString(), label, unit},
             PerAlternative([&](int32_t) { return amount(EnergyUnits); }), QString());
    // The further units follow the pass in energy units alone; the pass in carrier units would
    // otherwise print them a first time.
    if (!EnergyUnits || !moreUnits) return;
    for (int32_t k = 0; k < moreNames.size(); ++k) {
        const QString more = AddSquareBracket(moreNames[k]);
        ValueRow(QStringLiteral("  ") + label, more, {QString(), label, more}, PerAlternative([&](int32_t) {
                     const TFuels* f = Fuels().DataNameToData(Carrier);
                     // The names come from one alternative, and another may have fewer further
                     // units; its column then shows 0.
                     if (!f || k >= f->MoreUnits().Count()) return 0.0;
                     // Each factor applies to the amount in carrier units, not to the energy: 200
                     // carrier units at a factor of 0.85 give 170. The factor is the one of the
                     // alternative being read.
                     return amount(false) * f->MoreUnits().GetItems(k).Value;
                 }),
                 QString());
    }
}

// --- 4. missing production and consumption ---------------------------------------------------

void TMainResultCompareForm::PrintMissing()
{
    // Per carrier (in order of first appearance) the totals by alternative.
    std::vector<uint32_t> order;
    QHash<uint32_t, TFuelInfo> infos;
    // Total by carrier id, then by alternative. An entry exists where there is a time series, so a
    // carrier whose total is 0 can still have a row.
    QHash<uint32_t, QHash<int32_t, double>> missingDemand, missingProduction;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TFuelDataCalc& f = Fuels();
            for (int32_t i = 0; i < f.FuelCount(); ++i) {
                const uint32_t id = f.NdxToUid(i);
                // Name and unit are kept from the first alternative that has the carrier, which
                // also fixes its place in the order.
                if (!infos.contains(id)) {
                    const TFuels* fuel = f.GetData(i);
                    infos.insert(id, {f.FuelName(i), AddSquareBracket(fuel ? fuel->GeteuReportUnitStr() : QString())});
                    order.push_back(id);
                }
                if (const TTimeValue* s = GetMissingDemand(id, FYearNdx, -1)) missingDemand[id][a] = s->Total();
                if (const TTimeValue* s = GetMissingProduction(id, FYearNdx, -1)) missingProduction[id][a] = s->Total();
            }
        }
    }
    auto block = [&](const QHash<uint32_t, QHash<int32_t, double>>& Totals, const QString& Heading) {
        if (Totals.isEmpty()) return;
        // One line for each carrier and one for the heading.
        CheckNewPage(*FCanvas, int32_t(Totals.size()) + 1);
        PrintBoldCell(T + Heading);
        TReportClipBoardData* clip = ClipBoardData();
        if (clip) clip->AddLine(Heading);
        // Goes through order and not through Totals, as a hash has no dependable sequence.
        for (uint32_t id : order) {
            if (!Totals.contains(id)) continue;
            // Breaks before the row and not after it, because the heading and each row leave their
            // line open; the first break after the loop ends the last row.
            FCanvas->NewLine();
            const TFuelInfo& info = infos[id];
            PrintBoldCell(T + QLatin1Char(' ') + info.name + T + info.measuringUnit);
            const QHash<int32_t, double>& byAlt = Totals[id];
            if (clip) {
                clip->AddCell(QString());
                clip->AddCell(info.name);
                clip->AddCell(info.measuringUnit);
            }
            for (int32_t a = 0; a < FAlternatives; ++a) {
                // An alternative without a time series has no entry and shows 0.
                const QString v = Format(FValueFormat, {byAlt.value(a, 0.0)});
                FCanvas->Print(T + v);
                if (clip) clip->AddCell(v);
            }
            if (clip) clip->CommitLine();
        }
        FCanvas->NewLine();
        FCanvas->NewLine();
    };
    // The headings name the opposite side: a demand that is not met appears as missing production,
    // and a production without a taker as missing consumption.
    block(missingDemand, QStringLiteral("Missing production"));
    block(missingProduction, QStringLiteral("Missing consumption"));
}

// --- 5. storage losses per site ----------------------------------------------------------------

void TMainResultCompareForm::PrintStorageLosses()
{
    std::vector<std::pair<uint32_t, QString>> referenceCarriers;  // id, name
    QHash<uint32_t, QString> energyUnit;
    {
        TBackToReference reference;
        // Set explicitly, because the guard acts when the block ends and not when it begins. The
        // carriers of this block are those of alternative 0, while the sites are united over all
        // alternatives.
        MakeCurrent(0);
        TFuelDataCalc& f = Fuels();
        for (int32_t i = 0; i < f.FuelCount(); ++i) {
            referenceCarriers.emplace_back(f.NdxToUid(i), f.FuelName(i));
            energyUnit.insert(f.NdxToUid(i), f.GetData(i) ? f.GetData(i)->GeteuFuelEnergyStr() : QString());
        }
    }
    const int32_t y = FYearNdx;
    for (const auto& [fuelId, fuelName] : referenceCarriers) {
        TUnited sites;
        {
            TBackToReference reference;
            for (int32_t a = 0; a < FAlternatives; ++a) {
                MakeCurrent(a);
                TSitesDataCalc& s = Sites();
                for (int32_t i = 0; i < s.SiteCount(); ++i)
                    if (const TSitedata* site = s.GetSiteData(i);
                        site && Stores().GetStorageWithLossCount(i, fuelId) > 0)
                        sites.Add(site->UniqueID(), site->GetDataName());
            }
        }
        // A carrier without a lossy storage at any site gets neither heading nor rows.
        if (sites.Ids.empty()) continue;
        CheckNewPage(*FCanvas, 4);
        const QString heading = fuelName + QLatin1Char(' ') + QStringLiteral("Store Loss (total for site)");
        PrintBoldTextLine(T + heading);
        if (ClipBoardData()) ClipBoardData()->AddLine(heading);
        for (uint32_t id : sites.Ids)
            IndentedRow(QStringLiteral(" ") + sites.Names.value(id), energyUnit.value(fuelId),
                        PerAlternative([&, id](int32_t) {
                            // A site's index can differ between alternatives, so it is found from
                            // the id; without the site the loss is 0.
                            const int32_t n = Sites().UIDToSiteNdx(id);
                            return n < 0 ? 0.0 : Stores().GetAStorageLoss(y, n, fuelId, false);
                        }));
    }
    EmptyLine(true, true);
}

// --- 6. storages with inlets and outlets -------------------------------------------------------

void TMainResultCompareForm::PrintInletOutletStores()
{
    TUnited stores;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TStorageDataCalc& s = Stores();
            for (int32_t i = 0; i < s.GetNumberOfInletOutletStores(-1); ++i)
                if (IStStorageInletOutletData* x = s.GetInletOutletStore(-1, i))
                    stores.Add(x->GetUniqueID(), x->GetDataName());
        }
    }
    const int32_t y = FYearNdx;
    for (uint32_t id : stores.Ids) {
        QString name, unit;
        bool cycles = false;
        // Name, unit and the decision about cycle rows come from the first alternative that has
        // the store.
        FirstHolding([&] {
            TStorageDataCalc& s = Stores();
            IStStorageInletOutletData* x = s.GetInletOutletStoreFromUID(id);
            if (!x) return false;
            name = x->GetDataName();
            const TStStorageBaseData* data = s.UidToStorageData(id);
            const TFuels* f = data ? Fuels().GetDataUID(data->FuelId()) : nullptr;
            unit = AddSquareBracket(f ? f->GeteuFuelEnergyStr() : QString());
            cycles = s.HasCycleCounter(id);
            return true;
        });
        CheckNewPage(*FCanvas, 5);
        PrintBoldTextLine(T + name);
        if (ClipBoardData()) ClipBoardData()->AddLine(name);
        // Charging, discharging, the change of content and the losses of each alternative:
        // charging less discharging less the losses is the change.
        std::vector<double> charging, discharging, change, losses, outflow, inflow;
        // These rows depend on whether an alternative has the time series and not on the amounts,
        // so a year with a flow of 0 still shows its row.
        bool hasOutflow = false, hasInflow = false;
        {
            TBackToReference reference;
            for (int32_t a = 0; a < FAlternatives; ++a) {
                MakeCurrent(a);
                IStStorageInletOutletData* x = Stores().GetInletOutletStoreFromUID(id);
                // An alternative without the store contributes default flows. Leaving it out would
                // shift the values of later alternatives one column to the left.
                const TInletOutletStoreFlows f = x ? InletOutletStoreYear(*x, y) : TInletOutletStoreFlows{};
                hasOutflow = hasOutflow || (x && x->GetOutflowTimeSeries() != 0);
                outflow.push_back(f.Outflow);
                hasInflow = hasInflow || (x && x->GetInflowTimeSeries() != 0);
                inflow.push_back(f.Inflow);
                charging.push_back(f.Charging);
                discharging.push_back(f.Discharging);
                change.push_back(f.Change);
                losses.push_back(f.Losses);
            }
        }
        auto row = [&](const QString& Label, const QString& Unit, const std::vector<double>& Values) {
            ValueRow(Label, Unit, {QString(), Label, Unit}, Values, QString());
        };
        row(QStringLiteral("Charging"), unit, charging);
        row(QStringLiteral("Discharging"), unit, discharging);
        if (hasOutflow) row(QStringLiteral("Outflow"), unit, outflow);
        if (hasInflow) row(QStringLiteral("Inflow"), unit, inflow);
        // For a store without outflow and inflow, 100 charged, 90 discharged and 4 lost leave a
        // change of 6.
        row(QStringLiteral("Change in storage content"), unit, change);
        row(QStringLiteral("Losses"), unit, losses);
        if (cycles) {
            // Reads either the cycles of the year or the count accumulated up to it; both rows
            // need the store's own object in each alternative.
            auto read = [&](bool Accumulated) {
                return PerAlternative([&](int32_t) {
                    IStStorageInletOutletData* x = Stores().GetInletOutletStoreFromUID(id);
                    return !x ? 0.0 : Accumulated ? x->GetACyclesAccumulated(y) : x->GetACycles(y);
                });
            };
            row(QStringLiteral("Full discharge equivalent cycles"), QString(), read(false));
            row(QStringLiteral("Full discharge equivalent cycle counter"), QString(), read(true));
        }
        EmptyLine(true, true);
    }
}

// --- 7. transmissions -------------------------------------------------------------------------

void TMainResultCompareForm::PrintTransmissions()
{
    TUnited lines;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TTransmissionCalc& t = Lines();
            for (int32_t i = 0; i < t.GetDataCount(); ++i)
                if (const TTransmissionData* x = t.GetData(i)) lines.Add(x->UniqueID(), x->GetDataName());
        }
    }
    const int32_t y = FYearNdx;
    for (uint32_t id : lines.Ids) {
        QString siteA, siteB, typeName, unit;
        uint32_t fuelId = 0;
        // Sites, carrier and unit come from the first alternative that holds the transmission, and
        // the carrier found here is used to read the other alternatives as well. A site that is
        // not set leaves its name empty.
        FirstHolding([&] {
            TTransmissionCalc& t = Lines();
            const int32_t n = t.UIDToNdx(id);
            const TTransmissionData* x = n < 0 ? nullptr : t.GetData(n);
            if (!x) return false;
            if (const TSitedata* a = x->GetSiteAAsSiteData()) siteA = a->GetDataName();
            if (const TSitedata* b = x->GetSiteBAsSiteData()) siteB = b->GetDataName();
            fuelId = x->FuelId();
            typeName = x->GetEnergyTypeName();
            const TFuels* f = Fuels().GetDataUID(fuelId);
            unit = AddSquareBracket(f ? f->GeteuFuelEnergyStr() : QString());
            return true;
        });
        CheckNewPage(*FCanvas, 5);
        const QString heading =
            typeName + QLatin1Char(' ') + Format(QStringLiteral("Transmission between %s and %s"), {siteA, siteB});
        PrintBoldTextLine(T + heading);
        if (ClipBoardData()) ClipBoardData()->AddLine(heading);
        // Finds the transmission in each alternative and hands its index to Get, which thus runs
        // where the transmission exists; elsewhere the value is 0.
        auto read = [&](const std::function<double(TTransmissionCalc&, int32_t)>& Get) {
            return PerAlternative([&](int32_t) {
                TTransmissionCalc& t = Lines();
                const int32_t n = t.UIDToNdx(id);
                return n < 0 ? 0.0 : Get(t, n);
            });
        };
        // Follows the direction from A to B, and the next row the one from B to A, so the labels
        // must not change places without the calls.
        IndentedRow(Format(QStringLiteral("From %s"), {siteA}), unit,
                    read([&](TTransmissionCalc& t, int32_t n) { return t.GetATransmittedAB(y, n, fuelId); }));
        IndentedRow(Format(QStringLiteral("From %s"), {siteB}), unit,
                    read([&](TTransmissionCalc& t, int32_t n) { return t.GetATransmittedBA(y, n, fuelId); }));
        IndentedRow(QStringLiteral("Loss"), unit, read([&](TTransmissionCalc& t, int32_t n) {
                        // Both directions in one figure: a loss of 3 from A to B and of 2 from B
                        // to A shows as 5.
                        return t.GetALossAB(y, n, fuelId) + t.GetALossBA(y, n, fuelId);
                    }));
        EmptyLine(true, true);
    }
}

// --- 8. resources -----------------------------------------------------------------------------

void TMainResultCompareForm::PrintResources()
{
    TUnited carriers;
    {
        TBackToReference reference;
        for (int32_t a = 0; a < FAlternatives; ++a) {
            MakeCurrent(a);
            TFuelDataCalc& f = Fuels();
            for (int32_t i = 0; i < f.FuelCount(); ++i) carriers.Add(f.NdxToUid(i), f.FuelName(i));
        }
    }
    const int32_t y = FYearNdx;
    // Rounding can leave a tiny remainder where nothing was used; up to 1e-12 an amount counts as
    // none and opens no rows.
    auto nonZero = [](double v) { return std::abs(v) > 1e-12; };
    for (uint32_t id : carriers.Ids) {
        // Per alternative the carrier's position, -1 where it has none.
        const std::vector<double> at = PerAlternative([id](int32_t) { return double(Fuels().UIDToNdx(id)); });
        bool hasConsumption = false, hasProduction = false;
        {
            TBackToReference reference;
            for (int32_t a = 0; a < FAlternatives; ++a) {
                // The positions are held as doubles because PerAlternative returns those; whole
                // numbers of this size convert back exactly.
                if (at[size_t(a)] < 0) continue;
                MakeCurrent(a);
                // One alternative with an amount is enough for the rows to appear in all columns.
                hasConsumption = hasConsumption || nonZero(Fuels().GetAFuelConsumption(y, int32_t(at[size_t(a)])));
                hasProduction = hasProduction || nonZero(Fuels().GetAFuelProduction(y, int32_t(at[size_t(a)])));
            }
        }
        int32_t firstIndex = -1;
        QString name, carrierUnit, energyUnit;
        bool moreUnits = false;
        QStringList moreNames;
        // Name and units come from the first alternative that has the carrier. A carrier without
        // data there keeps an empty energy unit and no further units.
        FirstHolding([&] {
            TFuelDataCalc& f = Fuels();
            firstIndex = f.UIDToNdx(id);
            if (firstIndex < 0) return false;
            name = f.FuelName(firstIndex);
            carrierUnit = f.FuelUnit(firstIndex);
            const TFuels* fuel = f.GetData(firstIndex);
            energyUnit = fuel ? fuel->GeteuFuelEnergyStr() : QString();
            moreUnits = fuel && fuel->GetUseMoreUnits();
            for (int32_t k = 0; fuel && k < fuel->MoreUnits().Count(); ++k)
                moreNames << fuel->MoreUnits().GetItems(k).NameStr;
            return true;
        });
        if (firstIndex == 0) {
            CheckNewPage(*FCanvas, 8);
            PrintBoldTextLine(T + QStringLiteral("Resources"));
            if (ClipBoardData()) ClipBoardData()->AddLine(QStringLiteral("Resources"));
        }
        const bool heatValue = AnyCarrierHeatValueChecked(id);
        auto row = [&](const QString& Label, const QString& Unit, const std::vector<double>& Values) {
            ValueRow(QLatin1Char(' ') + Label, Unit, {QString(), Label, Unit}, Values, QString());
        };
        auto rows = [&](bool Consumption) {
            const QString label = Consumption ? QStringLiteral("Consumption") : QStringLiteral("Production");
            auto read = [&](bool InEnergyUnits) {
                return PerAlternative([&](int32_t a) {
                    const int32_t n = int32_t(at[size_t(a)]);
                    if (n < 0) return 0.0;
                    TFuelDataCalc& f = Fuels();
                    if (InEnergyUnits) return Consumption ? f.GetAFuelConsumption(y, n) : f.GetAFuelProduction(y, n);
                    return Consumption ? f.GetAFuelConsumptionFuelUnit(y, n) : f.GetAFuelProductionFuelUnit(y, n);
                });
            };
            // Kept, since the further units below are calculated from these figures.
            const std::vector<double> inCarrierUnits = read(false);
            row(label, AddSquareBracket(carrierUnit), inCarrierUnits);
            // Without a checked heat value the carrier's own unit is the one shown.
            if (!heatValue) return;
            // If both units read the same, the second row would repeat the first.
            if (AddSquareBracket(carrierUnit) != AddSquareBracket(energyUnit))
                row(label, AddSquareBracket(energyUnit), read(true));
            if (!moreUnits) return;
            for (int32_t k = 0; k < moreNames.size(); ++k)
                row(label, AddSquareBracket(moreNames[k]), PerAlternative([&](int32_t a) {
                        const int32_t n = int32_t(at[size_t(a)]);
                        const TFuels* f = n < 0 ? nullptr : Fuels().GetData(n);
                        if (!f || k >= f->MoreUnits().Count()) return 0.0;
                        // The column's own factor times its amount in carrier units: 200 at 0.85
                        // gives 170.
                        return inCarrierUnits[size_t(a)] * f->MoreUnits().GetItems(k).Value;
                    }));
        };
        if (hasConsumption) {
            CheckNewPage(*FCanvas, 4);
            PrintBoldTextLine(T + name);
            if (ClipBoardData()) ClipBoardData()->AddLine(name);
            rows(true);
        }
        if (hasProduction) rows(false);
        EmptyLine(true, true);
    }
}

// --- 9. footnotes -----------------------------------------------------------------------------

void TMainResultCompareForm::PrintFootnotes()
{
    for (const QString& note : {QStringLiteral("Consumption: The sum of demands, inputs, exports and losses"),
                                QStringLiteral("Production: The sum of outputs and imports")}) {
        FCanvas->Print(T + note);
        FCanvas->NewLine();
        if (TReportClipBoardData* clip = ClipBoardData()) {
            // The empty first cell moves the note into the second, where the labels of the
            // indented rows stand.
            clip->AddCell(QString());
            clip->AddCell(note);
            clip->CommitLine();
        }
    }
}

}  // namespace kx
