// The economy windows of the data tree, registered at start-up.
#pragma once

namespace kx {

// The payment editor (form class "TEconomy" for payment items), the economy node's
// window "TEconomyBase" and its overview grid, in the factories and the form/data
// register; the economy node's window follows the index list of the inflation hook.
void RegisterEcoFormsUi();

}  // namespace kx
