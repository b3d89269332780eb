// The report window "Compare energy conversion" (report id 21000): the annual energy
// conversion of every alternative of the project side by side, one value column per
// alternative (the reference first), one row per figure: demands, wholesale markets,
// the production units, missing production and consumption, storage losses, the
// storages with inlets and outlets, transmissions and the resources. Items are united
// across the alternatives by unique id in the order they first appear; an alternative
// without an item shows 0. Printed on the report canvas and copied line by line into the
// copy-as-data table.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/KVBaseReportForm.h"

namespace kx {

class TKVMain;

// The display name and the report unit text (in square brackets) of an energy carrier.
struct TFuelInfo {
    QString name;
    QString measuringUnit;
};

class TMainResultCompareForm : public TKVBaseReportForm {
public:
    TMainResultCompareForm();
    QString ClassName() const override { return QStringLiteral("TMainResultCompareForm"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    void DetailShell1RowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
    {
        ReportRowPrint(ReportPrinter, ReportShell, Valid);
    }

    // The page frame's figures for a number of alternatives: the font size (0 leaves the
    // renderer's size), and the width of one value column on a row section that wide.
    static double FontSizeFor(int32_t Alternatives);
    static double ValueColumnWidth(double SectionWidth, int32_t Alternatives);

private:
    // Unique ids in order of first appearance, with the name each first came with.
    struct TUnited {
        std::vector<uint32_t> Ids;
        QHash<uint32_t, QString> Names;
        void Add(uint32_t Id, const QString& Name);
    };

    // The value of each alternative, each read with its alternative current.
    std::vector<double> PerAlternative(const std::function<double(int32_t Alt)>& Read) const;
    // The first alternative (list position) for which Holds answers true; -1 when none.
    int32_t FirstHolding(const std::function<bool()>& Holds) const;

    // Row printing on the canvas and into the copy.
    void PrintBoldCell(const QString& AText);
    void PrintBoldTextLine(const QString& AText);
    void EmptyLine(bool Print, bool Copy);
    // A value row: Label and Unit in bold, one value per alternative. The copy gets
    // CopyCells (the leading cells) and the values.
    void ValueRow(const QString& PrintLabel, const QString& Unit, const QStringList& CopyCells,
                  const std::vector<double>& Values, const QString& AFormat);
    void TopLevelRow(const QString& Label, const QString& Unit, const std::vector<double>& Values);
    void IndentedRow(const QString& Label, const QString& Unit, const std::vector<double>& Values,
                     const QString& AFormat = QString());

    void PageFrame();
    void PrintDemands();
    void PrintDemandRows(uint32_t FuelId, const QString& Unit);
    void PrintMarkets(TReportShell& ReportShell, bool& Valid);
    void PrintMarketBlock(uint32_t MarketId, bool Sale, TReportShell& ReportShell, bool& Valid);
    void PrintUnits();
    void PrintUnitCarrierRows(uint32_t UnitId, const QString& Carrier, bool Consumption, bool EnergyUnits);
    void PrintMissing();
    void PrintStorageLosses();
    void PrintInletOutletStores();
    void PrintTransmissions();
    void PrintResources();
    void PrintFootnotes();

    bool AnyCarrierHeatValueChecked(uint32_t FuelId) const;
    bool AnyMarketShowsCO2Factor(uint32_t MarketId) const;
    bool UnitCanUseCarrier(uint32_t UnitId, const QString& Carrier, bool Consumption) const;
    bool UnitUsesOrProducesCO2(uint32_t UnitId) const;

    TReportCanvas* FCanvas = nullptr;
    QString FValueFormat;
    int32_t FAlternatives = 0;
};

}  // namespace kx
