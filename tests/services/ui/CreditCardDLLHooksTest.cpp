/*
 * Checks that the hooks linking the payment-terminal wrapper to the card reader and the main
 * window are in place without the test installing them, and that they act on the live objects.
 */
#include "services/CreditCardDLL.h"
#include "services/ui/KeyboardReader.h"

#include "framework/ui/FormCL.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The payment-terminal wrapper switches this card reader and passes the main form's window id.
TEST(CreditCardDLLHooks, TheCardReaderAndTheMainWindowAreInstalledAtStartUp)
{
    const TCreditCardDLLHooks &hooks = TCreditCardDLL::Hooks();
    ASSERT_TRUE(hooks.CardReaderEnabled && hooks.SetCardReaderEnabled && hooks.MainWindowHandle);
    TKeyboardReader *reader = GetKeyboardReader();
    // Switching away from the present state and back works whichever state the reader starts in,
    // and leaves it as found.
    const bool before = reader->Enabled();
    hooks.SetCardReaderEnabled(!before, QStringLiteral("TCreditCardDLL.BeforeCall"));
    EXPECT_EQ(reader->Enabled(), !before);
    EXPECT_EQ(hooks.CardReaderEnabled(), !before);
    hooks.SetCardReaderEnabled(before, QStringLiteral("TCreditCardDLL.AfterCall"));
    EXPECT_EQ(reader->Enabled(), before);

    EXPECT_EQ(hooks.MainWindowHandle(), 0u) << "no main form";
    QWidget form;
    TTForm::SetMainForm(&form);
    EXPECT_EQ(hooks.MainWindowHandle(), static_cast<uintptr_t>(form.winId()));
    // The form is a local, so the pointer must be cleared before it goes.
    TTForm::SetMainForm(nullptr);
}

} // namespace
