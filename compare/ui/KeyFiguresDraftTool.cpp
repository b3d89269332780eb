/*
 * Builds a modal sheet that compares each alternative of a project with the first one and
 * recalculates when the planning period or discount rate is edited. ShowKeyFiguresDraftTool
 * prepares the calculation flags, runs the calculation, fills the form and opens it.
 * GatherDraftFigures reads the figures by making one alternative after another the current one,
 * which is global state. KeyFiguresLines turns them into tab-separated lines, and
 * FillKeyFiguresSheet copies those into cells. The row numbers recorded while the lines are built
 * link both steps: the formulas are written from them, and the fill uses them for formats, locks
 * and frames.
 */
#include "compare/ui/KeyFiguresDraftTool.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoKeyFigures.h"
#include "foundation/axsDialogs.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

// The result is multiplied with an amount, not divided into it: 2500000 in eauMillions gives 2.5.
// A value outside the enumeration counts as full.
double EcoAbbrevationFactor(TEcoAbbrevationUnit Unit)
{
    switch (Unit) {
    case eauFull: return 1;
    case eauThousands: return 0.001;
    case eauMillions: return 0.000001;
    case eauBillions: return 0.000000001;
    }
    return 1;
}

TDraftFigures GatherDraftFigures()
{
    TDraftFigures f;
    TKVMainList& list = KVMainList();
    TCurrentKVMainGuard keep;
    for (int32_t i = 0; i < list.Count(); ++i) {
        // The getters below take no alternative and answer for the current one, so this switch has
        // to come before them.
        SetCurrentKVMain(list.Items(i));
        TDraftAlternative a;
        a.Name = list.Items(i)->GetAltName();
        // Adds up the whole series of every investment item: items of 100, 0, 50 and 20, 0, 0 give
        // 170. Without economy data the investment stays 0.
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc())
            for (int32_t k = 0; k < eco->InvestmentCount(); ++k)
                if (const TInvestmentData* inv = eco->GetInvest(k))
                    for (double v : inv->Investment().ValuesArray()) a.Investment += v;
        a.OperationIncome = CalcOperationIncome(0);
        // Pushed in list order, which makes index 0 the reference for all later differences.
        f.Alternatives.push_back(a);
    }
    // The economy base data are the reference's.
    if (list.Count() > 0) SetCurrentKVMain(list.Items(0));
    // The loop left the last alternative current; without the switch back to the first, currency
    // and rate would be read from the wrong one.
    if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) {
        f.Currency = eco->GetCurrency();
        f.Rate = eco->CalcRate();
    }
    if (TExtCondCalc* ext = GetExtCondCalc()) f.Years = ext->YearsInCalculation();
    return f;
}

// The sheet's input shows a failure as its message instead of letting it pass into the
// event loop.
class TDraftToolSheet : public TDraftSheet {
public:
    using TDraftSheet::TDraftSheet;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override
    {
        // Qt does not support exceptions that travel through its event loop, so none of the caught
        // kinds may leave this method. An abort ends without a message, and its handler stands
        // before the general one to keep it so. After a failure the result is false, which tells
        // the view that the edit was not taken.
        try {
            return TDraftSheet::setData(Index, Value, Role);
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            axsShowMessage(e.Message());
        } catch (const std::exception& e) {
            axsShowMessage(QString::fromUtf8(e.what()));
        }
        return false;
    }
};

TQuickAndDirtyKeyfiguresToolForm::TQuickAndDirtyKeyfiguresToolForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("QuickAndDirtyKeyfiguresToolForm"));
    setWindowTitle(QStringLiteral("Draft comparison of key financial figures"));
    FSheet = new TDraftToolSheet(this);
    QDSpreadSheet = new TDraftSheetView(this);
    QDSpreadSheet->setObjectName(QStringLiteral("QDSpreadSheet"));
    QDSpreadSheet->SetSheet(FSheet);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QDSpreadSheet);
}

void TQuickAndDirtyKeyfiguresToolForm::ChooseEcoAbbrevationUnit(const TDraftFigures& Figures)
{
    // The largest amount, extras included; negative amounts leave it at 0.
    double m = 0;
    const std::vector<TDraftAlternative>& a = Figures.Alternatives;
    for (const TDraftAlternative& x : a) {
        // The differences count separately because a negative reference makes them larger than the
        // amounts themselves: investments of -800 and 500 give an extra of 1300, which moves the
        // unit to thousands.
        const double extra = a.empty() ? 0 : x.Investment - a.front().Investment;
        const double improved = a.empty() ? 0 : x.OperationIncome - a.front().OperationIncome;
        m = std::max({m, x.Investment, extra, x.OperationIncome, improved});
    }
    // The limits are exclusive: 999 stays in full units and 1000 goes to thousands. One unit
    // serves the whole sheet, so small amounts beside a large one lose digits.
    if (m < 1000) {
        EcoAbbrevationUnit = eauFull;
        EcoAbbString = Figures.Currency;
    } else if (m < 1000000) {
        EcoAbbrevationUnit = eauThousands;
        EcoAbbString = Format(QStringLiteral("1000 %s"), {Figures.Currency});
    } else {
        EcoAbbrevationUnit = eauMillions;
        EcoAbbString = Format(QStringLiteral("million %s"), {Figures.Currency});
    }
    EcoAbbFactor = EcoAbbrevationFactor(EcoAbbrevationUnit);
}

