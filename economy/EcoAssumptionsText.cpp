/*
 * Writes the text blocks of the assumptions reports twice in step: onto the canvas and, when the
 * report state holds a clipboard table, into that table as cells or whole lines. Payment groups
 * are walked recursively, and the depth behind the indent is shared through the report state, so a
 * level must restore it when it ends. In mode 0 the payment lines use the tab stops the caller has
 * set, while mode 1 selects its own. A changed text has to be changed on both sides to keep page
 * and copy alike.
 */
#include "economy/EcoAssumptionsText.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyData.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace kx {

namespace {
// The context name and the source text together form the translation key; if either changes here,
// the untranslated text shows until the translations follow.
QString AssumTr(const char* Text) { return QCoreApplication::translate("EcoAssumptionsText", Text); }

TReportClipBoardData* AssumClip() { return EcoReportState().ClipBoard; }

// A whole line into the copy table, its tabs as cell delimiters.
void AssumCopyLine(const QString& Text)
{
    if (TReportClipBoardData* cb = AssumClip()) cb->AddLine(QString(Text).replace(QLatin1Char('\t'), cb->delim));
}

// Cells gather in the table's current line until AssumCommit closes it, so a line built from cells
// needs one commit at its end. Without a clipboard table both do nothing.
void AssumCell(const QString& Text)
{
    if (TReportClipBoardData* cb = AssumClip()) cb->AddCell(Text);
}

void AssumCommit()
{
    if (TReportClipBoardData* cb = AssumClip()) cb->CommitLine();
}

// Indents the line by the tree depth, on the page and in the copy table.
void AssumIndent(TReportCanvas& C)
{
    // Has to run before the line's first print and first cell, so that the indent leads both.
    // Depth 3 moves the page position by 6 and puts 3 tabs into the copied line.
    const int32_t depth = EcoReportState().Depth;
    C.SetXPos(C.XPos() + 2 * depth);
    if (TReportClipBoardData* cb = AssumClip()) cb->AddTabsToCurrentLine(depth);
}

// A line of its own: printed and copied.
void AssumLine(TReportCanvas& C, const QString& Text)
{
    C.Print(Text);
    C.NewLine();
    AssumCopyLine(Text);
}

bool AssumInvestOrBudget()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && (pid->InvestModuleSelected() || pid->BudgetModuleSelected());
}

QString AssumMonthYear(TDateTime T) { return FormatDateTime(QStringLiteral("mm/yyyy"), T); }
}  // namespace

QStringList WrapTextAtColumn(const QString& Text, int32_t MaxCol)
{
    QStringList out;
    // The pair is replaced first; replacing the single carriage return before it would turn one
    // line break into two.
    const QString normalised = QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QString line : normalised.split(QLatin1Char('\n'))) {
        while (line.size() > MaxCol) {
            qsizetype cut = -1;
            // Searches backwards from the last allowed column, so the longest piece that fits is
            // taken, with the break character kept at its end: for MaxCol 8, "alpha beta-gamma"
            // gives "alpha ", "beta-" and "gamma". Position 0 is left out, so a cut removes at
            // least two characters and the loop ends.
            for (qsizetype p = std::min<qsizetype>(MaxCol, line.size()) - 1; p > 0; --p)
                if (line[p] == QLatin1Char(' ') || line[p] == QLatin1Char('-') || line[p] == QLatin1Char('\t')) {
                    cut = p + 1;
                    break;
                }
            if (cut < 0) break;  // one word longer than the line stays whole
            out << line.left(cut);
            line = line.mid(cut);
        }
        out << line;
    }
    return out;
}

void PrintProjectDescription(TReportCanvas& Canvas, int32_t HeadingNumber, int32_t SubNumber)
{
    PrintNumberedHeading(Canvas, AssumTr("Project Description"), 1, HeadingNumber, SubNumber);
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Missing project data and an empty description both end as an empty text, which the
    // placeholder sentence below replaces.
    const QString text = pid && pid->GetData() ? pid->GetData()->ProjMetaInfo().Data.LongDesc : QString();
    Canvas.LineFeed();
    AssumCopyLine(QString());
    const QStringList lines =
        text.isEmpty() ? QStringList{AssumTr("No assumption remarks attached to projectdescription")}
                       : WrapTextAtColumn(text, 150);
    for (const QString& l : lines) {
        Canvas.SetXPos(Canvas.SectionLeft() + 5);
        Canvas.Print(l);
        Canvas.NewLine();
        AssumCopyLine(l);
    }
    Canvas.LineFeed();
    Canvas.LineFeed();
    AssumCopyLine(QString());
    AssumCopyLine(QString());
}

