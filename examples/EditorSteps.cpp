/*
 * Drives the program's own windows through Qt's test input, so a production unit is added by
 * clicks and keys instead of by setting its data. AddUnitInEditor opens the units grid, triggers a
 * menu entry and leaves the dialog to InModalWindow, which runs the caller's steps inside the
 * dialog's event loop. A typing step checks its field, brings the tab page to the front, types and
 * reads the result back. Failures are thrown as Exception. EsInterruption is shared state: the
 * window watcher sets it when another window comes in front, and later steps stop on it.
 */
#include "examples/EditorSteps.h"

#include "examples/PlantBuilding.h"

#include "app/ui/KXMainFrm.h"
#include "document/KVSubData.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/EUProductionUnit.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "units/EnergyPlant.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <memory>

namespace kx::examples {

namespace {

// In milliseconds, so 30 seconds; the limit both for a window to appear and for it to go away
// after the steps.
constexpr int EsWaitMs = 30000;

[[noreturn]] void EsFail(const QString& Text)
{
    throw Exception(Text);
}

// What a window shown in front of the entered one said; the steps after it stop.
QString EsInterruption;

// Steps call this before they act and, where their own input may have raised a message, again
// afterwards, so that no more keys go to a window that is covered.
void EsGoOn()
{
    if (!EsInterruption.isEmpty()) EsFail(EsInterruption);
}

// done(0) ends a dialog's exec with the Rejected result, so its opener sees a cancel; any other
// window gets a plain close.
void EsClose(QWidget* W)
{
    if (auto* d = qobject_cast<QDialog*>(W))
        d->done(0);
    else
        W->close();
}

// The texts a message window shows, for the reason of a failed step.
QString EsTextOf(QWidget* W)
{
    QStringList t;
    if (!W->windowTitle().isEmpty()) t << W->windowTitle();
    for (const QLabel* l : W->findChildren<QLabel*>())
        if (!l->text().isEmpty()) t << l->text();
    return t.join(QStringLiteral(": "));
}

// Every tab page that holds W brought to the front by a click on its tab, so the field
// is on screen as a user sees it before typing.
void EsShowPageOf(QWidget* W)
{
    // Walks from W outwards, so with nested tab widgets the inner page is switched first and then
    // each outer one.
    for (QWidget* p = W->parentWidget(); p; p = p->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(p);
        if (!tabs) continue;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(W)) {
                if (tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                // The index is read again because a disabled tab ignores the click, and typing
                // would then go to a field the user could not see.
                if (tabs->currentIndex() != i)
                    EsFail(QStringLiteral("a click on the tab \"%1\" does not show its page").arg(tabs->tabText(i)));
                break;
            }
    }
}

// Has to run before the field is touched: a findChild result is passed in unchecked, and a null
// pointer ends here with the field's name.
void EsNeed(const QWidget* W, const QString& FieldName)
{
    if (!W) EsFail(QStringLiteral("the field \"%1\" is missing").arg(FieldName));
    if (!W->isEnabled()) EsFail(QStringLiteral("the field \"%1\" is disabled").arg(FieldName));
}

// A click into the field: the focus goes there as it goes for a user.
void EsFocus(QWidget* W)
{
    EsShowPageOf(W);
    // A quarter of the width in, but at least 2 pixels: a field 200 wide is clicked at x = 50, one
    // 4 wide at x = 2. This stays clear of the arrows at the right end of a spin box.
    QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(std::max(2, W->width() / 4), W->height() / 2));
    if (!W->hasFocus()) W->setFocus(Qt::MouseFocusReason);
}

TKXMainForm* EsMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TKXMainForm*>(w)) return f;
    return nullptr;
}

}  // namespace

