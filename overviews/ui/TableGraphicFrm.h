// The table-with-graph frame that data-entry forms embed: a linear page (a table of
// Input/Output pairs with a line chart of Output over Input) and a bilinear page (the
// matrix of a two-parameter function: first parameter down column 0, second parameter
// across row 0, the values in the body) that can be shown as a family of curves. The
// host picks the page, fills the linear table or lets the frame fill the matrix from a
// time-series item, and reads both back when it stores its data.
#pragma once

#include "foundation/DynamicArrays.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QSortFilterProxyModel>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QChart;
class QChartView;
class QDialog;
class QLabel;
class QLineSeries;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QValueAxis;

namespace kx {

class TKVBaseData;

using TNullableDouble = std::optional<double>;

// Clipboard fields: a number after trimming blanks and control characters, with "." or
// Fs's decimal separator as decimal mark; a trailing decimal mark is dropped, an empty
// field is none.
bool TolerantFieldNumber(const QString& Field, double& Value, const TFormatSettings& Fs = FormatSettings());

// The linear table as (Input, Output) rows from clipboard text; nullopt when no line
// starts with a number (nothing to paste). Fields are split at ";" and TAB, and in a
// line without either also at Fs's list separator when that is not its decimal mark.
struct TConversionRow {
    double Input = 0;
    double Output = 0;
};
std::optional<std::vector<TConversionRow>> ParseConversionPaste(const QString& Text,
                                                                const TFormatSettings& Fs = FormatSettings());

// The matrix from clipboard text: the valid lines, each as its fields (the first line's
// first field is null). A line is valid when each field (but that first one) is a number
// in Fs's format, after every thousands separator is removed.
std::vector<std::vector<TNullableDouble>> ParseMatrixPaste(const QString& Text,
                                                           const TFormatSettings& Fs = FormatSettings());

// Bilinear interpolation of the corners q11 (x1, y1), q12 (x1, y2), q21 (x2, y1), q22
// (x2, y2) at (x, y); a span of at most 1E-12 counts as none (then linear along the
// other, or q11).
double BilinearInterpolation(double q11, double q12, double q21, double q22, double x1, double x2, double y1,
                             double y2, double x, double y);

// The records of a table with nullable cells, in record order; the view sorts them.
class TNullableTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using TRecord = std::vector<TNullableDouble>;
    TNullableTableModel(QStringList Headers, QString DisplayFormat, QObject* Parent);

    int rowCount(const QModelIndex& = QModelIndex()) const override { return int(FRecords.size()); }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return int(FHeaders.size()); }
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

    const std::vector<TRecord>& Records() const { return FRecords; }
    TNullableDouble Value(int Record, int Column) const;
    void SetValue(int Record, int Column, TNullableDouble Value);
    void SetRecords(std::vector<TRecord> Records);
    void InsertRecord(int At, TRecord Record);
    void RemoveRecord(int Record);
    void SetColumns(QStringList Headers);
    void AddColumn(const QString& Header, TNullableDouble Fill);
    void RemoveColumn(int Column);
    // Columns whose null cells may be entered empty; the rest keep their value.
    std::vector<bool> Nullable;
    // Cells that only show (the matrix corner).
    std::function<bool(int Record, int Column)> ReadOnlyCell;
    // Cells drawn as headings (the matrix's parameter row and column).
    std::function<bool(int Record, int Column)> ParameterCell;
    // A cell the user entered.
    std::function<void()> OnUserEdit;

private:
    QStringList FHeaders;
    QString FDisplayFormat;
    std::vector<TRecord> FRecords;
};

// Sorts by column 0, then column 1, null first, then record order.
class TAscendingProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override;
};

class TTableGraphicFrm : public QWidget {
    Q_OBJECT
public:
    explicit TTableGraphicFrm(QWidget* Parent = nullptr);
    ~TTableGraphicFrm() override;

