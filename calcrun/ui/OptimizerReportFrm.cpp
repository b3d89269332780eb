/*
 * Turns the optimiser window's grid into three lists of semicolon-separated lines and prints them
 * as a portrait report. AssembleOptimizerReport reads the shown rows as cell texts and works out
 * investments and annuities; ShowOptimizerReport hands such lists to a short-lived form, whose
 * GetData starts the printing. ReportRowPrint computes no figures: it splits the lines at their
 * semicolons into table columns, so the field order chosen while assembling has to match the tab
 * lists used there.
 */
#include "calcrun/ui/OptimizerReportFrm.h"

#include "calcrun/ui/OptimizerFrm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoReportPrint.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <memory>

namespace kx {

namespace {

constexpr uint8_t OptimizerReportKind = 22;

QString Amount(double V) { return FloatToStrF(V, ffNumber, 15, 0); }

// Reads a number back from a grid text. The thousand separators have to go before the conversion:
// with a comma as separator, "1,250" is converted as "1250". Empty text counts as no number, so
// callers must test the result before using V.
bool ParseNumber(QString Text, double& V)
{
    Text = Text.trimmed();
    Text.remove(FormatSettings().ThousandSeparator);
    return !Text.isEmpty() && TryStrToFloat(Text, V);
}

QString ReportCurrency()
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetCurrency() : QString();
}

TTransmissionData* TransmissionOf(uint32_t UID)
{
    TTransmissionCalc* tc = GetTransmissionCalc();
    return tc ? tc->UIDToData(UID) : nullptr;
}

TStStorageFuelData* StorageOf(uint32_t UID)
{
    // A linear search by id; the cast makes an item of another class count as not found, and
    // without a storage calculation the loop doesn't run at all.
    TStorageDataCalc* st = GetStorageDataCalc();
    for (int32_t i = 0; st && i < st->GetDataCount(); ++i)
        if (st->GetData(i)->UniqueID() == UID) return dynamic_cast<TStStorageFuelData*>(st->GetData(i));
    return nullptr;
}

TPriorityPeriods* MarketOf(uint32_t UID)
{
    TPriorityPeriodsCalc* pp = GetPriorityPeriodsCalc();
    for (int32_t i = 0; pp && i < pp->GetMarketCount(mmtWholesale); ++i)
        if (pp->GetData(mmtWholesale, i)->UniqueID() == UID) return pp->GetData(mmtWholesale, i);
    return nullptr;
}

// The annuity of the row's capacity X (negative: a cost), 0 for an item that is gone.
double RowAnnuity(const QString& Kind, uint32_t UID, double X)
{
    if (Kind == kOptiConversionUnit) {
        TEnergyPlantCalc* pc = GetEnergyPlantCalc();
        TEnergyPlant* u = pc ? pc->UIDToEnergyPlantData(UID) : nullptr;
        return u ? -u->optiAnnuitizedSpecInvestCost() * X : 0;
    }
    if (Kind == kOptiStorage) {
        double a = 0;
        // A simple energy storage has its cost applied to X directly; for others X is also
        // multiplied by the scale factor of the storage's capacity unit.
        if (TStStorageFuelData* s = StorageOf(UID))
            a = s->IsSimpleEnergyStorage() ? -s->optiAnnuitizedSpecInvestCost() * X
                                           : -s->optiAnnuitizedSpecInvestCost() * X *
                                                 s->GetEnergyUnitScaleFactor(s->CapacityUnitStr());
        // A fuel found under the same id replaces the storage's result; the two are not added.
        TFuelDataCalc* fc = GetFuelDataCalc();
        if (TFuels* f = fc ? fc->GetDataUID(UID) : nullptr) a = -f->optiAnnuitizedSpecInvestCost() * X;
        return a;
    }
    if (Kind == kOptiTransmission) {
        TTransmissionData* t = TransmissionOf(UID);
        return t ? -t->optiAnnuitizedSpecInvestCost() * X : 0;
    }
    if (Kind == kOptiMarket) {
        TPriorityPeriods* m = MarketOf(UID);
        if (!m) return 0;
        // The power unit follows the direction being optimised, and X is scaled from it: with a
        // factor of 1000, a cost of 2 and X = 3 the annuity is -6000.
        const QString unit =
            m->OptiCapacityDir == etDirImport ? m->puMaxImportCapacityAsStr() : m->puMaxExportCapacityAsStr();
        return -m->optiAnnuitizedSpecInvestCost() * X * m->GetPowerUnitScaleFactor(unit);
    }
    return 0;
}

}  // namespace

TOptimizerReportForm::TOptimizerReportForm() { SetNeedCalculation(false); }

void TOptimizerReportForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    FStartOrientation = poPortrait;
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(QString(), alt ? alt->GetName() : QString());
    // Without DoPrintNow only the orientation and title are prepared. The lists and texts must be
    // filled in before a printing call.
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), poPortrait, this, true);
}

void TOptimizerReportForm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(C, ReportShell, Valid);
    EcoReportState().ReportKind = OptimizerReportKind;
    // Set after the base call so that the base cannot leave it true; the whole report is written
    // in this single call.
    Valid = false;
    TReportClipBoardData* cb = ClipBoardData();
    // The leading tab moves to the next tab stop, so one call fills one column. In the clipboard
    // copy, tabs inside the text become blanks, which keeps the text in a single cell.
    auto piece = [&](const QString& Text) {
        C.Print(QLatin1Char('\t') + Text);
        if (cb) cb->AddCell(QString(Text).replace(QLatin1Char('\t'), QLatin1Char(' ')));
    };
    // Adds a cell to the clipboard copy alone. A heading printed across a value and its unit is
    // one column on paper but two in the copied data, and this keeps the columns below in step.
    auto extraCell = [&] {
        if (cb) cb->AddCell(QString());
    };
    auto endLine = [&] {
        C.NewLine();
        if (cb) cb->CommitLine();
    };
    using TCol = std::pair<TPrintJustify, double>;
    // The first stop is a narrow cell at the left edge, which is why lines start with an empty
    // piece; the others follow on from it in the given widths.
    auto tabs = [&](const std::vector<TCol>& Cols, uint8_t Box) {
        C.ClearTabs();
        C.SetPen(Qt::black, Qt::SolidLine, 0.25);
        C.SetTab(C.SectionLeft() + 5, pjLeft, 2, 2, Box);
        for (const TCol& c : Cols) C.SetTab(kTabAfterPrevious, c.first, c.second, 2, Box);
    };
    // Tabs are set again for each line because the last one needs a bottom border to close the
    // table.
    auto table = [&](const std::vector<TCol>& Data, const QStringList& Lines) {
        for (qsizetype i = 0; i < Lines.size(); ++i) {
            tabs(Data, i + 1 == Lines.size() ? BOXLINEBOTTOM : BOXLINENONE);
            piece(QString());
            for (const QString& f : Lines[i].split(QLatin1Char(';'))) piece(f);
            endLine();
            CheckNewPage(C, 1);
        }
    };

    C.ClearTabs();
    PrintNumberedHeading(C, QStringLiteral("Inputs"), 0, 0, 0);
    endLine();
    tabs({{pjLeft, 75}, {pjLeft, 100}}, BOXLINENONE);
    piece(QString());
    piece(QStringLiteral("Year used for optimizing") + QStringLiteral(": "));
    piece(YearStr);
    endLine();
    piece(QString());
    piece(QStringLiteral("Interest rate used for annuity") + QStringLiteral(": "));
    piece(RatepctStr + QLatin1Char('%'));
    endLine();
    for (int i = 0; i < 3; ++i) endLine();

    if (!InPutSL.isEmpty()) {
        tabs({{pjLeft, 25}, {pjLeft, 50}, {pjLeft, 30}, {pjCenter, 20}, {pjCenter, 30}, {pjCenter, 20}},
             BOXLINETOPBOTTOM);
        C.SetBold(true);
        piece(QString());
        piece(QStringLiteral("Type"));
        piece(QStringLiteral("Name"));
        piece(QStringLiteral("Resource"));
        piece(QStringLiteral("Upper value"));
        extraCell();
        piece(QStringLiteral("Specific investment"));
        extraCell();
        piece(QStringLiteral("Expected lifetime"));
        endLine();
        C.SetBold(false);
        table({{pjLeft, 25}, {pjLeft, 50}, {pjLeft, 30}, {pjRight, 10}, {pjLeft, 10}, {pjRight, 20}, {pjLeft, 10},
               {pjRight, 10}, {pjLeft, 10}},
              InPutSL);
    }
    endLine();
    endLine();
    C.ClearTabs();
    PrintNumberedHeading(C, QStringLiteral("Results"), 0, 0, 0);
    endLine();
    if (!ResultCapSL.isEmpty()) {
        tabs({{pjLeft, 40}, {pjCenter, 40}, {pjCenter, 30}}, BOXLINETOPBOTTOM);
        C.SetBold(true);
        piece(QString());
        piece(QStringLiteral("Name"));
        piece(QStringLiteral("Calculated optimal capacity"));
        extraCell();
        piece(QStringLiteral("Investment"));
        endLine();
        C.SetBold(false);
        table({{pjLeft, 40}, {pjRight, 30}, {pjLeft, 10}, {pjRight, 20}, {pjLeft, 10}}, ResultCapSL);
    }
    endLine();
    endLine();
    if (ResultEcoSL.isEmpty()) return;
    tabs({{pjLeft, 75}, {pjRight, 100}}, BOXLINETOPBOTTOM);
    C.SetBold(true);
    piece(QString());
    piece(QStringLiteral("Net Operation income including annuities (") + ReportCurrency() + QLatin1Char(')'));
    piece(QString());
    endLine();
    C.SetBold(false);
    table({{pjLeft, 75}, {pjRight, 100}}, ResultEcoSL);
    endLine();
}

