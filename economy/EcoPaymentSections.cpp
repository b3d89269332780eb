/*
 * Turns the payment tree of the current alternative into tab-separated report rows and sums the
 * same values by month, year or price. A section routine sizes the caller's column array, writes a
 * title and hands the top items to PaySectItemRows, which recurses through groups and passes
 * single payments to PaySectLeafRows. Data flows back upwards: a leaf fills its own sums, these
 * are added to the group's sums, and the group's total goes to its parent. The shared report state
 * steers the layout by ReportKind and carries Depth, ShowItemRows and ValueFactor between the
 * calls, so the walk is not reentrant. Sums stay unscaled, as ValueFactor is applied when a cell
 * is formatted.
 */
#include "economy/EcoPaymentSections.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "economy/EnvironmentMethods.h"
#include "platform/rtl/NumFormat.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kx {

namespace {
QString PaySectTr(const char* Text) { return QCoreApplication::translate("EcoPaymentSections", Text); }

// The casts make the subtraction signed, so a last year before the first gives a negative span.
// Code that sizes or loops over columns must allow for that, mostly through std::max or
// PaySectTabs.
int32_t PaySectSpan() { return int32_t(EcoReportState().LastYear) - int32_t(EcoReportState().FirstYear); }

// The tab comes first, so a cell opens its own column and cells can simply be appended. Scaling
// happens here and not in the sums; adding an already scaled value to the sums would apply the
// factor twice in the total row.
QString PaySectAmount(double Value) { return Format(QStringLiteral("\t%.0n"), {Value * EcoReportState().ValueFactor}); }

// A negative count gives an empty string, which lets callers pass a plain difference such as a
// span.
QString PaySectTabs(int32_t n) { return QString(std::max(n, 0), QLatin1Char('\t')); }

void PaySectAddRow(TEcoReportList& List, const QString& Text, bool Bold)
{
    List.AddObject(Text, std::make_unique<TStrFormatItem>(Bold, 3, 0, btNone, ttRepDef));
}

bool PaySectInvestOrBudget()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
}

// The items directly below a node of the current alternative's tree, in tree order.
std::vector<TKVSubData*> PaySectChildren(const TKVBaseData* Item)
{
    // Stays empty without a current alternative, for a null item and for an item that has no node
    // in the tree, so callers can loop without testing. The pointers belong to the tree.
    std::vector<TKVSubData*> r;
    TKVMain* main = CurrentKVMain();
    TKVSubData* node = (main && Item) ? main->GetSubData(Item) : nullptr;
    for (int32_t i = 0; node && i < node->SubData().Count(); ++i) r.push_back(&node->SubData().Items(i));
    return r;
}

// A negative month reads as zero: with YearNdx -1 the months run from -12 to -1 and the array is
// not touched.
double PaySectAt(const TDoubleAr& A, int32_t Month) { return Month < 0 ? 0.0 : A.GetItem(Month); }

bool PaySectIsGroup(const TEconomyData& Item)
{
    return Item.PaymentType() == ptPaymentGroup || Item.PaymentType() == ptEnvironmentGroup;
}

// The year columns a group's total shows in the summaries.
int32_t PaySectYearColumns()
{
    // Kind 6 has one leading column for missing payments ahead of the years: a span of 5 gives 6
    // columns there and 5 in the other kinds.
    return std::max(PaySectSpan() + (EcoReportState().ReportKind == 6 ? 1 : 0), 0);
}

// Whether the item's row shows at all in this kind (before the detail mode).
bool PaySectRowShown(const TEconomyData& Item)
{
    // A false answer suppresses the row and nothing else; the values still reach the totals. In
    // kinds 5 and 6 a payment without delay is left out this way.
    switch (EcoReportState().ReportKind) {
    case 5:
    case 6:
        return Item.PaymentDelayed() > 0;
    case 0:
    case 2:
    case 3:
    case 4:
    case 8:
    case 9:
    case 11:
    case 18:
    case 20:
        return true;
    default:
        return false;
    }
}

// The price cell of an annual row: decimals as the price needs them, one at least.
QString PaySectPriceText(double Price, int32_t Decimals)
{
    if (Decimals <= 0) return Format(QStringLiteral("%.1n"), {Price});
    return Format(QStringLiteral("%.") + QString::number(Decimals) + QStringLiteral("n"), {Price});
}

// --- the net-production-cost strategy of a unit (kind 11) -----------------------------------

