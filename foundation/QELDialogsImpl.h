// The program's dialog service: shortens over-long messages, records the last
// message in the settings for automated tests, and shows everything through
// the facade's window hooks (answering headless while none is installed).
#pragma once

#include "foundation/QELDialogs.h"

#include <memory>

namespace kx {

class TaxsDialogsImpl : public IQelDialogs {
public:
    QString GetImplementationID() override { return QStringLiteral("{14141115-DAC4-4085-B6C4-C0FC71E43DB4}"); }
    QString GetLongDescription() override { return QString(); }
    QString GetShortDescription() override { return QString(); }
    int GetImplementationVersion() const { return 2; }

    TModalResult MessageDlg(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons,
                            int32_t HelpCtx) override;
    TModalResult ConfirmationDlg(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx) override;
    void ShowMessage(const QString& Msg, const QString& autoAnswerId, bool AutoWidth) override;
    QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault) override;
    bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value) override;
    [[noreturn]] void ShowMessageAbort(const QString& Msg) override;
    uintptr_t GetAppTopHwnd() override;
    bool ColorDialog(QColor& Color) override;
    bool OpenFolderDlg(bool lShowFiles, QString& lFolderName) override;
    bool OpenFilesDlg(const QString& lID, QString& lFileName, QStringList& lFiles) override;
    bool OpenFileDlg(const QString& lID, QString& lFileName) override;
    bool OpenFileDlgFilter(const QString& lID, QString& lFilename, const QString& lFilter,
                           const QString& lDefaultExt, int32_t& lFilterIndex) override;
    bool OpenFilesDlgFilter(const QString& lID, QString& lFilename, QStringList& lFiles, const QString& lFilter,
                            const QString& lDefaultExt, int32_t& lFilterIndex) override;
    bool SaveFileDlg(const QString& lID, QString& lFileName) override;
    bool SaveFileDlgFilter(const QString& lID, QString& lFilename, const QString& lFilter,
                           const QString& lDefaultExt, int32_t& lFilterIndex) override;

    // Msg cut after its 20th non-empty line (CR, LF and CR LF end lines),
    // followed by "..."; shorter messages unchanged.
    static QString LimitMessageLines(const QString& Msg);
};

// Start-up: creates the one instance and registers it in the dialog registry.
void RegisterQELDialogsImpl();
// Shut-down: unregisters it; it is freed with its last reference.
void UnregisterQELDialogsImpl();

}  // namespace kx
