/*
 * Prints the catalogue of economic assumptions and fills a copy table with the same content as it
 * goes. GetData sets the title and starts the print; ReportRowPrint then produces the whole
 * document in one call, choosing the chapters by the selected modules. The Print methods share the
 * canvas C, the copy table Cb, the currency text, the first month and the heading counters, which
 * are set up at the start of that call or in PrintBaseData, so none of them can run on its own.
 * Printed text moves from column to column by tabs, so the tab stops must be set before a line is
 * printed. Next to the canvas calls, Cell and Commit or CopyLine build the matching table line.
 */
#include "ecoforms/EcoAssumptions.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyData.h"
#include "economy/EconomyFinancingData.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <functional>

namespace kx {

namespace {

// The literal is the lookup key within this context, so changing a text here detaches it from its
// translation. Without a translation Qt returns the text itself.
QString AsTr(const char* Text) { return QCoreApplication::translate("TecoAssumptionsfrm", Text); }

// Gates the index, investment and financing chapters and the discount rate. A missing project or
// project data counts as no module selected.
bool InvestOrBudget()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
}

// The narrower test, for what only the budget module shows: taxation, depreciation and the
// deferred income of grants. Whenever it holds, InvestOrBudget holds as well.
bool Budget()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->BudgetModuleSelected();
}

// The years are used by the linear type and the percentage by the saldo type, so callers pass
// both. A type outside the three gives an empty text, and the label is then printed without a
// value.
QString DepreciationText(TDepreciationType Type, int32_t Years, double Percentage)
{
    switch (Type) {
    case dtLinear: return Format(AsTr("Linear in %d years"), {Years});
    case dtSaldo: return Format(AsTr("Saldo %n percent depreciated each year"), {Percentage});
    case dtUserDefined: return AsTr("User defined");
    default: return QString();
    }
}

QString LoanTypeText(TLoanType Type)
{
    switch (Type) {
    case ltNominalLoan: return AsTr("Nominal loan");
    case ltForeignLoan: return AsTr("Foreign loan");
    case ltIndexedLoan: return AsTr("Indexed loan");
    case ltOwnersCapital: return AsTr("Owners capital");
    case ltGrant: return AsTr("Grant");
    default: return QString();
    }
}

// Unlike the loan type, any value besides annuity and serial reads as user defined here.
QString AmortizationText(TAmortizationType Type)
{
    switch (Type) {
    case atAnnuity: return AsTr("Annuity");
    case atSerial: return AsTr("Serial");
    default: return AsTr("User defined");
    }
}

// A fee the item charges: an amount, or a share of something.
bool FeeCharged(const TFeeItem& F) { return F.Amount() != 0 || (F.PercentageOf() != 0 && F.Percentage() != 0); }

// Rounds to whole units and groups the digits: 1234567.8 becomes 1,234,568 where the comma is the
// thousand separator.
QString Amount0(double V) { return Format(QStringLiteral("%.0n"), {V}); }

}  // namespace

// Each line ends with the break character it was cut after, so joining the lines gives the text
// back. With a width of 5 and "+" as break character, "ab+cd+ef" becomes "ab+" and "cd+ef". An
// empty text gives one empty line, so the result always has a first element.
QStringList WrapAtBreakChars(const QString& Text, int32_t MaxCol, const QString& BreakChars)
{
    QStringList out;
    QString rest = Text;
    while (rest.size() > MaxCol) {
        qsizetype cut = -1;
        // Looks backwards from the last column that fits, which finds the longest piece within the
        // width.
        for (qsizetype p = std::min<qsizetype>(MaxCol, rest.size()) - 1; p >= 0; --p)
            if (BreakChars.contains(rest[p])) {
                cut = p + 1;
                break;
            }
        // Nothing to cut at within the width, so the line runs over to the next break character:
        // "abcdef+g" at width 5 gives "abcdef+" and "g". The search stops before the last
        // character, since a cut behind it would leave an empty rest.
        if (cut <= 0)
            for (qsizetype p = MaxCol; p < rest.size() - 1; ++p)
                if (BreakChars.contains(rest[p])) {
                    cut = p + 1;
                    break;
                }
        // Without any usable break the rest goes out as one long line. Otherwise at least one
        // character is taken off in each pass, which is what ends the loop.
        if (cut <= 0 || cut >= rest.size()) break;
        out << rest.left(cut);
        rest = rest.mid(cut);
    }
    out << rest;
    return out;
}

void TecoAssumptionsfrm::GetData(bool, bool DoPrintNow)
{
    // Into the preview rather than the economy's table window.
    TKVBaseReportEcoForm::GetData(false, false);
    // The base class is called with false for printing, so the print that DoPrintNow asks for
    // starts only at the end, when orientation and title are set.
    FStartOrientation = poPortrait;
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(AsTr("Catalogue of economic assumptions"), alt ? alt->GetName() : QString());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), poPortrait, this, true);
}

// --- the copy table and the shared lines ------------------------------------------------------

void TecoAssumptionsfrm::CopyLine(const QString& Text)
{
    // Tabs become the table's own delimiter, so a leading tab gives an empty first column. Without
    // a copy table the line is dropped and the report still prints.
    if (Cb) Cb->AddLine(QString(Text).replace(QLatin1Char('\t'), Cb->delim));
}

// Adds to the line being built; Commit closes it. Cells left uncommitted would run into the next
// line's cells.
void TecoAssumptionsfrm::Cell(const QString& Text)
{
    if (Cb) Cb->AddCell(Text);
}

// Also called with no cells added, at places where the paper gets an empty line.
void TecoAssumptionsfrm::Commit()
{
    if (Cb) Cb->CommitLine();
}

void TecoAssumptionsfrm::LabelLine(const QString& Text)
{
    // The first tab goes to the narrow indent stop and the second to the first real column, as
    // SetItemTabs lays them out. The copy table needs just one empty cell for that indent.
    C->Print(QStringLiteral("\t\t") + Text);
    C->NewLine();
    CopyLine(QStringLiteral("\t") + Text);
}

