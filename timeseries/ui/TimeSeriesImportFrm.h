// The modal "Time Series Import Wizard": a text from a file or the clipboard
// read under the user's data set-up, the first entries in a preview grid, the
// value column ticked in the selection row, the first line to import, and the
// confirmed import, which reads the whole text. The caller reads the entries,
// the chosen column, the value start line and the number settings afterwards.
#pragma once

#include <QtGui/QColor>

#include "timeseries/TimeSeriesImport.h"

#include <QtWidgets/QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace kx {

// "kalorimax" / "TSImportDataLatestPath": the folder of the last file chosen.
inline const QString kTSImportLatestPathSection = QStringLiteral("kalorimax");
inline const QString kTSImportLatestPath = QStringLiteral("TSImportDataLatestPath");

class TTimeSeriesImportForm : public QDialog {
    Q_OBJECT
public:
    explicit TTimeSeriesImportForm(QWidget* parent = nullptr);
    ~TTimeSeriesImportForm() override;

    // The reading rules and their results (entries, header lines, flags).
    TTimeSeriesImportReader Reader;
    bool isMatrix() const { return Reader.isMatrix; }
    int32_t targetColCount = 2;
    int32_t SelectedImportColumn = 2;
    const std::map<TDateTime, QStringList>& TimeSeriesFormats() const { return Reader.TimeSeriesFormats; }
    TFormatSettings GetFormatSettings() const;
    // The first entry to import, as the preview's counter column numbers it.
    int seValueStartValue() const;

    // --- operations ----------------------------------------------------------------------
    void UpdateSourceControls();
    void PasteBtnClick();
    void btSelectFileClick();
    void FileManualInput();
    void MatrixCheckBoxPropertiesChange();
    void DataSetupChange();
    void gridClearBtnClick();
    void ImportBtnClick();
    void CheckBoxValueChanged(int Column);
    int SelectedColumn() const;
    bool AnyColumnSelected() const;
    QString NoDataMessage() const;
    void LoadImportText(const QString& Text);
    void ClearPreview(bool ClearText);
    void LoadDataSetup();
    void SaveDataSetup() const;
    // Reads a file's text: by its byte-order mark, else as Windows-1252.
    static QString ReadImportFile(const QString& FileName);

    // --- controls --------------------------------------------------------------------------
    QGroupBox* rgSource = nullptr;
    QRadioButton* rbFile = nullptr;
    QRadioButton* rbClipboard = nullptr;
    QGroupBox* FnCbSetup = nullptr;
    QLabel* LabelFilename = nullptr;
    QLineEdit* teFilename = nullptr;
    QPushButton* btSelectFile = nullptr;
    QPushButton* PasteBtn = nullptr;
    QCheckBox* MatrixCheckBox = nullptr;
    QComboBox* cbDateFormat = nullptr;
    QComboBox* cbSep = nullptr;
    QComboBox* cbDateSep = nullptr;
    QComboBox* cbTimeSep = nullptr;
    QComboBox* cbDecSep = nullptr;
    QCheckBox* cbxSepDT = nullptr;
    QCheckBox* cbxBlankToZero = nullptr;
    QComboBox* cbClock = nullptr;
    QLabel* lbClockMove = nullptr;
    QGroupBox* gbPreview = nullptr;
    QWidget* panDataTop = nullptr;
    QPushButton* gridClearBtn = nullptr;
    QProgressBar* progBarLoading = nullptr;
    QTableWidget* tsPreviewGrid = nullptr;
    QSpinBox* seValueStart = nullptr;
    QPushButton* ImportBtn = nullptr;

    // The read entries appended to the preview (below an empty row when a row has the
    // focus), up to the preview's limit.
    void AddDictionaryDataToGrid();

private:
    void AddValueColumns();
    void FillHeaderRows();
    void RawLinesToGrid();
    void SetupFromBoxes();
    int AppendRow();
    void SetCell(int Row, int Column, const QString& Text);
    void UpdateSelectionCells();
    bool FLoadingSetup = false;
    bool FFillingGrid = false;
};

// The preview's grid line colour: the skin's "TreeListGridLineColor", else light grey.
QColor PreviewGridLineColor();

}  // namespace kx
