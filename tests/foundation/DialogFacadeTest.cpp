/*
 * Checks the dialog functions without a real window. Calls go through the registered dialog
 * service, and the tests read back what was asked from the headless request log and from the
 * LastShowMessage registry value. Outcomes are steered by registry values (unattended mode, stored
 * replies), by replies queued with PushReply, and by hook functions that take the place of a
 * window. The registry, the hooks, the log and the service list are shared state, so the fixture
 * sets them up before a test and clears them after it. The last tests work on the interface lists
 * alone and do without the fixture.
 */
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "foundation/axsRememberAnswer.h"
#include "tests/foundation/SettingsFixture.h"

namespace kx {
namespace {

class DialogFacadeTest : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        // The base runs first because Reg belongs to it and is handed on in the next line.
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        RegisterRememberAnswer();
        RegisterQELDialogsImpl();
        THeadlessDialogs::Clear();
    }
    void TearDown() override
    {
        // The two unregister calls mirror SetUp in reverse order. A service left registered would
        // stay first in the list, and GetQelDialogs would hand it to the next test.
        UnregisterQELDialogsImpl();
        UnregisterRememberAnswer();
        // The tests install lambdas that capture their locals by reference. A hook that outlived
        // its test would write to variables that no longer exist.
        OnShowConfirmationForm = nullptr;
        OnShowFileDialog = nullptr;
        OnSelectFromList = nullptr;
        THeadlessDialogs::Clear();
        // SetUp passed a bare pointer out of Reg, so it is taken back before the fixture and its
        // registry go away.
        SetQELVerReg(nullptr);
    }
    QString LastShowMessage() { return Reg->AXReadString("kalorimax", "LastShowMessage", "<none>", false); }
    // 1 means unattended, where a dialog raises an error; the tests use 0 and 2 for modes that do
    // ask.
    void SetUnattended(int value) { Reg->AXWriteInteger("", "DialogsUI_Type", value); }
};

TEST_F(DialogFacadeTest, AnsweredFromAutoRepliesWithoutAskingEvenUnattended)
{
    // The stored reply is looked up before the unattended check. With DialogsUI_Type 1 an
    // unanswered confirmation raises, but this one comes back as mrYes. A plain message with the
    // same id is dropped too, and neither call reaches the log or LastShowMessage.
    Reg->AXWriteBoolean("AutoReplies", "TSImportConfirmValues", true);
    SetUnattended(1);
    EXPECT_EQ(axsConfirmationDlg("Import the values?", "TSImportConfirmValues", 0), mrYes);
    axsShowMessage("Imported.", "TSImportConfirmValues");
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_EQ(LastShowMessage(), "<none>");

    // Only exactly 1 reads as true, and an empty id never answers by itself.
    Reg->AXWriteInteger("AutoReplies", "Other", 2);
    EXPECT_EQ(GetAutoReply("Other"), mrNone);
    EXPECT_EQ(GetAutoReply(""), mrNone);
    // Unattended mode has to be off here, or the unanswered question below would raise instead of
    // reaching the headless dialogs.
    SetUnattended(0);
    EXPECT_EQ(axsConfirmationDlg("Sure?", "", 0), mrNo);  // headless: declines
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Operation, "ConfirmationDlg");
    EXPECT_EQ(THeadlessDialogs::Requests()[0].AutoAnswerId, "");
    EXPECT_EQ(LastShowMessage(), "Sure?");
}

