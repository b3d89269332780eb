/*
 * Implements the dialog service without drawing anything itself. An operation with a hook passes
 * the call to it when one is set; otherwise it describes the dialog in a TQelDialogRequest and
 * lets THeadlessDialogs answer. Three of the file dialogs with filters have no fallback and raise.
 * Message texts are first cut to a limited number of lines, and most are also noted in the
 * settings. One shared instance is registered and removed by the two functions at the end.
 */
#include "foundation/QELDialogsImpl.h"

#include "foundation/FoundationPrivate.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

const QString kSection = QStringLiteral("kalorimax");

// Stores the shortened text as the last message shown and returns it for display. Without a
// settings object the storing is skipped and the message still goes on.
QString recordLastMessage(const QString& Msg)
{
    const QString shortened = TaxsDialogsImpl::LimitMessageLines(Msg);
    if (TQELVerReg* reg = QELVerRegOrNil())
        reg->AXWriteString(kSection, QStringLiteral("LastShowMessage"), shortened);
    return shortened;
}

bool isTestCalc()
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg && reg->AXReadBoolean(kSection, QStringLiteral("isTestCalc"), false, false);
}

[[noreturn]] void noDefaultImplementation(const char* operation)
{
    throw Exception(QStringLiteral("No default implementation exists for TaxsDialogsImpl.%1. Include "
                                   "AXFileOpenSaveShaMem in project")
                        .arg(QLatin1String(operation)));
}

bool fileDialog(TFileDialogRequest& request)
{
    // The hook works on the caller's request itself, so the file name it chooses travels back in
    // it.
    if (OnShowFileDialog)
        return OnShowFileDialog(request);
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("FileDialog");
    // This is a copy: on the headless path the caller's request keeps the file name it came with,
    // even when the answer is mrOk.
    asked.File = request;
    return THeadlessDialogs::Answer(std::move(asked), mrCancel) == mrOk;
}

// Holds the registered instance, and is null while none is registered. Both registration functions
// use it as their flag.
std::shared_ptr<TaxsDialogsImpl>& dialogsImplInstance()
{
    static std::shared_ptr<TaxsDialogsImpl> p;
    return p;
}

}  // namespace

// Keeps at most 20 lines that have text and adds "..." only if more text follows. For 25 lines of
// "a\n", the cut comes after character 40 and the result has 43 characters. Empty lines are kept
// but not counted, while a line of spaces does count.
QString TaxsDialogsImpl::LimitMessageLines(const QString& Msg)
{
    constexpr int kMaxLines = 20;
    int count = 0;
    bool lineHasText = false;
    const int n = Msg.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = Msg.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            lineHasText = true;
            continue;
        }
        int end = i + 1;  // just past the line break
        // CR LF is one line break, so a cut never falls between the two characters.
        if (c == QLatin1Char('\r') && end < n && Msg.at(end) == QLatin1Char('\n'))
            ++end;
        // count rises only for a line with text, because && skips the increment otherwise. A last
        // line without a break never gets here: 20 lines with no final break leave count at 19 and
        // the message whole.
        if (lineHasText && ++count == kMaxLines) {
            // Is there another non-empty line after this one?
            for (int j = end; j < n; ++j)
                if (Msg.at(j) != QLatin1Char('\r') && Msg.at(j) != QLatin1Char('\n'))
                    return Msg.left(end) + QStringLiteral("...");
            return Msg;
        }
        lineHasText = false;
        // The loop's own increment then lands on end, the first character after the break.
        i = end - 1;
    }
    return Msg;
}

TModalResult TaxsDialogsImpl::MessageDlg(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons,
                                         int32_t HelpCtx)
{
    const QString shortened = recordLastMessage(Msg);
    if (OnShowMsgDlgForm)
        return OnShowMsgDlgForm(shortened, AType, AButtons, HelpCtx);
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("MessageDlg");
    asked.Msg = shortened;
    asked.AType = AType;
    asked.AButtons = AButtons;
    asked.HelpCtx = HelpCtx;
    // The fallback reply depends on the buttons offered, unlike the fixed replies of the other
    // dialogs.
    return THeadlessDialogs::Answer(std::move(asked), THeadlessDialogs::DecliningReply(AButtons));
}

TModalResult TaxsDialogsImpl::ConfirmationDlg(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx)
{
    const QString shortened = recordLastMessage(Msg);
    if (OnShowConfirmationForm)
        return OnShowConfirmationForm(shortened, autoAnswerId, HelpCtx);
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("ConfirmationDlg");
    asked.Msg = shortened;
    asked.AType = mtConfirmation;
    asked.AButtons = TMsgDlgButtons{mbYes, mbNo};
    asked.HelpCtx = HelpCtx;
    asked.AutoAnswerId = autoAnswerId;
    // An unattended confirmation passes mrNo as its reply, so silence does not count as consent.
    return THeadlessDialogs::Answer(std::move(asked), mrNo);
}