// No tab separates the two parts on paper, so the value follows its label after a space, while the
// copy table keeps them in separate cells.
void TecoAssumptionsfrm::LabelValueLine(const QString& Label, const QString& Value)
{
    C->Print(QStringLiteral("\t\t") + Label + QLatin1Char(' '));
    Cell(QString());
    Cell(Label);
    C->Print(Value);
    Cell(Value);
    C->NewLine();
    Commit();
}

// Expects SetItemTabs to have been called with a kind that has a stop for each title. Bold is
// switched off again here, so the rows that follow print in normal weight.
void TecoAssumptionsfrm::TableHeader(const QStringList& Titles)
{
    C->SetBold(true);
    C->Print(QStringLiteral("\t\t") + Titles.join(QLatin1Char('\t')));
    C->SetBold(false);
    C->NewLine();
    Cell(QString());
    for (const QString& t : Titles) Cell(t);
    Commit();
}

void TecoAssumptionsfrm::DateAmountRow(TDateTime Date, double Amount)
{
    // The quotes make the blank a literal part of the format; a date in March 2024 prints as the
    // short month name and 2024.
    const QString date = FormatDateTime(QStringLiteral("mmm' 'yyyy"), Date), amount = Amount0(Amount);
    C->Print(QStringLiteral("\t\t") + date + QStringLiteral("\t") + amount);
    C->NewLine();
    Cell(QString());
    Cell(date);
    Cell(amount);
    Commit();
}

// Kind 0 is the payment schedule, 1 the plain label lines, 2 the yearly schemes, and 3 the
// disbursements, fees and investment amounts. An unknown kind leaves just the indent stop, as the
// old stops are already cleared.
void TecoAssumptionsfrm::SetItemTabs(int32_t Kind)
{
    C->ClearTabs();
    // This narrow stop is the indent, and the reason why item rows start with two tabs.
    C->SetTab(C->SectionLeft() + 5, pjLeft, 2);
    struct TStop {
        TPrintJustify J;
        double W;
    };
    std::vector<TStop> stops;
    bool boxed = true;
    switch (Kind) {
    case 0: stops = {{pjLeft, 35}, {pjRight, 25}, {pjRight, 15}, {pjRight, 25}, {pjRight, 25}}; break;
    case 1: stops = {{pjLeft, 35}, {pjLeft, 35}}; boxed = false; break;
    case 2: stops = {{pjLeft, 35}, {pjRight, 35}, {pjRight, 35}}; break;
    case 3: stops = {{pjLeft, 35}, {pjRight, 25}, {pjLeft, 30}, {pjLeft, 35}}; break;
    default: return;
    }
    // Each stop is placed relative to the one before it, so the order of the list is the order of
    // the columns, and a changed width shifts all the columns to its right.
    for (const TStop& s : stops) C->SetTab(kTabAfterPrevious, s.J, s.W, 5, boxed ? BOXLINEALL : BOXLINENONE);
}

// --- the report ---------------------------------------------------------------------------------

void TecoAssumptionsfrm::ReportRowPrint(TReportCanvas& Canvas, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportEcoForm::ReportRowPrint(Canvas, ReportShell, Valid);
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Done before anything is read, as the sections below take their figures from this object.
    if (eco) eco->UpdateInternalData(0, 0);
    // The complete catalogue is printed within this one call, so no row is reported back as valid.
    Valid = false;
    TEcoReportState& st = EcoReportState();
    st.ReportKind = EAS;
    C = &Canvas;
    Cb = ClipBoardData();
    st.ClipBoard = Cb;
    st.Depth = 0;
    // Runs on every way out, including the exception PrintTaxationItem can throw. The canvas
    // belongs to the caller, so neither C nor the shared state may keep a pointer once the call is
    // over.
    struct TDone {
        TecoAssumptionsfrm* F;
        ~TDone()
        {
            EcoReportState().ClipBoard = nullptr;
            F->C = nullptr;
            F->Cb = nullptr;
        }
    } done{this};
    // Without external conditions both dates are 0 and the years are decoded from that; the
    // sections that need the object test for it themselves.
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(start, y, m, d);
    st.FirstYear = y;
    // Kept at 1 or above because the index table computes 13 - firstMonth and the scheme table
    // compares it with 1 to choose its year labels.
    firstMonth = std::max<uint16_t>(m, 1);
    st.StartMonth = firstMonth;
    DecodeDate(end, y, m, d);
    st.LastYear = y;

    C->RestoreFont(3);
    C->SetPen(Qt::black, Qt::SolidLine);
    // Pnum numbers the chapters: 1 project description, 2 external conditions, 3 payments, 4
    // investments, 5 financing, 6 taxation. The last can't move up, since Budget being true means
    // that 4 and 5 were printed too. Snum is the section within a chapter and is set back when a
    // new one starts.
    Pnum = 1;
    Snum = 1;
    PrintProjectDescription(*C, Pnum, Snum);
    ++Pnum;
    PrintBaseData();
    // The empty line after the indexes belongs to them, so it is left out together with them.
    if (InvestOrBudget()) {
        PrintIndexes();
        C->NewLine();
        Commit();
    }
    ++Pnum;
    Snum = 1;
    // Asks for room before the heading, so that it isn't left alone at the foot of a page.
    NewReportPageIfNeeded(*C, 15);
    PrintNumberedHeading(*C, AsTr("Payments"), 1, Pnum, Snum);
    PrintRevenues();
    Snum = 2;
    PrintOperatingExpenditures();
    if (InvestOrBudget()) {
        ++Pnum;
        Snum = 1;
        NewReportPageIfNeeded(*C, 15);
        PrintInvestments();
        ++Pnum;
        Snum = 1;
        NewReportPageIfNeeded(*C, 15);
        PrintFinancing();
    }
    // Depends on the budget module alone; with just the investment module the report goes from
    // financing straight to the appendix.
    if (Budget()) {
        NewReportPageIfNeeded(*C, 15);
        ++Pnum;
        PrintTaxation();
    }
    NewReportPageIfNeeded(*C, 15);
    PrintAppendix();
}