TEST_F(DialogFacadeTest, EveryDialogRaisesInUnattendedMode)
{
    SetUnattended(1);
    QString file = "a.csv";
    int index = 1;
    // Each entry pairs a call with the exact text of its error. A confirmation reports under the
    // name axsMessageDlg, and the save dialog gives a fixed text because it has no message of its
    // own.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[] { axsMessageDlg("M1", mtError, {mbOK}, 0); }, "axsMessageDlg: M1"},
        {[] { axsConfirmationDlg("M2", "SomeId", 0); }, "axsMessageDlg: M2"},
        {[] { axsShowMessage("M3", ""); }, "axsShowMessage: M3"},
        {[] { axsShowMessageAbort("M4"); }, "axsShowMessageAbort: M4"},
        {[&] { axsSaveFileDlg("id", file, "CSV|*.csv", "csv", index); }, "axsSaveFileDlg: Error occurred"},
        {[] { axsSelectFromListDialog("M6", {"a"}); }, "axsSelectFromListDialog: M6"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message.toStdString();
        } catch (const EAbort&) {
            // Handlers are tried in order and EAbort is itself an Exception, so it needs its own
            // handler in front. Otherwise a silent abort would show up only as a wrong text.
            ADD_FAILURE() << "abort instead of the error for " << message.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // The error is raised before anything is logged or recorded, so six failed calls leave no
    // trace.
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_EQ(LastShowMessage(), "<none>");

    SetUnattended(2);  // any other value shows dialogs
    EXPECT_EQ(axsMessageDlg("M5", mtWarning, {mbOK, mbCancel}, 0), mrCancel);
}

// What the message form does with "Do not show again": a Yes with the box
// ticked is stored, and the next call is answered without a window.
TEST_F(DialogFacadeTest, DoNotShowAgainIsStoredAndAnswersLaterCalls)
{
    int shown = 0;
    bool ticked = true;
    TModalResult answer = mrNo;
    // Stands in for the message form, including its duty to store the reply: only a Yes with the
    // box ticked and a non-empty id is kept.
    OnShowConfirmationForm = [&](const QString&, const QString& id, int32_t) {
        ++shown;
        if (!id.isEmpty() && answer == mrYes && ticked)
            SetAutoReply(id, true);
        return answer;
    };
    EXPECT_EQ(axsConfirmationDlg("Overwrite?", "OverwriteFile", 0), mrNo);  // No + ticked: nothing stored
    EXPECT_FALSE(Raw("AutoReplies", "OverwriteFile").has_value());
    answer = mrYes;
    EXPECT_EQ(axsConfirmationDlg("Overwrite?", "OverwriteFile", 0), mrYes);
    // Raw shows the value as it is stored, so the type can be checked as well: the boolean reply
    // is an integer 1, the one number that GetAutoReply takes for a Yes.
    const std::optional<TRegValue> stored = Raw("AutoReplies", "OverwriteFile");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->DataType, TRegDataType::rdInteger);
    EXPECT_EQ(stored->Number, 1);
    // The form would now say No, so the Yes below can only come from the stored reply. Three
    // calls, but the form was shown twice.
    answer = mrNo;
    EXPECT_EQ(axsConfirmationDlg("Overwrite?", "OverwriteFile", 0), mrYes);
    EXPECT_EQ(shown, 2);
}

TEST_F(DialogFacadeTest, HeadlessAnswersDeclineUnlessARepliesIsQueued)
{
    // Without a queued reply the headless dialog takes the most declining button on offer: No
    // before Yes, Cancel before OK, Abort before Retry and Ignore. A lone OK or Yes is taken as it
    // is, and a set with no answering button, such as Help alone or the empty set, gives mrNone.
    const std::vector<std::pair<TMsgDlgButtons, TModalResult>> cases = {
        {{mbYes, mbNo}, mrNo},         {{mbOK}, mrOk},          {{mbOK, mbCancel}, mrCancel},
        {{mbAbort, mbRetry, mbIgnore}, mrAbort}, {{mbYes}, mrYes}, {{mbRetry, mbIgnore}, mrIgnore},
        {{mbHelp}, mrNone},            {{}, mrNone},
    };
    for (const auto& [buttons, expected] : cases)
        EXPECT_EQ(axsMessageDlg("Q", mtConfirmation, buttons, 7), expected) << buttons.Bits();
    // The queued reply goes before the declining default; the same Yes/No set gave mrNo in the
    // table above.
    THeadlessDialogs::PushReply(mrYes);
    EXPECT_EQ(axsMessageDlg("Delete?", mtWarning, {mbYes, mbNo}, 7), mrYes);
    const auto requests = THeadlessDialogs::Requests();
    // The eight table calls come first and the queued one last, so back() is the "Delete?"
    // request. The assert also keeps back() off an empty list.
    ASSERT_EQ(requests.size(), cases.size() + 1);
    EXPECT_EQ(requests.back().Msg, "Delete?");
    EXPECT_EQ(requests.back().AType, mtWarning);
    EXPECT_EQ(requests.back().AButtons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(requests.back().HelpCtx, 7);
    EXPECT_EQ(requests.back().Reply, mrYes);
}

TEST_F(DialogFacadeTest, ShowMessageAbortRecordsAndAbortsAndTestModeOnlyRecords)
{
    // The message is recorded and shown before the abort is thrown, and it is logged under the
    // plain name ShowMessage.
    EXPECT_THROW(axsShowMessageAbort("Stopped"), EAbort);
    EXPECT_EQ(LastShowMessage(), "Stopped");
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Operation, "ShowMessage");

    // In this mode the text is still recorded but no dialog is asked for. The log is cleared first
    // because the aborted call left one request in it.
    Reg->AXWriteBoolean("kalorimax", "isTestCalc", true);
    THeadlessDialogs::Clear();
    axsShowMessage("Calculated", "");
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_EQ(LastShowMessage(), "Calculated");
}