// Open has to block until its window closes, as a dialog's exec does: the timer fires only in the
// event loop inside it and is stopped when Open returns. A tick finds no window yet, the window
// for the first time, another window in front, or the same window still open. Exceptions from
// Enter must not pass through Qt's event loop, so their text is kept in problem and thrown after
// Open is back.
void InModalWindow(const std::function<void()>& Open, const std::function<void(QWidget*)>& Enter,
                   const QString& What)
{
    QString problem;
    QPointer<QWidget> window;  // null again once the window is gone
    bool seen = false, entered = false;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            // The wait applies only until the window is first seen; after that, having no modal
            // window means that it has closed.
            if (!seen && clock.elapsed() > EsWaitMs) {
                problem = QStringLiteral("no window came");
                timer.stop();
            }
            return;
        }
        if (!seen) {
            seen = true;
            window = modal;
            // From here the clock measures how long the window has been open, for the test at the
            // end of this handler.
            clock.restart();
            // From a timer of its own: Enter may open a window in front, whose own loop
            // this timer keeps watching.
            QTimer::singleShot(0, [&, target = QPointer<QWidget>(modal)] {
                // The window may be gone by the time this zero timer runs.
                if (!target) return;
                try {
                    Enter(target.data());
                    // An interruption can come from the last click of Enter, after which no
                    // further step would look for it.
                    EsGoOn();
                } catch (const Exception& e) {
                    problem = e.Message();
                } catch (const std::exception& e) {
                    problem = QString::fromLocal8Bit(e.what());
                }
                entered = true;
                // A failed window has to be closed here, otherwise Open would go on waiting for
                // it. The pointer is tested again because a click in Enter may already have
                // destroyed the window.
                if (!problem.isEmpty() && target) EsClose(target.data());
            });
            return;
        }
        if (modal != window.data()) {
            // A message or a question in front of the window: the step went wrong, and
            // the steps after it are not taken.
            if (EsInterruption.isEmpty()) EsInterruption = QStringLiteral("the window showed: ") + EsTextOf(modal);
            // Closing the message gives control back to the step that raised it, which meets
            // EsInterruption at its next EsGoOn. The text of the first such window is kept, even
            // when others follow.
            EsClose(modal);
            return;
        }
        // While Enter is still running the time is not looked at, so slow typing is not cut off in
        // the middle.
        if (entered && clock.elapsed() > EsWaitMs) {
            if (problem.isEmpty()) problem = QStringLiteral("the window stayed open");
            EsClose(modal);
        }
    });
    // Cleared before the run and after it: a text left from an earlier window would stop the first
    // step here, and one left behind would stop later steps outside any window.
    EsInterruption.clear();
    timer.start();
    Open();
    timer.stop();
    if (problem.isEmpty()) problem = EsInterruption;
    EsInterruption.clear();
    // Open can return without having shown a window, long before the timer's own wait is over.
    if (problem.isEmpty() && !seen) problem = QStringLiteral("no window came");
    if (!problem.isEmpty()) EsFail(What + QStringLiteral(": ") + problem);
    if (window && window->isVisible()) {
        EsClose(window.data());
        EsFail(What + QStringLiteral(": the window stayed open"));
    }
}

// Text has to be given just as the field displays it after Tab: "12" typed into a field that turns
// it into "12.00" throws. The comparison comes after Tab because a field may reformat its text
// when it loses the focus.
void TypeInto(QLineEdit* Field, const QString& Text, const QString& FieldName)
{
    EsGoOn();
    EsNeed(Field, FieldName);
    EsFocus(Field);
    QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Field, Qt::Key_Delete);
    QTest::keyClicks(Field, Text);
    QTest::keyClick(Field, Qt::Key_Tab);
    EsGoOn();
    if (Field->text() != Text)
        EsFail(QStringLiteral("the field \"%1\" shows \"%2\" after typing \"%3\"").arg(FieldName, Field->text(), Text));
}

void TypeNumber(QDoubleSpinBox* Field, const QString& Text, double Value, const QString& FieldName)
{
    EsGoOn();
    EsNeed(Field, FieldName);
    EsFocus(Field);
    QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Field, Qt::Key_Delete);
    QTest::keyClicks(Field, Text);
    QTest::keyClick(Field, Qt::Key_Tab);
    EsGoOn();
    // The tolerance is relative with a floor of 1e-12; for a Value of 12 it is 1.3e-11. Written as
    // a negated "<=", the test also throws when the field holds NaN.
    if (!(std::abs(Field->value() - Value) <= 1e-12 * (1 + std::abs(Value))))
        EsFail(QStringLiteral("the field \"%1\" holds %2 after typing \"%3\"")
                   .arg(FieldName, QString::number(Field->value(), 'g', 17), Text));
}

