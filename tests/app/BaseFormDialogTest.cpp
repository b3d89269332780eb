// The data dialog in the started program: a double click in the data tree edits the
// item in a fresh window of its form, OK writes and renames, Cancel and a frame close
// answered No leave the stored item as it was; the close query, the size within the
// screen, the captions, a node without a window, and a formula field's list of functions.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "document/FormDataRegister.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVBaseFormDialog.h"
#include "foundation/QELVerRegDm.h"
#include "economy/EconomyFinancingData.h"
#include "economy/ui/EconomyFinancingForm.h"
#include "formula/FunctionList.h"
#include "formula/ui/FunctionListForm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/stream/Streams.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace kx {
namespace {

// A window of its own for what the financing form does not have: a formula field, a
// close check that may refuse, any size.
class TStandInForm : public TKVBaseForm {
public:
    // The dialog makes the form itself through the registered factory, so a test has no instance
    // to set up. Size is read here, once, and must be assigned before the dialog is opened.
    TStandInForm()
    {
        Formula = new QLineEdit(gboxBase);
        Formula->setObjectName(QStringLiteral("edFormula"));
        gboxBase->layout()->addWidget(Formula);
        // Registering the edit ties it to its function list. The formula test relies on this for
        // the double click and for both formula buttons.
        AddFunctionEdits({TFunctionEdit::Create(FlTemperature, Formula)});
        ShowFunctionListEnabled = true;
        // A default QSize is -1 by -1 and counts as empty, so the form then keeps its natural
        // size. Otherwise the minimum is set along with the size, so that a layout cannot squeeze
        // the form to fit.
        if (!Size.isEmpty()) {
            setMinimumSize(Size);
            resize(Size);
        }
    }
    // The same string is the key in RegisterDataFormClass, the form class given to NewLoan and the
    // end of the stored size's key, so a rename has to reach all of them.
    QString FormClassName() const override { return QStringLiteral("TStandInForm"); }
    // The call is counted before the answer is given, so refused attempts count too: one refusal
    // and one acceptance leave Checks at 2.
    bool CheckDataBeforeClose() override
    {
        ++Checks;
        return Allow;
    }
    QLineEdit* Formula = nullptr;
    // Static because the tests steer forms they never construct. The values outlive a test, which
    // is why SetUp puts all three back.
    static inline bool Allow = true;
    static inline int Checks = 0;
    static inline QSize Size;
};

// Gives each test a project with an initialised data tree and one loan, plus helpers that reach a
// node as a user does, by mouse in the tree. Tests that need no tree call StartEditInDlg or build
// the dialog directly.
class DataDialog : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base comes first because Alt() dereferences the first entry of the project list
        // without a check.
        MainWindowFiles::SetUp();
        TStandInForm::Allow = true;
        TStandInForm::Checks = 0;
        TStandInForm::Size = QSize();
        RegisterDataFormClass(QStringLiteral("TStandInForm"), [] { return new TStandInForm; });
        TKVMain& alt = Alt();
        TProjectID* pid = GetProjectIDCalc()->GetData();
        // The modules are chosen before the tree is initialised, and the loan is made last, since
        // NewLoan looks for its category in that tree.
        pid->SetDesignModuleSelected(false);
        pid->SetOperationModuleSelected(false);
        pid->SetBudgetModuleSelected(false);
        pid->SetInvestModuleSelected(true);
        alt.InitializeDataTree(true);
        FLoan = NewLoan(QStringLiteral("TEconomyFinancingform"), QStringLiteral("Loan A"));
    }
    void TearDown() override
    {
        TStandInForm::Size = QSize();
        MainWindowFiles::TearDown();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    // Searches only the direct children of node 800 and returns the first match. The result is
    // null when node 800 is absent, which the loop condition catches, or when no child has the
    // form class. The pointer refers to an entry of the tree and is not the caller's to delete.
    static TKVSubData* FinancingCategory()
    {
        TKVSubData* eco = Alt().SubDataById(800);
        for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
            if (eco->SubData().Items(i).FormClassName == QLatin1String("TEcoFinanceBaseForm")) return &eco->SubData().Items(i);
        return nullptr;
    }
    static TFinancingData* NewLoan(const QString& FormClass, const QString& Name)
    {
        TKVSubData* c = FinancingCategory();
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        auto* item = dynamic_cast<TFinancingData*>(Alt().NewData(c, 0, true, QStringLiteral("New"), QStringLiteral("Financing"),
                                                                  QStringLiteral("TFinancingData"), FormClass, nullptr));
        if (item) Alt().SetName(Alt().GetSubData(item), Name, false, false, true);
        return item;
    }
    // Comparing the streamed bytes covers everything the node writes without naming fields. State
    // that is not streamed goes unseen, so the Cancel test compares DataChanged separately.
    static QByteArray Stored(TKVSubData& Node)
    {
        TMemoryStream s;
        WriteObjectToStream(s, Node);
        return s.Bytes();
    }
    // A double click on the node in the data tree (its first click included).
    void DoubleClick(TKVSubData* Node) { Click(Node, true); }
    void SingleClick(TKVSubData* Node) { Click(Node, false); }
    // A failed ASSERT here leaves only this function; the calling test runs on to its own checks.
    void Click(TKVSubData* Node, bool Double)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        ASSERT_NE(dm, nullptr);
        // The data tree in place of the left-side menu.
        if (dm->DataTree()->isHidden() || !dm->DataTree()->isVisible()) dm->ToggleLeftSide();
        ASSERT_TRUE(dm->DataTree()->isVisible());
        // Tree and model are brought up to date before the lookup, so that a node added after the
        // window was built has an index.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        // Scrolling comes before visualRect, which is empty for a row that is not laid out;
        // scrollTo also expands collapsed parents. The rectangle is in viewport coordinates, so
        // the mouse events go to the viewport and not to the tree.
        dm->DataTree()->scrollTo(i);
        dm->DataTree()->setCurrentIndex(i);
        const QRect r = dm->DataTree()->visualRect(i);
        ASSERT_FALSE(r.isEmpty()) << "the data tree shows the node";
        // The press and release of the first click, then the double click, as the window
        // system delivers them.
        QWidget* vp = dm->DataTree()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, r.center());
        if (!Double) return;
        // The lambda holds a reference to this local, so the connection is cut before the function
        // returns.
        int dbl = 0;
        auto c1 = QObject::connect(dm->DataTree(), &QAbstractItemView::doubleClicked, [&] { ++dbl; });
        QMouseEvent dblClick(QEvent::MouseButtonDblClick, QPointF(r.center()), QPointF(vp->mapToGlobal(r.center())),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers synchronously and does not take the event over, so it may live on the
        // stack. Callers read the results of the edit straight after DoubleClick.
        QApplication::sendEvent(vp, &dblClick);
        QObject::disconnect(c1);
        EXPECT_EQ(dbl, 1);
    }
    static TEconomyFinancingform* FormIn(QWidget* Dialog) { return Dialog->findChild<TEconomyFinancingform*>(); }

    // Belongs to the project, not to the fixture. It is null if SetUp could not make the loan, so
    // tests that use it assert it first.
    TFinancingData* FLoan = nullptr;
};