TEST(DialogMessages, LongMessagesAreCutAfterTwentyNonEmptyLines)
{
    auto lines = [](int n, const QString& sep) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QString("line %1").arg(i);
        return l.join(sep);
    };
    EXPECT_EQ(TaxsDialogsImpl::LimitMessageLines(lines(20, "\n")), lines(20, "\n"));
    // The 21st line is replaced by "..." after the line break that stood before it. The break is
    // kept as written, so a CR LF text ends in CR LF and three dots.
    EXPECT_EQ(TaxsDialogsImpl::LimitMessageLines(lines(21, "\n")), lines(20, "\n") + "\n...");
    EXPECT_EQ(TaxsDialogsImpl::LimitMessageLines(lines(25, "\r\n")), lines(20, "\r\n") + "\r\n...");
    // Empty lines stay and are not counted; CR alone ends a line too.
    const QString spaced = lines(20, "\r\r\n\n") + "\rlast";
    // Twenty texts with an empty line between each pair make 39 lines, yet nothing is cut because
    // only the twenty non-empty ones count.
    EXPECT_EQ(TaxsDialogsImpl::LimitMessageLines(lines(20, "\n\n")), lines(20, "\n\n"));
    // Each separator here is a lone CR, a CR LF and an LF, that is one line end and two empty
    // lines. "last" is the 21st non-empty line and follows a lone CR, so the cut text ends in that
    // CR and the dots.
    EXPECT_EQ(TaxsDialogsImpl::LimitMessageLines(spaced), lines(20, "\r\r\n\n") + "\r...");
    // Empty lines after the twentieth do not cause a cut, since no further text follows them.
    EXPECT_EQ(TaxsDialogsImpl::LimitMessageLines(lines(20, "\n") + "\n\n\n"), lines(20, "\n") + "\n\n\n");
}

TEST_F(DialogFacadeTest, RecordedMessageIsTheShortenedOne)
{
    QStringList l;
    for (int i = 0; i < 30; ++i)
        l << "x";
    // Thirty lines go in; the recorded text holds twenty and the dots. The dots contain no "x", so
    // counting that letter counts the lines kept.
    axsMessageDlg(l.join("\n"), mtInformation, {mbOK}, 0);
    EXPECT_TRUE(LastShowMessage().endsWith("x\n..."));
    EXPECT_EQ(LastShowMessage().count('x'), 20);
}

// The save dialog of the facade asks for the save form with the one file type.
TEST_F(DialogFacadeTest, SaveFileDialogUsesTheSaveForm)
{
    std::vector<TFileDialogRequest> asked;
    bool confirm = false;
    OnShowFileDialog = [&](TFileDialogRequest& r) {
        // The request is copied before it is changed below, so the checks on asked see what the
        // facade sent and not the hook's answer.
        asked.push_back(r);
        if (confirm) {
            r.FileName = "/data/out.csv";
            r.FilterIndex = 1;
        }
        return confirm;
    };
    QString file = "old.csv";
    int index = 2;
    // On cancel both reference arguments keep the caller's values; after a confirmed call they
    // take the name and index from the request.
    EXPECT_FALSE(axsSaveFileDlg("id", file, "CSV files|*.csv", "csv", index));
    EXPECT_EQ(file, "old.csv");
    EXPECT_EQ(index, 2);
    confirm = true;
    EXPECT_TRUE(axsSaveFileDlg("id", file, "CSV files|*.csv", "csv", index));
    EXPECT_EQ(file, "/data/out.csv");
    EXPECT_EQ(index, 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Mode, TFileDialogMode::fdSave);
    // The filter text is split at the bar into a display name and a mask. FilterIndex is passed on
    // as given, here 2 although there is one filter.
    ASSERT_EQ(asked[0].Filters.size(), 1u);
    EXPECT_EQ(asked[0].Filters[0].DisplayName, "CSV files");
    EXPECT_EQ(asked[0].Filters[0].Mask, "*.csv");
    EXPECT_EQ(asked[0].FilterIndex, 2);
    EXPECT_EQ(asked[0].DefaultExt, "csv");
    EXPECT_EQ(asked[0].FileName, "old.csv");
    // A filter text without a bar has no mask and raises instead of opening a form.
    EXPECT_THROW(axsSaveFileDlg("id", file, "no mask", "csv", index), Exception);

    // The service's own file dialogs: save form for saving, open form for opening.
    asked.clear();
    IQelDialogsPtr d = GetQelDialogs();
    d->SaveFileDlg("", file);
    d->OpenFileDlg("", file);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Mode, TFileDialogMode::fdSave);
    EXPECT_EQ(asked[1].Mode, TFileDialogMode::fdOpen);
}