// Also sets Currency, which the fee lines in PrintEconomyItem print later, so this has to run
// before the financing chapter.
void TecoAssumptionsfrm::PrintBaseData()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    Currency = eco ? eco->GetCurrency() : QString();
    // From here on Currency is never empty; without a label this sentence takes its place wherever
    // the member is printed.
    if (Currency.isEmpty()) Currency = AsTr("no CURRENCY LABEL is attached to the project");
    PrintNumberedHeading(*C, AsTr("External Conditions"), 1, Pnum, Snum);
    C->NewLine();
    CopyLine(QString());
    SetTabsForTabsType(*C, 0);
    C->Print(QStringLiteral("\t") + AsTr("Currency:") + QStringLiteral("  ") + Currency);
    Cell(AsTr("Currency:") + QLatin1Char(' ') + Currency);
    // The branch first closes the currency line, and the NewLine and Commit after it close the
    // rate line. Without the branch those same two calls close the currency line, so neither case
    // leaves a line open.
    if (InvestOrBudget()) {
        C->NewLine();
        Commit();
        const QString label = AsTr("Nominal discount rate for Present value calculation:");
        const QString rate = Format(QStringLiteral("%.1n"), {eco ? eco->CalcRate() : 0.0});
        C->Print(QStringLiteral("\t") + label + QStringLiteral("  ") + rate);
        Cell(label + QLatin1Char(' ') + rate);
    }
    C->NewLine();
    Commit();
}

void TecoAssumptionsfrm::PrintIndexes()
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!ext) return;
    const TEcoReportState& st = EcoReportState();
    // Moves to January of the year after the start: a start in April 2024 gives 13 - 4 = 9 months,
    // so January 2025; a start in January 2024 gives 12 months and the same date. The change up to
    // it is the first year's column.
    TDateTime blockDate = IncMonth(ext->CalcStartTime(), 13 - firstMonth);
    C->NewLine();
    CopyLine(QString());
    PrintNumberedHeading(*C, AsTr("Inflation and other indexes"), 2, Pnum, Snum);
    SetTabsForTabsType(*C, 0);
    C->NewLine();
    CopyLine(QString());
    const uint32_t inflation = eco ? eco->GetInflationId() : 0;
    // An inflation id that leads to no name counts as no inflation attached. The text continues in
    // the message below when there are no other indexes either.
    if (ext->IndexUIDToName(inflation).isEmpty()) {
        SetTabsForTabsType(*C, 1);
        const QString text = AsTr("No INFLATION attached to the project");
        C->Print(QStringLiteral("\t") + text);
        C->NewLine();
        CopyLine(text);
    }
    // Ends the section here, since the value lists, the table of annual changes and its footnote
    // all need at least one index.
    if (ext->IndexCount() <= 0) {
        SetTabsForTabsType(*C, 1);
        const QString text = AsTr("and no other INDEXES defined in the project");
        C->Print(QStringLiteral("\t") + text);
        C->NewLine();
        C->NewLine();
        CopyLine(text);
        CopyLine(QString());
        return;
    }
    for (int32_t k = 0; k < ext->IndexCount(); ++k) {
        TIndexData* index = ext->GetIndexData(k);
        if (!index) continue;
        C->SetBold(true);
        NewReportPageIfNeeded(*C, 10);
        C->Print(QStringLiteral("\t") + index->GetDataName());
        C->SetBold(false);
        C->NewLine();
        CopyLine(index->GetDataName());
        SetTabsForTabsType(*C, 9);
        TDateTime t = 0;
        double v = 0;
        // Fetches the first value ahead of the column titles, because a constant increase prints
        // it in that very line. The loop at the end then goes on from the second value.
        const bool any = index->Indexvalues().First(t, v);
        Cell(QString());
        const TIndexType type = index->IndexType();
        const QString value = Format(QStringLiteral("%4.2n"), {v});
        // A constant increase has its percentage beside the title, yearly increases get year and
        // percent columns, and the remaining types get month and index.
        if (type == itConstAnnualIncrease) {
            C->Print(QStringLiteral("\t") + AsTr("Annual increase") + QStringLiteral("\t") + value + QLatin1Char('%'));
            Cell(AsTr("Annual increase"));
            Cell(value + QLatin1Char('%'));
        } else if (type == itAnnualIncrease) {
            C->Print(QStringLiteral("\t") + AsTr("Year") + QStringLiteral("\t%"));
            Cell(AsTr("Year"));
            Cell(QStringLiteral("%"));
        } else {
            C->Print(QStringLiteral("\t") + AsTr("Month/Year") + QStringLiteral("\t") + AsTr("Index"));
            Cell(AsTr("Month/Year"));
            Cell(AsTr("Index"));
        }
        C->NewLine();
        Commit();
        // Index values are dated by month and the percentages by year, so the rows match the
        // titles chosen above.
        const QString dateFormat = type == itIndex ? QStringLiteral("mmmm,yyyy") : QStringLiteral("yyyy");
        const auto valueLine = [&](TDateTime T, double V) {
            const QString date = FormatDateTime(dateFormat, T), text = Format(QStringLiteral("%4.2n"), {V});
            C->Print(QStringLiteral("\t") + date + QStringLiteral("\t") + text);
            Cell(QString());
            Cell(date);
            Cell(text);
            C->NewLine();
            Commit();
        };
        // The first value has already been fetched and would be lost if it weren't printed here. A
        // constant increase has shown it above, so it gets an empty line instead, as does an index
        // without values.
        if (type != itConstAnnualIncrease && any) {
            valueLine(t, v);
        } else {
            C->NewLine();
            Commit();
        }
        while (any && index->Indexvalues().Next(t, v)) {
            NewReportPageIfNeeded(*C, 3);
            valueLine(t, v);
        }
        C->NewLine();
        Commit();
    }
    SetTabsForTabsType(*C, 1);
    C->Print(QStringLiteral("\t") + AsTr("Annual changes"));
    SetTabsForTabsType(*C, 0);
    CopyLine(AsTr("Annual changes"));
    int32_t first = st.FirstYear;
    SetTabsForTabsType(*C, 2);
    // Counts the years including the last one, although the blocks stop a year earlier; the loop
    // condition makes up for that one.
    int32_t n = int32_t(st.LastYear) - int32_t(st.FirstYear) + 1;
    do {
        // Asks for one row for each index plus four, so that a block of ten years stays together
        // on a page.
        NewReportPageIfNeeded(*C, ext->IndexCount() + 4);
        PrintIndexChangeBlock(blockDate, first);
        // 120 months and ten years must move together, or the changes would stand under the wrong
        // years.
        blockDate = IncMonth(blockDate, 120);
        first += 10;
        n -= 10;
    } while (n > 1);
    C->ClearTabs();
    C->SetTab(C->SectionLeft() + 5, pjLeft, 40);
    const QString note = AsTr("*) Index used for inflation");
    C->Print(QStringLiteral("\t") + note);
    C->NewLine();
    CopyLine(note);
}