TEST_F(DataDialog, ADoubleClickEditsTheItemInAFreshFormAndOKWritesItAndRenamesTheNode)
{
    ASSERT_NE(FLoan, nullptr);
    TKVSubData* node = Alt().GetSubData(FLoan);
    QString caption, objectName;
    TEconomyFinancingform* first = nullptr;
    // The driver is armed before the dialog opens, because the opening call blocks until the
    // dialog is closed. Everything to be learned from the window is copied into locals inside the
    // callback.
    test::DriveModal([&](QWidget* w) {
        caption = w->windowTitle();
        objectName = w->objectName();
        first = FormIn(w);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->FKVSubData, node);
        first->cbLoanAmortizationType->setCurrentIndex(0);  // serial: the interest is the item's
        first->opfAnnualInterest->setValue(7.5);
        first->lDataNameEdit->setText(QStringLiteral("  Bank loan "));
        test::ClickButton(w, QStringLiteral("OK"));
    });
    DoubleClick(node);
    EXPECT_EQ(objectName, QStringLiteral("KVBaseFormDialog"));
    // The caption was read before the edit, so it still carries the old name.
    EXPECT_EQ(caption, QStringLiteral("Loan A"));
    EXPECT_DOUBLE_EQ(FLoan->AnnualInterest(), 7.5);
    EXPECT_EQ(node->GetName(), QStringLiteral("Bank loan")) << "renamed after the dialog, trimmed";
    EXPECT_EQ(FLoan->GetDataName(), QStringLiteral("Bank loan"));

    // Each edit has a window of its own; the item's menu opens the same dialog.
    TEconomyFinancingform* second = nullptr;
    double shown = 0;
    test::DriveModal([&](QWidget* w) {
        second = FormIn(w);
        if (second) shown = second->opfAnnualInterest->value();
        test::ClickButton(w, QStringLiteral("Cancel"));
    });
    Alt().StartEditInDlg(node);
    EXPECT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(shown, 7.5);
}