TEnergyPlant* PaySectNpcUnit()
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    return units ? units->GetProdUnit(EcoReportState().NpcUnitIndex) : nullptr;
}

// The market of the net-production-cost calculation (the dummy market without any).
const TPriorityPeriods* PaySectNpcMarket()
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets) return nullptr;
    if (markets->GetMarketCount(mmtWholesale) == 0) return &markets->DummyMarketData();
    return markets->GetData(mmtWholesale, markets->NPOMarketNdx);
}

// One column per balance price of the unit (at least one) on an automatic spot market,
// else one per result group of the market (one without tariff periods).
int32_t PaySectNpcColumns()
{
    // A null market falls through to the balance prices below, the same path as an automatic spot
    // market.
    const TPriorityPeriods* market = PaySectNpcMarket();
    if (market && market->MarketType() != mtSpotMarketAuto) {
        // The dummy market of a project without wholesale markets prices no group.
        const TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
        const bool dummy = markets && markets->GetMarketCount(mmtWholesale) == 0;
        return dummy ? int32_t(market->PeriodNames().size()) : market->ResultGroupCount();
    }
    const TEnergyPlant* unit = PaySectNpcUnit();
    // At least one column is kept, so a missing unit or an empty price list still gives a table
    // with one value column.
    return std::max(unit ? int32_t(unit->BalPriceAr.size()) : 0, 1);
}

QString PaySectNpcCell(double Value) { return Format(QStringLiteral("\t%.2n"), {Value * EcoReportState().ValueFactor}); }

bool PaySectMarketModule()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->GetData()->MarketModuleSelected();
}

// The row of a payment in the net-production-cost table of the unit: its cost at every
// balance price (or period), the quantity per price and the price.
void PaySectNpcLeaf(TEconomyData& Item, std::vector<double>& Sums, QString& Row, bool& HasRow, bool Show)
{
    // An item outside the operation strategy leaves before the sums, so unlike a hidden row it
    // does not count in the totals either.
    if (!Item.IncludeInOperStrategy()) return;
    const TEnergyPlant* unit = PaySectNpcUnit();
    const size_t n = Sums.size();
    // Costs are looked up by price first and payment number second. A payment without a number, or
    // one beyond the stored table, keeps zeros here, so this relies on the numbering matching the
    // one used when the costs were stored.
    std::vector<double> v(n, 0.0);
    if (unit && Item.PaymentNdx >= 0)
        for (size_t k = 0; k < n && k < unit->PUNPCArray.size(); ++k) {
            const std::vector<double>& costs = unit->PUNPCArray[k];
            if (size_t(Item.PaymentNdx) < costs.size()) v[k] = costs[size_t(Item.PaymentNdx)];
        }
    bool any = false;
    // The sums are filled before the test of Show, since hidden rows must still count. A row whose
    // costs are all zero is dropped afterwards, which changes no total.
    for (size_t k = 0; k < n; ++k) {
        Sums[k] += v[k];
        any = any || v[k] != 0;
    }
    if (!Show || !any) return;
    // A pool item, or one whose cost changes between neighbouring columns, is labelled as
    // following the balance price. Costs of 10, 10 and 12 differ; 10, 10 and 10 lead to a fixed
    // price.
    bool differs = Item.PoolFlag();
    for (size_t k = 1; k < n && !differs; ++k) differs = std::fabs(v[k] - v[k - 1]) > 1e-7;
    QString priceText;
    double quantity = 0;
    if (differs) {
        priceText = PaySectTr("Bal. Price");
        // The quantity is worked back from the first column: a cost of 500 at a first balance
        // price of 25 gives 20. A zero price gives quantity zero instead of a division by zero.
        const double first = unit && !unit->BalPriceAr.empty() ? unit->BalPriceAr.front().Value : 0.0;
        quantity = first != 0 ? v[0] / first : 0.0;
    } else {
        const double price = double(Item.Amount()) * Item.Indexval();
        priceText = Format(QStringLiteral("%.2n"), {price});
        if (Item.PriceAsTS() && !PaySectMarketModule()) priceText += QLatin1Char('*');
        quantity = price != 0 && !v.empty() ? v[0] / price : 0.0;
    }
    const TPriorityPeriods* market = PaySectNpcMarket();
    const uint32_t unitMarket = unit ? unit->ElectricityMarketID() : 0;
    // A unit with market id 0 counts as belonging to the market shown. Both branches add three
    // tabs, which keeps the cost cells below in the same columns.
    if (unitMarket == 0 || (market && unitMarket == market->UniqueID())) {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        const QString currency = eco ? eco->GetCurrencyUnit(Item, true, true) : QString();
        Row += Format(QStringLiteral("\t%.2n"), {quantity}) + QStringLiteral("\t") + currency + QLatin1Char(' ') +
               PaySectTr("at") + QStringLiteral("\t") + priceText + QStringLiteral(" =");
    } else {
        // Priced on another market: no quantity, unit or price.
        Row += QStringLiteral("\t\t\t");
    }
    for (double c : v) Row += PaySectNpcCell(c);
    HasRow = true;
}