// BlockDate must be the date that ends FirstYear's twelve months, as PrintIndexes passes it.
// External conditions are used without a test here, because the caller has already returned if
// there are none.
void TecoAssumptionsfrm::PrintIndexChangeBlock(TDateTime BlockDate, int32_t FirstYear)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TEcoReportState& st = EcoReportState();
    C->SetBold(true);
    C->NewLine();
    CopyLine(QString());
    SetTabsForTabsType(*C, 2);
    C->Print(QStringLiteral("\t"));
    Cell(QString());
    // At most ten columns, and none for the last year. With 2035 as last year, a block from 2024
    // ends at 2033 and one from 2034 ends at 2034.
    const int32_t lastYear = std::min(FirstYear + 9, int32_t(st.LastYear) - 1);
    for (int32_t y = FirstYear; y <= lastYear; ++y) {
        const QString year = Format(QStringLiteral("%4d"), {y});
        C->Print(QStringLiteral("\t") + year);
        Cell(year);
    }
    C->NewLine();
    Commit();
    C->SetBold(false);
    const uint32_t inflation = eco ? eco->GetInflationId() : 0;
    const int32_t inflationNdx = ext->IndexUIDToNdx(inflation);
    // Each year's column: the change over the twelve months up to the cursor date.
    const auto changes = [&](const std::function<double(TDateTime)>& Test, const std::function<double(TDateTime)>& Value) {
        // The cursor advances twelve months with each column. It starts at BlockDate, so the first
        // column compares that date with the one a year before it.
        TDateTime cursor = BlockDate;
        for (int32_t y = FirstYear; y <= lastYear; ++y, cursor = IncMonth(cursor, 12)) {
            const TDateTime before = IncMonth(cursor, -12);
            const double base = Value(before);
            // Both must be non-zero: Test tells whether the index has a value at the earlier date,
            // and base is the divisor. Otherwise the column reads "Undef", which keeps the later
            // ones in place. A rise from 100 to 103 gives (103 / 100 - 1) * 100 = 3.0%.
            if (Test(before) != 0 && base != 0) {
                const QString text = Format(QStringLiteral("%4.1n"), {(Value(cursor) / base - 1) * 100}) + QLatin1Char('%');
                C->Print(QStringLiteral("\t") + text);
                Cell(text);
            } else {
                C->Print(QStringLiteral("\t") + AsTr("Undef"));
                Cell(AsTr("Undef"));
            }
        }
    };
    // The inflation index goes first, in bold and with the mark that the footnote under the table
    // explains; the loop below leaves it out so that it doesn't appear twice.
    if (inflationNdx >= 0) {
        C->SetBold(true);
        const QString name = ext->IndexUIDToName(inflation) + QStringLiteral("  *)");
        C->Print(QStringLiteral("\t") + name);
        Cell(name);
        const auto value = [ext, inflation](TDateTime T) { return ext->IndexValue(inflation, T); };
        // One function serves as test and value here, as both are read from the external
        // conditions.
        changes(value, value);
        C->SetBold(false);
        C->NewLine();
        Commit();
    }
    for (int32_t k = 0; k < ext->IndexCount(); ++k) {
        if (k == inflationNdx) continue;
        TIndexData* index = ext->GetIndexData(k);
        if (!index) continue;
        // Has to come before the changes are computed, since they read the index's calculated
        // values for the project period.
        index->CalculateIndexValues(ext->CalcStartTime(), ext->CalcEndTime());
        C->Print(QStringLiteral("\t") + index->GetDataName());
        Cell(index->GetDataName());
        const uint32_t id = index->UniqueID();
        // Whether a value exists is asked of the external conditions, but the figures compared
        // come from the index's own calculated series.
        changes([ext, id](TDateTime T) { return ext->IndexValue(id, T); },
                [index](TDateTime T) { return index->CalcIndexvalues().Value(T); });
        C->NewLine();
        Commit();
    }
    C->NewLine();
    Commit();
}

// The items are listed with 0 as the last argument; the appendix goes through the same items again
// with 1 for their formulas.
void TecoAssumptionsfrm::PrintRevenues()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    PrintNumberedHeading(*C, AsTr("Revenues"), 2, Pnum, Snum);
    C->NewLine();
    SetTabsForTabsType(*C, 5);
    const TKVBaseData* root = eco ? eco->RevenuesRoot() : nullptr;
    // The root is null whenever the economy is, so this one test covers both, and a missing
    // economy ends in the same message as an empty list.
    const int32_t count = root ? eco->GetOperReveCount(root) : 0;
    for (int32_t i = 0; i < count; ++i)
        if (TEconomyData* item = eco->GetOperReve(root, i)) PrintPaymentAssumptions(*item, *C, item->GetDataName(), 0);
    // Set again because printing the items may have changed the stops.
    SetTabsForTabsType(*C, 5);
    if (count == 0) {
        const QString text = AsTr("No REVENUES is attached to the project");
        C->Print(QStringLiteral("\t\t") + text);
        C->NewLine();
        CopyLine(QStringLiteral("\t") + text);
    }
}