    // Linear table columns.
    static constexpr int TableInput = 0, TableOutput = 1, TableOutModified = 2;
    // The marker of the matrix corner that carries no value.
    static constexpr double CornerMarker = -2147483647.0;

    void ChartCreate();
    void DrawConversionGraph();
    double MaxOut() const;

    // --- linear page --------------------------------------------------------------------
    void addLineButtonClick();
    void buAddlineClick();
    void deleteLineButtonClick();
    void buRemoveLineClick();
    void Copyfromclipboard1Click();
    void dxBarButton1Click();
    // The focused record (record order), -1 for none; focusing by record.
    int FocusedRecord() const;
    void FocusRecord(int Record);
    // The host's access: records in record order, rows in display order.
    TNullableTableModel* ConversionTable() const { return FConvModel; }
    std::vector<TNullableTableModel::TRecord> DisplayedRows() const;
    // The copy's text for Fs (what the copy command puts on the clipboard).
    QString ConversionText(const TFormatSettings& Fs = FormatSettings()) const;

    // --- bilinear page ---------------------------------------------------------------------
    void PopulateTVBandedView();
    void btnAddLineBandedClick();
    void btnDeleteLineBandClick();
    void btnAddColumnClick();
    void btbDeleteColumnBandClick();
    void btnPasteBandClick() { CopyfromclipboardBandedViewMatClick(); }
    void CopyfromclipboardBandedViewMatClick();
    void btnShowasGraphicClick();
    // The chart window of the matrix, not yet shown.
    std::unique_ptr<QDialog> ShowChartBilinearAsGraphics();
    int FocusedMatrixRecord() const;
    int FocusedMatrixColumn() const;
    void FocusMatrixCell(int Record, int Column);
    TNullableTableModel* Matrix() const { return FMatModel; }
    // The grid as a matrix in record order; empty cells and the corner are 0. Null for
    // a grid without records (a matrix has at least one cell).
    std::unique_ptr<TDoubleMat> MatrixFromGrid() const;

    bool cChanged = false;
    TKVBaseData* Data = nullptr;
    // The matrix as PopulateTVBandedView found it.
    TDoubleMat BLI_Mat{1, 1};

    QStackedWidget* cxPageControl1 = nullptr;
    QWidget* tsLinear = nullptr;
    QWidget* tsBilinear = nullptr;
    QWidget* cxGroupBox1 = nullptr;
    QTableView* convGrid = nullptr;
    QPushButton* addLineButton = nullptr;
    QPushButton* deleteLineButton = nullptr;
    QMenu* popConversion = nullptr;
    QTableView* gridLookup = nullptr;
    QPushButton* btnAddLineBanded = nullptr;
    QPushButton* btnDeleteLineBand = nullptr;
    QPushButton* btnShowasGraphic = nullptr;
    QPushButton* btbDeleteColumnBand = nullptr;
    QPushButton* btnAddColumn = nullptr;
    QPushButton* btnPasteBand = nullptr;
    QMenu* dxBarPopupMenu1 = nullptr;
    QChart* chart1 = nullptr;
    QChartView* chartView1 = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void BuildLinearPage();
    void BuildBilinearPage();
    void PlaceBands();
    QStringList MatrixHeaders(int Columns) const;

    TNullableTableModel* FConvModel = nullptr;
    TAscendingProxy* FConvProxy = nullptr;
    TNullableTableModel* FMatModel = nullptr;
    TAscendingProxy* FMatProxy = nullptr;
    QLabel* FBand1 = nullptr;
    QLabel* FBand2 = nullptr;
    bool FDrawing = false;
};

// The chart as the frame's charts look: 2D, zoom, legend at the bottom without frame,
// background transparent.
void MakeChartBackTransparent(QChart* Chart);
// The chart editor window for Chart, modal, one at a time.
void ShowChartEditor(QChart* Chart, QWidget* Parent = nullptr);

}  // namespace kx