// Groups recurse, payments and environment items print their own block, and other types print
// nothing. A PaymentDelayed of 999 marks an unpaid item and is tested before the check for more
// than zero, which would print it as a delay of 999 months.
void PrintPaymentAssumptions(TEconomyData& Item, TReportCanvas& Canvas, const QString& Name, int32_t Mode)
{
    TEcoReportState& st = EcoReportState();
    const TPaymentType type = Item.PaymentType();
    if (type == ptPaymentGroup || type == ptEnvironmentGroup) {
        NewReportPageIfNeeded(Canvas, 2);
        AssumIndent(Canvas);
        // The recursion can pass an empty Name, because the depth is above 0 by then and the
        // item's own name is used.
        const QString title = st.Depth > 0 ? Item.GetDataName() : Name;
        Canvas.SetBold(true);
        Canvas.Print(QStringLiteral("\t") + title);
        Canvas.SetBold(false);
        AssumCell(title);
        Canvas.NewLine();
        AssumCommit();
        ++st.Depth;
        // The children come from the document tree; without a node there the group prints its
        // title alone. Sub-items that are not economy data are skipped.
        TKVMain* main = CurrentKVMain();
        TKVSubData* node = main ? main->GetSubData(&Item) : nullptr;
        for (int32_t i = 0; node && i < node->SubData().Count(); ++i)
            if (auto* child = dynamic_cast<TEconomyData*>(node->SubData().Items(i).BaseData()))
                PrintPaymentAssumptions(*child, Canvas, QString(), Mode);
        // Undoes the increment above, as the siblings that follow read the same counter for their
        // indent.
        --st.Depth;
        return;
    }
    if (type != ptPayment && type != ptEnvironment) return;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (Mode == 1) {
        SetTabsForTabsType(Canvas, 5);
        NewReportPageIfNeeded(Canvas, 2);
        AssumIndent(Canvas);
        Canvas.Print(QStringLiteral("\t") + Item.GetDataName());
        AssumCell(Item.GetDataName());
        QString formula = Item.PaymentSelectFormular();
        // The formula text holds a tab where the decimal separator belongs. It is replaced before
        // printing and copying, and the operators then get blanks around them: with a point as
        // separator, 2, tab, 5*a becomes "2.5 * a".
        formula.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
        for (const char* op : {"+", "-", "*", "/"})
            formula.replace(QLatin1String(op), QStringLiteral(" ") + QLatin1String(op) + QStringLiteral(" "));
        Canvas.PrintMemo(formula, Canvas.SectionLeft() + 70, Canvas.SectionLeft() + 190);
        AssumCell(formula);
        AssumCommit();
        return;
    }
    if (Mode != 0) return;
    NewReportPageIfNeeded(Canvas, 1);
    AssumIndent(Canvas);
    const QString unit = eco ? eco->GetCurrencyUnit(Item, true, true) : QString();
    Canvas.SetBold(false);
    QString line = QStringLiteral("\t") + Item.GetDataName();
    AssumCell(Item.GetDataName());
    const QString amount = Format(QStringLiteral("%.4n"), {double(Item.Amount())});
    if (type == ptEnvironment) {
        line += QStringLiteral("\t") + amount + QLatin1Char(' ') + QStringLiteral("\t") + unit;
        AssumCell(amount);
        AssumCell(QString());
        AssumCell(QStringLiteral(" ") + unit);
    } else if (Item.PricePerUnitFlag()) {
        // A price given as a time series shows that series' text in place of the number. A payment
        // without PricePerUnitFlag shows neither price nor unit.
        const QString price = Item.PriceAsTS() ? Item.PriceAsTSString() : amount;
        line += QStringLiteral("\t") + price + QLatin1Char(' ') + QStringLiteral("\t") + unit;
        AssumCell(price);
        AssumCell(unit);
    }
    if (type == ptPayment && AssumInvestOrBudget()) {
        if (Item.IndexDevelopment() == idIncreaseWithInflation) {
            line += QStringLiteral("\t") + AssumTr("Increasing with inflation");
            AssumCell(AssumTr("Increasing with inflation"));
        } else if (Item.IndexDevelopment() == idIndex) {
            const TExtCondCalc* ext = GetExtCondCalc();
            const QString text = AssumTr("Following the index:") + QLatin1Char(' ') +
                                 (ext ? ext->IndexUIDToName(Item.IndexID()) : QString());
            line += QStringLiteral("\t") + text;
            AssumCell(text);
        }
    }
    if (Item.IndexDevelopment() == idIncreaseWithInflation && Item.IndexUpdateFrequency() == iufMonthly) {
        line += QLatin1Char(' ') + AssumTr("Adjusted each month");
        AssumCell(AssumTr("Adjusted each month"));
    }
    Canvas.Print(line);
    Canvas.NewLine();
    AssumCommit();

    // Four tabs reach the column where the price development stands after name, price and unit, so
    // the notes line up below it.
    const QString lead = QStringLiteral("\t\t\t\t");
    if (Item.Restrictions() == 1) {
        // A date of 0 means not set: a start alone prints "from", both dates print "from" and
        // "to", an end alone prints "until", and with neither there is no restriction text.
        if (Item.StartDate() != 0) {
            AssumLine(Canvas, lead + AssumTr("The payments are restricted to "));
            QString period = AssumTr("the period from %1").arg(AssumMonthYear(Item.StartDate()));
            if (Item.EndDate() != 0)
                period += QLatin1Char(' ') + AssumTr("to") + QLatin1Char(' ') + AssumMonthYear(Item.EndDate());
            AssumLine(Canvas, lead + period);
        } else if (Item.EndDate() != 0) {
            AssumLine(Canvas, lead + AssumTr("The payments are restricted to "));
            AssumLine(Canvas, lead + AssumTr("the period until %1").arg(AssumMonthYear(Item.EndDate())));
        }
    }
    // The delay and the missing payment show for every item, restricted or not.
    if (Item.PaymentDelayed() == 999)
        AssumLine(Canvas, lead + AssumTr("The Payment is not paid"));
    else if (Item.PaymentDelayed() > 0)
        AssumLine(Canvas, lead + AssumTr("The payment is delayed %1 month").arg(Item.PaymentDelayed()));
    if (Item.MissingPayment() != 0)
        AssumLine(Canvas, lead + AssumTr("Missing payment at opening: %1").arg(Format(QStringLiteral("%n"), {Item.MissingPayment()})) +
                              QLatin1Char(' ') + (eco ? eco->GetCurrency() : QString()));
}

