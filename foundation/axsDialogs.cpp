/*
 * Puts the program's questions, messages and file choices to installed handlers or, without them,
 * to scripted headless answers. The axs functions first take an automatic reply where they accept
 * an answer ID, then throw if the settings rule out dialogs, and only then ask. Headless answers
 * come from one process-wide queue, and each is recorded with its request and passed to the sink.
 */
#include "foundation/axsDialogs.h"

#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <deque>

namespace kx {

TOnGetAutoReply OnGetAutoReply;
TOnShowMsgDlgForm OnShowMsgDlgForm;
TOnShowConfirmationForm OnShowConfirmationForm;
TOnShowMessageForm OnShowMessageForm;
TOnShowFileDialog OnShowFileDialog;
TOnInputQuery OnInputQuery;
TOnColorDialog OnColorDialog;
TOnGetAppTopHwnd OnGetAppTopHwnd;
TOnSelectFromList OnSelectFromList;

// --- headless answers --------------------------------------------------------------

namespace {

// Lock guards both containers; the sink is kept apart and is not covered by it.
struct HeadlessState {
    QMutex Lock;
    std::deque<TModalResult> Replies;
    std::vector<TQelDialogRequest> Requests;
};

HeadlessState& headless()
{
    static HeadlessState s;
    return s;
}

}  // namespace

void THeadlessDialogs::PushReply(TModalResult Reply)
{
    HeadlessState& s = headless();
    QMutexLocker locker(&s.Lock);
    s.Replies.push_back(Reply);
}

std::vector<TQelDialogRequest> THeadlessDialogs::Requests()
{
    HeadlessState& s = headless();
    QMutexLocker locker(&s.Lock);
    // The copy is made while the lock is held, so the caller can read it while other threads go on
    // asking.
    return s.Requests;
}

void THeadlessDialogs::Clear()
{
    HeadlessState& s = headless();
    QMutexLocker locker(&s.Lock);
    s.Replies.clear();
    s.Requests.clear();
}

TModalResult THeadlessDialogs::Answer(TQelDialogRequest Request, TModalResult Default)
{
    HeadlessState& s = headless();
    QMutexLocker locker(&s.Lock);
    TModalResult reply = Default;
    // Replies are used up in the order pushed, one per request whatever its kind; with none left
    // the caller's Default applies.
    if (!s.Replies.empty()) {
        reply = s.Replies.front();
        s.Replies.pop_front();
    }
    Request.Reply = reply;
    s.Requests.push_back(Request);
    // Released before the sink runs: the mutex is not recursive, and a sink that calls Requests or
    // PushReply would otherwise deadlock.
    locker.unlock();
    Tell(Request);
    return reply;
}

namespace {
THeadlessDialogs::TSink& sink()
{
    static THeadlessDialogs::TSink s;
    return s;
}
}  // namespace

void THeadlessDialogs::SetSink(TSink Sink) { sink() = std::move(Sink); }

void THeadlessDialogs::Tell(const TQelDialogRequest& Answered)
{
    if (sink()) sink()(Answered);
}

TModalResult THeadlessDialogs::DecliningReply(TMsgDlgButtons Buttons)
{
    // Ordered from the most declining button to the most accepting. Yes with No gives the result
    // of mbNo, while a lone OK can only give that of mbOK. A set with none of these gives mrNone.
    static constexpr TMsgDlgBtn preference[] = {mbCancel, mbNo,    mbAbort, mbClose,    mbNoToAll, mbOK,
                                                mbIgnore, mbRetry, mbYes,   mbYesToAll, mbAll};
    for (TMsgDlgBtn b : preference)
        if (Buttons.Contains(b))
            return ModalResultOf(b);
    return mrNone;
}

// --- the facade --------------------------------------------------------------------

int32_t GetDialogsUIType()
{
    // Without a settings store the type is 0, so dialogs are not refused.
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadInteger(QString(), QStringLiteral("DialogsUI_Type"), 0, false) : 0;
}

namespace {

TModalResult autoReply(const QString& autoAnswerId)
{
    // mrNone means that no automatic answer exists; callers test the result as a truth value and
    // go on to ask.
    return OnGetAutoReply ? OnGetAutoReply(autoAnswerId) : mrNone;
}

void refuseWithoutUserInterface(const QString& message)
{
    // Type 1 turns a dialog into an exception carrying its text, so a run without a user fails
    // with the message and does not wait.
    if (GetDialogsUIType() == 1)
        throw Exception(message);
}

}  // namespace

TModalResult axsMessageDlg(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int32_t HelpCtx)
{
    refuseWithoutUserInterface(QStringLiteral("axsMessageDlg: ") + Msg);
    return GetQelDialogs()->MessageDlg(Msg, AType, AButtons, HelpCtx);
}

TModalResult axsConfirmationDlg(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx)
{
    // Before the refusal, so that a question with an automatic answer still works where dialogs
    // are ruled out.
    if (const TModalResult r = autoReply(autoAnswerId))
        return r;
    refuseWithoutUserInterface(QStringLiteral("axsMessageDlg: ") + Msg);
    return GetQelDialogs()->ConfirmationDlg(Msg, autoAnswerId, HelpCtx);
}

void axsShowMessage(const QString& Msg, const QString& autoAnswerId, bool AutoWidth)
{
    // Any automatic reply suppresses the message; its value does not matter here.
    if (autoReply(autoAnswerId))
        return;
    refuseWithoutUserInterface(QStringLiteral("axsShowMessage: ") + Msg);
    GetQelDialogs()->ShowMessage(Msg, autoAnswerId, AutoWidth);
}

void axsShowMessageAbort(const QString& Msg)
{
    refuseWithoutUserInterface(QStringLiteral("axsShowMessageAbort: ") + Msg);
    GetQelDialogs()->ShowMessage(Msg, QString(), false);
    // The function has no normal return: it leaves by this exception or by an earlier one.
    throw EAbort();
}

bool axsSaveFileDlg(const QString& lID, QString& lFilename, const QString& lFilter, const QString& lDefaultExt,
                    int32_t& lFilterIndex)
{
    (void)lID;
    refuseWithoutUserInterface(QStringLiteral("axsSaveFileDlg: Error occurred"));
    const QStringList parts = lFilter.split(QLatin1Char('|'));
    // "Text|*.txt" splits into a name and a mask. Of a longer filter only the first pair is used,
    // and a string without "|" is rejected before anything is asked.
    if (parts.size() < 2)
        throw Exception(QStringLiteral("axsSaveFileDlg: the filter \"%1\" needs a name and a mask").arg(lFilter));
    if (lFilterIndex < 0)
        throw ERangeError();
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdSave;
    request.FileName = lFilename;
    request.Filters.push_back(TFileDialogFilter{parts[0], parts[1]});
    request.FilterIndex = lFilterIndex;
    request.DefaultExt = lDefaultExt;
    bool confirmed;
    if (OnShowFileDialog) {
        confirmed = OnShowFileDialog(request);
    } else {
        TQelDialogRequest asked;
        asked.Operation = QStringLiteral("FileDialog");
        asked.File = request;
        // The headless path does not alter request, so an mrOk confirms the file name and filter
        // index the caller passed in.
        confirmed = THeadlessDialogs::Answer(std::move(asked), mrCancel) == mrOk;
    }
    // On cancel the caller's file name and filter index stay untouched.
    if (confirmed) {
        lFilename = request.FileName;
        lFilterIndex = request.FilterIndex;
    }
    return confirmed;
}

QString axsSelectFromListDialog(const QString& Prompt, const QStringList& Items, const QString& Hint)
{
    refuseWithoutUserInterface(QStringLiteral("axsSelectFromListDialog: ") + Prompt);
    QString value;
    // A cancelled choice returns an empty string, which the caller cannot tell from an empty item.
    if (OnSelectFromList) return OnSelectFromList(Prompt, Items, Hint, value) ? value : QString();
    TQelDialogRequest asked;
    asked.Operation = QStringLiteral("SelectFromList");
    asked.Msg = Prompt;
    asked.AButtons = TMsgDlgButtons{mbOK, mbCancel};
    // The question is asked before the list is tested, so an empty list still uses up a queued
    // reply and is recorded. On mrOk the first item is taken.
    if (THeadlessDialogs::Answer(std::move(asked), mrCancel) == mrOk && !Items.isEmpty()) return Items.front();
    return QString();
}

}  // namespace kx
