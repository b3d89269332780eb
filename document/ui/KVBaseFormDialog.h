// The modal dialog in which a data item is edited: a fresh data-entry window of the
// node's form class embedded in a scrolling panel, the dialog sized to it within the
// screen, OK and Cancel, and a small toolbar (copy as image, help, graph, carpet chart,
// duration curve, copy series, open and check formula). Closing it from its frame asks
// "Save changes?"; the window's CheckDataBeforeClose may keep it open after OK. Each
// kind of editor opens at the size it was last given (kept under its window's class).
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

class QAction;
class QGroupBox;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolBar;
class QWidget;

namespace kx {

class TKVBaseForm;
class TKVSubData;

class TKVBaseFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit TKVBaseFormDialog(QWidget* parent = nullptr);
    ~TKVBaseFormDialog() override;

    // Embeds a new window of the node's form class and fills it; nothing when the
    // program has no window for the node.
    void SetSubData(TKVSubData* SubData);
    // The embedded window (null when none or after SetData).
    TKVBaseForm* KVBaseFrm() const { return FKVBaseFrm; }
    TKVSubData* SubData() const { return FSubData; }
    // The trimmed name field of an embedded site window; empty for other windows.
    QString GetName() const;
    // The window writes its data and is freed; the main window's caption follows.
    void SetData();
    // The toolbar from the embedded window's flags.
    void ChangeVisibilityGraphicBtns();

    // True once OK or Cancel was clicked.
    bool ButtonClicked = false;

    QGroupBox* cxGroupBox1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QScrollArea* Panel1 = nullptr;
    QWidget* panButtons = nullptr;
    QToolBar* barButtons = nullptr;
    QAction *btCopyWindow = nullptr, *btHelp = nullptr, *btShowAsGraphics = nullptr, *btCarpets = nullptr,
            *btShowAsDurationCurve = nullptr, *btExportTSToClipbord = nullptr, *btFx = nullptr,
            *btCheckFormula = nullptr;
    QTimer* Timer1 = nullptr;

    // One tick of the formula-button timer (the timer calls it every second).
    void Timer1Timer();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    // Grows the dialog until its content shows whole, within the screen's limits.
    void FitContent();
    bool FFitPending = false;
    QPointer<QWidget> FWatchedContent;
    void PlaceControls();
    void SizeToWindow(int RememberedWidth, int RememberedHeight);
    QString Caption() const;
    // The close query for a result (Accepted or Rejected); false keeps the dialog open.
    bool CloseWith(int Result);
    void FreeEmbedded();
    // Runs a formula action of the window with the timer stopped.
    void FormulaAction(void (TKVBaseForm::*Action)());

    QPointer<TKVBaseForm> FKVBaseFrm;
    TKVSubData* FSubData = nullptr;
    // Where the dialog keeps its placement: the embedded window's class, so that each
    // kind of editor opens at the size it was last given.
    QString FFormStateKey;
};

// The form class of the dialog's window for a node: the node's site-data window for
// "TSitesfrm" once registered, else as the data forms find it; empty when none.
QString DialogFormClassOfNode(const TKVSubData* SD);

// The data dialog of a node, in the caller's order: the item's changed flag cleared
// around SetSubData, shown modally; after OK EnteredName is the name entered and the
// window has written its data. A node without a window: a message, false, the item
// unchanged.
bool RunBaseFormDialog(TKVSubData* SD, QString& EnteredName);

}  // namespace kx