TEST_F(DialogFacadeTest, HeadlessInputAndFileDialogsAreCancelled)
{
    IQelDialogsPtr d = GetQelDialogs();
    // With nobody to answer, InputBox falls back to the default text, while InputQuery returns
    // false and leaves the variable alone.
    EXPECT_EQ(d->InputBox("Caption", "Name:", "default"), "default");
    QString v = "keep";
    EXPECT_FALSE(d->InputQuery("Caption", "Name:", v));
    EXPECT_EQ(v, "keep");
    QString file = "f";
    EXPECT_FALSE(d->SaveFileDlg("", file));
    QColor c(Qt::red);
    EXPECT_FALSE(d->ColorDialog(c));
    EXPECT_EQ(d->GetAppTopHwnd(), 0u);
    int index = 0;
    // These three have no built-in implementation in the service and raise with their own name in
    // the text, rather than reporting a cancel.
    const std::vector<std::pair<std::function<void()>, QString>> filtered = {
        {[&] { d->OpenFileDlgFilter("", file, "", "", index); }, "OpenFileDlgFilter"},
        {[&] { QStringList l; d->OpenFilesDlgFilter("", file, l, "", "", index); }, "OpenFilesDlgFilter"},
        {[&] { d->SaveFileDlgFilter("", file, "", "", index); }, "SaveFileDlgFilter"},
    };
    for (const auto& [call, name] : filtered) {
        try {
            call();
            ADD_FAILURE() << name.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "No default implementation exists for TaxsDialogsImpl." + name
                                       + ". Include AXFileOpenSaveShaMem in project");
        }
    }
    const auto requests = THeadlessDialogs::Requests();
    // The four requests are InputBox, InputQuery, SaveFileDlg and ColorDialog in call order.
    // Asking for the window handle and the three raising calls log nothing.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].File.Mode, TFileDialogMode::fdSave);
    EXPECT_EQ(requests[3].Operation, "ColorDialog");
}

// A list selection: cancelled headless, the first item on a queued OK (what OK on the
// untouched dialog gives), and the window's text when a window is installed.
TEST_F(DialogFacadeTest, ListSelectionHeadlessAndThroughTheWindow)
{
    EXPECT_EQ(axsSelectFromListDialog("Pick", {"Gas", "Oil"}), "");
    THeadlessDialogs::PushReply(mrOk);
    EXPECT_EQ(axsSelectFromListDialog("Pick", {"Gas", "Oil"}), "Gas");
    THeadlessDialogs::PushReply(mrOk);
    // OK on an empty list has no first item to give, so the result is the same empty text as a
    // cancel.
    EXPECT_EQ(axsSelectFromListDialog("Pick", {}), "");
    const auto requests = THeadlessDialogs::Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Operation, "SelectFromList");
    EXPECT_EQ(requests[0].Msg, "Pick");
    EXPECT_EQ(requests[0].Reply, mrCancel);

    QStringList shown;
    // One hook serves both outcomes: two items count as OK, one item as cancel. Value is set in
    // both cases, to show that a cancelled text does not reach the caller.
    OnSelectFromList = [&](const QString& Prompt, const QStringList& Items, const QString& Hint, QString& Value) {
        shown << Prompt << Items << Hint;
        Value = "Typed";
        return Items.size() > 1;
    };
    EXPECT_EQ(axsSelectFromListDialog("Pick", {"Gas", "Oil"}, "hint"), "Typed");
    EXPECT_EQ(axsSelectFromListDialog("Pick", {"Gas"}), "");  // cancelled: the typed text is dropped
    // Each call adds prompt, items and hint to one flat list; the last entry is the empty hint of
    // the call that gave none.
    EXPECT_EQ(shown, (QStringList{"Pick", "Gas", "Oil", "hint", "Pick", "Gas", ""}));
    // An installed window replaces the headless path, so the log still holds the three earlier
    // requests.
    EXPECT_EQ(THeadlessDialogs::Requests().size(), 3u);
}

