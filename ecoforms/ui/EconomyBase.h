// The window of the economy node: the project's currency, inflation index and nominal
// discount rate (changed only in the reference alternative), whether the operation
// income is shown on the production graphic, and the user's annual key figures, a table
// of named formulas in the key-figure formula context.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kx {

class TecoExtCondBaseData;

class TEconomyBase : public TKVBaseSiteForm {
    Q_OBJECT
public:
    // The columns of the key-figure table.
    enum TKeyFigureColumn { colNameKeyFigure, colKeyUnit, colFormulaKeyFigures, colShownAsKeyFigures, colShowOnProdGraphics };

    explicit TEconomyBase(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEconomyBase"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    void ShowFunctionList() override;
    void CheckFormula() override;

    void chkboRatioClick();
    void bbuAddClick();
    void bbuRemoveClick();
    // Refills the inflation list with the index items, keeping the chosen index.
    void UpdateInflationIndexItems();
    // The row's kind as the "Shown as" cell names it.
    QString ShownAsText(int Row) const;
    void SetShownAs(int Row, const QString& Text);

    bool lEnabled = false;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* lblCurrency = nullptr;
    QLineEdit* edCurrency = nullptr;
    QLabel* lblInflation = nullptr;
    QComboBox* cbInflation = nullptr;
    QLabel* lblNominalDiscountRate = nullptr;
    QDoubleSpinBox* opfNomCalcRate = nullptr;
    QGroupBox* gboRatios = nullptr;
    QWidget* gboDefineRatios = nullptr;
    QCheckBox* chkboRatio = nullptr;
    QCheckBox* cbShowOperationIncome = nullptr;
    QTableWidget* KeyFiguresGrid = nullptr;
    QPushButton* bbuAdd = nullptr;
    QPushButton* bbuRemove = nullptr;

private:
    TecoExtCondBaseData* Item() const;
    void AddRow(const QString& Name, const QString& Unit, const QString& Formula, const QString& Kind, bool Show);
    // The "Show" cell of a row: a check box for percentages and numbers, else a label.
    void UpdateShowCell(int Row, bool Show);
    bool ShowColumnOffered() const;
};

}  // namespace kx
