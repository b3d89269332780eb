// The message form through which the dialog service shows every message,
// confirmation and information: it sizes itself to its text, offers "Do not
// show again" for messages that may be silenced, and copies its text to the
// clipboard (Ctrl+C or the label's context menu).
#pragma once

#include "foundation/QELDialogs.h"
#include "foundation/ui/AXBaseFrm.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace kx {

class TQELMsgDlgForm : public TAXBaseForm {
    Q_OBJECT
public:
    // A general message; a negative HelpCtx lays the text out line by line.
    TQELMsgDlgForm(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int32_t HelpCtx);
    // A Yes/No question (line formatting when HelpCtx is negative).
    static std::unique_ptr<TQELMsgDlgForm> CreateConfirmation(const QString& Msg, bool showRememberAnswer,
                                                              int32_t HelpCtx);
    // An information with an OK button (line formatting with AutoWidth).
    static std::unique_ptr<TQELMsgDlgForm> CreateShowMessage(const QString& Msg, bool showRememberAnswer,
                                                             bool AutoWidth);

    void FormShow() override;
    // Sizes the form to its text.
    void ArrangeControls();
    // Centres the form on the top-most form (or the main form), and in the
    // primary work area when that would leave part of it off the desktop.
    void PlaceForm();
    void Copymessagetoclipboard1Click();

    // Whether "Do not show again" is ticked (false without the box).
    bool RememberAnswer() const;
    bool FormatLines() const { return FFormatLines; }
    int ButtonsWidth() const { return FWidth; }
    // The buttons in their order.
    const std::vector<QPushButton*>& Buttons() const { return FButtons; }

    void setVisible(bool visible) override;
    void reject() override;

    // The controls, for the layout and the tests.
    QFrame* gbBase = nullptr;
    QWidget* gbButtons = nullptr;
    QWidget* gbDontShow = nullptr;
    QWidget* gbTop = nullptr;
    QWidget* gbImage = nullptr;
    QLabel* iMsgDlg = nullptr;
    QLabel* lMsg = nullptr;
    QCheckBox* cbRememberAnswer = nullptr;
    QAction* Copymessagetoclipboard1 = nullptr;

private:
    TQELMsgDlgForm(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, bool showRememberAnswer,
                   bool formatLines);
    void Build(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, bool showRememberAnswer);
    // Places the panels for the current client size.
    void Realign();
    void SetClientSize(int w, int h);

    TMsgDlgButtons lButtons;
    int FWidth = 0;
    bool FFormatLines = false;
    int FClientWidth = 496;
    int FClientHeight = 158;
    std::vector<QPushButton*> FButtons;
};

// The hooks of the dialog service: show the form modally, free it, and give
// its modal result; a Yes (confirmation) or any close (information) with the
// box ticked is remembered under "AutoReplies".
TModalResult ShowMsgDlgForm(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int32_t HelpCtx);
TModalResult ShowConfirmationForm(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx);
void ShowMessageForm(const QString& Msg, const QString& autoAnswerId, bool AutoWidth);

// Design sizes of the form.
inline constexpr int kMsgButtonWidth = 75;
inline constexpr int kMsgButtonHeight = 25;
inline constexpr int kMsgButtonMargin = 3;
inline constexpr int kMsgFormMargin = 3;
inline constexpr int kMsgButtonsHeight = 35;
inline constexpr int kMsgDontShowHeight = 24;
inline constexpr int kMsgImageWidth = 87;

}  // namespace kx