TEST_F(DataDialog, CancelAndAFrameCloseAnsweredNoLeaveTheStoredItemAsItWas)
{
    ASSERT_NE(FLoan, nullptr);
    TKVSubData* node = Alt().GetSubData(FLoan);
    // Shown once in its page first: the financing form writes a new loan's first
    // disbursement and fee when it takes over its edits.
    SingleClick(node);
    // Ends the page's editing before the snapshot, so that what the page writes is already part of
    // it.
    KVMainList().StopEditFormsAll();
    // One snapshot serves all the cases, which share the loan; a case that altered it would fail
    // the later ones too. The answer Yes, which does alter it, therefore comes after the loop.
    const QByteArray before = Stored(*node);
    const bool changedBefore = Alt().DataChanged();
    struct TCase {
        const char* How;
        // One action for each modal window in the order they appear: the frame close needs a
        // second one for the question, Cancel and Escape do not.
        std::vector<test::TModalAction> Actions;
    };
    QString asked;
    // Touches both data fields and the name, so a discarded edit has to drop the written values
    // and the rename alike.
    auto edit = [](QWidget* w) {
        TEconomyFinancingform* f = FormIn(w);
        ASSERT_NE(f, nullptr);
        f->cbLoanAmortizationType->setCurrentIndex(0);
        f->opfAnnualInterest->setValue(9);
        f->lDataNameEdit->setText(QStringLiteral("Changed"));
    };
    const std::vector<TCase> cases = {
        {"Cancel", {[&](QWidget* w) {
             edit(w);
             test::ClickButton(w, QStringLiteral("Cancel"));
         }}},
        {"frame, No", {[&](QWidget* w) {
                           edit(w);
                           w->close();
                       },
                       [&](QWidget* q) {
                           if (auto* l = q->findChild<QLabel*>(QStringLiteral("lMsg"))) asked = l->text();
                           test::ClickButton(q, QStringLiteral("No"));
                       }}},
        {"Escape", {[&](QWidget* w) {
             edit(w);
             QTest::keyClick(w, Qt::Key_Escape);
         }}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.How);
        test::DriveModals(c.Actions);
        DoubleClick(node);
        EXPECT_EQ(Stored(*node), before);
        EXPECT_EQ(Alt().DataChanged(), changedBefore);
    }
    // Only the frame close case fills this, so an empty text would mean that the question was
    // never met.
    EXPECT_EQ(asked, QStringLiteral("Save changes?"));

    // A frame close answered Yes keeps the edit.
    test::DriveModals({[&](QWidget* w) {
                           edit(w);
                           w->close();
                       },
                       [](QWidget* q) { test::ClickButton(q, QStringLiteral("Yes")); }});
    DoubleClick(node);
    EXPECT_DOUBLE_EQ(FLoan->AnnualInterest(), 9);
    EXPECT_EQ(node->GetName(), QStringLiteral("Changed"));
}

TEST_F(DataDialog, AWindowWhoseCloseCheckRefusesKeepsTheDialogOpen)
{
    TFinancingData* item = NewLoan(QStringLiteral("TStandInForm"), QStringLiteral("Checked"));
    ASSERT_NE(item, nullptr);
    TStandInForm::Allow = false;
    bool openAfterRefusal = false, closedAfterAllow = false;
    test::DriveModal([&](QWidget* w) {
        test::ClickButton(w, QStringLiteral("OK"));
        // Lets pending events run first, so that a close carried out late would not pass for a
        // refusal.
        QCoreApplication::processEvents();
        openAfterRefusal = w->isVisible();
        // Without this the second OK would be refused as well, and the dialog would stay open with
        // the test waiting in it.
        TStandInForm::Allow = true;
        test::ClickButton(w, QStringLiteral("OK"));
        closedAfterAllow = !w->isVisible();
    });
    Alt().StartEditInDlg(Alt().GetSubData(item));
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_TRUE(closedAfterAllow);
    EXPECT_EQ(TStandInForm::Checks, 2);
}

