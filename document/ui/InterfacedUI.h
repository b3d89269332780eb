// What the interface-bound user interfaces of the data-entry forms and their host forms
// see of each other. The form register makes such a user interface for every form whose
// item supports its data interface (FormDataRegister.h); the base data-entry window
// tells it when the form shows an item and when it writes it.
#pragma once

class QObject;
class QWidget;

namespace kx {

// A user interface the register made for a form.
class IKVFormInterfacedUI {
public:
    virtual ~IKVFormInterfacedUI() = default;
    // The form shows its (possibly other) item: read it again.
    virtual void FormShowsData() = 0;
    // The form writes its edits into its item (OK of the dialog, leaving the page).
    virtual void FormWritesData() = 0;
};

// The host of the restricted-period frame: the container the frame goes into, and the
// call after every change made in the frame.
class IPeriodRestrictedUI {
public:
    virtual ~IPeriodRestrictedUI() = default;
    virtual QWidget* GetOperationRestrictionControlParent() = 0;
    virtual void OnOperationRestrictionsChanged(QObject* Sender) = 0;
};

}  // namespace kx