void ChooseEntry(QComboBox* Box, const QString& Text, const QString& FieldName)
{
    EsGoOn();
    EsNeed(Box, FieldName);
    if (Box->findText(Text) < 0) {
        QStringList have;
        for (int i = 0; i < Box->count(); ++i) have << Box->itemText(i);
        EsFail(QStringLiteral("the field \"%1\" offers no \"%2\" (it offers: %3)").arg(FieldName, Text, have.join(", ")));
    }
    EsShowPageOf(Box);
    Box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Box, Qt::Key_Home);
    // With the entries A, B and C and Text "C", Home shows A and two Downs reach C. The count
    // limits the presses, so an entry the keyboard cannot reach ends the loop and throws below
    // instead of looping forever.
    for (int i = 0; i < Box->count() && Box->currentText() != Text; ++i) QTest::keyClick(Box, Qt::Key_Down);
    if (Box->currentText() != Text)
        EsFail(QStringLiteral("the field \"%1\" shows \"%2\", not \"%3\"").arg(FieldName, Box->currentText(), Text));
}

void ClickOn(QAbstractButton* Button, const QString& FieldName)
{
    EsGoOn();
    EsNeed(Button, FieldName);
    EsShowPageOf(Button);
    QTest::mouseClick(Button, Qt::LeftButton);
    EsGoOn();
}

