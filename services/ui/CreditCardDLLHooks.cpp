/*
 * Connects the payment-terminal wrapper to the user interface through three callbacks, installed
 * at start-up and replaced by an empty set at shutdown. The callbacks fetch the reader or the
 * window handle when called, not when installed.
 */
#include "services/ui/CreditCardDLLHooks.h"

#include "services/CreditCardDLL.h"
#include "services/ui/KeyboardReader.h"

#include "framework/ui/FormCL.h"

namespace CreditCardDLLHooks {

void TUnitController::Initialization()
{
    TCreditCardDLLHooks hooks;
    hooks.CardReaderEnabled = [] { return GetKeyboardReader()->Enabled(); };
    hooks.SetCardReaderEnabled = [](bool AValue, const QString &ASource) {
        GetKeyboardReader()->SetEnabled(AValue, ASource);
    };
    hooks.MainWindowHandle = [] { return static_cast<uintptr_t>(TTForm::GetFormOrAppHandle(nullptr)); };
    TCreditCardDLL::SetHooks(std::move(hooks));
}

void TUnitController::Finalization()
{
    TCreditCardDLL::SetHooks({});
}

} // namespace CreditCardDLLHooks
