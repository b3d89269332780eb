/*
 * Translates dialog buttons into modal results and keeps the registry from which callers get the
 * dialog service.
 */
#include "foundation/QELDialogs.h"

#include "foundation/FoundationPrivate.h"

namespace kx {

TModalResult ModalResultOf(TMsgDlgBtn Button)
{
    switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return mrNone;
}

TQELInterfaceList& DialogRegistry()
{
    // Built on the first call, so code running during static initialisation can already register.
    static TQELInterfaceList list;
    return list;
}

void RegisterDialogsImplementation(const IQELInterfacePtr& Intf)
{
    DialogRegistry().Add(Intf);
}

void UnregisterDialogsImplementation(const IQELInterfacePtr& Intf)
{
    DialogRegistry().Remove(Intf);
}

IQelDialogsPtr GetQelDialogs()
{
    // Only the first entry is considered: if it is not an IQelDialogs, the call raises even when a
    // later entry would fit.
    IQelDialogsPtr dialogs = std::dynamic_pointer_cast<IQelDialogs>(DialogRegistry().First());
    if (!dialogs)
        throw Exception(QStringLiteral("No implementation of IQelDialogs found"));
    return dialogs;
}

void FinalizeQelDialogs()
{
    foundation_private::TestLog(QStringLiteral("Start finalization of QelDialogs"));
    DialogRegistry().Clear();
    foundation_private::TestLog(QStringLiteral("Done finalization of QelDialogs"));
}

}  // namespace kx