// Works like PrintRevenues, on the operation root. The caller sets Snum to 2 beforehand, so this
// is the second section of the payments chapter.
void TecoAssumptionsfrm::PrintOperatingExpenditures()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    PrintNumberedHeading(*C, AsTr("Operating Expenditures"), 2, Pnum, Snum);
    C->NewLine();
    SetTabsForTabsType(*C, 5);
    const TKVBaseData* root = eco ? eco->OperationRoot() : nullptr;
    const int32_t count = root ? eco->GetOperReveCount(root) : 0;
    for (int32_t i = 0; i < count; ++i)
        if (TEconomyData* item = eco->GetOperReve(root, i)) PrintPaymentAssumptions(*item, *C, item->GetDataName(), 0);
    SetTabsForTabsType(*C, 5);
    if (count == 0) {
        const QString text = AsTr("No OPERATION EXPENDITURES is attached to the project");
        C->Print(QStringLiteral("\t") + text);
        C->NewLine();
        CopyLine(text);
    }
}

void TecoAssumptionsfrm::PrintInvestments()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    PrintNumberedHeading(*C, AsTr("Investments"), 1, Pnum, Snum);
    SetTabsForTabsType(*C, 3);
    if (eco && eco->InvestmentCount() > 0) {
        // Items are handed over by UID rather than by position, because the economy's calculated
        // figures are looked up by UID as well.
        for (int32_t k = 0; k < eco->InvestmentCount(); ++k) PrintEconomyItem(true, eco->InvestmentNdxToUid(k));
        return;
    }
    C->NewLine();
    CopyLine(QString());
    const QString text = AsTr("No INVESTMENTS is attached to the project");
    C->Print(QStringLiteral("\t") + text);
    C->NewLine();
    CopyLine(text);
}

// Taxation items are passed as objects, unlike investments and financing, since their lines need
// nothing calculated by the economy. A null entry is passed over.
void TecoAssumptionsfrm::PrintTaxation()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    PrintNumberedHeading(*C, AsTr("Taxation"), 1, Pnum, Snum);
    SetTabsForTabsType(*C, 3);
    if (eco && eco->TaxCount() > 0) {
        for (int32_t k = 0; k < eco->TaxCount(); ++k)
            if (const TTaxationData* t = eco->GetTaxation(k)) PrintTaxationItem(*t);
        return;
    }
    C->NewLine();
    CopyLine(QString());
    const QString text = AsTr("No TAXES is attached to the project");
    C->Print(QStringLiteral("\t") + text);
    C->NewLine();
    CopyLine(text);
}

// The cash account comes first and is printed even if there is no financing, with zeros when there
// is no economy.
void TecoAssumptionsfrm::PrintFinancing()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    PrintNumberedHeading(*C, AsTr("Financing"), 1, Pnum, Snum);
    SetTabsForTabsType(*C, 3);
    PrintNumberedHeading(*C, AsTr("Cash Account"), 0, Pnum, Snum);
    C->NewLine();
    CopyLine(QString());
    // The currency is read from the economy here and not from the member, so a project without a
    // label shows the bare amount instead of the replacement sentence.
    const QString opening = Format(AsTr("Cash account at opening:    %.0n"), {eco ? eco->OpeningCashAccount() : 0.0}) +
                            QLatin1Char(' ') + (eco ? eco->GetCurrency() : QString());
    C->Print(QStringLiteral("\t") + opening);
    C->NewLine();
    C->NewLine();
    CopyLine(opening);
    CopyLine(QString());
    // Both rate lines have the same form; on the copy table the rate and its condition are
    // separate cells.
    const auto rate = [this](double Rate, const QString& Where) {
        const QString text = Format(AsTr("Annual interest: %.2f"), {Rate}) + QStringLiteral(" % ");
        C->Print(QStringLiteral("\t") + text + QStringLiteral("\t") + Where);
        C->NewLine();
        Cell(text);
        Cell(Where);
        Commit();
    };
    rate(eco ? eco->CashAccountpositive() : 0.0, AsTr("at positive amount"));
    rate(eco ? eco->CashAccountNegative() : 0.0, AsTr("at negative amount"));
    C->NewLine();
    CopyLine(QString());
    // The economy is tested first, so the count is never asked of a null pointer and the loop
    // below can rely on it.
    if (!eco || eco->FinancingCount() < 1) {
        C->NewLine();
        CopyLine(QString());
        const QString text = AsTr("No FINANCING is attached to the project");
        C->Print(QStringLiteral("\t") + text);
        C->NewLine();
        CopyLine(text);
        return;
    }
    for (int32_t k = 0; k < eco->FinancingCount(); ++k) PrintEconomyItem(false, eco->FinancingNdxToUid(k));
}