void CheckEntry(TCheckComboBox* Box, const QString& Text, const QString& FieldName)
{
    EsGoOn();
    EsNeed(Box, FieldName);
    const int at = Box->IndexOfText(Text);
    if (at < 0) EsFail(QStringLiteral("the list \"%1\" has no \"%2\"").arg(FieldName, Text));
    // A click toggles the entry, so one that is already checked must be left alone.
    if (Box->Checked(at)) return;
    EsShowPageOf(Box);
    Box->showPopup();
    QAbstractItemView* view = Box->view();
    // The rectangle is in the viewport's coordinates, so the click below goes to the viewport and
    // not to the view. The list has to be open for it to be laid out.
    const QPoint p = view->visualRect(Box->model()->index(at, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
    Box->hidePopup();
    if (!Box->Checked(at)) EsFail(QStringLiteral("\"%1\" stays unchecked in the list \"%2\"").arg(Text, FieldName));
}

void ClickButtonOf(QWidget* Window, const QString& Text)
{
    EsGoOn();
    const auto plain = [](QString s) { return s.remove(QLatin1Char('&')); };
    // Visible buttons are searched first, so a hidden one with the same caption cannot take the
    // click. The "&" is removed on both sides: "&OK" matches "OK".
    for (const bool visibleOnly : {true, false})
        for (QAbstractButton* b : Window->findChildren<QAbstractButton*>())
            if ((!visibleOnly || b->isVisible()) && plain(b->text()) == plain(Text)) {
                // The click may close and delete the window, so neither the button nor Window is
                // touched after it.
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
    EsFail(QStringLiteral("no button \"%1\"").arg(Text));
}

// Nothing hands back the new unit, so it is found by comparing the data below the units node
// before and after the dialog.
TEnergyPlant& AddUnitInEditor(TKVMain& Alt, const QString& Entry, const QString& Name,
                              const std::function<void(QWidget* Editor)>& Enter)
{
    const QString what = QStringLiteral("adding \"%1\" as %2").arg(Name, Entry);
    TKXMainForm* main = EsMainWindow();
    if (!main) EsFail(what + QStringLiteral(": no main window"));
    auto* view = dynamic_cast<TKXDataMainForm*>(main->DataFormOf(&Alt));
    if (!view) EsFail(what + QStringLiteral(": no data view"));
    view->UpdateDataTree();
    // The units grid, from the side menu.
    for (const auto& item : view->LeftSideMenu()->Items())
        if (item->SubId == ridEnergyPlantCalc) view->LeftSideMenu()->tlMainClick(item->Node, false);
    // Lets the grid handle its pending events before its menu is looked up.
    QTest::qWait(100);
    auto* menu = main->findChild<QMenu*>(QStringLiteral("ProductionUnitMenu"));
    if (!menu) EsFail(what + QStringLiteral(": the units grid has no \"Production unit\" menu"));
    QAction* action = nullptr;
    for (QAction* a : menu->actions())
        if (!action && a->text() == Entry) action = a;
    if (!action) EsFail(what + QStringLiteral(": no such entry in the \"Production unit\" menu"));

    TKVSubData& units = Node(Alt, ridEnergyPlantCalc);
    std::vector<TKVBaseData*> before;
    ForEachNodePreOrder(units, [&](TKVSubData& n) { before.push_back(n.BaseData()); });
    InModalWindow([&] { action->trigger(); },
                  [&](QWidget* w) {
                      // The name goes in before the caller's steps, and OK is pressed inside the
                      // same run, since InModalWindow expects the window to close after Enter.
                      TypeInto(w->findChild<QLineEdit*>(QStringLiteral("lDataNameEdit")), Name, QStringLiteral("Name"));
                      Enter(w);
                      ClickButtonOf(w, QStringLiteral("OK"));
                  },
                  what);
    TEnergyPlant* made = nullptr;
    ForEachNodePreOrder(units, [&](TKVSubData& n) {
        // Data that was not there before is new; the cast passes over new nodes that are no unit.
        // If several units were added, the last one in pre-order is taken.
        if (std::find(before.begin(), before.end(), n.BaseData()) == before.end())
            if (auto* u = dynamic_cast<TEnergyPlant*>(n.BaseData())) made = u;
    });
    if (!made) EsFail(what + QStringLiteral(": OK added no unit"));
    if (made->GetDataName() != Name) EsFail(what + QStringLiteral(": the unit is named ") + made->GetDataName());
    return *made;
}

void AllowHeatTo(TEnergyUnits& Editor, bool Store, bool Lines)
{
    // The setup table's boxes "Production to Heat store allowed" and "... transmission
    // allowed": a click on the cell, the space bar where the click left it unchecked.
    const auto checkSetup = [&](int32_t Kind, const QString& What) {
        // This is the editor's own number for the setup row, not its position on screen. The table
        // keeps that number in the user data of column 1, so the shown row is found by searching
        // for it.
        const int row = Editor.SetupRowOf(Kind, kHeatFuelID);
        if (row < 0) EsFail(QStringLiteral("the setup table has no row for the heat to ") + What);
        QTableWidget* setup = Editor.tvOperSetUp;
        QTableWidgetItem* box = nullptr;
        for (int r = 0; r < setup->rowCount() && !box; ++r)
            if (QTableWidgetItem* i = setup->item(r, 1); i && i->data(Qt::UserRole).toInt() == row) box = i;
        if (!box) EsFail(QStringLiteral("the setup table shows no row for the heat to ") + What);
        EsShowPageOf(setup);
        setup->scrollToItem(box);
        const QRect cell = setup->visualItemRect(box);
        // The click may leave the box as it is or toggle it. The space bar follows only if the box
        // is then unchecked, so it ends checked from either starting state.
        QTest::mouseClick(setup->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
        if (box->checkState() != Qt::Checked) QTest::keyClick(setup, Qt::Key_Space);
        if (box->checkState() != Qt::Checked) EsFail(QStringLiteral("the box for the heat to %1 stays unchecked").arg(What));
    };
    if (Store) checkSetup(TEnergyUnits::rkStore, QStringLiteral("the store"));
    if (Lines) checkSetup(TEnergyUnits::rkTransmit, QStringLiteral("the lines"));
}

namespace {
// The load line's cell of the power-curve column Key typed: a click on it, the keys, Tab.
void TypeCurveCell(TEUProductionUnit& Editor, const QString& Key, const QString& Text)
{
    QTableWidget* table = Editor.tvPowerCurves;
    const int col = Editor.ColumnOfKey(Key);
    if (col < 0) EsFail(QStringLiteral("the power curve has no column ") + Key);
    const QString name = Editor.PowerCurveCellName(1, col);
    EsShowPageOf(table);
    table->scrollTo(table->model()->index(1, col));
    const QRect cell = table->visualRect(table->model()->index(1, col));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // The keys go to the current cell, so a wrong selection would put the number into another
    // column.
    if (table->currentRow() != 1 || table->currentColumn() != col)
        EsFail(QStringLiteral("a click does not select the cell ") + name);
    // The first key opens the cell's editor, Tab stores what it holds.
    QTest::keyClicks(table, Text.left(1));
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(1, col)));
    if (!editor) EsFail(QStringLiteral("typing does not open the cell ") + name);
    // For "12/0.92" the table has received "1" and the cell's editor now gets "2/0.92".
    QTest::keyClicks(editor, Text.mid(1));
    QTest::keyClick(editor, Qt::Key_Tab);
    if (Editor.CellText(1, col) != Text)
        EsFail(QStringLiteral("the cell %1 shows \"%2\" after typing \"%3\"").arg(name, Editor.CellText(1, col), Text));
}

// TypeCurveCell writes to row 1 only; with more load lines the others would keep their old values.
void NeedOneLoadLine(TEUProductionUnit& Editor)
{
    if (Editor.LoadLineCount() != 1)
        EsFail(QStringLiteral("the power curve has %1 load lines, not one").arg(Editor.LoadLineCount()));
}
}  // namespace

// The carriers are checked before any cell is typed, because a cell's column is looked up by a key
// made from the carrier, such as "Heat_FuelProd".
void EnterFuelUnit(TEUProductionUnit& Editor, const QString& Input, const QString& In, double Heat, double ElecOut,
                   bool HeatToStore, bool HeatToLines)
{
    CheckEntry(Editor.ccbFuelInputs, Input, QStringLiteral("Inputs"));
    CheckEntry(Editor.ccbFuelOutputs, QStringLiteral("Heat"), QStringLiteral("Outputs"));
    if (ElecOut > 0) CheckEntry(Editor.ccbFuelOutputs, QStringLiteral("Electricity"), QStringLiteral("Outputs"));
    NeedOneLoadLine(Editor);
    bool number = false;
    In.toDouble(&number);
    // "13.043" parses as a number and is typed directly; "12/0.92" does not, so formulas are
    // enabled first. A box already checked is not clicked, as that would switch it off.
    if (!number && !Editor.vEnableFormulars->isChecked())
        ClickOn(Editor.vEnableFormulars, QStringLiteral("Enable formulas in power curve"));
    TypeCurveCell(Editor, Input + QStringLiteral("_FuelCons"), In);
    // Fifteen significant digits hide binary rounding, so 4 * 0.9 is typed as "3.6". The cell must
    // then show this very text, so a value with more digits than it displays throws.
    TypeCurveCell(Editor, QStringLiteral("Heat_FuelProd"), QString::number(Heat, 'g', 15));
    if (ElecOut > 0) TypeCurveCell(Editor, QStringLiteral("Electricity_FuelProd"), QString::number(ElecOut, 'g', 15));
    AllowHeatTo(Editor, HeatToStore, HeatToLines);
}

void EnterCurveUnit(TEUProductionUnit& Editor, const std::vector<std::pair<QString, QString>>& In,
                    const std::vector<std::pair<QString, QString>>& Out)
{
    // The kind's preset carriers that the unit does not have are unchecked, by a click on
    // each in the open list; then the unit's own checked.
    const auto only = [](TCheckComboBox* Box, const std::vector<std::pair<QString, QString>>& Keep,
                         const QString& FieldName) {
        for (int i = 0; i < Box->Count(); ++i) {
            // Compared by index: a carrier the list does not offer gives -1, matches no entry here
            // and is reported by CheckEntry below.
            const bool keep = std::any_of(Keep.begin(), Keep.end(), [&](const auto& K) {
                return Box->IndexOfText(K.first) == i;
            });
            if (keep || !Box->Checked(i)) continue;
            EsShowPageOf(Box);
            Box->showPopup();
            QAbstractItemView* view = Box->view();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(Box->model()->index(i, 0)).center());
            Box->hidePopup();
            if (Box->Checked(i)) EsFail(QStringLiteral("\"%1\" stays checked in the list \"%2\"").arg(Box->Text(i), FieldName));
        }
        for (const auto& [carrier, text] : Keep) CheckEntry(Box, carrier, FieldName);
    };
    only(Editor.ccbFuelInputs, In, QStringLiteral("Inputs"));
    only(Editor.ccbFuelOutputs, Out, QStringLiteral("Outputs"));
    NeedOneLoadLine(Editor);
    for (const auto& [carrier, text] : In) TypeCurveCell(Editor, carrier + QStringLiteral("_FuelCons"), text);
    for (const auto& [carrier, text] : Out) TypeCurveCell(Editor, carrier + QStringLiteral("_FuelProd"), text);
}

}  // namespace kx::examples