void PaySectLeafRows(TEconomyData& Item, std::vector<double>& Sums, int32_t YearNdx, TEcoReportList& List,
                     bool Show)
{
    TEcoReportState& st = EcoReportState();
    const uint8_t kind = st.ReportKind;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // The indent is one space deeper than the group's own name, which uses Depth spaces.
    QString row = QStringLiteral("\t\t") + QString(st.Depth + 1, QLatin1Char(' ')) + Item.GetDataName();
    bool hasRow = false;
    switch (kind) {
    case 0:
    case 18: {
        const TDoubleAr& a = kind == 0 ? Item.MCash() : Item.MEnviron();
        double total = 0;
        QString cells;
        // YearNdx counts from the first year of the arrays: YearNdx 2 with i = 3 reads month 27.
        // The year total is gathered alongside because its cell stands before the twelve months.
        for (int32_t i = 0; i < 12; ++i) {
            const double v = PaySectAt(a, 12 * YearNdx + i);
            if (size_t(i) < Sums.size()) Sums[size_t(i)] += v;
            total += v;
            cells += PaySectAmount(v);
        }
        // A delay of 999 suppresses the row here, although the loop above has already added the
        // months to the sums.
        if (Show && Item.PaymentDelayed() != 999) {
            row += PaySectAmount(total) + cells;
            hasRow = true;
        }
        break;
    }
    case 2:
    case 4:
    case 5:
    case 20: {
        const TDoubleAr* values = &Item.MCash();
        const TDoubleAr* volumes = &Item.MCashVol();
        if (kind == 4) {
            values = &Item.MIncome();
            volumes = &Item.MIncomeVol();
        } else if (kind == 5) {
            values = &Item.MAccount();
            volumes = nullptr;
        } else if (kind == 20) {
            values = &Item.MEnviron();
            volumes = &Item.MEnvironVol();
        }
        double value = 0;
        double quantity = 0;
        // A negative year index asks for the missing payment instead of a year. It has no month,
        // so all of it goes into the first column, and the quantity stays zero.
        if (YearNdx < 0) {
            value = Item.MissingPayment();
            if (!Sums.empty()) Sums[0] += value;
        } else {
            // Cuts the last year to the months calculated: with 30 months, YearNdx 2 leaves 30 -
            // 24 = 6, and a later year leaves none.
            const int32_t months = std::clamp(EcoMonthsInCalculation() - 12 * YearNdx, 0, 12);
            for (int32_t i = 0; i < months; ++i) {
                const double v = PaySectAt(*values, 12 * YearNdx + i);
                if (size_t(i) < Sums.size()) Sums[size_t(i)] += v;
                value += v;
                if (volumes) quantity += PaySectAt(*volumes, 12 * YearNdx + i);
            }
        }
        // Leaves after the sums are filled but before IsPriceIndexed, so a hidden row does not set
        // the shared mark for indexed prices.
        if (!Show) break;
        hasRow = true;
        if (kind == 5) {
            // The name in the name column and the value in the value column, as in the
            // other annual rows.
            row += QStringLiteral("\t:") + PaySectTabs(7) +
                   Format(QStringLiteral("%.0n"), {value * st.ValueFactor});
            break;
        }
        row += QStringLiteral("\t:\t\t");
        if (Item.PricePerUnitFlag() && Item.PaymentConcern() != pcFixed) {
            const QString unit = eco ? eco->GetCurrencyUnit(Item, true, false) : QString();
            double price = 0;
            int32_t decimals = 0;
            // A quantity between -1 and 1 counts as none, which also keeps the division for the
            // average price away from zero.
            if (std::fabs(quantity) < 1 && Item.PriceAsTS()) {
                // Nothing bought or sold at a price series: no price to show (the item's
                // amount is no price then, and read "at 1.0 *").
                row += QStringLiteral("\t") + Format(QStringLiteral("%.1n %s"), {quantity, unit}) +
                       QStringLiteral("\t\t\t=") + PaySectAmount(value) + QStringLiteral("\t\t");
                break;
            }
            if (std::fabs(quantity) < 1) {
                // No quantity in the year: the item's own price.
                price = Item.Amount();
                decimals = SignificantDecimals(price);
            } else {
                // The price shown is the average of the year: a value of 5000 with factor 1 over a
                // quantity of 200 gives 25. The factor is applied here because this cell does not
                // go through PaySectAmount.
                price = value * st.ValueFactor / quantity;
                decimals = SignificantDecimals(price);
            }
            const QString mark = IsPriceIndexed(Item) ? QStringLiteral("*") : QString();
            row += QStringLiteral("\t") + Format(QStringLiteral("%.1n %s"), {quantity, unit}) + QStringLiteral("\t") +
                   PaySectTr("at") + QStringLiteral("\t") + PaySectPriceText(price, decimals) + QStringLiteral("\t") +
                   mark + QStringLiteral("=");
        } else {
            // Empty quantity, "at", price and "=" cells, so that the value stands in the
            // value column as in the rows priced per unit.
            row += QStringLiteral("\t\t\t\t");
        }
        // After the name the value follows the eighth tab in each of these row forms; the tabs
        // behind it leave room for the total column.
        row += PaySectAmount(value) + QStringLiteral("\t\t");
        break;
    }
    case 3:
    case 6:
    case 8:
    case 9: {
        const int32_t n = PaySectYearColumns();
        QString cells;
        for (int32_t c = 0; c < n; ++c) {
            double v = 0;
            // Column 0 holds the missing payment, so the years are shifted by one: column 1 reads
            // months 0 to 11 and column 3 reads months 24 to 35.
            if (kind == 6) {
                if (c == 0)
                    v = Item.MissingPayment();
                else
                    for (int32_t i = 0; i < 12; ++i) v += PaySectAt(Item.MAccount(), 12 * (c - 1) + i);
            } else {
                const TDoubleAr& a = kind == 3 ? Item.MIncome() : kind == 8 ? Item.MCash() : Item.MEnviron();
                for (int32_t i = 0; i < 12; ++i) v += PaySectAt(a, 12 * c + i);
            }
            // The bound matters because the cell count comes from the span while the sums were
            // sized by the caller; a column beyond the sums is printed but not added.
            if (size_t(c) < Sums.size()) Sums[size_t(c)] += v;
            cells += PaySectAmount(v);
        }
        if (Show) {
            row += cells;
            hasRow = true;
        }
        break;
    }
    case 11:
        PaySectNpcLeaf(Item, Sums, row, hasRow, Show);
        break;
    default:
        break;
    }
    // A hidden item gives its values to the totals only; no empty line stands for it.
    if (hasRow) PaySectAddRow(List, row, false);
}

