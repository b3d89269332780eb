// The hidden developer window "Engineering Mode" (Ctrl+Alt+F8 in the main window and in
// the engine's debug window): the process-wide debug and calculation switches of the
// settings for the running program (never saved), the per-step values of one solar
// unit's calculation, the dump of the form and report registers' base ids and of the
// data classes' stored properties, an object-stream file shown as text, a memo other
// code may write debug output into, and a forced error.
// The trade-log tab stays hidden until the trading module is part of the program.
#pragma once

#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace kx {

class TEngineeringModeForm : public QWidget {
    Q_OBJECT
public:
    explicit TEngineeringModeForm(QWidget* Parent = nullptr);
    // The base-id lines of every data form with a positive base id, then of every report.
    static QStringList BaseIDLines();
    void DumpBaseIDsClick();
    void ForceExceptionClick();
    // The solar units of the current alternative (collectors, tube collectors, PV).
    void FillSolarUnits();
    // One row of titles, then one row per calculation step of the chosen unit; no unit
    // raises the missing list entry.
    void SolarCalcClick();
    static QStringList SolarTitles();
    // Every grid row as a line, each cell followed by a tab.
    QString SolarGridText() const;
    void SolarCopyClick();
    // The stored integer, text, float and character properties of each data class, in
    // the tree and (also after an error) on the clipboard; gives the lines.
    QStringList StoredPublishedProperties();
    void GetStoredPublishedPropertiesClick();
    // The text form of an object-stream file (with or without its resource header) in
    // the memo; raises on a file that cannot be read or is no object stream.
    void ShowObjectStreamAsText(const QString& FileName);
    // Asks for the file, then shows it; an error is shown as a message.
    void ObjectStreamAsTextClick();

    QTabWidget* pcMain = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QWidget* cxTabSheet3 = nullptr;
    QComboBox* solarUnitComboBox = nullptr;
    QPushButton* calcButton = nullptr;
    QPushButton* cxButton1 = nullptr;
    QTableWidget* solarResultGrid = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QPushButton* btnGetStoredPublishedProperties = nullptr;
    QWidget* tsTradeLog = nullptr;
    QWidget* AdministrationTools = nullptr;
    QCheckBox* debugCheckBox = nullptr;
    QCheckBox* debugWithCodeFlagCheckBox = nullptr;
    QCheckBox* cbThreaded = nullptr;
    QCheckBox* debugVarNamesCheckBox = nullptr;
    QSpinBox* seExtraDays = nullptr;
    QPushButton* buDumpBaseIDs = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* cxButton5 = nullptr;
    QPlainTextEdit* cxMemo1 = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    bool FFilling = false;
};

// The one window of the process, made on first use.
TEngineeringModeForm* GetEngineeringModeForm();
void FreeEngineeringModeForm();

}  // namespace kx