// The stops are collected first and set in one loop, because the first is placed 5 right of the
// section edge and the later ones follow their predecessor. A changed width therefore shifts the
// columns to its right.
void SetTabsForTabsType(TReportCanvas& Canvas, int32_t TabsType)
{
    struct TSetStop {
        TPrintJustify J;
        double W;
        double Margin;
        uint8_t Box;
    };
    std::vector<TSetStop> s;
    auto add = [&s](TPrintJustify J, double W, double Margin = 0, uint8_t Box = BOXLINENONE) {
        s.push_back({J, W, Margin, Box});
    };
    Canvas.ClearTabs();
    switch (TabsType) {
    case 0: add(pjLeft, 150); break;
    case 1: add(pjLeft, 45); add(pjRight, 6); break;
    case 2:
        Canvas.SetPen(Qt::black, Qt::SolidLine);
        add(pjLeft, 40, 5, BOXLINEALL);
        for (int i = 0; i < 10; ++i) add(pjRight, 12, 5, BOXLINEALL);
        break;
    case 3: add(pjLeft, 2); add(pjLeft, 35); add(pjRight, 15); add(pjLeft, 35); add(pjLeft, 100); break;
    case 4: add(pjLeft, 2); add(pjLeft, 35, 5, BOXLINEALL); add(pjLeft, 135, 5, BOXLINEALL); break;
    case 5: add(pjLeft, 45); add(pjRight, 20); add(pjLeft, 30); add(pjLeft, 50); break;
    case 6:
    case 7: add(pjLeft, 65); add(pjRight, 20); add(pjLeft, 10, 2); add(pjCenter, 40); add(pjCenter, 30); break;
    case 8: add(pjLeft, 55); for (int i = 0; i < 3; ++i) add(pjRight, 20); break;
    case 9: add(pjLeft, 20); for (int i = 0; i < 4; ++i) add(pjRight, 20); break;
    case 10: add(pjLeft, 65); add(pjRight, 5); add(pjRight, 20); add(pjRight, 20); break;
    case 11: add(pjLeft, 2); for (int i = 0; i < 3; ++i) add(pjRight, 30, 0, BOXLINEALL); break;
    case 12:
        add(pjLeft, 50); add(pjRight, 20); add(pjLeft, 15); add(pjLeft, 20); add(pjRight, 10); add(pjLeft, 10);
        break;
    case 13: add(pjLeft, 50); add(pjLeft, 30); add(pjRight, 20, 2); add(pjLeft, 20); break;
    default: break;
    }
    for (size_t i = 0; i < s.size(); ++i)
        Canvas.SetTab(i == 0 ? Canvas.SectionLeft() + 5 : kTabAfterPrevious, s[i].J, s[i].W, s[i].Margin, s[i].Box);
    Canvas.SetPen(Qt::black, Qt::SolidLine);
}

}  // namespace kx