QString TQuickAndDirtyKeyfiguresToolForm::AmountText(double Value) const
{
    // This text becomes the cell input that the formulas refer to, so they work on amounts already
    // scaled and rounded to two decimals: 1234567 in millions enters as 1.23.
    return FloatToStrF(Value * EcoAbbFactor, ffNumber, 12, 2);
}

QStringList TQuickAndDirtyKeyfiguresToolForm::KeyFiguresLines(const TDraftFigures& Figures)
{
    ChooseEcoAbbrevationUnit(Figures);
    const std::vector<TDraftAlternative>& alts = Figures.Alternatives;
    const size_t n = alts.size();
    const QString unit = QLatin1Char('[') + EcoAbbString + QLatin1Char(']');
    const QString S(kSheetListSeparator);
    const QString tab(QLatin1Char('\t'));
    QStringList lines;
    auto add = [&lines](const QString& Line) {
        lines << Line;
        return int32_t(lines.size());  // the sheet row it lands in
    };
    // A row with a value per alternative; Reference: whether the reference shows it.
    auto perAlternative = [&](const QString& Head, bool Reference, const std::function<QString(size_t)>& Cell) {
        // A hidden reference value still gets its tab, so that alternative 1 stays in the same
        // column in every row.
        QString l = Head + tab + (Reference && n > 0 ? Cell(0) : QString());
        for (size_t i = 1; i < n; ++i) l += tab + Cell(i);
        return l;
    };
    const double i0 = n > 0 ? alts[0].Investment : 0, y0 = n > 0 ? alts[0].OperationIncome : 0;
    // Columns A and B hold the label and the unit, so alternative i has the zero-based column i +
    // 2: the reference is in C, alternative 1 in D.
    auto column = [](size_t i) { return SheetColumnName(int(i) + 2); };

    add(QStringLiteral("Header\tDRAFT comparison of key financial figures"));
    add(QString());
    add(QString());
    // The two empty cells after the label put the value in D, where the formulas look for it. This
    // row, the rate and both difference rows must be added before the formula texts are built from
    // their numbers.
    YearsRow = add(QStringLiteral("Bold\tPlanning period\t\t\t") + IntToStr(Figures.Years) + QStringLiteral("\tyears"));
    RateRow = add(QStringLiteral("Bold\tDiscount rate\t\t\t") + FloatToStr(Figures.Rate) + QStringLiteral("\t%"));
    add(perAlternative(QStringLiteral("BoldWrap\t\t"), true, [&](size_t i) { return alts[i].Name; }));
    add(perAlternative(QStringLiteral("No\tInvestment\t") + unit, true,
                       [&](size_t i) { return AmountText(alts[i].Investment); }));
    ExtraInvRow = add(perAlternative(QStringLiteral("No\tExtra investment in alternative\t") + unit, false,
                                     [&](size_t i) { return AmountText(alts[i].Investment - i0); }));
    add(perAlternative(QStringLiteral("No\tYearly operation income\t") + unit, true,
                       [&](size_t i) { return AmountText(alts[i].OperationIncome); }));
    ImprovedIncRow = add(perAlternative(QStringLiteral("No\tYearly improved operation income\t") + unit, false,
                                        [&](size_t i) { return AmountText(alts[i].OperationIncome - y0); }));
    const QString years = QStringLiteral("D") + QString::number(YearsRow);
    const QString rate = QStringLiteral("D") + QString::number(RateRow);
    const QString extra = QString::number(ExtraInvRow), improved = QString::number(ImprovedIncRow);
    // For alternative 1 the formula takes rate D5, years D4, income D10 and extra investment D8.
    // The income is negated because PV returns the opposite sign of the payment. At 10 %, 2 years,
    // income 100 and extra investment 150 it gives 173.55 - 150 = 23.55.
    add(perAlternative(QStringLiteral("Bold\tNet Present Value of investment\t") + unit, false, [&](size_t i) {
        const QString x = column(i);
        return QStringLiteral("=PV(") + rate + QStringLiteral("/100") + S + years + S + QLatin1Char('-') + x +
               improved + QStringLiteral(")-") + x + extra;
    }));
    // Both cells carry the same unit factor, which cancels out, so the quotient is in years: 150 /
    // 100 gives 1.5.
    add(perAlternative(QStringLiteral("Bold\tSimple Pay Back Time of investment\tyears"), false, [&](size_t i) {
        return QLatin1Char('=') + column(i) + extra + QLatin1Char('/') + column(i) + improved;
    }));
    // IRR gets three single values here, the investment, the yearly income and the years, not the
    // range of cash flows that spreadsheets usually expect.
    add(perAlternative(QStringLiteral("Bold\tInternal Rate of Return\t%"), false, [&](size_t i) {
        return QStringLiteral("=IRR(") + column(i) + extra + S + column(i) + improved + S + years + QLatin1Char(')');
    }));
    add(QString());
    add(QString());
    add(QStringLiteral("No\tEditable values"));
    return lines;
}