void PaySectItemRows(TEconomyData& Item, std::vector<double>& Columns, const QString& Name, int32_t YearNdx,
                     TEcoReportList& List, bool ParentVisible)
{
    TEcoReportState& st = EcoReportState();
    const uint8_t kind = st.ReportKind;
    TKVMain* main = CurrentKVMain();
    // An item without a node in the current alternative counts as not visible, and that carries
    // over to the items below it.
    TKVSubData* node = main ? main->GetSubData(&Item) : nullptr;
    const bool visible = ParentVisible && node && node->IsVisible();
    // Mode 0 shows the item rows and mode 1 hides them, whatever the tree looks like. The other
    // modes follow the tree as the user has opened it; there a visible payment is marked as
    // expanded first, so that the state of its group alone decides.
    switch (st.DetailMode) {
    case 0:
        st.ShowItemRows = true;
        break;
    case 1:
        st.ShowItemRows = false;
        break;
    default:
        if (visible && !PaySectIsGroup(Item)) Item.SetExpanded(true);
        st.ShowItemRows = visible && Item.Expanded();
        break;
    }
    // Each call starts from zero, so a group's total holds its own subtree and nothing from the
    // items before it. Adding to Columns directly would mix them.
    std::vector<double> sums(Columns.size(), 0.0);
    if (PaySectIsGroup(Item)) {
        // A group with no delayed payment below it leaves no header, no total and no share in the
        // columns of these two kinds.
        if ((kind == 5 || kind == 6) && NoPaymentDelayed(Item)) return;
        const QString unit = QStringLiteral("[") + Item.EmisUnitStr() + QStringLiteral("]");
        const int32_t cols = int32_t(Columns.size());
        QString header = QStringLiteral("\t\t");
        // When item rows are hidden the header goes without the name, but the line itself still
        // stands; the total below names the group.
        if (Item.PaymentType() == ptPaymentGroup && st.ShowItemRows)
            header += QString(st.Depth, QLatin1Char(' ')) + Item.GetDataName();
        switch (kind) {
        case 8:
            header += PaySectTabs(std::max(PaySectSpan(), 1));
            break;
        case 9:
            for (int32_t i = 0; i < std::max(PaySectSpan(), 1); ++i) header += QStringLiteral("\t") + unit;
            break;
        case 18:
            header = QStringLiteral("\t\t") + Name;
            // Thirteen units, for the year total and the twelve months.
            for (int32_t i = 0; i < 13; ++i) header += QStringLiteral("\t") + unit;
            break;
        case 20:
            // The two units stand after the eighth and the tenth tab, which are the places of an
            // item's value and of the group total in the annual rows.
            header = QStringLiteral("\t\t") + Name + PaySectTabs(8) + unit + QStringLiteral("\t\t") + unit;
            break;
        case 11:
            header += PaySectTabs(3 + cols);
            break;
        default:
            // Fills the header up to the width of the value rows. Kind 0 with twelve columns gives
            // 12 - 1 + 2 = 13 tabs, one for the year total and one for each month.
            header += PaySectTabs(cols - (kind == 6 ? 0 : 1) + (kind == 0 ? 2 : 0));
            break;
        }
        PaySectAddRow(List, header, true);
        const bool childrenVisible = visible && Item.Expanded();
        // Depth is shared by the whole walk and must be lowered again before the total is built,
        // or the total and all following items would be indented too far.
        ++st.Depth;
        for (TKVSubData* child : PaySectChildren(&Item))
            if (auto* c = dynamic_cast<TEconomyData*>(child->BaseData()))
                PaySectItemRows(*c, sums, QString(), YearNdx, List, childrenVisible);
        --st.Depth;
        // ShowItemRows may have been changed by the children by now; the total does not read it
        // and is written in every detail mode.
        QString total = QStringLiteral("\t\t") +
                        (st.Depth == 0 ? Name : QString(st.Depth, QLatin1Char(' ')) + Item.GetDataName()) +
                        QLatin1Char(' ') + PaySectTr("Total");
        double yearTotal = 0;
        for (double v : sums) yearTotal += v;
        switch (kind) {
        case 0:
        case 18:
            total += PaySectAmount(yearTotal);
            for (size_t i = 0; i < 12; ++i) total += PaySectAmount(i < sums.size() ? sums[i] : 0.0);
            break;
        case 2:
        case 4:
        case 5:
        case 20:
            // The amount brings its own tab, so in the kinds with 9 tabs the total follows the
            // tenth tab, two columns to the right of the item values.
            total += PaySectTabs(kind == 5 ? 8 : 9) + PaySectAmount(yearTotal);
            if (kind == 4) total += QStringLiteral("\t");
            break;
        case 3:
        case 6:
        case 8:
        case 9:
            for (size_t c = 0; c < size_t(PaySectYearColumns()); ++c)
                total += PaySectAmount(c < sums.size() ? sums[c] : 0.0);
            break;
        case 11:
            // Skips the quantity, unit and price cells, which have no meaning for a sum over
            // different payments.
            total += PaySectTabs(3);
            for (double v : sums) total += PaySectNpcCell(v);
            break;
        default:
            break;
        }
        for (size_t i = 0; i < sums.size(); ++i) Columns[i] += sums[i];
        PaySectAddRow(List, total, true);
        return;
    }
    // Items of any other type give neither a row nor a value.
    if (Item.PaymentType() != ptPayment && Item.PaymentType() != ptEnvironment) return;
    PaySectLeafRows(Item, sums, YearNdx, List, st.ShowItemRows && PaySectRowShown(Item));
    for (size_t i = 0; i < sums.size(); ++i) Columns[i] += sums[i];
}

