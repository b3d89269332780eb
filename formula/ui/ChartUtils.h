// Small services every chart window shares: a see-through chart background, the skin's
// colours on a chart, whether the light ("Default") palette is active, and the chart
// editor, a small window of our own for titles, legend, axis ranges and the colour and
// visibility of each series.
//
// The skin lives above this folder; the program's start-up fills ChartUtilityHooks()
// with it (an empty hook reads as "no skin": white text colours, the "Default" palette).
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <functional>

class QChart;
class QValueAxis;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kx {

class TKxChart;
class TReportCanvas;

struct TChartUtilityHooks {
    // A colour of the active skin by name; an invalid colour when the skin has none.
    std::function<QColor(const QString& Name)> SkinColor;
    // The name of the active colour palette, and loading another one.
    std::function<QString()> ActiveColorPallet;
    std::function<void(const QString& PalletName)> LoadSkin;
    // Prints a chart into the current printed report: the printed reports' graph form
    // gives Draw its chart (paper look, white) to fill, then draws it into (X1, Y1)-(X2,
    // Y2), millimetres of the report. Empty: nothing is printed.
    std::function<void(TReportCanvas& Canvas, const std::function<void(TKxChart& Chart)>& Draw, double X1, double Y1,
                       double X2, double Y2)>
        PrintChart;
    // The chart editor for a plain Qt chart (pies, bars), modal; empty: no editor.
    std::function<void(QChart* Chart, QWidget* Parent)> ShowQChartEditor;
};
TChartUtilityHooks& ChartUtilityHooks();

// The skin colour Name, white ($FFFFFF) when the skin has none.
QColor ChartSkinColor(const QString& Name);

// A value axis on round numbers, as chart programs scale one: the step is 1, 2, 2.5 or 5
// times a power of ten, the smallest that divides Min..Max into at most MaxIntervals
// parts, and the ends are the multiples of the step around Min and Max.
struct TRoundAxisScale {
    double Min = 0;
    double Max = 1;
    double Step = 0.1;
    int Decimals = 1;  // enough to show every tick exactly
};
TRoundAxisScale RoundAxisScale(double Min, double Max, int MaxIntervals = 8);
// Gives Axis that scale: its range, ticks from Min every Step, labels with Decimals.
void ApplyRoundAxisScale(QValueAxis* Axis, double Min, double Max, int MaxIntervals = 8);

// Keeps a chart's axis titles and legend entries whole: Qt Charts cuts a text that has
// no room to "...". An axis title that is longer than its axis gets a smaller font (down
// to 6 points), then two lines broken at its middle space; legend entries in a row above
// or below the plot break onto two lines the same way, then get a smaller font (down to
// 7 points). Fits now and after every change of the plot area (a resize, a new legend);
// a caller that changes titles or labels without one calls FitChartTexts.
void KeepChartTextsWhole(QChart* Chart);
void FitChartTexts(QChart* Chart);
// The texts the chart shows cut to "..." (axis titles, labels, legend, title): empty when
// every text is whole.
QStringList ElidedChartTexts(QChart* Chart);

// Lets the window behind show through the chart: the chart and the view paint no
// background of their own (nothing of the parent is copied). A call made while one is
// running (a repaint it caused) returns at once.
void MakeChartBackTransparent(TKxChart* Chart);
// The skin's "GeneralText" colour for titles, labels and the legend, its
// "TimeseriesGridColor" for the grids and its "ContentColor" for the background.
void ApplySkinColorsToChart(QChart* Chart);
bool IsDefaultColorPallet();
// Opens the chart editor for Chart, modally. Opening it from within the editor does
// nothing. The palette active before is active again when the editor closes.
void ShowChartEditor(TKxChart* Chart);
// True while the chart editor is open.
bool ChartEditorOpen();
// Called with the editor just before it runs modally (tests drive it from here).
std::function<void(class TQelTeeChartEditorForm& Editor)>& ChartEditorShownHook();

class TQelTeeChartEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TQelTeeChartEditorForm(TKxChart* Chart, QWidget* Parent = nullptr);

    TKxChart* Chart() const { return FChart; }
    // Writes the editor's fields into the chart.
    void ApplyToChart();

    QLabel* lGraphWarning = nullptr;
    QPushButton* btLightmodeToggle = nullptr;
    QPushButton* BClose = nullptr;
    QLineEdit* edLeftTitle = nullptr;
    QLineEdit* edTitle = nullptr;
    QCheckBox* cbLegend = nullptr;
    QCheckBox* cbLeftAuto = nullptr;
    QDoubleSpinBox *edLeftMin = nullptr, *edLeftMax = nullptr, *edBottomMin = nullptr, *edBottomMax = nullptr;
    // One row per series: shown (check), title, colour (the cell's background).
    QTableWidget* tblSeries = nullptr;

    void btLightmodeToggleClick();

private:
    TKxChart* FChart;
};

}  // namespace kx
