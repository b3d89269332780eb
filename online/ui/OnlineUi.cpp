#include "online/ui/OnlineUi.h"

#include "online/ui/ClientForm.h"
#include "shell/ui/OptionsForm.h"

namespace kx {

void RegisterOnlineUi()
{
    OptionsFormHooks().CreateClientForm = [](QWidget* Parent) { return CreateClientFormPage(Parent); };
}

void UnregisterOnlineUi()
{
    OptionsFormHooks().CreateClientForm = nullptr;
}

}  // namespace kx