// Serves two tables: the depreciation of an investment and the deferred income of a grant, with
// Grant choosing which pair of figures is read. Opening is the amount left before the first year
// and gets a row of its own.
void TecoAssumptionsfrm::SchemeTable(const QStringList& Titles, double Opening, bool Grant, uint32_t UID)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    const TEcoReportState& st = EcoReportState();
    SetItemTabs(2);
    NewReportPageIfNeeded(*C, int32_t(st.LastYear) - int32_t(st.FirstYear) + 1);
    TableHeader(Titles);
    // The two tabs after the label skip the middle column, so the opening amount stands under the
    // remaining amounts.
    C->Print(QStringLiteral("\t\t") + AsTr("at opening") + QStringLiteral("\t\t") + Amount0(Opening));
    Cell(QString());
    Cell(AsTr("at opening"));
    Cell(QString());
    Cell(Amount0(Opening));
    C->NewLine();
    Commit();
    // Tested after the opening row, which needs no calculated figures, so the table has at least
    // its titles and that row.
    if (!eco || !ext) return;
    for (int32_t year = st.FirstYear; year <= int32_t(st.LastYear); ++year) {
        // YearNdxToTime counts from 0, so the first year has index 0.
        const int32_t y = year - st.FirstYear;
        // The economy books a fiscal year's deferred income, like its depreciation, in the
        // year's first month (the months after it hold 0).
        const TDateTime at = ext->YearNdxToTime(y);
        const double a = Grant ? eco->DepreciationGrant(UID, at) : eco->Depreciation(UID, at);
        const double b = Grant ? eco->LeftForDepreciationGrant(UID, at) : eco->LeftForDepreciation(UID, at);
        // A year is left out only if both figures are 0. One with nothing booked but 500 still
        // remaining is printed.
        if (a == 0 && b == 0) continue;
        NewReportPageIfNeeded(*C, 3);
        Cell(QString());
        // Years that don't begin in January span two calendar years: with a start in April, 2024
        // is labelled "2024/2025".
        const QString label = firstMonth == 1 ? QString::number(year) : QStringLiteral("%1/%2").arg(year).arg(year + 1);
        C->Print(QStringLiteral("\t\t") + label + QStringLiteral("\t") + Amount0(a) + QStringLiteral("\t") + Amount0(b));
        C->NewLine();
        Cell(label);
        Cell(Amount0(a));
        Cell(Amount0(b));
        Commit();
    }
}