void PaySectSection(std::vector<double>& Columns, int32_t YearNdx, const QString& Title, TEcoReportList& List,
                    TKVBaseData* Root, bool AlwaysTitle)
{
    TEcoReportState& st = EcoReportState();
    const uint8_t kind = st.ReportKind;
    // A section starts at depth 1, whatever an earlier walk left in the shared state.
    st.Depth = 1;
    const std::vector<TKVSubData*> children = PaySectChildren(Root);
    const int32_t span = PaySectSpan();
    // Old contents are dropped, even if the section then turns out to have no rows. Twelve entries
    // are the minimum because the monthly kinds index by month: a span of 10 gives 12 entries, a
    // span of 15 gives 16.
    Columns.assign(size_t(kind == 11 ? PaySectNpcColumns() : span > 10 ? span + 1 : 12), 0.0);
    if (kind == 5 || kind == 6) {
        bool anyDelayed = false;
        for (TKVSubData* c : children)
            if (auto* item = dynamic_cast<TEconomyData*>(c->BaseData()); item && !NoPaymentDelayed(*item)) {
                anyDelayed = true;
                break;
            }
        // Leaves before the title, so in the delay reports AlwaysTitle has no effect on a section
        // without delayed payments.
        if (!anyDelayed) return;
    }
    if (!Root || (children.empty() && !AlwaysTitle)) return;
    QString title = QStringLiteral("\t") + Title;
    if (kind == 0 || kind == 6) title += QStringLiteral("\t");
    if (kind == 3 || kind == 6 || kind == 8)
        title += PaySectTabs(span);
    else
        title += PaySectTabs(int32_t(Columns.size()) + (kind == 11 ? 3 : 0));
    AddBoldLine(List, title, -1, ttRepDef);
    // Kinds 9, 18 and 20 end after the title here; their item rows come from
    // AddEnvironmentFactorRows.
    const bool itemRows = kind <= 6 || kind == 8 || kind == 11;
    if (!itemRows) return;
    for (TKVSubData* c : children)
        if (auto* item = dynamic_cast<TEconomyData*>(c->BaseData()))
            PaySectItemRows(*item, Columns, item->GetDataName(), YearNdx, List, true);
}
}  // namespace

