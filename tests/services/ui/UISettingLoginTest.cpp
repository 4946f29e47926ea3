// The layout settings read the login from the login service itself.
#include "services/ui/UISetting.h"

#include "platform/ui/Form.h"

#include "tests/services/login/LoginFixture.h"
#include "support/QStringPrinter.h"

#include <QLineEdit>

namespace {

using namespace LoginTest;
using A = TKestraneAreaFunctions;
using E = TLoginError;

class UISettingLoginTest : public LoginFixture
{
};

TEST_F(UISettingLoginTest, TheSettingsReadTheLoginService)
{
    // Nobody has logged in at this point, so LoggedIn has to be false before the later reads can
    // show that the login changed it.
    EXPECT_FALSE(TUISettingBase::ReadLogin().LoggedIn);

    // Anna is a supervisor; Bert keeps the group ugUser.
    m_database.Execute(QStringLiteral("UPDATE Personel SET UserGroup = 2 WHERE UserIDNumber = 1"));
    // The group is changed before the login, so it is in place whenever it gets read; the 2 in
    // Personel comes back below as ugSupervisor.
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false), E::erNone);
    const TUISettingLogin anna = TUISettingBase::ReadLogin();
    EXPECT_TRUE(anna.LoggedIn);
    EXPECT_EQ(anna.UserIDNumber, UserAnna);
    EXPECT_EQ(anna.HotelNumber, 1);
    EXPECT_EQ(anna.UserType, TUserType::utOrdinary);
    ASSERT_TRUE(anna.StaffUserGroup);
    EXPECT_EQ(*anna.StaffUserGroup, TUserGroup::ugSupervisor);

    TForm form;
    form.setObjectName(QStringLiteral("FormBooking"));
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edName"));
    {
        // The inner scope destroys Anna's setting before the login moves on to Bert, who gets a
        // setting of his own on the same form.
        std::unique_ptr<TUIsetting> setting(
            TUISettingBase::Create<TUIsetting>(form.Components(), QStringLiteral("TFormBooking"), true, false));
        EXPECT_TRUE(setting->AllowUISetting());
        // The apostrophe has to survive the way into the table and back. Clearing the edit between
        // save and load means only the load can restore it.
        edit->setText(QStringLiteral("Anna's"));
        setting->SaveUserSetting();
        edit->clear();
        setting->LoadUserSetting();
        EXPECT_EQ(edit->text(), "Anna's");
    }
    // Exactly one row, stored under Anna's number 1.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT UserIdNumber FROM UISetting")), QStringList{"1"});

    Login()->Logout(false, false);
    ASSERT_EQ(Login()->Login(A::afExecBooking, "BERT", Password("BERT"), DepOther, 2, 0, false), E::erNone);
    const TUISettingLogin bert = TUISettingBase::ReadLogin();
    EXPECT_EQ(bert.UserIDNumber, UserBert);
    EXPECT_EQ(bert.HotelNumber, 2);
    ASSERT_TRUE(bert.StaffUserGroup);
    EXPECT_EQ(*bert.StaffUserGroup, TUserGroup::ugUser);
    // Bert's ugUser group and the false force argument together deny saving, so no save button
    // exists.
    std::unique_ptr<TUIsetting> setting(
        TUISettingBase::Create<TUIsetting>(form.Components(), QStringLiteral("TFormBooking"), true, false));
    EXPECT_FALSE(setting->AllowUISetting());
    EXPECT_EQ(setting->SaveButton(), nullptr);
}

} // namespace
