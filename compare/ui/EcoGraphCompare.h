// The economy comparison graphs: one chart comparing every alternative after the
// reference with the reference, by the key figures of its monthly cash flows minus the
// reference's: "Net Present Value, graphic" (10222020, one bar per alternative, all
// payments), "Discounted Payback Period, graphic" (10222010, the discounted cumulative
// difference month by month, the pay-back time in the legend) and "Internal Rate of
// Return, graphic" (10222030, one bar per alternative); the latter two without taxes and
// financing. On the screen the chart fills the window; printed it is 200 x 100 mm on a
// landscape page, built again from the current values. Main thread only.
#pragma once

#include "economy/KVBaseReportEcoForm.h"
#include "units/GraphResultDefine.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

class QGroupBox;

namespace kx {

class TGraphicResultForm;
class TReportCanvas;

// The definitions the graph windows show and print, from the values of the current
// calculation (the alternatives after the reference, in project order).
std::unique_ptr<TGraphResultDefine> NetPresentValueGraph();
std::unique_ptr<TGraphResultDefine> PayBackGraph();
std::unique_ptr<TGraphResultDefine> IRRGraph();

// The pay-back graph's name of an alternative's line: with the last month whose
// discounted cumulative difference is negative at index k, the name and
// " (<(k + 1) / 12> years)"; " (Not found)" when even the last month is negative; the
// name alone when no month is negative or the row has fewer than two months.
QString PayBackSeriesName(const QString& Name, const std::vector<double>& Row);
// The rate-of-return bars: a rate outside (-1000, 1000) (none found) becomes 0 and its
// column Name + " IRR not found".
void IRRColumns(const QStringList& Names, std::vector<double>& Rates, QStringList& Columns);
// The names of the alternatives after the reference.
QStringList ComparedAlternativeNames();

class TKVBaseReportEcoGraphForm : public QWidget, public TKVBaseReportEcoForm {
    Q_OBJECT
public:
    explicit TKVBaseReportEcoGraphForm(QWidget* Parent = nullptr);
    ~TKVBaseReportEcoGraphForm() override;

    bool NeedCalculationUncond() override { return false; }
    // The economy of every alternative gathered, then the chart built (once: while the
    // window holds its data the chart is shown again as it was); landscape, titled with
    // the report's node text and the current alternative.
    void GetData(bool FromNode, bool DoPrintNow) override;
    void PrintReport() override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    bool IsFullscreenReport() override { return true; }
    // Its print command prints while the window is shown.
    bool IsShownPage() const override { return isVisible() && !isMinimized(); }

    // Without a report writer into GraphicForm, with one at the writer's current line.
    void PrintNPVTotal(TReportCanvas* ReportPrinter);
    void PrintPayBack(TReportCanvas* ReportPrinter);
    void PrintIRR(TReportCanvas* ReportPrinter);

    QGroupBox* cxGroupBox1 = nullptr;
    TGraphicResultForm* GraphicForm = nullptr;

protected:
    // The window's own graph.
    virtual void BuildGraph(TReportCanvas* ReportPrinter) = 0;
    virtual QString RootNodeText() const = 0;

private:
    void ShowOrPrint(std::unique_ptr<TGraphResultDefine> Define, TReportCanvas* ReportPrinter);
};

class TNetPresentValueCompareGraphForm : public TKVBaseReportEcoGraphForm {
    Q_OBJECT
public:
    explicit TNetPresentValueCompareGraphForm(QWidget* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TNetPresentValueCompareGraphForm"); }

protected:
    void BuildGraph(TReportCanvas* ReportPrinter) override { PrintNPVTotal(ReportPrinter); }
    QString RootNodeText() const override;
};

class TDiscountedPaybackPeriodGraphicForm : public TKVBaseReportEcoGraphForm {
    Q_OBJECT
public:
    explicit TDiscountedPaybackPeriodGraphicForm(QWidget* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TDiscountedPaybackPeriodGraphicForm"); }

protected:
    void BuildGraph(TReportCanvas* ReportPrinter) override { PrintPayBack(ReportPrinter); }
    QString RootNodeText() const override;
};

class TIRRGraphicForm : public TKVBaseReportEcoGraphForm {
    Q_OBJECT
public:
    explicit TIRRGraphicForm(QWidget* Parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TIRRGraphicForm"); }

protected:
    void BuildGraph(TReportCanvas* ReportPrinter) override { PrintIRR(ReportPrinter); }
    QString RootNodeText() const override;
};

void RegisterEcoGraphCompare();
void UnregisterEcoGraphCompare();

}  // namespace kx