void TQuickAndDirtyKeyfiguresToolForm::FillKeyFiguresSheet() { FillKeyFiguresSheet(GatherDraftFigures()); }

void TQuickAndDirtyKeyfiguresToolForm::FillKeyFiguresSheet(const TDraftFigures& Figures)
{
    // Must run first: it also sets YearsRow and RateRow, which the loop below reads.
    const QStringList lines = KeyFiguresLines(Figures);
    // A column per alternative after A and B, and E for the units of D4 and D5.
    const int columns = std::max(int(Figures.Alternatives.size()) + 2, 5);
    FSheet->BeginUpdate();
    FSheet->Resize(int(lines.size()), columns);
    FSheet->SetProtected(true);
    FSheet->Merge(0, 0, 1, std::min(columns, 11));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const int row = int(k);
        // Empty fields are kept, which holds the values in their columns. An empty line gives one
        // empty field, so front() exists and no cell input is written for it.
        const QStringList fields = lines[k].split(QLatin1Char('\t'));
        const QString& style = fields.front();
        for (int c = 0; c < columns; ++c) FSheet->Cell(row, c).Locked = row > RateRow;
        // Field 0 is the row style, so field f belongs to column f - 1.
        for (qsizetype f = 1; f < fields.size() && f <= columns; ++f) {
            TSheetCell& cell = FSheet->Cell(row, int(f - 1));
            cell.Input = fields[f];
            cell.Format = row + 1 == YearsRow ? TSheetNumberFormat::Integer : TSheetNumberFormat::TwoDecimals;
            cell.Bold = style != QLatin1String("No");
            cell.Wrap = style == QLatin1String("BoldWrap");
            if (style == QLatin1String("Header")) cell.PointSize = 16;
        }
        if (row + 1 == YearsRow || row + 1 == RateRow) FSheet->Cell(row, 3).Framed = true;
    }
    if (!lines.isEmpty()) FSheet->Cell(int(lines.size()) - 1, 0).Framed = true;
    FSheet->EndUpdate();
    QDSpreadSheet->ApplyLayout();
    const QSize size = QDSpreadSheet->SheetSize();
    resize(size.width(), size.height());
}

void ShowKeyFiguresDraftTool()
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return;
    TQuickAndDirtyKeyfiguresToolForm form;
    // Leaves Alt as the current alternative, so callers have to put the current one back
    // themselves.
    auto pidOf = [](TKVMain* Alt) {
        SetCurrentKVMain(Alt);
        TProjectIDCalc* calc = GetProjectIDCalc();
        return calc ? calc->GetData() : nullptr;
    };
    std::vector<bool> done(size_t(list.Count()), false);
    {
        TCurrentKVMainGuard keep;
        for (int32_t i = 0; i < list.Count(); ++i)
            if (TProjectID* pid = pidOf(list.Items(i))) {
                done[size_t(i)] = pid->CalcDone();
                // Only the results of the whole period spare the calculation: an
                // alternative without them is calculated for its first year.
                pid->CalcDoneOneYear = false;
            }
    }
    // Runs on every way out below, also when the calculation is refused or throws. CalcDoneOneYear
    // is not saved and ends as false, and the first alternative ends as the current one. The
    // second bound keeps the index inside done if the list has grown meanwhile.
    TFinally restore([&] {
        for (int32_t i = 0; i < list.Count() && i < int32_t(done.size()); ++i)
            if (TProjectID* pid = pidOf(list.Items(i))) {
                pid->SetCalcDone(done[size_t(i)]);
                pid->CalcDoneOneYear = false;
            }
        SetCurrentKVMain(list.Items(0));
    });
    try {
        SetCurrentKVMain(list.Items(0));
        if (!list.Items(0)->CalculateQorn()) return;
        {
            TCurrentKVMainGuard keep;
            // Set only after the calculation has succeeded and before the figures are gathered;
            // the flag stays on while the window is open.
            for (int32_t i = 0; i < list.Count(); ++i)
                if (TProjectID* pid = pidOf(list.Items(i))) pid->CalcDoneOneYear = true;
        }
        form.FillKeyFiguresSheet();
        form.exec();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        axsShowMessage(e.Message());
    } catch (const std::exception& e) {
        axsShowMessage(QString::fromUtf8(e.what()));
    }
}

}  // namespace kx
