#pragma once

#include <QtWidgets/QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace kx {

// The per-user program options ("Options"). Changes apply on Accept, except the
// language, which switches at once; no way of closing it passes without a default solver.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // Language: the main window's language menu, or none (the group is then hidden).
    TOptionsForm(QWidget* Parent, QMenu* Language);

    QTabWidget* OptionsTabsheet = nullptr;
    QCheckBox* logoEnabledCheckBox = nullptr;
    QCheckBox* stretchCheckBox = nullptr;
    QButtonGroup* horizontalRadioGroup = nullptr;
    QButtonGroup* verticalRadioGroup = nullptr;
    QLineEdit* repLogoTextEdit = nullptr;
    QLabel* repLogoImage = nullptr;
    QPushButton* btLoadLogo = nullptr;
    QComboBox* cbFysUnitTemplate = nullptr;
    QComboBox* cbKXSkins = nullptr;
    QComboBox* cbDefaultShape = nullptr;
    QComboBox* cbColorPallet = nullptr;
    QComboBox* cbLanguage = nullptr;
    QGroupBox* gbLanguage = nullptr;
    QCheckBox* chbUseToolbar = nullptr;
    QCheckBox* chbUseFuelBus = nullptr;
    QCheckBox* chbBackwardJSON = nullptr;
    QCheckBox* modalReportsCheckBox = nullptr;
    QButtonGroup* rbgStatusQuantity = nullptr;
    QStackedWidget* pcStatusQuantity = nullptr;
    QLineEdit* edCbcPath = nullptr;
    QLineEdit* edHiGHSPath = nullptr;
    QLineEdit* edGurobiPath = nullptr;
    QLineEdit* edCplexPath = nullptr;
    QPushButton* btExternalSetup = nullptr;
    QGroupBox* rgSolverType = nullptr;

    void UpdateMilpSolverRadioGroup();
    // The tag of the selected default solver, -1 when none is selected.
    int SelectedSolverTag() const;
    void UpdateLogoPreview();
    void bbtnAcceptClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QMenu* Language1;
    bool fLoadingLanguages = false;
    bool fShownOnce = false;
    QVBoxLayout* FSolverItems = nullptr;
    QButtonGroup* FSolverButtons = nullptr;
    QWidget* FClientForm = nullptr;

    QWidget* BuildUserInterfacePage();
    QWidget* BuildReportLogoPage();
    QWidget* BuildSolverPage();
    QWidget* BuildDataProtectionPage();
    void addLangSubItem();
    void LanguageSelected(int Index);
};

// What later windows layers put into the options window.
struct TOptionsFormHooks {
    // The page of the online-data client's settings ("Online Data"); without it the
    // page stays hidden.
    std::function<QWidget*(QWidget* Parent)> CreateClientForm;
};
TOptionsFormHooks& OptionsFormHooks();

// Creates, shows modally and destroys the window, on page Page.
void ShowOptionsForm(QWidget* Parent, int Page, QMenu* Language);

}  // namespace kx
