// The dialog service: the interface through which the library's units show
// messages, confirmations and file dialogs, and its registry. Callers use the
// facade of axsDialogs.h rather than the interface.
#pragma once

#include "foundation/QELInterface.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace kx {

enum TMsgDlgType : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn : uint8_t {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10,
    mbClose = 11,
};

// A set of buttons, bit n for member n.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            FBits = static_cast<uint16_t>(FBits | (1u << b));
    }
    static constexpr TMsgDlgButtons FromBits(uint16_t bits)
    {
        TMsgDlgButtons s;
        s.FBits = bits;
        return s;
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (FBits >> b) & 1u; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint16_t Bits() const { return FBits; }
    friend constexpr bool operator==(TMsgDlgButtons a, TMsgDlgButtons b) { return a.FBits == b.FBits; }

private:
    uint16_t FBits = 0;
};

// Modal results.
using TModalResult = uint16_t;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7, mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14;

// The modal result of a button (mbHelp closes nothing and gives mrNone).
TModalResult ModalResultOf(TMsgDlgBtn Button);

// The dialog service. It is never obtained by an interface query, only from
// the dialog registry.
class IQelDialogs : public IQELInterface {
public:
    virtual TModalResult MessageDlg(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons,
                                    int32_t HelpCtx) = 0;
    virtual TModalResult ConfirmationDlg(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx) = 0;
    virtual void ShowMessage(const QString& Msg, const QString& autoAnswerId, bool AutoWidth) = 0;
    virtual QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault) = 0;
    virtual bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value) = 0;
    virtual void ShowMessageAbort(const QString& Msg) = 0;
    virtual uintptr_t GetAppTopHwnd() = 0;
    virtual bool ColorDialog(QColor& Color) = 0;
    virtual bool OpenFolderDlg(bool lShowFiles, QString& lFolderName) = 0;
    virtual bool OpenFilesDlg(const QString& lID, QString& lFileName, QStringList& lFiles) = 0;
    virtual bool OpenFileDlg(const QString& lID, QString& lFileName) = 0;
    virtual bool OpenFileDlgFilter(const QString& lID, QString& lFilename, const QString& lFilter,
                                   const QString& lDefaultExt, int32_t& lFilterIndex) = 0;
    virtual bool OpenFilesDlgFilter(const QString& lID, QString& lFilename, QStringList& lFiles,
                                    const QString& lFilter, const QString& lDefaultExt, int32_t& lFilterIndex) = 0;
    virtual bool SaveFileDlg(const QString& lID, QString& lFileName) = 0;
    virtual bool SaveFileDlgFilter(const QString& lID, QString& lFilename, const QString& lFilter,
                                   const QString& lDefaultExt, int32_t& lFilterIndex) = 0;
};
using IQelDialogsPtr = std::shared_ptr<IQelDialogs>;

// The dialog registry.
TQELInterfaceList& DialogRegistry();
void RegisterDialogsImplementation(const IQELInterfacePtr& Intf);
void UnregisterDialogsImplementation(const IQELInterfacePtr& Intf);
// The first registered implementation; "No implementation of IQelDialogs
// found" when there is none.
IQelDialogsPtr GetQelDialogs();
// End of the process: frees the registry's references.
void FinalizeQelDialogs();

}  // namespace kx