void TaxsDialogsImpl::ShowMessage(const QString& Msg, const QString& autoAnswerId, bool AutoWidth)
{
    (void)AutoWidth;  // the form lays out without line formatting in any case
    const QString shortened = recordLastMessage(Msg);
    // Comes before the hook, so in this mode no form opens. The log and the listener get the full
    // Msg; only the settings hold the shortened one.
    if (isTestCalc()) {
        foundation_private::TestLog(QStringLiteral("ShowMessage: ") + Msg);
        TQelDialogRequest told;
        told.Operation = QStringLiteral("ShowMessage");
        told.Msg = Msg;
        told.AType = mtInformation;
        told.Reply = mrOk;
        THeadlessDialogs::Tell(told);
        return;
    }
    if (OnShowMessageForm) {
        OnShowMessageForm(shortened, autoAnswerId, false);
        return;
    }
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("ShowMessage");
    asked.Msg = shortened;
    asked.AType = mtInformation;
    asked.AButtons = TMsgDlgButtons{mbOK};
    asked.AutoAnswerId = autoAnswerId;
    THeadlessDialogs::Answer(std::move(asked), mrOk);
}

QString TaxsDialogsImpl::InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault)
{
    QString value = ADefault;
    // Works on a copy, so a refused query yields the default even if the hook has already changed
    // value.
    return InputQuery(ACaption, APrompt, value) ? value : ADefault;
}

bool TaxsDialogsImpl::InputQuery(const QString& ACaption, const QString& APrompt, QString& Value)
{
    if (OnInputQuery)
        return OnInputQuery(ACaption, APrompt, Value);
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("InputQuery");
    // Value is not part of the request and stays as it was, so on this path InputBox returns its
    // default for either answer.
    asked.Msg = ACaption + QLatin1Char('\n') + APrompt;
    asked.AButtons = TMsgDlgButtons{mbOK, mbCancel};
    return THeadlessDialogs::Answer(std::move(asked), mrCancel) == mrOk;
}

void TaxsDialogsImpl::ShowMessageAbort(const QString& Msg)
{
    // Calls LimitMessageLines directly, so the last message noted in the settings is not replaced.
    const QString shortened = LimitMessageLines(Msg);
    if (OnShowMsgDlgForm) {
        OnShowMsgDlgForm(shortened, mtInformation, TMsgDlgButtons{mbOK}, 0);
    } else {
        TQelDialogRequest asked;
        asked.Operation = QStringLiteral("MessageDlg");
        asked.Msg = shortened;
        asked.AType = mtInformation;
        asked.AButtons = TMsgDlgButtons{mbOK};
        THeadlessDialogs::Answer(std::move(asked), mrOk);
    }
    // Thrown whatever the reply was: this method never returns normally, and callers must expect
    // to be unwound.
    throw EAbort();
}

uintptr_t TaxsDialogsImpl::GetAppTopHwnd()
{
    return OnGetAppTopHwnd ? OnGetAppTopHwnd() : 0;
}

bool TaxsDialogsImpl::ColorDialog(QColor& Color)
{
    if (OnColorDialog)
        return OnColorDialog(Color);
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("ColorDialog");
    // Color is left untouched on this path, also when the result is true.
    return THeadlessDialogs::Answer(std::move(asked), mrCancel) == mrOk;
}

bool TaxsDialogsImpl::OpenFolderDlg(bool lShowFiles, QString& lFolderName)
{
    TFileDialogRequest request;
    request.Mode = lShowFiles ? TFileDialogMode::fdFolderShowFiles : TFileDialogMode::fdFolder;
    request.FileName = lFolderName;
    // The caller's name is overwritten only after acceptance, so a cancelled dialog leaves it as
    // it was. The other file dialogs follow the same pattern.
    if (!fileDialog(request))
        return false;
    lFolderName = request.FileName;
    return true;
}

bool TaxsDialogsImpl::OpenFilesDlg(const QString&, QString& lFileName, QStringList&)
{
    // Only the file name is returned; the list stays as it is.
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdOpenMultiple;
    request.FileName = lFileName;
    if (!fileDialog(request))
        return false;
    lFileName = request.FileName;
    return true;
}

bool TaxsDialogsImpl::OpenFileDlg(const QString&, QString& lFileName)
{
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdOpen;
    request.FileName = lFileName;
    if (!fileDialog(request))
        return false;
    lFileName = request.FileName;
    return true;
}

bool TaxsDialogsImpl::OpenFileDlgFilter(const QString&, QString&, const QString&, const QString&, int32_t&)
{
    // The called function is [[noreturn]], so no return statement is needed here.
    noDefaultImplementation("OpenFileDlgFilter");
}

bool TaxsDialogsImpl::OpenFilesDlgFilter(const QString&, QString&, QStringList&, const QString&, const QString&,
                                         int32_t&)
{
    noDefaultImplementation("OpenFilesDlgFilter");
}

bool TaxsDialogsImpl::SaveFileDlg(const QString&, QString& lFileName)
{
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdSave;
    request.FileName = lFileName;
    if (!fileDialog(request))
        return false;
    lFileName = request.FileName;
    return true;
}

bool TaxsDialogsImpl::SaveFileDlgFilter(const QString&, QString&, const QString&, const QString&, int32_t&)
{
    noDefaultImplementation("SaveFileDlgFilter");
}

void RegisterQELDialogsImpl()
{
    // A second call does nothing, which keeps this implementation from being entered twice.
    if (dialogsImplInstance())
        return;
    dialogsImplInstance() = std::make_shared<TaxsDialogsImpl>();
    RegisterDialogsImplementation(dialogsImplInstance());
}

void UnregisterQELDialogsImpl()
{
    if (!dialogsImplInstance())
        return;
    // The entry is removed by means of the stored pointer, so this must come before the reset.
    // Afterwards RegisterQELDialogsImpl can create a new instance.
    UnregisterDialogsImplementation(dialogsImplInstance());
    dialogsImplInstance().reset();
}

}  // namespace kx