// Two separate layouts: financing is printed in the first block, which returns at its end, and the
// code after that block is for investments. The caller has to pass a UID that belongs to the kind
// it names.
void TecoAssumptionsfrm::PrintEconomyItem(bool Investment, uint32_t UID)
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!eco) return;
    NewReportPageIfNeeded(*C, 10);
    if (!Investment) {
        // A UID that is unknown or belongs to another kind of data gives null, and the item is
        // skipped before anything is printed.
        auto* f = dynamic_cast<TFinancingData*>(eco->GetFinancingDataUID(UID));
        if (!f) return;
        C->NewLine();
        Commit();
        PrintNumberedHeading(*C, f->GetDataName(), 0, Pnum, Snum);
        C->NewLine();
        CopyLine(QString());
        SetItemTabs(1);
        const TLoanType type = f->LoanType();
        LabelValueLine(AsTr("Loan type:"), LoanTypeText(type));
        const TAmortizationType amortization = f->Amortization();
        // A grant is not repaid, so it gets no amortization, periods, number of payments or
        // interest.
        if (type != ltGrant) {
            LabelValueLine(AsTr("Amortization:"), AmortizationText(amortization));
            // The index is named for the two loan types that use one, and an id of 0 means none is
            // chosen.
            if ((type == ltForeignLoan || type == ltIndexedLoan) && f->IndexID() != 0)
                LabelLine(Format(AsTr("Loan Indexed with Index: %s"), {ext ? ext->IndexUIDToName(f->IndexID()) : QString()}));
            // Years and months are added just to see whether there is a period at all: 0 years and
            // 6 months is printed, 0 and 0 is not.
            if (f->GracePeriodYears() + f->GracePeriodMonths() > 0)
                LabelLine(Format(AsTr("Graceperiod is %d years and %d months"), {f->GracePeriodYears(), f->GracePeriodMonths()}));
            if (f->LoanPeriodYears() + f->LoanPeriodMonths() > 0)
                LabelLine(Format(AsTr("Loanperiod is %d years and %d months"), {f->LoanPeriodYears(), f->LoanPeriodMonths()}));
            LabelLine(Format(AsTr("Number of Payments pr year: %d"), {f->PaymentsprYear()}));
            // With user-defined amortization each payment carries its own rate, which the schedule
            // shows, so no single rate is given here.
            if (amortization != atUserDefined) LabelLine(Format(AsTr("Annual interest: %.2f"), {f->AnnualInterest()}));
        }
        // The schedule's entries: a loan's (not a grant's or an extraordinary income's) entered
        // payments for a user-defined amortization, else its calculated payment list (the
        // entered list of an annuity or serial loan stays empty).
        const bool isLoan = type == ltNominalLoan || type == ltForeignLoan || type == ltIndexedLoan || type == ltOwnersCapital;
        const int32_t entries = isLoan && amortization != atUserDefined ? int32_t(f->PaymentList().size()) : f->Payment().Count();
        const QString oldDebt = Format(AsTr("Old debt at Opening: %f"), {f->OldDebt()});
        // With one entry or none the schedule below is left out, and its opening row with it, so
        // the old debt gets a line here instead.
        if (entries <= 1) LabelLine(oldDebt);
        C->NewLine();
        Commit();
        TTimeValueAr disbursements;
        f->Disbursement().ExtractArray(disbursements);
        NewReportPageIfNeeded(*C, int32_t(disbursements.size()) + 1);
        SetItemTabs(3);
        TableHeader({AsTr("Disbursements"), AsTr("Amount")});
        for (const TTimeValueRec& r : disbursements) DateAmountRow(r.Time, r.Value);
        // Fees.
        C->NewLine();
        CopyLine(QString());
        const TFeecoll& fees = f->Fee();
        NewReportPageIfNeeded(*C, fees.Count() + 1);
        bool anyFee = false;
        // Finds out first whether any fee is charged, because the titles should not stand above an
        // empty table.
        for (int32_t i = 0; i < fees.Count(); ++i) anyFee = anyFee || FeeCharged(fees[i]);
        if (anyFee) TableHeader({AsTr("Fees"), AsTr("Amount"), AsTr("Unit"), AsTr("Payment of fee")});
        SetItemTabs(3);
        for (int32_t i = 0; i < fees.Count(); ++i) {
            const TFeeItem& fee = fees[i];
            if (!FeeCharged(fee)) continue;
            // A tab cell takes its whole text in one print.
            QString printed = QStringLiteral("\t\t") + fee.Name();
            Cell(QString());
            Cell(fee.Name());
            // 0 means a fixed amount in the project's currency; other values make the fee a
            // percentage and choose what it is a share of.
            if (fee.PercentageOf() == 0) {
                const QString amount = Format(QStringLiteral("%.2n"), {fee.Amount()});
                printed += QStringLiteral("\t") + amount + QStringLiteral("\t ") + Currency;
                Cell(amount);
                Cell(QLatin1Char(' ') + Currency);
                Cell(QString());
            } else {
                // 1 is the remaining debt and 2 the total payment; every other value that gets
                // here reads as a share of the disbursement.
                const char* of = fee.PercentageOf() == 1 ? "of remaining debt"
                                 : fee.PercentageOf() == 2 ? "of total payment"
                                                           : "of disbursement";
                const QString pct = Format(QStringLiteral("%.2n"), {fee.Percentage()});
                const QString unit = QStringLiteral(" % ") + AsTr(of);
                printed += QStringLiteral("\t") + pct + QStringLiteral("\t") + unit;
                Cell(pct);
                Cell(unit);
            }
            const QString when = fee.TimeOfPayment() != 0 ? AsTr("at each repayment") : AsTr("at each disbursement");
            C->Print(printed + QStringLiteral("\t") + when);
            Cell(QString());
            Cell(when);
            C->NewLine();
            Commit();
        }
        C->NewLine();
        Commit();
        // The payment schedule.
        SetItemTabs(0);
        C->SetPen(Qt::black, Qt::SolidLine, 0.1);
        NewReportPageIfNeeded(*C, entries + 1);
        // Entry 0 never gets a row of its own, so there has to be a second one for the table to
        // have payments. The opening row with the old debt stands in its place.
        if (entries > 1) {
            TableHeader({AsTr("Payments"), AsTr("Total payment"), AsTr("Interest"), AsTr("Interest and fee's"),
                         AsTr("Remaining debt")});
            C->Print(QStringLiteral("\t\t") + AsTr("at opening") + QStringLiteral("\t\t\t\t") + oldDebt);
            Cell(QString());
            Cell(AsTr("at opening"));
            Cell(QString());
            Cell(QString());
            Cell(QString());
            Cell(oldDebt);
            C->NewLine();
            Commit();
            // One list of cells feeds both the paper and the copy table, so their columns can't
            // differ. Rate goes under "Interest" and Interest under "Interest and fee's".
            const auto row = [this](TDateTime Date, double Total, double Rate, double Interest, double Debt) {
                NewReportPageIfNeeded(*C, 3);
                const QStringList cells = {FormatDateTime(QStringLiteral("mmm yyyy"), Date), Amount0(Total),
                                           Format(QStringLiteral("%.1n"), {Rate}), Amount0(Interest), Amount0(Debt)};
                C->Print(QStringLiteral("\t\t") + cells.join(QLatin1Char('\t')));
                C->NewLine();
                Cell(QString());
                for (const QString& c : cells) Cell(c);
                Commit();
            };
            if (amortization != atUserDefined) {
                const TPaymentList& list = f->PaymentList();
                // Starts at 1, since the opening row has already been printed in place of entry 0.
                for (size_t i = 1; i < list.size(); ++i)
                    row(list[i].Date, list[i].TotalPayment, list[i].Interestrate, list[i].InterestandFee, list[i].Remainingdebt);
            } else {
                // Date, total and rate are taken from the entered payments, but interest and
                // remaining debt are calculated by the economy for this UID on the payment's date.
                const TPaymentcoll& p = f->Payment();
                for (int32_t i = 1; i < p.Count(); ++i)
                    row(p[i].Date(), p[i].TotalPayment(), p[i].Interestrate(), eco->Interest(UID, p[i].Date()),
                        eco->RemainDebt(UID, p[i].Date()));
            }
        }
        // Brings back the plain pen after the thin one used for the schedule, also when no
        // schedule was printed.
        C->SetPen(Qt::black, Qt::SolidLine);
        // Only a grant is taken to income over several years, and that scheme belongs to the
        // budget.
        if (Budget() && type == ltGrant) {
            NewReportPageIfNeeded(*C, 3);
            SetItemTabs(1);
            LabelValueLine(AsTr("Deferred income method:"),
                           DepreciationText(f->DepreciationType(), f->DepreciationPeriodYears(), f->DepreciationSaldoPercentage()));
            SchemeTable({AsTr("Deferred income scheme"), AsTr("Deferred income"), AsTr("Left for income")}, f->OldRemainDep(),
                        true, UID);
        }
        C->NewLine();
        CopyLine(QString());
        // Ends the financing half; without it the UID would be looked up as an investment next.
        return;
    }
    TInvestmentData* inv = eco->GetInvestmentDataUID(UID);
    if (!inv) return;
    NewReportPageIfNeeded(*C, 10);
    C->NewLine();
    CopyLine(QString());
    PrintNumberedHeading(*C, inv->GetDataName(), 0, Pnum, Snum);
    SetItemTabs(1);
    C->NewLine();
    CopyLine(QString());
    TTimeValueAr amounts;
    inv->Investment().ExtractArray(amounts);
    NewReportPageIfNeeded(*C, int32_t(amounts.size()) + 1);
    SetItemTabs(3);
    TableHeader({AsTr("Investments"), AsTr("Amount")});
    for (const TTimeValueRec& r : amounts) DateAmountRow(r.Time, r.Value);
    C->NewLine();
    CopyLine(QString());
    // Without the budget module an investment shows just its dated amounts.
    if (Budget()) {
        NewReportPageIfNeeded(*C, 3);
        SetItemTabs(1);
        LabelValueLine(AsTr("Depreciation type:"), DepreciationText(inv->DepreciationType(), inv->DepreciationPeriodYears(),
                                                                    inv->DepreciationSaldoPercentage()));
        if (inv->IndexID() != 0) {
            const QString text =
                Format(AsTr("Depreciation Indexed with Index: %s"), {ext ? ext->IndexUIDToName(inv->IndexID()) : QString()});
            C->Print(QStringLiteral("\t\t") + text);
            C->NewLine();
            C->NewLine();
            Cell(QString());
            Cell(text);
            // Two commits match the two new lines on paper: the first closes the text line, and
            // the second has no cells.
            Commit();
            Commit();
        }
        SchemeTable({AsTr("Depreciation scheme"), AsTr("Depreciation"), AsTr("Left for depreciation")}, inv->OldRemainDep(),
                    false, UID);
    }
    C->NewLine();
    Commit();
}