TOptimizerReportLists AssembleOptimizerReport(const TOptimizerform& F)
{
    TOptimizerReportLists L;
    const std::vector<int> rows = F.ShownRows();
    const QString currency = ReportCurrency();
    TTransmissionCalc* tc = GetTransmissionCalc();
    for (int r : rows) {
        QStringList in;
        // The order is that of the input table's columns, each unit straight after its value.
        for (int c : {colMainTech, colTechnology, colEnergyType, colUpperValue, colUpperValueLabel, colSpecCostValue,
                      colSpecCostLabel, colExpectedLifetime, colExpectedLifeTimeLabel})
            in << F.Cell(r, c);
        L.Inputs << in.join(QLatin1Char(';'));

        double cap = 0, spec = 0;
        // A row without a calculated capacity stays among the inputs and gets a zero annuity
        // below, but has no line among the capacities.
        if (!ParseNumber(F.Cell(r, colOptimalCapacity), cap)) continue;
        QString line = F.Cell(r, colTechnology);
        TTransmissionData* t = F.Cell(r, colMainTech) == kOptiTransmission ? TransmissionOf(F.Cell(r, colUID).toUInt())
                                                                          : nullptr;
        if (F.Cell(r, colMainTech) != kOptiTransmission || t) {
            line += QLatin1Char(';') + FloatToStrF(cap, ffNumber, 10, 3) + QLatin1Char(';') +
                    F.Cell(r, colOptimalCapacityLabel);
            // Done after the capacity was written, so the length affects the investment alone:
            // capacity 10, length 5 and specific investment 200 still print a capacity of 10, with
            // an investment of 10000.
            if (t && tc && tc->IncludeTransmissionConstraints()) cap *= t->LengthOfTransmission();
        }
        if (!ParseNumber(F.Cell(r, colSpecCostValue), spec)) continue;
        line += QLatin1Char(';') + Amount(cap * spec) + QLatin1Char(';') + currency;
        L.Capacities << line;
    }

    TProjectIDCalc* pidc = GetProjectIDCalc();
    const int32_t year = pidc && pidc->GetData() ? pidc->GetData()->OptiYearNdx() : 0;
    // Expenditures are subtracted and printed negated, while the annuities are added because
    // RowAnnuity has already negated the cost: 1000 revenues, 600 expenditures and an annuity of
    // -150 leave 250.
    const double R = CalcYearRevenues(year), E = CalcYearOperationExpenditures(year);
    double T = R - E;
    L.Economy << QStringLiteral("Revenues;") + Amount(R);
    L.Economy << QStringLiteral("Operating Expenditures;") + Amount(-E);
    for (int r : rows) {
        double X = 0;
        // A row without a capacity (the calculation before printing was refused) has none
        // to pay for.
        const double A = ParseNumber(F.Cell(r, colOptimalCapacity), X)
                             ? RowAnnuity(F.Cell(r, colMainTech), F.Cell(r, colUID).toUInt(), X)
                             : 0;
        T += A;
        L.Economy << QStringLiteral("Annuity, ") + F.Cell(r, colTechnology) + QLatin1Char(';') + Amount(A);
    }
    // The total is rounded once at the end, so it can differ from the sum of the printed lines:
    // two amounts of 0.4 print as 0 each but total 1.
    L.Economy << QStringLiteral("Operational income including annuities;") + Amount(T);
    return L;
}

void ShowOptimizerReport(const QString& YearText, const QString& RateText, const QStringList& Inputs,
                         const QStringList& Capacities, const QStringList& Economy)
{
    auto form = std::make_unique<TOptimizerReportForm>();
    form->InPutSL = Inputs;
    form->ResultCapSL = Capacities;
    form->ResultEcoSL = Economy;
    form->YearStr = YearText;
    form->RatepctStr = RateText;
    form->GetData(false, true);
}

}  // namespace kx