TEST_F(DataDialog, ALargeWindowKeepsTheDialogWithinTheScreenLessAHundredPixels)
{
    TStandInForm::Size = QSize(4000, 3000);
    TFinancingData* item = NewLoan(QStringLiteral("TStandInForm"), QStringLiteral("Large"));
    ASSERT_NE(item, nullptr);
    QSize size, screen, closedAt;
    int scrollRange = 0;
    test::DriveModal([&](QWidget* w) {
        // Takes the larger of frame and client size in each direction, so the limit is checked
        // with the frame where the platform reports one.
        size = w->frameGeometry().size().expandedTo(w->size());
        closedAt = w->size();
        screen = w->screen()->size();
        if (auto* panel = w->findChild<QScrollArea*>(QStringLiteral("Panel1"))) scrollRange = panel->verticalScrollBar()->maximum();
        test::ClickButton(w, QStringLiteral("Cancel"));
    });
    Alt().StartEditInDlg(Alt().GetSubData(item));
    // Still invalid if the callback never ran, which would make the limits below pass for nothing.
    ASSERT_TRUE(size.isValid());
    // On a screen of 1920 by 1080 the dialog may take at most 1820 by 980, though the form asks
    // for 4000 by 3000.
    EXPECT_LE(size.width(), screen.width() - 100);
    EXPECT_LE(size.height(), screen.height() - 100);
    EXPECT_GT(scrollRange, 0) << "the panel scrolls what does not fit";

    // The size the dialog was closed at is kept for its kind of window...
    TStandInForm::Size = QSize(640, 480);
    {
        TKVBaseFormDialog again;
        again.SetSubData(Alt().GetSubData(item));
        EXPECT_EQ(again.size(), closedAt);
    }
    // ...and without one, a small window's dialog is as large as it asks.
    QELVerReg()->AXDeleteKey(QStringLiteral("FormStates\\TStandInForm"));
    TKVBaseFormDialog small;
    small.SetSubData(Alt().GetSubData(item));
    EXPECT_EQ(small.width(), 640);
    // The dialog takes the form's width as it is and adds 41 pixels to its height: 480 becomes
    // 521.
    EXPECT_EQ(small.height(), 480 + 41);
}

TEST_F(DataDialog, CaptionsOfTopNodesModifiedItemsAndTheDebugSwitch)
{
    TFinancingData* item = NewLoan(QStringLiteral("TStandInForm"), QStringLiteral("Shown"));
    ASSERT_NE(item, nullptr);
    TKVSubData* node = Alt().GetSubData(item);
    TKVSubData* top = Alt().SubDataById(800);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetOwner(), nullptr);
    // Gives the top node a window, so that the dialog can be built for it. Having no owner, the
    // node is expected to show the register's root text as its caption.
    RegisterDataFormClass(top->FormClassName, [] { return new TStandInForm; });
    const QString topText = FormDataRegister().GetRootNodeTextByFormClassName(top->FormClassName);
    ASSERT_FALSE(topText.isEmpty());
    // Builds a new dialog on each call without showing it, so the caption reflects the marks as
    // they stand and no modal driver is needed.
    auto caption = [](TKVSubData* N) {
        TKVBaseFormDialog d;
        d.SetSubData(N);
        return d.windowTitle();
    };
    item->SetCalcChanged(false);
    node->CalcDataChanged = false;
    EXPECT_EQ(caption(node), QStringLiteral("Shown"));
    EXPECT_EQ(caption(top), topText);
    item->SetCalcChanged(true);
    // Made by "New" and not kept yet: no change the user made, whatever the kind marks.
    ASSERT_TRUE(node->Fresh);
    EXPECT_EQ(caption(node), QStringLiteral("Shown"));
    // Kept with its editor's OK, a change not calculated yet shows.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("OK")); });
    ASSERT_TRUE(Alt().StartEditInDlg(node));
    EXPECT_FALSE(node->Fresh);
    // Marked again after the OK, so the check does not depend on what the edit did to the mark.
    item->SetCalcChanged(true);
    EXPECT_EQ(caption(node), QStringLiteral("Shown (Modified)"));
    TSettings* s = Settings();
    // The settings are shared by the whole program, so the old value is kept and put back. The
    // checks between are EXPECTs, which do not return early past the restoring line.
    const bool debug = s->DebugversionCMD;
    s->DebugversionCMD = true;
    // The item is still marked as changed here, yet the identifier takes the place of the
    // "(Modified)" suffix.
    EXPECT_EQ(caption(node), QStringLiteral("Shown - %1").arg(item->UniqueID()));
    EXPECT_EQ(caption(top), topText + QStringLiteral(" - %1").arg(top->BaseData() ? top->BaseData()->UniqueID() : 0));
    s->DebugversionCMD = debug;
}

