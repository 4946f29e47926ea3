/*
 * Checks how TMailCL picks the sender's address and name and the account for interactive mail from
 * the signed-in user, the hotel and the settings. The fixture prepares staff rows that would
 * reveal a wrong choice; each case then signs in afresh, replaces the settings and asks the rule.
 * The sign-in has to come first, since the rules read the current login. Two short tests without a
 * database pin the line breaks and the numbers of the mail enums.
 */
#include "mail/MailCL.h"
#include "mail/MailTL.h"

#include "tests/services/login/LoginFixture.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

using namespace LoginTest;

// Who is signed in when a rule is asked; SignIn turns the value into a real login.
enum class Who : uint8_t
{
    Nobody,
    Anna,    // hotel address " u@h.example ", hotel mail and Office 365 logins
    Bert,    // no hotel address
    Service, // the service login
};

// The rules over the login tests' demo database: hotel customer 1001 ("Demo Hotel North") has
// its default mail address, hotel customer 1002 none here. The sign-in dialog fails the test.
class MailCLTest : public LoginFixture
{
protected:
    // Changes the demo data before any sign-in. Customer 1002 loses its mail addresses so that the
    // last step, the setting, can be reached.
    MailCLTest()
    {
        m_database.Execute("DELETE FROM MailAddresses WHERE CustomerNumber = 1002");
        // Every staff row but Bert's has the hotel mail values, so a rule that read the wrong
        // user would show it.
        m_database.Execute("UPDATE Personel SET EMailHotel = ' u@h.example ', EmailPassword = 'mailpw-a', "
                           "EmailOffice365LoginUsername = 'a@o365.example', EmailOffice365LoginPassword = 'o365pw-a' "
                           "WHERE UserIDNumber <> 2");
        // The service login signs in under the user number -1: a staff row there with a hotel
        // address and a name shows a rule that took the service login's own values.
        m_database.Execute("INSERT INTO Personel (UserIDNumber, UserIDCode, PasswordHash, FirstName, LastName, EMailHotel) VALUES "
                           "(-1, 'NOBODYHERE', 'x', 'Master', 'User', 'master@h.example')");
        ArmDialog();
    }

    // A rule should answer from the login as it is. Should one ask for a sign-in instead, the
    // handler records a failure.
    void ArmDialog()
    {
        Login()->OnSignInDialog = [](TObject *) { ADD_FAILURE() << "a mail rule opened the sign-in dialog"; };
    }

    // Starts from a new login each time, so that no user is left over from the case before; Nobody
    // stops there.
    void SignIn(Who AWho)
    {
        FreshLogin();
        // The handler is set again, because the one from the constructor was put on the login
        // before FreshLogin.
        ArmDialog();
        // An ASSERT leaves only the function it stands in, here the lambda; SignIn itself goes on
        // after a failed login.
        const auto login = [](const QString &AUser, const QString &APassword) {
            ASSERT_EQ(Login()->Login(TKestraneAreaFunctions::afExecBooking, AUser, APassword, DepPlain, 1, 0, false),
                      TLoginError::erNone);
        };
        switch (AWho) {
        case Who::Nobody:
            break;
        case Who::Anna:
            login("ANNA", Password("ANNA"));
            break;
        case Who::Bert:
            login("BERT", Password("BERT"));
            break;
        case Who::Service:
            login(MasterName(), MasterPassword());
            // Makes sure that the case really runs under the service login and not under an
            // ordinary user.
            ASSERT_TRUE(Login()->IsMasterLogin());
            break;
        }
    }

    // Replaces all values, so a setting from an earlier case cannot leak into the next one.
    void Settings(std::initializer_list<std::pair<TSetting, QString>> AValues)
    {
        m_settings.Values.clear();
        for (const auto &[setting, value] : AValues)
            m_settings.Values[setting] = value;
    }
};

