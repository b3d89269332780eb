// The draft comparison of key financial figures: a modal window with one protected
// sheet that sets every alternative's investment and first-year operation income beside
// the reference's (alternative 0) and computes, as live formulas, the net present value,
// the simple pay-back time and the internal rate of return of the extra investment. The
// planning period (D4) and the discount rate (D5) can be changed in the sheet. Main
// thread only.
#pragma once

#include "compare/ui/DraftSheet.h"
#include "economy/EcoReportRows.h"

#include <QtWidgets/QDialog>

#include <vector>

namespace kx {

double EcoAbbrevationFactor(TEcoAbbrevationUnit Unit);

// What the sheet shows of one alternative.
struct TDraftAlternative {
    QString Name;
    double Investment = 0;       // the sum of every investment item's series
    double OperationIncome = 0;  // revenues minus operation expenditures of the first year
};
struct TDraftFigures {
    std::vector<TDraftAlternative> Alternatives;  // the reference first
    int32_t Years = 0;                            // the planning period
    double Rate = 0;                              // the discount rate, percent
    QString Currency;
};
// The figures of every alternative of the project, each read with it current.
TDraftFigures GatherDraftFigures();

class TQuickAndDirtyKeyfiguresToolForm : public QDialog {
public:
    explicit TQuickAndDirtyKeyfiguresToolForm(QWidget* Parent = nullptr);

    // Fills the sheet with the project's figures.
    void FillKeyFiguresSheet();
    void FillKeyFiguresSheet(const TDraftFigures& Figures);
    // The sheet's lines: a row style ("Header", "Bold", "BoldWrap", "No") and the cells
    // from column A on, tab-separated.
    QStringList KeyFiguresLines(const TDraftFigures& Figures);

    TDraftSheet* Sheet() const { return FSheet; }

    TDraftSheetView* QDSpreadSheet = nullptr;
    // 1-based sheet rows that the formulas refer to.
    int32_t YearsRow = 0, RateRow = 0, ExtraInvRow = 0, ImprovedIncRow = 0;
    TEcoAbbrevationUnit EcoAbbrevationUnit = eauFull;
    double EcoAbbFactor = 1;
    QString EcoAbbString;

private:
    void ChooseEcoAbbrevationUnit(const TDraftFigures& Figures);
    QString AmountText(double Value) const;

    TDraftSheet* FSheet = nullptr;
};

// The main window's draft comparison: the alternatives calculated (one year when they
// have no results), the window shown modally; the calculation flags as before afterwards.
void ShowKeyFiguresDraftTool();

}  // namespace kx
