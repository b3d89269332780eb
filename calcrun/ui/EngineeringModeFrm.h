// The hidden developer window "Engineering Mode" (Ctrl+Alt+F8 in the main window and in
// the engine's debug window): the process-wide debug and calculation switches of the
// settings for the running program (never saved), the dump of the form and report
// registers' base ids, a memo other code may write debug output into, and a forced error.
// The trade-log tab stays hidden until the trading module is part of the program.
#pragma once

#include <QtWidgets/QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kx {

class TEngineeringModeForm : public QWidget {
    Q_OBJECT
public:
    explicit TEngineeringModeForm(QWidget* Parent = nullptr);
    // The base-id lines of every data form with a positive base id, then of every report.
    static QStringList BaseIDLines();
    void DumpBaseIDsClick();
    void ForceExceptionClick();

    QTabWidget* pcMain = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* tsTradeLog = nullptr;
    QWidget* AdministrationTools = nullptr;
    QCheckBox* debugCheckBox = nullptr;
    QCheckBox* debugWithCodeFlagCheckBox = nullptr;
    QCheckBox* cbThreaded = nullptr;
    QCheckBox* debugVarNamesCheckBox = nullptr;
    QSpinBox* seExtraDays = nullptr;
    QPushButton* buDumpBaseIDs = nullptr;
    QPushButton* Button1 = nullptr;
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
