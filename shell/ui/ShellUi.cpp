/*
 * Connects the main window to the dialogs by storing one function per dialog in
 * MainFormServices(), so callers can open them through these hooks.
 */
#include "shell/ui/ShellUi.h"

#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/OptionsForm.h"
#include "shell/ui/QuickGuideForm.h"
#include "shell/ui/SkinPaletteEditor.h"

namespace kx {

void RegisterShellUi()
{
    MainFormServices().ShowOptionsForm = [](TKXMainForm& Form, int Page, bool WithLanguages) {
        // A null menu stands for a call without languages.
        ShowOptionsForm(&Form, Page, WithLanguages ? Form.LanguageMenu() : nullptr);
    };
    MainFormServices().ShowAboutBox = [](TKXMainForm& Form) { ShowAboutBox(&Form); };
    MainFormServices().ShowQuickGuide = [](TKXMainForm& Form) { ShowQuickGuide(&Form); };
    MainFormServices().ShowPaletteEditor = [](TKXMainForm& Form) { ShowPaletteEditor(&Form); };
}

}  // namespace kx
