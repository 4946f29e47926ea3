/*
 * Runs the mail signature store against a real database, then checks some smaller mail helpers. A
 * signature is one row in Signature, and rows in PersonnelSignatureXtab link it to its users, so
 * several users can share one. The tests write through Add or a state transaction, call
 * TPersonnelSignatureMX or TMailCL, and read the tables back with Links and Signatures. Much of
 * what is checked concerns the two tables staying in step: no signature without a link after a
 * delete, and nothing half written after an error. The last two tests use no database.
 */
#include "mail/MailCL.h"
#include "mail/PersonnelSignatureMX.h"
#include "mail/PersonnelSignatureXtabFX.h"
#include "mail/SignatureFX.h"

#include "business/HotelSetupTX.h"
#include "framework/StateTransaction.h"
#include "platform/core/MessageManager.h"
#include "platform/core/StringList.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace {

// The values stored in SignatureTextType, also used as the answer of the mail format setting.
constexpr int Plain = 0;
constexpr int Html = 1;

// The one setting the signature rule reads, kept in memory and installed while it lives.
class TFormatSetting : public IHotelSetupService
{
public:
    // The service is one pointer for the whole process. The destructor sets it to null and not to
    // an earlier service, so two of these must not overlap.
    TFormatSetting() { THotelSetupTX::SetService(this); }
    ~TFormatSetting() { THotelSetupTX::SetService(nullptr); }
    // Settings are read as text, so the number is converted; a setting other than hsMAPIFormat
    // reads as empty.
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override
    {
        return ASetting == TSetting::hsMAPIFormat ? QString::number(Format) : QString();
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime(); }
    TDateTime SystemDateTime() override { return TDateTime(); }
    void SystemDateReload() override {}

    // Public, so that a test can change the format while the service is installed; the next
    // GetSetting answers with the new value.
    int Format = Plain;
};

// The signature store on a real database: the ordinary users 1, 2 and 4, and the system
// user 3.
class SignatureStoreTest : public TestDatabaseFixture
{
protected:
    SignatureStoreTest()
        : TestDatabaseFixture({QStringLiteral("Signature"), QStringLiteral("PersonnelSignatureXtab"),
                               QStringLiteral("Personel"), QStringLiteral("MailAddresses"), QStringLiteral("Customer")})
    {
        // The marker %1 stands twice in the statement and one arg call fills both: the pair 3, 2
        // becomes user 3 with code U3 and type 2, the system user.
        for (const auto &[user, type] : {std::pair{1, 1}, {2, 1}, {3, 2}, {4, 1}})
            m_database.Execute(QStringLiteral("INSERT INTO Personel (UserIDNumber, UserIDCode, PasswordHash, FirstName, "
                                              "LastName, UserTypeNumber) VALUES (%1, 'U%1', 'x', 'F', 'L', %2)")
                                   .arg(user)
                                   .arg(type));
    }

    // A signature of the user, written and committed in a state of its own.
    int32_t Add(int32_t AUser, int AFormat, TMailType AType, const QString &AText, const QString &ATitle = "T")
    {
        return InStateTransaction(QStringLiteral("Test.Add"), [&](TXState AState) {
            const int32_t id = TSignatureFX::AddSignature(AState, AFormat, int(AType), ATitle, AText);
            TPersonnelSignatureXtabFX::Add(AState, AUser, id);
            return id;
        });
    }
    // Each link as "user-signature", sorted by user and then by signature, so that a whole table
    // can be compared with one list; user 2 linked to signature 5 reads "2-5".
    QStringList Links() const
    {
        return m_database.Column(QStringLiteral("SELECT CAST(FK_UserIDNumber AS TEXT) || '-' || "
                                                "CAST(FK_SignatureID AS TEXT) FROM PersonnelSignatureXtab "
                                                "ORDER BY FK_UserIDNumber, FK_SignatureID"));
    }
    // One value for each signature in ascending order of id. The argument goes into the SELECT as
    // it stands, so it can also be an expression that joins several columns.
    QStringList Signatures(const QString &AColumn = QStringLiteral("SignatureID")) const
    {
        return m_database.Column(QStringLiteral("SELECT %1 FROM Signature ORDER BY SignatureID").arg(AColumn));
    }
};

