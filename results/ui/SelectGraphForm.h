// The small modal dialog in which the user chooses the graphs of the result chart
// window on which an external-condition series or a payment is drawn as well. The
// offered graphs come as lines "name=id"; the chosen ids come back in list order, the
// single value kNoGraphID when no graph is checked.
#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace kx {

using TGraphIdList = std::vector<int32_t>;

class TSelectGraphfrm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectGraphfrm(QWidget* Parent = nullptr);

    int32_t lMotherNdx = 0;
    bool lCancel = false;
    QStringList locReports;
    std::optional<TGraphIdList> locChecked, locCheckedOrg;

    void populateChecklist();
    void btnAcceptClick();
    void btnCancelClick();
    // The accepted ids differ from those of the start, compared as sets: the accepted
    // ids come in list order, which a stored selection need not have.
    bool SelectionChanged() const;

    QGroupBox* GroupBox1 = nullptr;
    QListWidget* cxCheckListBox1 = nullptr;
    QPushButton *btnAccept = nullptr, *btnCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void reject() override;

private:
    void FormResize();
    QWidget* FBottomBar = nullptr;
};

// Shows the dialog modally. AChanged is False when the dialog was cancelled or the
// selection stayed the same; the result is then the initial selection (none when there
// was none), else the accepted ids.
std::optional<TGraphIdList> SelectGraphs(const QStringList& AGraphList, const std::optional<TGraphIdList>& AChecked,
                                         const QString& ACaption, int32_t AMotherNdx, bool& AChanged);

}  // namespace kx
