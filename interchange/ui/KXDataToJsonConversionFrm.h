// "Data Conversion Tool": a folder tree of saved time-series files (".kxw") written again
// as JSON files of the same tree, and a writing and a reading test of the JSON forms on
// one item of the open project's current alternative.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace kx {

class TKXDataToJsonConversionForm : public QWidget {
    Q_OBJECT
public:
    explicit TKXDataToJsonConversionForm(QWidget* Owner);

    // Converts the ".kxw" files directly in InputDir and, recursively, its folders into
    // OutputDir (created with its parents). Raises on the first file that fails; the
    // files written before stay, the failing file's loaded item is removed.
    void ConvertFolder(const QString& InputDir, const QString& OutputDir);

    QLineEdit* edInputDir = nullptr;
    QLineEdit* edOutputDir = nullptr;
    QPushButton* btnConvert = nullptr;
    QProgressBar* cxProgressBar1 = nullptr;
    QLabel* lbDescription = nullptr;
    QComboBox* cbConversionTestTarget = nullptr;
    QSpinBox* spnIdx = nullptr;
    QPushButton* btTest = nullptr;
    QPushButton* btTest2 = nullptr;

    void btnConvertClick();
    void btTestClick();
    void btTest2Click();
    void spnIdxPropertiesChange();
    void edSelectDirectoryPropertiesChange();
    void edSelectDirectoryClick(QLineEdit* Edit);

private:
    bool FTestTargetIsUnits() const;
};

// The window made by each use of the main window's button, owned by Owner and shown
// without modality; the one made last.
TKXDataToJsonConversionForm* ShowDataToJsonConversionForm(QWidget* Owner);

// Fills the main window's hook of "Convert data to JSON" (RegisterInterchangeUi calls it).
void RegisterDataToJsonConversion();
void UnregisterDataToJsonConversion();

}  // namespace kx