// User 1 has HTML signatures for types 5 and 3 and none for mltGeneral, so the request falls back
// to type 3. Type 5 is added first, which shows that the type decides and not the order of adding.
// The fall-back stays within the user and the format: neither the plain signature nor the one of
// user 2 is taken, though both have the type asked for.
TEST_F(SignatureStoreTest, AMailTypeWithoutASignatureFallsBackToTheLowestType)
{
    const int32_t type5 = Add(1, Html, TMailType::mltReport, "five");
    const int32_t type3 = Add(1, Html, TMailType::mltBill, "three");
    Add(1, Plain, TMailType::mltGeneral, "plain one");
    Add(2, Html, TMailType::mltGeneral, "somebody else's");

    EXPECT_EQ(TPersonnelSignatureMX::GetSignature(1, Html, TMailType::mltGeneral), "three");
    EXPECT_EQ(TPersonnelSignatureMX::GetSignatureID(1, Html, TMailType::mltGeneral), type3);
    EXPECT_EQ(TPersonnelSignatureMX::GetSignature(1, Html, TMailType::mltReport), "five");
    EXPECT_EQ(TPersonnelSignatureMX::GetSignatureID(1, Html, TMailType::mltReport), type5);
    EXPECT_EQ(TPersonnelSignatureMX::GetSignature(1, Plain, TMailType::mltReport), "plain one");
    // Nobody's signatures: nothing, and no id.
    EXPECT_EQ(TPersonnelSignatureMX::GetSignature(4, Html, TMailType::mltGeneral), "");
    EXPECT_EQ(TPersonnelSignatureMX::GetSignatureID(4, Html, TMailType::mltGeneral), 0);
    EXPECT_EQ(TPersonnelSignatureMX::GetSignature(4, Html), "");
    EXPECT_EQ(TPersonnelSignatureMX::GetSignatureWithID(type5), "five");
    EXPECT_TRUE(TPersonnelSignatureMX::HasMultipleSignatures(1, Html));
    EXPECT_FALSE(TPersonnelSignatureMX::HasMultipleSignatures(1, Plain));
}

// Compares the built SQL as text, without running it. TOP 1 takes whichever row comes first, so
// only the ascending ORDER BY makes it the lowest mail type.
TEST_F(SignatureStoreTest, TheFallBackReadsTheFirstSignatureByAscendingMailType)
{
    TTemporaryInstance<TSignatureFX> query;
    query->SelectForFirstSignature(QStringLiteral("Signature.Signature"), 7, Html);
    QStringList lines;
    for (int i = 0; i < query->SelectSQL().Count(); ++i)
        lines << query->SelectSQL().Strings(i);
    EXPECT_EQ(lines, QStringList({
                         "/*TSignatureFX.SelectForFirstSignature*/SELECT TOP 1 Signature.Signature",
                         "FROM Signature (NOLOCK)",
                         "INNER JOIN PersonnelSignatureXtab (NOLOCK) ON PersonnelSignatureXtab.FK_SignatureID = "
                         "Signature.SignatureID",
                         "WHERE PersonnelSignatureXtab.FK_UserIDNumber = 7",
                         "AND Signature.SignatureTextType = 1",
                         "ORDER BY Signature.SignatureType ASC",
                     }));
}

// Deleting for one user removes that user's link, and the signature goes only when no link is
// left. The shared one survives the delete for user 1, because user 2 still has it, while the own
// one of user 2 disappears.
TEST_F(SignatureStoreTest, DeletingRemovesTheSignatureWithItsLastLink)
{
    const int32_t shared = Add(1, Html, TMailType::mltGeneral, "shared");
    const int32_t own = Add(2, Html, TMailType::mltGeneral, "own");
    InStateTransaction(QStringLiteral("Test.Link"),
                           [&](TXState AState) { TPersonnelSignatureXtabFX::Add(AState, 2, shared); });
    EXPECT_TRUE(TPersonnelSignatureMX::SignatureHasMultipleUsers({}, shared));
    EXPECT_FALSE(TPersonnelSignatureMX::CanDeleteSignature(shared));

    InStateTransaction(QStringLiteral("Test.Delete"), [&](TXState AState) {
        TPersonnelSignatureMX::DeleteSignature(AState, 1, shared);
        TPersonnelSignatureMX::DeleteSignature(AState, 2, own);
    });
    EXPECT_EQ(Signatures(), QStringList{QString::number(shared)}) << "one of two users kept it";
    EXPECT_EQ(Links(), QStringList{QStringLiteral("2-%1").arg(shared)});
    EXPECT_FALSE(TPersonnelSignatureMX::SignatureHasMultipleUsers({}, shared));

    // Removes every link of the signature and the signature with them, however many users have it.
    InStateTransaction(QStringLiteral("Test.DeleteAll"),
                           [&](TXState AState) { TPersonnelSignatureMX::DeleteSignatureFromAllUsers(AState, shared); });
    EXPECT_EQ(Signatures(), QStringList());
    EXPECT_EQ(Links(), QStringList());
    // A signature that is no longer there has no users who could keep it from being deleted.
    EXPECT_TRUE(TPersonnelSignatureMX::CanDeleteSignature(shared));
}

