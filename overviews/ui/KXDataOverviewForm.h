// The overview host: the child window of a data main window in which the overview grid
// of a data category floats over the data-form area. It keeps one page per category it
// has shown (the grids themselves belong to the overview register and move between
// the hosts of the alternatives), sizes itself from what the shown grid asks for, and
// can show a grid read-only in a modal window of its own.
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QDialog;
class QStackedWidget;

namespace kx {

class TKVSubData;
class TKXDataOverviewBaseForm;
class TKXRibbon;

// The host's size rules as plain arithmetic (client pixels).
struct TOverviewWidthConstraints {
    int MinWidth = 0;
    int MaxWidth = 0;
};
// Minimum: the grid's; maximum: the grid's ideal width, at most 95 % of the room from
// the host's left edge to its parent's right edge (to the nearest integer, halves to even).
TOverviewWidthConstraints OverviewWidthConstraints(int GridMinWidth, int GridIdealWidth, int ParentClientWidth,
                                                   int HostLeft);
// Never taller than the parent's client height minus 10.
int OverviewHostHeight(int GridIdealHeight, int ParentClientHeight);
// The width of the ideal-width rule: a visible host keeps a width the user gave it (grip
// or expand button) and else follows the grid's ideal width; a hidden one takes the
// width the user gave the grid's host before its last closing when that is above the
// grid's minimum, else the ideal width (so that the grid opens with its data columns,
// not with the fixed band alone). Within the constraints afterwards.
int OverviewIdealWidth(bool HostVisible, bool WidthByHand, int HostClientWidth, int GridPreviousWidth,
                       int GridMinWidth, int GridIdealWidth);
// Qt's width within the constraints (the minimum wins over a smaller maximum).
int ConstrainedWidth(int Width, const TOverviewWidthConstraints& C);

class TKXDataOverviewForm : public QWidget {
    Q_OBJECT
public:
    explicit TKXDataOverviewForm(QWidget* parent = nullptr);
    ~TKXDataOverviewForm() override;

    TKXRibbon* Ribbon() const { return FRibbon; }
    void SetRibbon(TKXRibbon* Value) { FRibbon = Value; }
    std::function<void(QObject* Sender)> OnOverviewClosed;
    std::function<void()> OnOverviewSizeChanged;

    // The grid of category SubId for the node, editable.
    void ShowForm(TKVSubData* SubData, int SubId);
    // The grid read-only in a modal window; returns when that closes.
    void ShowModalForm(TKVSubData* SubData, int SubId);
    bool OkToClose();
    // OkToClose; when true the host closes and hides.
    bool TryToClose();
    // Closes without asking the grid.
    void ForceClose();
    void UpdateData(TKVSubData* DataToFocus);
    // Before the document frees the nodes Released names: the host closes when its grid
    // shows one of them, and every grid on its pages forgets such a node. Released only
    // compares the pointer, never reads it.
    void ReleaseData(const std::function<bool(const TKVSubData* Node)>& Released);
    void DoIdealWidthChanged();
    // The user's drag of a grip: the host takes R, and rebuilds of the grid keep the
    // width and the height (and place) so given until the host closes.
    void SetGeometryByHand(const QRect& R);
    bool WidthByHand() const { return FWidthByHand; }
    bool HeightByHand() const { return FHeightByHand; }
    // The grid takes the focus at its first row.
    void FormActivate();

    // The grid of the active page while the host is visible, else nullptr.
    TKXDataOverviewBaseForm* ActiveGrid() const;
    QStackedWidget* Pages() const { return pcMain; }
    // The page of a category base id, nullptr when it was never shown here.
    QWidget* PageOf(int SubId) const;
    QDialog* ModalForm() const { return FModalForm; }
    bool ShowAsModal() const { return FShowAsModal; }
    // Client width and height of the parent the host floats in.
    int ParentClientWidth() const;
    int ParentClientHeight() const;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    TKXDataOverviewBaseForm* PageGrid(int SubId);
    void HookGrid(TKXDataOverviewBaseForm* Grid);
    void UpdateConstraints(TKXDataOverviewBaseForm* Grid);
    void ExpandButtonClicked(TKXDataOverviewBaseForm* Grid);
    void IdealWidthChanged(TKXDataOverviewBaseForm* Grid);
    void NodeAmountChanged();
    void FormClose();
    void CloseRequest();

    QStackedWidget* pcMain = nullptr;
    QDialog* FModalForm = nullptr;
    bool FShowAsModal = false;
    TKXRibbon* FRibbon = nullptr;
    TOverviewWidthConstraints FConstraints;
    // The user chose the width (grip, expand button) or the height and top (grip).
    bool FWidthByHand = false;
    bool FHeightByHand = false;
};

}  // namespace kx