bool NoPaymentDelayed(const TEconomyData& Item)
{
    if (Item.PaymentType() == ptPayment) return Item.PaymentDelayed() == 0;
    if (Item.PaymentType() != ptPaymentGroup) return true;
    // Recurses through nested groups and stops at the first delayed payment. An empty group, like
    // an environment group, counts as having none.
    for (TKVSubData* c : PaySectChildren(&Item))
        if (auto* child = dynamic_cast<TEconomyData*>(c->BaseData()); child && !NoPaymentDelayed(*child)) return false;
    return true;
}

bool IsPriceIndexed(const TEconomyData& Item)
{
    bool r = Item.PriceAsTS();
    // Without the investment or budget module an index setting on the item has no effect on the
    // mark, while a price series is marked regardless.
    if (!r && PaySectInvestOrBudget()) {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        if (Item.IndexDevelopment() == idIncreaseWithInflation)
            r = eco && eco->GetInflationId() != 0;
        else if (Item.IndexDevelopment() == idIndex)
            r = Item.IndexID() != 0;
    }
    // The flag is raised and never lowered here, so one marked row is enough for the whole report;
    // resetting it is up to the caller.
    if (r) EcoReportState().IndexedPriceMarked = true;
    return r;
}

void AddRevenueRows(std::vector<double>& Columns, int32_t YearNdx, const QString& Title, TEcoReportList& List)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // The revenue section starts the period count again; the operation section leaves NpcPeriod as
    // it stands.
    EcoReportState().NpcPeriod = 0;
    // Passing true keeps the title for an empty revenue group. A null root still gives no title.
    PaySectSection(Columns, YearNdx, Title, List, eco ? eco->RevenuesRoot() : nullptr, true);
}

void AddOperationExpenditureRows(std::vector<double>& Columns, int32_t YearNdx, const QString& Title,
                                 TEcoReportList& List)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // With false an operation group without children leaves no title, and Columns is returned
    // zeroed.
    PaySectSection(Columns, YearNdx, Title, List, eco ? eco->OperationRoot() : nullptr, false);
}