// User 2 has the signature already and must not get a second link, and the system user 3 gets
// none, so the links end up as 1, 2 and 4.
TEST_F(SignatureStoreTest, AssigningToAllLinksOnlyOrdinaryUsersNotLinkedYetAndAllOrNothing)
{
    const int32_t id = Add(2, Plain, TMailType::mltGeneral, "hello");
    TPersonnelSignatureMX::AssignSignatureToAllUsers(id);
    EXPECT_EQ(Links(), QStringList({QStringLiteral("1-%1").arg(id), QStringLiteral("2-%1").arg(id),
                                    QStringLiteral("4-%1").arg(id)}));

    // A link refused half-way leaves no new link behind.
    const int32_t second = Add(2, Plain, TMailType::mltBill, "second");
    // The bridge speaks no triggers; the file takes one directly.
    sqlite3 *file = nullptr;
    // A second connection to the same database file. A trigger is stored in the file, so it also
    // acts on inserts made through the store's own connection.
    ASSERT_EQ(sqlite3_open(m_database.DatabaseFile().toUtf8().constData(), &file), SQLITE_OK);
    // RAISE(ABORT) makes the insert for user 4 fail, while the insert for user 1 is allowed.
    EXPECT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER RefuseUser4 BEFORE INSERT ON PersonnelSignatureXtab "
                           "WHEN NEW.FK_UserIDNumber = 4 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    EXPECT_ANY_THROW(TPersonnelSignatureMX::AssignSignatureToAllUsers(second));
    // Only the link from Add is left. Were each link committed by itself, one for user 1 could
    // remain here.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT FK_UserIDNumber FROM PersonnelSignatureXtab WHERE "
                                               "FK_SignatureID = %1")
                                    .arg(second)),
              QStringList{"2"});
}

// An insert can succeed and its commit still fail. The caller then has to see the database's
// error, and neither the signature nor its link may stay.
TEST_F(SignatureStoreTest, ACommitThatFailsReachesTheCallerWithItsOwnErrorAndKeepsNothing)
{
    // Every new signature gets a note that points at no signature; the reference is checked
    // only when the transaction commits.
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(m_database.DatabaseFile().toUtf8().constData(), &file), SQLITE_OK);
    // DEFERRABLE INITIALLY DEFERRED moves the check of the reference from the insert to the
    // commit. Signature 1 gets a note for signature 1001, which does not exist, so both inserts
    // pass and the commit is refused.
    EXPECT_EQ(sqlite3_exec(file,
                           "CREATE TABLE SignatureNote (SignatureID INTEGER "
                           "REFERENCES Signature(SignatureID) DEFERRABLE INITIALLY DEFERRED);"
                           "CREATE TRIGGER DanglingNote AFTER INSERT ON Signature "
                           "BEGIN INSERT INTO SignatureNote VALUES (NEW.SignatureID + 1000); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    const QString error = MessageOf([&] { Add(1, Html, TMailType::mltGeneral, "never kept"); });
    EXPECT_TRUE(error.contains("FOREIGN KEY constraint failed")) << error.toStdString();
    // Cleaning up after the failed commit must not raise a second error that hides the first.
    EXPECT_FALSE(error.contains("given back already")) << error.toStdString();
    EXPECT_EQ(Signatures(), QStringList());
    EXPECT_EQ(Links(), QStringList());

    // The state went back to the pool rolled back: the next transaction commits.
    m_database.Execute(QStringLiteral("DROP TRIGGER DanglingNote"));
    const int32_t id = Add(1, Html, TMailType::mltGeneral, "kept");
    EXPECT_EQ(Signatures(), QStringList{QString::number(id)});
}

// Unlike assigning, copying gives each other ordinary user a signature row of their own. User 1
// keeps the source, users 2 and 4 get copies, and the system user 3 gets nothing.
TEST_F(SignatureStoreTest, CopiesToAllOtherOrdinaryUsersAreIndependentAndTheirTitlesFitTheColumn)
{
    // "Copy of " has 8 characters, so with 95 more the title would have 103; it is cut to 100 and
    // loses its last three.
    const QString title(95, u'x');
    const int32_t id = Add(1, Html, TMailType::mltBill, "<b>hi</b>", title);
    TPersonnelSignatureMX::CopySignatureToAllUserIndividually(id, 1);

    EXPECT_EQ(m_database.Column("SELECT FK_UserIDNumber FROM PersonnelSignatureXtab ORDER BY FK_UserIDNumber"),
              QStringList({"1", "2", "4"}));
    const QStringList titles = Signatures(QStringLiteral("SignatureTitle"));
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[1], (QStringLiteral("Copy of ") + title).left(100));
    EXPECT_EQ(titles[1].size(), 100);
    EXPECT_EQ(Signatures(QStringLiteral("Signature")), QStringList({"<b>hi</b>", "<b>hi</b>", "<b>hi</b>"}));
    // The copies keep the mail type, 3 for mltBill, and the format, 1 for HTML.
    EXPECT_EQ(Signatures(QStringLiteral("SignatureType || '/' || SignatureTextType")),
              QStringList({"3/1", "3/1", "3/1"}));

    // Changing a copy leaves the source alone.
    const int32_t copy = Signatures()[1].toInt();
    // With a link to a shared row instead of a copy, this update would change the text of user 1
    // as well.
    InStateTransaction(QStringLiteral("Test.Update"),
                           [&](TXState AState) { TSignatureFX::UpdateSignature(AState, copy, "changed"); });
    EXPECT_EQ(TPersonnelSignatureMX::GetSignatureWithID(id), "<b>hi</b>");
    EXPECT_EQ(TPersonnelSignatureMX::GetSignatureWithID(copy), "changed");
}