// The order is the staff address, then the hotel's default address, then hsEMail, and an empty
// text if none is there. Anna's address is stored with blanks around it and comes back trimmed.
// The service login gets the hotel's address although a staff row with its number has one.
TEST_F(MailCLTest, SenderAddressFallsBackToTheHotelAndTheSetting)
{
    const struct
    {
        const char *name;
        Who who;
        bool useStaff;
        int32_t hotel;
        QString eMail;
        QString expected;
    } cases[] = {
        {"staff address, trimmed", Who::Anna, true, 1001, "set@hotel.example", "u@h.example"},
        {"staff setting off", Who::Anna, false, 1001, "set@hotel.example", "north@hotel.example.com"},
        {"user without a hotel address", Who::Bert, true, 1001, "set@hotel.example", "north@hotel.example.com"},
        {"service login", Who::Service, true, 1001, "set@hotel.example", "north@hotel.example.com"},
        {"nobody signed in", Who::Nobody, true, 1001, "set@hotel.example", "north@hotel.example.com"},
        {"no default address", Who::Bert, true, 1002, "set@hotel.example", "set@hotel.example"},
        {"nothing at all", Who::Nobody, true, 1002, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SignIn(c.who);
        Settings({{TSetting::hsEmailUseStaffFromAddressIfExists, c.useStaff ? "1" : "0"}, {TSetting::hsEMail, c.eMail}});
        EXPECT_EQ(TMailCL::GetMailFromAddress(c.hotel), c.expected);
    }
}

// The same order for the name: the staff member's full name, the hotel customer's name, then
// hsHotelName. Customer 9999 does not exist, which leads to the setting.
TEST_F(MailCLTest, SenderNameFallsBackToTheHotelAndTheSetting)
{
    const struct
    {
        const char *name;
        Who who;
        bool useStaff;
        // Removes Anna's staff row once she is signed in. The row is not put back, so this case
        // has to stay the last one that signs Anna in.
        bool dropStaffRow;
        int32_t hotel;
        QString expected;
    } cases[] = {
        {"staff full name", Who::Anna, true, false, 1001, "Anna Berg"},
        {"staff setting off", Who::Anna, false, false, 1001, "Demo Hotel North"},
        {"service login", Who::Service, true, false, 1001, "Demo Hotel North"},
        {"nobody signed in", Who::Nobody, true, false, 1001, "Demo Hotel North"},
        {"no customer", Who::Nobody, true, false, 9999, "Settings Hotel"},
        {"user without a staff row", Who::Anna, true, true, 1001, "Demo Hotel North"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SignIn(c.who);
        Settings({{TSetting::hsEmailUseStaffFirstLastNameAsFromName, c.useStaff ? "1" : "0"},
                  {TSetting::hsHotelName, "Settings Hotel"}});
        // Has to follow the sign-in, which needs the row itself.
        if (c.dropStaffRow)
            m_database.Execute("DELETE FROM Personel WHERE UserIDNumber = 1");
        EXPECT_EQ(TMailCL::GetMailFromName(c.hotel), c.expected);
    }
}

// The address setting is on but the name setting is not given, so the two answers come from
// different sources: the hotel's name and Anna's address. Both variables start as "old" to show
// that they are overwritten.
TEST_F(MailCLTest, SetMailFromNameAndAddressAnswersBoth)
{
    SignIn(Who::Anna);
    Settings({{TSetting::hsEmailUseStaffFromAddressIfExists, "1"}});
    QString name = "old";
    QString address = "old";
    TMailCL::SetMailFromNameAndAddress(1001, name, address);
    EXPECT_EQ(name, "Demo Hotel North");
    EXPECT_EQ(address, "u@h.example");
}

// Formats 0 and 2 use CR LF and 1 the HTML break; other numbers, negative ones included, give no
// break at all.
TEST(MailCLLinebreaks, ByBodyFormat)
{
    const struct
    {
        int32_t format;
        QString expected;
    } cases[] = {{0, "\r\n"}, {1, "<br>"}, {2, "\r\n"}, {3, ""}, {-1, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(TMailCL::GetMailLinebreakCharacters(c.format), c.expected);
    }
}

// With the staff setting on, Office 365 takes the user's Office 365 login whether or not
// authentication is on; without Office 365 the hotel mail login is used only with authentication.
// With the staff setting off the Office 365 setting has no effect, and the account comes from the
// settings if authentication is on.
TEST_F(MailCLTest, InteractiveAccountFollowsTheSettingsAndTheSignedInUser)
{
    const struct
    {
        const char *name;
        Who who;
        bool useStaff;
        bool office365;
        bool authentication;
        // The user number handed to the rule. In the rows with Bert's number the answer is still
        // Anna's, because the signed-in user decides.
        int32_t argument;
        // The stored hotel address is expected here with its blanks, unlike the sender address,
        // which is trimmed.
        QString userName;
        QString password;
    } cases[] = {
        {"Office 365, signed in", Who::Anna, true, true, false, UserAnna, "a@o365.example", "o365pw-a"},
        {"Office 365, authentication on", Who::Anna, true, true, true, UserAnna, "a@o365.example", "o365pw-a"},
        {"Office 365, nobody signed in", Who::Nobody, true, true, true, UserAnna, "", ""},
        {"staff, authentication on", Who::Anna, true, false, true, UserAnna, " u@h.example ", "mailpw-a"},
        {"staff, authentication on, nobody signed in", Who::Nobody, true, false, true, UserAnna, "", ""},
        {"staff, authentication off", Who::Anna, true, false, false, UserAnna, "", ""},
        {"settings, authentication on", Who::Anna, false, false, true, UserAnna, "front", "pw-front"},
        {"settings, authentication off", Who::Anna, false, true, false, UserAnna, "", ""},
        {"another user's number", Who::Anna, true, false, true, UserBert, " u@h.example ", "mailpw-a"},
        {"another user's number, Office 365", Who::Anna, true, true, false, UserBert, "a@o365.example", "o365pw-a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SignIn(c.who);
        Settings({{TSetting::hsEmailUseStaffFromAddressIfExists, c.useStaff ? "1" : "0"},
                  {TSetting::hsEmailServerIsOffice365, c.office365 ? "1" : "0"},
                  {TSetting::hsAuthentication, c.authentication ? "1" : "0"},
                  {TSetting::hsUserId, "front"},
                  {TSetting::hsPassword, "pw-front"}});
        EXPECT_EQ(TMailCL::GetMailLoginUsername(c.argument), c.userName);
        EXPECT_EQ(TMailCL::GetMailLoginPassword(c.argument), c.password);
    }
}

// Pins the number of each enumerator, so adding one in the middle or changing their order fails
// here before it can change the meaning of a stored number.
TEST(MailTLPlatformTypes, StoredOrdinals)
{
    EXPECT_EQ(static_cast<int>(TclClientTlsMode::ctNone), 0);
    EXPECT_EQ(static_cast<int>(TclClientTlsMode::ctAutomatic), 1);
    EXPECT_EQ(static_cast<int>(TclClientTlsMode::ctImplicit), 2);
    EXPECT_EQ(static_cast<int>(TclClientTlsMode::ctExplicit), 3);
    EXPECT_EQ(static_cast<int>(TRwMAPIBodyFormat::fmtUnspecified), 0);
    EXPECT_EQ(static_cast<int>(TRwMAPIBodyFormat::fmtPlainText), 1);
    EXPECT_EQ(static_cast<int>(TRwMAPIBodyFormat::fmtHTML), 2);
    EXPECT_EQ(static_cast<int>(TRwMAPIBodyFormat::fmtRichText), 3);
}

} // namespace