// --- the registries ----------------------------------------------------------------

class NamedStub : public TQELInterfaceStub {
public:
    // The default descriptions are built from this name, as the list test below shows.
    QString ClassName() const override { return "TNamedStub"; }
};

class OtherDialogs : public TaxsDialogsImpl {
public:
    TModalResult MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, int32_t) override { return mrAll; }
};

TEST(InterfaceRegistry, FirstRegisteredWinsAndEmptyRaises)
{
    // The registry is shared by the whole process, so the test starts from an empty one whatever
    // ran before it.
    DialogRegistry().Clear();
    try {
        GetQelDialogs();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No implementation of IQelDialogs found");
    }
    auto first = std::make_shared<OtherDialogs>();
    auto second = std::make_shared<TaxsDialogsImpl>();
    RegisterDialogsImplementation(first);
    RegisterDialogsImplementation(second);
    RegisterDialogsImplementation(first);  // duplicates are allowed
    EXPECT_EQ(DialogRegistry().Count(), 3);
    EXPECT_EQ(GetQelDialogs(), first);
    // Removes one entry, the earliest match. The list was first, second, first; it is now second,
    // first, so second answers next.
    UnregisterDialogsImplementation(first);
    EXPECT_EQ(GetQelDialogs(), second);
    EXPECT_EQ(second->GetImplementationID(), "{14141115-DAC4-4085-B6C4-C0FC71E43DB4}");
    EXPECT_EQ(second->GetImplementationVersion(), 2);
    FinalizeQelDialogs();
    EXPECT_EQ(DialogRegistry().Count(), 0);
    // The duplicate entry still held a reference until the registry was emptied. A count of 1
    // shows that only the local pointer is left.
    EXPECT_EQ(first.use_count(), 1);
}

TEST(InterfaceRegistry, ListIndexErrorsPutAndUnownedStubs)
{
    TQELInterfaceList list;
    // Get raises on an empty list while First gives null, so a caller of First has to test the
    // result.
    EXPECT_THROW(list.Get(0), EInterfaceListError);
    EXPECT_EQ(list.First(), nullptr);
    // Lives on the stack and outlasts the inner list. Unowned wraps it without taking ownership,
    // so neither Put, Remove nor the end of the list may delete it.
    NamedStub stub;
    {
        TQELInterfaceList owned;
        owned.Add(TQELInterfaceStub::Unowned(&stub));
        auto other = std::make_shared<NamedStub>();
        owned.Put(0, other);
        EXPECT_EQ(owned.Get(0), other);
        EXPECT_THROW(owned.Put(1, other), EInterfaceListError);
        owned.Put(0, TQELInterfaceStub::Unowned(&stub));
        // Put released the list's reference to the replaced entry; only the local pointer remains.
        EXPECT_EQ(other.use_count(), 1);
        // Each call to Unowned makes a new pointer. Remove still finds the entry because it
        // compares the object pointed to.
        owned.Remove(TQELInterfaceStub::Unowned(&stub));  // equal by the object
        EXPECT_EQ(owned.Count(), 0);
    }
    EXPECT_EQ(stub.GetLongDescription(), "TNamedStub. Undefined LongDescription");  // still alive
    EXPECT_EQ(stub.GetShortDescription(), "TNamedStub. Undefined ShortDescription");
    // Without an id of its own, a stub answers with its address as a decimal number, which is
    // unique only while the object lives.
    EXPECT_EQ(stub.GetImplementationID(), QString::number(reinterpret_cast<intptr_t>(&stub)));
    TQELInterfaceStub plain;
    EXPECT_EQ(plain.GetLongDescription(), "TQELInterfaceStub. Undefined LongDescription");

    RegisterRequestImplementation(TQELInterfaceStub::Unowned(&stub));
    EXPECT_EQ(RequestRegistry().First().get(), &stub);
    UnregisterRequestImplementation(TQELInterfaceStub::Unowned(&stub));
    EXPECT_EQ(RequestRegistry().Count(), 0);
}

}  // namespace
}  // namespace kx