TEST_F(DataDialog, ANodeNoWindowEditsGetsAMessageAndStaysAsItWas)
{
    // A node whose window is not made (yet) in this program, at any depth of the tree.
    TKVSubData* top = nullptr;
    // A std::function, because the lambda calls itself. The search goes depth first, and setting
    // top ends the loops at every level, so the first node found is kept.
    std::function<void(TKVSubDataColl&)> find = [&](TKVSubDataColl& nodes) {
        for (int32_t i = 0; i < nodes.Count() && !top; ++i) {
            if (DialogFormClassOfNode(&nodes.Items(i)).isEmpty()) top = &nodes.Items(i);
            else find(nodes.Items(i).SubData());
        }
    };
    find(Alt().Root());
    if (!top) GTEST_SKIP() << "every node of a new project has its data-entry window";
    const QByteArray before = Stored(*top);
    QString told;
    test::DriveModal([&](QWidget* w) {
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("lMsg"))) told = l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    });
    // Starts filled, so that finding it empty shows that the call cleared it.
    QString entered = QStringLiteral("x");
    EXPECT_FALSE(RunBaseFormDialog(top, entered));
    EXPECT_TRUE(entered.isEmpty());
    EXPECT_TRUE(told.contains(QStringLiteral("no data-entry window"))) << told.toStdString();
    EXPECT_EQ(Stored(*top), before);
}

TEST_F(DataDialog, AFormulaFieldOpensTheListOfFunctionsByDoubleClickAndFromTheToolbar)
{
    TFinancingData* item = NewLoan(QStringLiteral("TStandInForm"), QStringLiteral("Formula"));
    ASSERT_NE(item, nullptr);
    QString listCaption, afterList;
    bool toolbarEnabled = false;
    QList<bool> shownStates;
    int rows = 0;
    // Five actions for two windows: the dialog, the list over it, the dialog again, the list
    // opened from the toolbar, and the dialog once more to close it.
    test::DriveModals({
        [&](QWidget* w) {
            // The toolbar follows the window's flags: formulas yes, charts no, the
            // duration curve never.
            if (auto* d = dynamic_cast<TKVBaseFormDialog*>(w))
                shownStates = {d->btFx->isEnabled(), d->btCheckFormula->isEnabled(), d->btCarpets->isEnabled(),
                               d->btShowAsGraphics->isEnabled(), d->btShowAsDurationCurve->isEnabled(),
                               d->btExportTSToClipbord->isEnabled()};
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edFormula"));
            ASSERT_NE(edit, nullptr);
            edit->setText(QStringLiteral("1+"));
            QTest::mouseDClick(edit, Qt::LeftButton);
        },
        [&](QWidget* list) {
            listCaption = list->windowTitle();
            auto* form = dynamic_cast<TFunctionListForm*>(list);
            ASSERT_NE(form, nullptr);
            rows = form->tvFunctionList->rowCount();
            // The cursor is moved to the end first; text inserted at the start would give "21+".
            // With "1+" from the field and "2" added here, OK has to bring back "1+2".
            form->Memo1->moveCursor(QTextCursor::End);
            form->Memo1->insertPlainText(QStringLiteral("2"));
            test::ClickButton(list, QStringLiteral("OK"));
        },
        [&](QWidget* w) {
            auto* dialog = dynamic_cast<TKVBaseFormDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edFormula"));
            afterList = edit->text();
            // The timer finds the focused formula field and offers both formula buttons.
            edit->setFocus();
            dialog->activateWindow();
            // Called directly, so the test does not wait for a tick.
            dialog->Timer1Timer();
            toolbarEnabled = dialog->btFx->isEnabled() && dialog->btCheckFormula->isEnabled();
            dialog->btFx->trigger();
        },
        [&](QWidget* list) { test::ClickButton(list, QStringLiteral("Cancel")); },
        [&](QWidget* w) { test::ClickButton(w, QStringLiteral("Cancel")); },
    });
    Alt().StartEditInDlg(Alt().GetSubData(item));
    EXPECT_EQ(listCaption, QStringLiteral("List of functions"));
    EXPECT_GT(rows, 10);
    EXPECT_EQ(afterList, QStringLiteral("1+2"));
    EXPECT_TRUE(toolbarEnabled);
    // The list stays empty if the cast to the dialog failed, so this comparison covers that as
    // well.
    EXPECT_EQ(shownStates, (QList<bool>{true, true, false, false, false, false}));
}

}  // namespace
}  // namespace kx