// The id decides what SetSignature does: 0 adds a signature and links it to the user, another id
// changes the signature that has it.
TEST_F(SignatureStoreTest, SetSignatureAddsWithIdZeroAndOtherwiseKeepsTheFormat)
{
    InStateTransaction(QStringLiteral("Test.Set"), [&](TXState AState) {
        TPersonnelSignatureMX::SetSignature(AState, 0, 2, Html, int(TMailType::mltGeneral), "Title", "text");
    });
    // value(0) gives an empty text if no row was written, and that converts to 0, so the next
    // check fails cleanly instead of reading past the end of the list.
    const int32_t id = Signatures().value(0).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Links(), QStringList{QStringLiteral("2-%1").arg(id)});

    InStateTransaction(QStringLiteral("Test.Set"), [&](TXState AState) {
        TPersonnelSignatureMX::SetSignature(AState, id, 2, Plain, int(TMailType::mltBill), "New title", "new text");
    });
    // Text, mail type and title are the new ones. The format is still 1, HTML, although the call
    // passed Plain: it is fixed when the signature is added.
    EXPECT_EQ(Signatures("Signature || '|' || SignatureTextType || '|' || SignatureType || '|' || SignatureTitle"),
              QStringList{"new text|1|3|New title"});
}

// The caller owns the returned data set. It holds id, type and title but not the text, which is
// read by id when needed, and it leaves out the plain signature.
TEST_F(SignatureStoreTest, TheDatasetListsTheUsersSignaturesInTheFormat)
{
    const int32_t first = Add(1, Html, TMailType::mltBill, "a", "First");
    const int32_t second = Add(1, Html, TMailType::mltGDPR, "b", "Second");
    Add(1, Plain, TMailType::mltGeneral, "c", "Plain");

    const std::unique_ptr<TClientDataSet> dataset = TPersonnelSignatureMX::GetSignaturesDataset(1, Html);
    ASSERT_EQ(dataset->FieldCount(), 3);
    EXPECT_EQ(dataset->Fields(0)->FieldName(), "SignatureID");
    EXPECT_EQ(dataset->Fields(1)->FieldName(), "SignatureType");
    EXPECT_EQ(dataset->Fields(2)->FieldName(), "SignatureTitle");
    // The field is wider than the 100 characters to which the title of a copy is cut.
    EXPECT_EQ(dataset->Fields(2)->Size(), 255);
    QStringList rows;
    for (dataset->First(); !dataset->Eof(); dataset->Next())
        rows << QStringLiteral("%1 %2 %3")
                    .arg(dataset->Fields(0)->AsInteger())
                    .arg(dataset->Fields(1)->AsInteger())
                    .arg(dataset->Fields(2)->AsString());
    EXPECT_EQ(rows, QStringList({QStringLiteral("%1 3 First").arg(first), QStringLiteral("%1 4 Second").arg(second)}));
}

// The caller of GetMailSignature gives no format; it comes from the setting. The user has a
// signature of the same mail type in both formats, so only the setting can make the difference,
// and a change takes effect at the next call.
TEST_F(SignatureStoreTest, TheMailSignatureFollowsTheBodyFormatSetting)
{
    TFormatSetting setting;
    Add(1, Plain, TMailType::mltGeneral, "plain");
    Add(1, Html, TMailType::mltGeneral, "<i>html</i>");
    EXPECT_EQ(TMailCL::GetMailSignature(1, TMailType::mltGeneral), "plain");
    setting.Format = Html;
    EXPECT_EQ(TMailCL::GetMailSignature(1, TMailType::mltGeneral), "<i>html</i>");
}

