/*
 * Checks what the menu's mail tile passes on when it is clicked after a login. The fixture points
 * the static hook TFormMenu::OpenMail at a recorder, which stores its arguments in two vectors of
 * this file instead of starting a mail program. The test signs in, clicks the tile and reads the
 * recorded parameters.
 */
#include "Kestrane/ModuleCom/ModuleComCL.h"
#include "Kestrane/Units/ui/qzKestraneMenu.h"

#include "tests/services/login/LoginFixture.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>

namespace {

using namespace LoginTest;

// OpenMail takes a plain function, which has no object to write to, so the records live at file
// level and the fixture empties them before its test.
std::vector<TOrvantaMailCommunicationParams> handedOver;
std::vector<QWidget *> callers;

bool RecordMail(QWidget *AMainform, const TOrvantaMailCommunicationParams &AParams)
{
    // Copies are kept, because the test reads them after the click has returned.
    callers.push_back(AMainform);
    handedOver.push_back(AParams);
    return true;
}

// The mail tile over the login tests' demo database: the signed-in user works in hotel
// customer 1001 ("Demo Hotel North"), whose default mail address is north@hotel.example.com.
class MenuMailTest : public LoginFixture
{
protected:
    MenuMailTest()
    {
        handedOver.clear();
        callers.clear();
        TFormMenu::OpenMail = &RecordMail;
    }
    // The hook is static and outlives the fixture, so the real function has to go back.
    ~MenuMailTest() override { TFormMenu::OpenMail = &TModuleComCL::OpenOrvantaEmail; }
};

TEST_F(MenuMailTest, TheMailTileHandsANewMailFromTheHotelToTheMailProgram)
{
    ASSERT_EQ(Login()->Login(TKestraneAreaFunctions::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false),
              TLoginError::erNone);
    ASSERT_EQ(Login()->HotelCustomerNumber(), 1001);
    QWidget backdrop;
    // The backdrop is the parent and deletes the menu.
    auto *menu = new TFormMenu(nullptr, &backdrop);
    menu->SetItemEnabled(kmiMail, true);
    TTileItem *tile = menu->TileControlItemOrvantaEmail;
    tile->OnClick(tile);

    // Stops here when nothing was recorded, before element 0 is read.
    ASSERT_EQ(handedOver.size(), 1u);
    const TOrvantaMailCommunicationParams &mail = handedOver[0];
    EXPECT_EQ(callers[0], nullptr);
    EXPECT_EQ(mail.FromName, QStringLiteral("Demo Hotel North"));
    EXPECT_EQ(mail.FromAddress, QStringLiteral("north@hotel.example.com"));
    EXPECT_EQ(mail.MailType, TMailType::mltGeneral);
    EXPECT_EQ(static_cast<int>(mail.MailType), 1);
    EXPECT_EQ(mail.ExeFilename, QCoreApplication::applicationFilePath());
    EXPECT_EQ(mail.LoginHotelCustomerNumber, 1001);
    // Everything else stays empty.
    for (const QString *empty : {&mail.ToAddress, &mail.CCAddress, &mail.BCCAddress, &mail.Subject, &mail.Body,
                                 &mail.AttachmentFilenames, &mail.AttachmentFilenamesOriginal, &mail.ErrorMessage})
        EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(mail.HotelNumber, 0);
    EXPECT_EQ(mail.DeleteAttachmentFiles, 0);
    EXPECT_FALSE(mail.UseEnglishForConfirmationBody);
}

} // namespace
