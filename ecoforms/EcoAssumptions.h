// "Catalogue of economic assumptions" (report 12100): every economic input of the
// current alternative on paper and in the copy table: the project description, the
// currency and discount rate, the price indexes with their values and annual changes,
// every revenue and operating expenditure, every investment with its depreciation,
// the cash account and every financing item with disbursements, fees, payment schedule
// and deferred income, every taxation item, and an appendix with the payment formulas
// and the formulas of the annual key figures. The chapters follow the selected module.
#pragma once

#include "economy/KVBaseReportEcoForm.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QStringList>

#include <cstdint>

namespace kx {

class TReportCanvas;
class TReportClipBoardData;
class TTaxationData;

class TecoAssumptionsfrm : public TKVBaseReportEcoForm {
public:
    TecoAssumptionsfrm() { SetNeedCalculation(false); }
    QString ClassName() const override { return QStringLiteral("TecoAssumptionsfrm"); }
    TReportType ReportType() override { return EAS; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

private:
    void PrintBaseData();
    void PrintIndexes();
    void PrintIndexChangeBlock(TDateTime BlockDate, int32_t FirstYear);
    void PrintRevenues();
    void PrintOperatingExpenditures();
    void PrintInvestments();
    void PrintFinancing();
    void PrintTaxation();
    void PrintEconomyItem(bool Investment, uint32_t UID);
    void PrintTaxationItem(const TTaxationData& Item);
    void SetItemTabs(int32_t Kind);
    void PrintAppendix();

    // The pieces the item blocks share.
    void LabelLine(const QString& Text);
    void LabelValueLine(const QString& Label, const QString& Value);
    void TableHeader(const QStringList& Titles);
    void DateAmountRow(TDateTime Date, double Amount);
    void SchemeTable(const QStringList& Titles, double Opening, bool Grant, uint32_t UID);
    void CopyLine(const QString& Text);
    void Cell(const QString& Text);
    void Commit();

    QString Currency;
    int32_t Pnum = 1;
    int32_t Snum = 1;
    uint16_t firstMonth = 1;
    TReportCanvas* C = nullptr;  // while printing
    TReportClipBoardData* Cb = nullptr;
};

// Lines of at most MaxCol characters, each broken after the last of BreakChars that
// keeps it within MaxCol (or, when there is none, after the first one beyond).
QStringList WrapAtBreakChars(const QString& Text, int32_t MaxCol, const QString& BreakChars);

}  // namespace kx
