// The dialog facade: what the program's units call to show a message, ask
// for a confirmation or a file name. It answers from remembered replies
// ("Do not show again"), refuses every dialog in unattended runs (root
// setting "DialogsUI_Type" = 1), and otherwise passes the call to the
// registered dialog service.
//
// The windows themselves are reached through the hook variables below, which
// the windows layer installs at start-up. While a hook is empty the call is
// answered headless: it is recorded (THeadlessDialogs) and answered without
// blocking, so batch runs and tests never wait for a user.
#pragma once

#include "foundation/QELDialogs.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kx {

// --- hooks -----------------------------------------------------------------------

// Answers of "Do not show again": mrYes to answer at once, 0 to ask.
using TOnGetAutoReply = std::function<TModalResult(const QString& autoAnswerId)>;
// The message form: a general message, a Yes/No confirmation, an information.
using TOnShowMsgDlgForm =
    std::function<TModalResult(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int32_t HelpCtx)>;
using TOnShowConfirmationForm =
    std::function<TModalResult(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx)>;
using TOnShowMessageForm = std::function<void(const QString& Msg, const QString& autoAnswerId, bool AutoWidth)>;

// A file or folder dialog to show.
enum class TFileDialogMode { fdOpen, fdOpenMultiple, fdSave, fdFolder, fdFolderShowFiles };
struct TFileDialogFilter {
    QString DisplayName;
    QString Mask;
};
struct TFileDialogRequest {
    TFileDialogMode Mode = TFileDialogMode::fdOpen;
    QString FileName;                        // in: default; out: the chosen file or folder
    QStringList Files;                       // out: the chosen files (fdOpenMultiple)
    std::vector<TFileDialogFilter> Filters;  // empty: all files
    int32_t FilterIndex = 1;                 // in/out
    QString DefaultExt;
};
// True when the user confirmed; the request then holds the choice.
using TOnShowFileDialog = std::function<bool(TFileDialogRequest& Request)>;
using TOnInputQuery = std::function<bool(const QString& ACaption, const QString& APrompt, QString& Value)>;
using TOnColorDialog = std::function<bool(QColor& Color)>;
using TOnGetAppTopHwnd = std::function<uintptr_t()>;
// A list to pick one text from (the user may also type one). True when confirmed;
// Value then holds the text.
using TOnSelectFromList =
    std::function<bool(const QString& Prompt, const QStringList& Items, const QString& Hint, QString& Value)>;

// Installed once at start-up on the main thread, only read afterwards.
extern TOnGetAutoReply OnGetAutoReply;
extern TOnShowMsgDlgForm OnShowMsgDlgForm;
extern TOnShowConfirmationForm OnShowConfirmationForm;
extern TOnShowMessageForm OnShowMessageForm;
extern TOnShowFileDialog OnShowFileDialog;
extern TOnInputQuery OnInputQuery;
extern TOnColorDialog OnColorDialog;
extern TOnGetAppTopHwnd OnGetAppTopHwnd;
extern TOnSelectFromList OnSelectFromList;

// --- headless answers ------------------------------------------------------------

// What was asked while no window hook was installed.
struct TQelDialogRequest {
    QString Operation;  // "MessageDlg", "ConfirmationDlg", "ShowMessage", "InputQuery", "ColorDialog", "FileDialog",
                        // "SelectFromList"
    QString Msg;        // message, or caption and prompt of an input query
    TMsgDlgType AType = mtCustom;
    TMsgDlgButtons AButtons;
    int32_t HelpCtx = 0;
    QString AutoAnswerId;
    TFileDialogRequest File;  // the file dialog asked for
    TModalResult Reply = mrNone;
};

// Headless answers: a reply queued by PushReply, else the choice that declines
// (Cancel, No, Abort, Close, "No to all", then OK, Ignore, Retry, Yes,
// "Yes to all", All, in that order of preference), so that an unattended
// code path never agrees to something no one saw. Confirmations answer No,
// input queries, list selections and file, folder and colour dialogs are
// cancelled.
class THeadlessDialogs {
public:
    static void PushReply(TModalResult Reply);
    static std::vector<TQelDialogRequest> Requests();
    static void Clear();  // forgets requests and queued replies

    // Records the request and gives its reply (a queued one or Default).
    static TModalResult Answer(TQelDialogRequest Request, TModalResult Default);
    static TModalResult DecliningReply(TMsgDlgButtons Buttons);

    // Where a run without a person sends what a box would have shown, with its answer
    // (the program's headless runs: stderr); empty: nowhere.
    using TSink = std::function<void(const TQelDialogRequest& Answered)>;
    static void SetSink(TSink Sink);
    static void Tell(const TQelDialogRequest& Answered);
};

// A run without a person at the screen: every question gets its declining answer
// instead of a window, for as long as the guard lives (main thread only).
class TUnattendedDialogsGuard {
public:
    TUnattendedDialogsGuard()
        : FMsgDlg(std::move(OnShowMsgDlgForm)),
          FConfirm(std::move(OnShowConfirmationForm)),
          FMessage(std::move(OnShowMessageForm)),
          FFile(std::move(OnShowFileDialog))
    {
        OnShowMsgDlgForm = nullptr;
        OnShowConfirmationForm = nullptr;
        OnShowMessageForm = nullptr;
        OnShowFileDialog = nullptr;
    }
    ~TUnattendedDialogsGuard()
    {
        OnShowMsgDlgForm = std::move(FMsgDlg);
        OnShowConfirmationForm = std::move(FConfirm);
        OnShowMessageForm = std::move(FMessage);
        OnShowFileDialog = std::move(FFile);
    }
    TUnattendedDialogsGuard(const TUnattendedDialogsGuard&) = delete;
    TUnattendedDialogsGuard& operator=(const TUnattendedDialogsGuard&) = delete;

private:
    TOnShowMsgDlgForm FMsgDlg;
    TOnShowConfirmationForm FConfirm;
    TOnShowMessageForm FMessage;
    TOnShowFileDialog FFile;
};

// --- the facade --------------------------------------------------------------------

// The root setting "DialogsUI_Type" (0 when unset); 1 means no user interface
// may be shown.
int32_t GetDialogsUIType();

TModalResult axsMessageDlg(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int32_t HelpCtx);
TModalResult axsConfirmationDlg(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx);
void axsShowMessage(const QString& Msg, const QString& autoAnswerId = QString(), bool AutoWidth = false);
// Shows Msg, then raises EAbort.
[[noreturn]] void axsShowMessageAbort(const QString& Msg);
// The save dialog with one file type: lFilter is "display name|mask". True
// when confirmed; lFilename and lFilterIndex then hold the choice.
bool axsSaveFileDlg(const QString& lID, QString& lFilename, const QString& lFilter, const QString& lDefaultExt,
                    int32_t& lFilterIndex);
// The text picked from Items (or typed); empty when cancelled. Answered headless, a
// queued mrOk takes the first item, as OK on the untouched dialog does.
QString axsSelectFromListDialog(const QString& Prompt, const QStringList& Items, const QString& Hint = QString());

}  // namespace kx
