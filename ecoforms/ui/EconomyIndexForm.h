// The window of one price index of the external conditions: how the index is made (a
// constant annual increase, annual increases by year, or index values by month), the
// table of entered values with its line, copy and paste commands, the index's formula
// symbol, and a chart of the index calculated over the calculation period. The window
// works on a private copy of the item (id 1, so writing it never touches dependants);
// the edited item is written only when the edits are taken over, and a changed table
// then rebuilds the time series and demands that develop with the index.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "platform/rtl/DateUtils.h"

#include <memory>

class QAction;
class QButtonGroup;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace kx {

class TIndexData;
class TKxChart;

class TEconomyIndexForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    enum { colNumIndex, colDateIndex, colValueIndex };

    explicit TEconomyIndexForm(QWidget* parent = nullptr);
    ~TEconomyIndexForm() override;
    QString FormClassName() const override { return QStringLiteral("TEconomyIndexForm"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    void ShowAsGraphics() override;
    // Refuses (with a message naming the row) a table row without a date or value.
    bool CheckDataBeforeClose() override;

    // Writes the window into X; false (and nothing written) while a row has no date or
    // no number.
    bool FormToIndexData(TIndexData* X);
    void UpdateIndexControls();

    // The commands.
    void buAddlineClick();
    void buRemoveLineClick();
    void DeleteSelectedBtnClick();
    void DeleteAllBtnClick();
    void CopySelectedBtnClick();
    void buCopyAllClick();
    void btnPasteClick();
    void buVisGrafClick();
    void editgraphics1Click();
    // The chart's hint at a view position: two lines, or empty where none is shown.
    QString ChartHintText(const QPoint& ViewPos) const;

    // The approach shown: 0 "Constant annual increase", 1 "Annual Increase", 2 "Index".
    int Approach() const;
    bool TableChanged() const { return FTableChanged; }
    const TIndexData& MylocData() const { return *FMylocData; }
    // A row's date (false: empty) and value.
    bool RowDate(int Row, TDateTime& D) const;
    bool RowValue(int Row, double& V) const;
    // The text of a date cell under the approach shown.
    QString DateText(TDateTime D) const;

    QGroupBox* rgrIndexCreationType = nullptr;
    QButtonGroup* rgrTypeButtons = nullptr;
    QDoubleSpinBox* opfAnnualIncrease = nullptr;
    QLabel* lblAnnualIncreasePct = nullptr;
    QLabel* laSymbol = nullptr;
    class QLineEdit* vSymbol = nullptr;
    QGroupBox* gboDateIndex = nullptr;
    QTableWidget* tvIndexes = nullptr;
    QPushButton* buAddline = nullptr;
    QPushButton* buRemoveLine = nullptr;
    QPushButton* DeleteSelectedBtn = nullptr;
    QPushButton* DeleteAllBtn = nullptr;
    QPushButton* CopySelectedBtn = nullptr;
    QPushButton* buCopyAll = nullptr;
    QPushButton* btnPaste = nullptr;
    QMenu* popmIndex = nullptr;
    QMenu* popmChart = nullptr;
    TKxChart* Chart1 = nullptr;
    QSplitter* cxSplitter1 = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void ApproachChanged();
    void AppendRow(const QVariant& Date, double Value);
    void SetRowDate(int Row, const QVariant& Date);
    void SetRowValue(int Row, double Value);
    void RenumberRows();
    void RefreshDateTexts();
    void CellChanged(int Row, int Col);
    void SymbolEdited();
    void CopyRows(const QList<int>& Rows);
    QList<int> SelectedRows() const;
    // The first row without a date or whose value is no number (-1: none), and why.
    int FirstBadRow(QString* Why = nullptr) const;

    std::unique_ptr<TIndexData> FMylocData;
    bool GetDataInProgess = false;
    bool FTableChanged = false;
    // While the window writes cells itself, edits are not the user's.
    bool FFilling = false;
    QString FLastGoodSymbol;
};

// A date typed into the index table ("mm-yyyy" as shown, or a date in the user's
// format, from 1 January 1900 on); false when it is neither.
bool ReadIndexDate(const QString& Text, TDateTime& D);

}  // namespace kx
