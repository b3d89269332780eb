// The data-protection consent wizard: for each purpose the user reads what
// is collected and accepts it. Every acceptance is stored the moment its box
// changes; the program cannot be used until the required purposes are
// accepted.
#pragma once

#include "foundation/ui/AXBaseFrm.h"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace kx {

// The address of the maker's privacy-policy page.
QString PrivacyPolicyUrl();

class TDataProtectionPolicyForm : public TAXBaseForm {
    Q_OBJECT
public:
    explicit TDataProtectionPolicyForm(QWidget* parent = nullptr);

    // True when the three required purposes are accepted (read each time).
    static bool Accepted();

    bool CloseWhenNotAccepted() const { return FCloseWhenNotAccepted; }
    void SetCloseWhenNotAccepted(bool Value) { FCloseWhenNotAccepted = Value; }

    void FormShow() override;
    void UpdateControls() override;
    void NextButtonClick(QPushButton* Sender);
    void BackButtonClick();
    void AcceptChange(QCheckBox* Sender);
    void cxLabel3Click();
    // Whether the wizard may close now (asks "Close Kalorimax?" when the
    // required purposes are not accepted and CloseWhenNotAccepted is set).
    bool FormCloseQuery();

    int PageIndex() const;
    void reject() override;

    QStackedWidget* Pages = nullptr;
    QLabel* cxLabel3 = nullptr;  // the link
    // The "I Accept" boxes of pages 1 to 4 and their settings.
    std::array<QCheckBox*, 4> cbAccept{};
    std::array<QPushButton*, 4> NextButtons{};  // introduction, pages 1 to 3
    std::array<QPushButton*, 4> BackButtons{};  // pages 1 to 4
    QPushButton* OkButton = nullptr;

private:
    void FormCreate();
    void SetPageTexts();
    void ReadCheckBoxes();

    bool FCloseWhenNotAccepted = false;
    bool FReading = false;
};

// What the program does at start-up and from the options window: while the
// required purposes are not accepted, shows the wizard (closing it asks for
// confirmation) and answers whether the program may go on; false means the
// application must end. Parent is the window it belongs to: the window manager keeps it
// over that window, also over one shown while it waits (the trading station's).
bool EnsureDataProtectionAccepted(bool ShowAlways = false, QWidget* Parent = nullptr);

}  // namespace kx