// The heading is printed first, so an item whose month is out of range stops the report just below
// its own name.
void TecoAssumptionsfrm::PrintTaxationItem(const TTaxationData& Item)
{
    NewReportPageIfNeeded(*C, 10);
    C->NewLine();
    CopyLine(QString());
    PrintNumberedHeading(*C, Item.GetDataName(), 0, Pnum, Snum);
    C->NewLine();
    CopyLine(QString());
    SetItemTabs(1);
    const auto line = [this](const QString& Text) {
        C->Print(QStringLiteral("\t\t") + Text);
        C->NewLine();
        Cell(QString());
        Cell(Text);
        Commit();
    };
    const int32_t month = Item.TaxPaymentMonth();
    // The month is used as an index into the twelve month names, so it has to be checked before
    // the lookup. The exception leaves ReportRowPrint, whose guard resets the shared pointers.
    if (month < 1 || month > 12)
        throw ERangeError(Format(AsTr("The month for the tax payment of \"%s\" must lie between 1 and 12 (it is %d)."),
                                 {Item.GetDataName(), month}));
    // The names are counted from 0: month 3 reads entry 2, March.
    const QString monthLine = Format(AsTr("Month for tax payment: %s"), {FormatSettings().LongMonthNames[size_t(month - 1)]});
    // Tax rate and years of loss carried forward matter to this type alone; the user-defined type
    // shows just the month. The formula below is printed for both.
    if (Item.TaxPaymentType() == ttReducedByLossCarriedForward) {
        line(AsTr("Tax payment is reduced by Loss Carried Forward"));
        line(monthLine);
        line(Format(AsTr("Tax rate: %n"), {Item.TaxRate()}) + QLatin1Char('%'));
        line(Format(AsTr("Loss is carried Forwards %d years"), {Item.LossCarriedForward()}));
    } else {
        line(AsTr("Tax Payment is user defined"));
        line(monthLine);
    }
    C->NewLine();
    Commit();
    // Stored with a tab for the decimal mark.
    line(Format(AsTr("Tax formula: %s"), {QString(Item.TaxFormular()).replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator)}));
}

// Printed for every selection of modules, and uses the currency and stops of no earlier section
// except those it sets itself or gets from the shared calls.
void TecoAssumptionsfrm::PrintAppendix()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    NewReportPageIfNeeded(*C, 0);
    PrintNumberedHeading(*C, AsTr("APPENDIX: Formulas"), 0, Pnum, Snum);
    C->NewLine();
    CopyLine(QString());
    PrintNumberedHeading(*C, AsTr("Payment formulas"), 0, Pnum, Snum);
    SetTabsForTabsType(*C, 5);
    if (eco)
        for (const TKVBaseData* root : {eco->RevenuesRoot(), eco->OperationRoot()}) {
            if (!root) continue;
            // The same revenues and expenditures as in the payments chapter, in the same order,
            // now with 1 as the last argument for the formula part.
            for (int32_t i = 0; i < eco->GetOperReveCount(root); ++i)
                if (TEconomyData* item = eco->GetOperReve(root, i)) PrintPaymentAssumptions(*item, *C, item->GetDataName(), 1);
        }
    C->NewLine();
    C->NewLine();
    Commit();
    Commit();
    TecoExtCondBaseData* base = eco ? eco->GetEconomyBase() : nullptr;
    // Without key figures the appendix ends here, before their heading is printed.
    if (!base || base->Ratios().Count() < 1) return;
    PrintNumberedHeading(*C, AsTr("Formulas for annual key figures"), 0, Pnum, Snum);
    C->ClearTabs();
    C->SetTab(C->SectionLeft() + 5, pjLeft, 45);
    // The wide second stop takes the formula; its continuation lines start with two tabs so that
    // they line up under it.
    C->SetTab(kTabAfterPrevious, pjLeft, 150);
    const QString decimal(FormatSettings().DecimalSeparator);
    for (int32_t i = 0; i < base->Ratios().Count(); ++i) {
        const TRatioType& r = base->Ratios()[i];
        // Stored with a tab for the decimal mark.
        const QString formula = QString(r.Formula()).replace(QLatin1Char('\t'), decimal).trimmed();
        // Breaks after an operator where it can, so a line of up to 70 characters ends with the
        // sign that leads on to the next one. A stretch without operators may be longer.
        const QStringList lines = WrapAtBreakChars(formula, 70, QStringLiteral("\t*+-/"));
        NewReportPageIfNeeded(*C, 2);
        // The name stands on the first line only, with the first piece of the formula; the other
        // pieces follow in the loop below.
        C->Print(QStringLiteral("\t") + r.Name() + QStringLiteral("\t") + lines.value(0));
        C->NewLine();
        // Only six lines of a long formula go on paper; the copy table holds it whole.
        for (int32_t k = 1; k < std::min<int32_t>(6, int32_t(lines.size())); ++k) {
            if (lines[k].isEmpty()) continue;
            C->Print(QStringLiteral("\t\t") + lines[k]);
            C->NewLine();
        }
        Cell(r.Name());
        Cell(QString());
        Cell(r.Name());
        Cell(formula);
        Commit();
    }
}

}  // namespace kx