void AddPaymentItemRows(int32_t, TEconomyData& Item, std::vector<double>& Columns, const QString& Name,
                        int32_t YearNdx, bool, TEcoReportList& List)
{
    // Unlike the sections, this neither sizes Columns nor sets Depth. The caller must have done
    // both, since values beyond the size of Columns are not summed.
    PaySectItemRows(Item, Columns, Name, YearNdx, List, true);
}

void AddEnvironmentFactorRows(std::vector<double>& Columns, int32_t YearNdx, TEcoReportList& List)
{
    TEcoReportState& st = EcoReportState();
    const uint8_t kind = st.ReportKind;
    const bool envKind = kind == 9 || kind == 18 || kind == 20;
    st.Depth = 1;
    // The minimum of twelve serves the monthly kinds: a span of 4 gives 12 entries, a span of 14
    // gives 15.
    Columns.assign(size_t(std::max(PaySectSpan() + 1, 12)), 0.0);
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    TKVBaseData* root = eco ? eco->EnvironmentRoot() : nullptr;
    const double factor = st.ValueFactor;
    // Puts the factor back when the function is left, also by an exception. The rows below run
    // with a changed shared factor, and later sections would otherwise be scaled by the last
    // emission's factor.
    struct TRestoreFactor {
        double F;
        ~TRestoreFactor() { EcoReportState().ValueFactor = F; }
    } restore{factor};
    const std::vector<TKVSubData*> children = PaySectChildren(root);
    for (TKVSubData* c : children) {
        auto* item = dynamic_cast<TEnvironmentdata*>(c->BaseData());
        if (!item || c->SubData().Count() == 0) continue;
        // Each emission has its own unit, so the shared factor is swapped for the rows of this
        // item. Columns still receives the unscaled values of all emissions together.
        st.ValueFactor = item->EmisFactor();
        if (envKind) PaySectItemRows(*item, Columns, item->GetDataName(), YearNdx, List, true);
    }
    st.ValueFactor = factor;
    TKVMain* main = CurrentKVMain();
    // A second pass, so that the factor table stands below the emission rows even if the method
    // group comes earlier in the tree.
    for (TKVSubData* c : children) {
        auto* methods = dynamic_cast<TEnvirMethodsBaseData*>(c->BaseData());
        if (!methods || c->SubData().Count() == 0) continue;
        List.Add(QString());
        const int32_t n = main ? main->GetDataCount(methods) : 0;
        if (n > 0) AddBoldLine(List, PaySectTr("CO2 [kg/MWh] and PEF [-] factors"), -1, ttNoformat);
        List.Add(QString());
        for (int32_t i = 0; i < n && envKind; ++i)
            if (auto* m = dynamic_cast<TEnvirMethodsData*>(main->GetData(methods, i)))
                AddEmissionMethodRow(*m, List, m->GetDataName(), YearNdx);
    }
}

void AddEmissionMethodRow(const TEnvirMethodsData& Method, TEcoReportList& List, const QString& Name,
                          int32_t YearNdx)
{
    const uint8_t kind = EcoReportState().ReportKind;
    const TEnvirMethods m = Method.EnvirMethod();
    // These three kinds are printed without decimals, the others with two.
    const bool co2 = m == enmCO2Carnot || m == enmCO2reference || m == enmCo2Credit;
    auto cell = [co2](double v) {
        // An infinite or undefined factor is shown as zero rather than as text in a number column.
        if (!std::isfinite(v)) v = 0;
        return Format(co2 ? QStringLiteral("\t%.0n") : QStringLiteral("\t%.2n"), {v});
    };
    QString row = QStringLiteral("\t\t") + Name;
    switch (kind) {
    case 9:
        for (int32_t y = 0; y < PaySectSpan(); ++y) row += cell(Method.AKeyValue().GetItem(y));
        break;
    case 18:
        row += QStringLiteral("\t");
        // The clamp keeps the index valid for a negative year: YearNdx -1 gives -12 to -1, and all
        // twelve cells then show month 0.
        for (int32_t i = 0; i < 12; ++i) row += cell(Method.MKeyValue().GetItem(std::max(12 * YearNdx + i, 0)));
        break;
    case 20:
        // In the value column of the annual rows, which the copy table keeps.
        row += PaySectTabs(7) + cell(Method.AKeyValue().GetItem(std::max(YearNdx, 0)));
        break;
    default:
        break;
    }
    PaySectAddRow(List, row, false);
}

}  // namespace kx
