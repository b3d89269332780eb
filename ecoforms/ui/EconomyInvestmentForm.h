// The window of one investment: dated amounts and, in the budget module, its
// depreciation (linear, declining balance or user defined, an opening remaining value,
// revaluation by a price index). The depreciation table is the economy's book values
// of a private working copy, recomputed after every change; the edited item is written
// only when the edits are taken over.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kx {

class TInvestmentData;

class TEconomyInvestmentform : public TKVBaseSiteForm {
    Q_OBJECT
public:
    enum { colNumDep, colFiscalYear, colDepreciation, colLeftForDepreciation };
    enum { colNumInvest, colInvestDate, colInvestAmount };

    explicit TEconomyInvestmentform(QWidget* parent = nullptr);
    ~TEconomyInvestmentform() override;
    QString FormClassName() const override { return QStringLiteral("TEconomyInvestmentform"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    // Refuses (with a message naming the row) an amount that is no number.
    bool CheckDataBeforeClose() override;

    // Writes the controls into X; false (and nothing written) when an amount is no number.
    bool FormToData(TInvestmentData& X);
    void UpdateDepreciations();
    void InvestmentsAddLine();
    void InvestmentremoveLine();
    void rgDepreciationTypeClick();
    void chkRevaluationOfAssetsClick();
    const TInvestmentData& MyLocData() const { return *FMyLocData; }
    // The first row whose amount is no number, -1 when all are numbers.
    int FirstBadAmountRow() const;

    QGroupBox* gbDepreciation = nullptr;
    QGroupBox* rgDepreciationType = nullptr;
    QButtonGroup* rgTypeButtons = nullptr;
    QGroupBox* gbLinear = nullptr;
    QSpinBox* opfDepreciationPeriodYears = nullptr;
    QGroupBox* gbSaldo = nullptr;
    QDoubleSpinBox* opfDepreciationPercentage = nullptr;
    QTableWidget* tvDepreciation = nullptr;
    QCheckBox* chkRevaluationOfAssets = nullptr;
    QGroupBox* gbIndex = nullptr;
    QComboBox* cbIndexConnection = nullptr;
    QGroupBox* gbInvestments = nullptr;
    QPushButton* buAddline = nullptr;
    QPushButton* buRemoveLine = nullptr;
    QTableWidget* tvInvestments = nullptr;

private:
    int TypeIndex() const;
    void SetTypeIndex(int Ndx);
    void FillDepreciationGrid(const TInvestmentData& X, bool FromCalculation);
    std::unique_ptr<TInvestmentData> FMyLocData;
    bool GetDataInProgess = false;
};

// A date cell's text read as a date ("mm-yyyy" as shown, or a date in the user's
// locale); false when it is neither.
bool ReadInvestmentDate(const QString& Text, TDateTime& D);
// The text a date cell shows: month and year.
QString InvestmentDateText(TDateTime D);

}  // namespace kx
