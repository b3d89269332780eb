// The overview grid of the external conditions: the time series, the time-series
// functions and the indexes below their group rows, with symbols, units, modifications,
// the value at a picked time and the statistics over the calculation period. Its ribbon
// tab adds series, functions and indexes, loads them from single-item files, reaches the
// online climate data and online series, and copies the checked series to the
// clipboard one line per calculation step.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

#include "platform/rtl/DateUtils.h"

#include <QtGui/QColor>
#include <QtWidgets/QStyleOptionViewItem>

class QDateTimeEdit;

namespace kx {

class TExtCondWeather;
class TIndexData;

inline constexpr const char* TSByWeekText = "By week";
inline constexpr const char* TSByDateText = "By date";

class TKXDataOverviewTimeSeriesForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewTimeSeriesForm(QWidget* parent = nullptr);

    int colSymbol = -1, colUnit = -1, colInDaylightSavings = -1, colMoving = -1, colDeveloping = -1,
        colModificationScale = -1, colModificationOffset = -1, colModificationUnit = -1, colFunction = -1,
        colModified = -1, colApproach = -1, colPercentage = -1, colLocation = -1, colInfo = -1,
        colDataProvider = -1, colDataProviderData = -1, colValAtTime = -1, colMin = -1, colMax = -1, colMean = -1;

    QDateTimeEdit* edDatePicker = nullptr;

    // The header and one line per calculation step of the checked series (empty when no
    // checked row holds a series); ExportToClipboard puts them on the clipboard.
    QStringList ExportLines() const;
    void ExportToClipboard();
    // "Value at time" of every series row at T.
    void ShowValuesAt(TDateTime T);
    // The info cell's hint of a row (empty for group rows).
    QString InfoHint(TKXOverviewRow* Row) const;
    // The frame a row's symbol cell gets while the focused column is "Function": red for
    // a series the focused item uses, blue for one that uses it, else none.
    QColor ReferenceFrameColor(TKXOverviewRow* Row) const;
    QToolButton* ExportButton() const { return FExportButton; }
    QToolButton* SeparateChartsButton() const { return FSeparateChartsButton; }
    // The series' JSON form ("kxwj"), loaded through the series category's form.
    QString JsonFileExt() const override;

    static TExtCondWeather* SeriesOf(const TKXOverviewRow* Row);
    static TIndexData* IndexOf(const TKXOverviewRow* Row);

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;
    void resizeEvent(QResizeEvent* e) override;
    TKVBaseForm* JsonLoadForm() const override;

public:
    void UpdateControls() override;

private:
    void PlaceDatePicker();
    void PickerToPlanningStart();
    void AppendExportLines(QStringList& Lines) const;
    void AddIndexRefreshed(const std::function<void()>& Add);
    bool CustomDrawCell(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index);

    QToolButton* FExportButton = nullptr;
    QToolButton* FSeparateChartsButton = nullptr;
    bool FDrawingBase = false;

    TKXEditorProps erText{TKXEditorKind::Text};
    TKXEditorProps erCheckBox{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erMovingComboBox{TKXEditorKind::Combo};
    TKXEditorProps erComboBox{TKXEditorKind::Combo};
    TKXEditorProps erScale{TKXEditorKind::Currency, {}, 4, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erPercent{TKXEditorKind::Currency, QStringLiteral("0.00"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erShown{TKXEditorKind::Blank};
    TKXEditorProps erInfo{TKXEditorKind::Blank, {}, -1, Qt::AlignCenter};
    TKXEditorProps erStat{TKXEditorKind::Blank, QStringLiteral(",0.00;-,0.00"), -1, Qt::AlignRight | Qt::AlignVCenter};
};

}  // namespace kx
