// "List of functions": the modal window a formula field opens. It holds the formula in
// an editor with a test button, OK and Cancel, and below it the functions and symbols a
// formula of that kind of field may use (formula/FunctionList.h), in titled sections; a
// double click on a row inserts its text at the caret.
#pragma once

#include "formula/FunctionList.h"

#include <QtWidgets/QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTextEdit;

namespace kx {

class TFunctionListForm : public QDialog {
    Q_OBJECT
public:
    explicit TFunctionListForm(QWidget* parent = nullptr);

    // The columns of the list (the first and the last are hidden).
    enum TColumn { colRecType, colFunction, colFunctionUnit, colFunctionDescription, colIsTSOrTSF, colCount };

    // Fills the list from Rows (every row before is deleted).
    void SetRows(const TFunctionListRows& Rows);
    // The formula in the editor.
    void SetFormula(const QString& Text);
    QString Formula() const;

    TPersistent* Data = nullptr;
    TFlFrom AFLFrom = FlEco;
    bool FormulaChanged = false;

    void TestBtnClick();
    void OKBtnClick();
    void tvFunctionListCellDblClick(int Row, int Column);

    QGroupBox* gbMemo = nullptr;
    QTextEdit* Memo1 = nullptr;
    QPushButton* TestBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QGroupBox* gbGrid = nullptr;
    QTableWidget* tvFunctionList = nullptr;
};

// Opens the window for the edit's text; after OK the edited formula is the edit's text.
// True after OK.
bool ShowFunctionListForControl(TFlFrom Kind, QLineEdit* Edit, TPersistent* Item);
// The same for a text: true and Text updated after OK, false (Text unchanged) otherwise.
bool ShowFunctionListForText(TFlFrom Kind, QString& Text, TPersistent* Item);

}  // namespace kx