TEST_F(SignatureStoreTest, ValidMailDomainsAreTheHotelsDefaultAddressDomainsOnce)
{
    // Customers 1 to 3, of type 7, are the hotels; customer 4 is a guest of another type.
    m_database.Execute("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, LASTNAME) VALUES "
                       "(1, 7, 'Hotel A'), (2, 7, 'Hotel B'), (3, 7, 'Hotel C'), (4, 1, 'Guest')");
    // Two hotels share a.example, which must be listed once. The domain c.example belongs to an
    // address of type 1, not a default address, and d.example to the guest, so both are left out.
    m_database.Execute("INSERT INTO MailAddresses (CustomerNumber, MailAddress, MailAddressType) VALUES "
                       "(1, 'desk@a.example', 0), (2, 'info@a.example', 0), (3, 'desk@b.example', 0), "
                       "(1, 'other@c.example', 1), (4, 'guest@d.example', 0)");
    // A null pointer is allowed: GetValidMailDomains takes it by reference and creates the list,
    // which the caller then has to delete.
    TStringList *domains = nullptr;
    TMailCL::GetValidMailDomains(domains);
    ASSERT_NE(domains, nullptr);
    std::unique_ptr<TStringList> owned(domains);
    QStringList found;
    for (int i = 0; i < domains->Count(); ++i)
        found << domains->Strings(i);
    // The order of the domains is not part of the rule, so it is made fixed before comparing.
    found.sort();
    EXPECT_EQ(found, QStringList({"a.example", "b.example"}));

    // An old content goes.
    domains->Clear();
    domains->Add(QStringLiteral("old.example"));
    // A list that exists already is filled anew and not added to, so the count is 2 again and not
    // 3 or more.
    TMailCL::GetValidMailDomains(domains);
    EXPECT_EQ(domains->IndexOf(QStringLiteral("old.example")), -1);
    EXPECT_EQ(domains->Count(), 2);
}

// The names are compared exactly, including their uneven capitals, because they have to match
// folders on a server. oitNone has no folder and gives an empty text.
TEST(OnlineImageFolder, NamesTheServersFolderOfEachType)
{
    const std::pair<TOnlineImageType, const char *> cases[] = {
        {TOnlineImageType::oitNone, ""},
        {TOnlineImageType::oitHotel, "Hotelpictures"},
        {TOnlineImageType::oitRoomType, "RoomtypePictures"},
        {TOnlineImageType::oitHallType, "HallTypePictures"},
        {TOnlineImageType::oitProduct, "ProductPictures"},
        {TOnlineImageType::oitWare, "WarePictures"},
        {TOnlineImageType::oitSMTPMails, "SMTPMailPictures"},
        {TOnlineImageType::oitSMPTSignature, "SMTPMailSignatures"},
    };
    for (const auto &[type, folder] : cases)
        EXPECT_EQ(OnlineImageFolder(type), QString::fromLatin1(folder)) << int(type);
}

// The subscriber has run by the time the send returns: the list is checked at once, with no event
// loop in between.
TEST(MailFormMessage, ReachesTheDefaultManagersSubscribersInTheSendersCall)
{
    TMessageManager &manager = TMessageManager::DefaultManager();
    QList<TOrvantamailAppMessageSet> heard;
    const int id = manager.SubscribeToMessage<TMessage<TOrvantamailAppMessageSet>>(
        [&](const TMessage<TOrvantamailAppMessageSet> &AMessage) { heard << AMessage.Value(); });
    int others = 0;
    // Subscriptions go by message type, so a subscriber to TMessage<int> must not hear the form
    // messages.
    const int other = manager.SubscribeToMessage<TMessage<int>>([&](const TMessage<int> &) { ++others; });

    TMailCL::SendCreateDestroyFormMessage(TOrvantamailAppMessageSet::pmMailCreate);
    EXPECT_EQ(heard, QList{TOrvantamailAppMessageSet::pmMailCreate});
    // After this the second message must not arrive, and the list keeps its one entry.
    manager.Unsubscribe(id);
    TMailCL::SendCreateDestroyFormMessage(TOrvantamailAppMessageSet::pmMailClose);
    EXPECT_EQ(heard.size(), 1);
    EXPECT_EQ(others, 0);
    // The manager lives as long as the process, while the callback refers to a local variable of
    // this test, so it must not stay subscribed.
    manager.Unsubscribe(other);
}

} // namespace
