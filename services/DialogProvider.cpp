/*
 * Keeps one process-wide pointer to the current dialog provider and translates dialog buttons into
 * modal results. Install swaps the pointer; code that needs a dialog then fetches the provider
 * through Installed, which throws instead of handing out a null reference.
 */
#include "services/DialogProvider.h"

#include "platform/core/Exception.h"

#include <atomic>

namespace {

std::atomic<TDialogProvider *> &InstalledProvider()
{
    static std::atomic<TDialogProvider *> provider{nullptr};
    return provider;
}

} // namespace

TModalResult ModalResultOf(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes:
        return mrYes;
    case TMsgDlgBtn::mbNo:
        return mrNo;
    case TMsgDlgBtn::mbOK:
        return mrOk;
    case TMsgDlgBtn::mbCancel:
        return mrCancel;
    case TMsgDlgBtn::mbAbort:
        return mrAbort;
    case TMsgDlgBtn::mbRetry:
        return mrRetry;
    case TMsgDlgBtn::mbIgnore:
        return mrIgnore;
    case TMsgDlgBtn::mbAll:
        return mrAll;
    case TMsgDlgBtn::mbNoToAll:
        return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll:
        return mrYesToAll;
    case TMsgDlgBtn::mbHelp:
        return mrNone;
    case TMsgDlgBtn::mbClose:
        return mrClose;
    }
    // Reached only by a value outside the enumeration: each button has its case, and without a
    // default label the compiler can warn about a new one.
    return mrNone;
}

TDialogProvider &TDialogProvider::Installed(const QString &ADialogText)
{
    TDialogProvider *provider = InstalledProvider().load();
    if (!provider)
        throw EInvalidOperation(QStringLiteral("No dialog provider is installed to show the dialog \"%1\"")
                                    .arg(ADialogText));
    return *provider;
}

bool TDialogProvider::IsInstalled()
{
    return InstalledProvider().load() != nullptr;
}

TDialogProvider *TDialogProvider::Install(TDialogProvider *AProvider)
{
    // Swapping and reading are one step, so the answer is exactly the provider replaced; nested
    // TScopedDialogProvider objects rely on this to unwind in order.
    return InstalledProvider().exchange(AProvider);
}
