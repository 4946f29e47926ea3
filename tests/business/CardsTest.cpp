/*
 * Tests staff cards against an embedded database: assigning, removing and looking up cards, the
 * card kinds, and the search for a stored card string by its printed number. Writes run on a named
 * state that is committed or rolled back as a whole, and the tests then read the tables back as
 * text rows. Look-ups use shared instances that keep their loaded rows, so a test has to reload
 * them when it needs a link written shortly before. Log numbers tie the tables together: a link
 * stores the number of the change-log row that created it and of the one that ended it.
 */
#include "business/CardFX.h"
#include "business/CardTypeFX.h"
#include "business/CardTypeXTabFX.h"
#include "business/CardXTabFX.h"
#include "business/LoginCardMX.h"
#include "business/PersonnelFX.h"

#include "framework/Context.h"

#include "platform/data/ClientDataSet.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include "FrontOfficeFixture.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

class CardsTest : public FrontOfficeFixture
{
protected:
    CardsTest()
    {
        // These shared instances would otherwise outlive the test with rows from its database. The
        // last one is owned by the nexus and so is deleted by name; if it was not created, the
        // delete gets null.
        AfterEach = [] {
            CardTypeFX::FShared.reset();
            CardTypeXTabFX::FShared.reset();
            delete GetNexus()->FindComponent(QStringLiteral("TPersonnelFX_Shared"));
        };
        Execute(QStringLiteral("INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash) VALUES "
                               "(5, 'ANNA', 'Anna', 'Berg', 'HASH5'), (6, 'BO', 'Bo', 'Dahl', 'HASH6')"));
    }
    // A fault is injected per database file and stays in force, so it is cleared here, also when a
    // test stopped early.
    ~CardsTest() override { SqliteFaults::Clear(m_database.DatabaseFile()); }

    // The login kind (enabled) and the key-card kind (disabled).
    void Kinds() const
    {
        // The tests rely on these values: key 10 is type 4, ctLogin, and key 11 is type 1, ctVing.
        // The sort numbers run against the keys, so the order of the shared kinds cannot come from
        // the key by chance.
        Execute(QStringLiteral("INSERT INTO CardType (PK_CardType, Type, Name, Enabled, SortNumber) VALUES "
                               "(10, 4, 'Login', 1, 2), (11, 1, 'Keycard', 0, 1)"));
    }

    // Folds each row into one string so that a whole table is compared at once. A link reads card,
    // person, creating log number, ending log number, with "-" for a live link: "1|5|2|-" is card
    // 1 held by person 5 since log row 2. ATable must be one of the four names in the map. ORDER
    // BY 1 sorts by the whole folded text, so person 5 comes before person 6 on the same card.
    QStringList Rows(const QString &ATable) const
    {
        static const QHash<QString, QString> selects = {
            {QStringLiteral("Card"), QStringLiteral("SELECT CONVERT(VARCHAR(9), PK_Card) + '|' + CardString + '|' + "
                                                    "CONVERT(VARCHAR(9), LogNumber) + '|' + CONVERT(VARCHAR(9), Inactive) "
                                                    "FROM Card ORDER BY PK_Card")},
            {QStringLiteral("CardTypeXTab"), QStringLiteral("SELECT CONVERT(VARCHAR(9), FK_Card) + '|' + "
                                                            "CONVERT(VARCHAR(9), FK_CardType) FROM CardTypeXTab ORDER BY 1")},
            {QStringLiteral("PersonnelCardXTab"),
             QStringLiteral("SELECT CONVERT(VARCHAR(9), FK_Card) + '|' + CONVERT(VARCHAR(9), UserIDNumber) + '|' + "
                            "CONVERT(VARCHAR(9), LogNumberCreate) + '|' + ISNULL(CONVERT(VARCHAR(9), LogNumberDelete), '-') "
                            "FROM PersonnelCardXTab ORDER BY 1")},
            {QStringLiteral("LogOrvanta"), QStringLiteral("SELECT CONVERT(VARCHAR(9), LogNumber) + '|' + "
                                                          "CONVERT(VARCHAR(9), UserIdNumber) + '|' + Text + '|' + "
                                                          "CONVERT(VARCHAR(8), DateStamp, 112) FROM LogOrvanta ORDER BY LogNumber")},
        };
        return Column(selects.value(ATable));
    }

    // Runs ACall on a state of its own, committed when it returns and rolled back when it
    // raises (the error is passed on).
    void InState(const std::function<void(TXState)> &ACall)
    {
        TXState state = TXState::Get(QStringLiteral("CardsTest"));
        try {
            ACall(state);
        } catch (...) {
            // Rolled back before the error goes on, so a failed call leaves none of its writes
            // behind for the checks that follow.
            TXState::Drop(state, false);
            throw;
        }
        TXState::Drop(state, true);
    }
};

TEST_F(CardsTest, AssignCard)
{
    Kinds();
    // A new card: Card, its login kind, the staff member's link and two change-log rows.
    InState([](TXState AState) { TLoginCardMX::AssignCard(AState, QStringLiteral(";1234?"), 5); });
    EXPECT_EQ(Rows(QStringLiteral("Card")), QStringList{QStringLiteral("1|;1234?|1|0")});
    EXPECT_EQ(Rows(QStringLiteral("CardTypeXTab")), QStringList{QStringLiteral("1|10")});
    EXPECT_EQ(Rows(QStringLiteral("PersonnelCardXTab")), QStringList{QStringLiteral("1|5|2|-")});
    // Creating the card took log number 1 and assigning it took 2, which is why the card row above
    // carries 1 and the link 2. Both rows name 77, the signed-in user, not person 5 who gets the
    // card.
    EXPECT_EQ(Rows(QStringLiteral("LogOrvanta")),
              (QStringList{QStringLiteral("1|77|Card created|20260504"), QStringLiteral("2|77|Assigned card to Personnel|20260504")}));

    // The shared kind links were reloaded inside the open transaction; the embedded database
    // has no dirty reads, so they learn of the new link at their next reload.
    TCardTypeXTabFX::Shared()->ReloadDataset(-1, -1, false);
    // Again for the same person: only LogNumberCreate is rewritten.
    InState([](TXState AState) { TLoginCardMX::AssignCard(AState, QStringLiteral(";1234?"), 5); });
    EXPECT_EQ(Rows(QStringLiteral("Card")).size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("CardTypeXTab")), QStringList{QStringLiteral("1|10")});
    // The one new log row got number 3, and the existing link took it over. No second card, kind
    // link or personnel link was added.
    EXPECT_EQ(Rows(QStringLiteral("PersonnelCardXTab")), QStringList{QStringLiteral("1|5|3|-")});

    // Removed, then assigned again: the removed row is live again.
    InState([](TXState AState) { TLoginCardMX::DeleteCard(AState, 5, 1); });
    // A removal keeps the row and writes its own log number, 4, as the ending one.
    EXPECT_EQ(Rows(QStringLiteral("PersonnelCardXTab")), QStringList{QStringLiteral("1|5|3|4")});
    InState([](TXState AState) { TLoginCardMX::AssignCard(AState, QStringLiteral(";1234?"), 5); });
    // Assigning again clears the ending number and sets the creating one to 5, so a person and a
    // card share one row however often the card changes hands.
    EXPECT_EQ(Rows(QStringLiteral("PersonnelCardXTab")), QStringList{QStringLiteral("1|5|5|-")});
    EXPECT_EQ(Rows(QStringLiteral("LogOrvanta")).last(), QStringLiteral("5|77|Assigned card to Personnel|20260504"));

    // PersonnelCardDelete for a person without a live link to the card changes nothing.
    InState([](TXState AState) { TPersonnelCardXTabFX::PersonnelCardDelete(AState, 6, 1, 99); });
    EXPECT_EQ(Rows(QStringLiteral("PersonnelCardXTab")), QStringList{QStringLiteral("1|5|5|-")});

    // Nobody signed in: the login state's error, and no change-log row.
    m_login.SignedIn = false;
    EXPECT_EQ(MessageOf([&] { InState([](TXState AState) { TLoginCardMX::AssignCard(AState, QStringLiteral(";9?"), 6); }); }),
              QStringLiteral("Trying to read critical property UserID number value while not logged in."));
    // The counts are those from before the call, so the failed assignment left neither a card nor
    // a log row.
    EXPECT_EQ(Rows(QStringLiteral("LogOrvanta")).size(), 5);
    EXPECT_EQ(Rows(QStringLiteral("Card")).size(), 1);
}

// Kinds() is not called, so no login kind exists. The state is handled by hand because InState
// would roll back on the error; committing it shows that the card and its log row were written
// before the kind was checked, and the personnel link was not.
TEST_F(CardsTest, AssignCardWithoutTheLoginKindLeavesTheNewCardInTheState)
{
    TXState state = TXState::Get(QStringLiteral("CardsTest"));
    EXPECT_EQ(MessageOf([&] { TLoginCardMX::AssignCard(state, QStringLiteral(";55?"), 5); }),
              QStringLiteral("TLoginCardMX.AssignCard: Invalid card type"));
    TXState::Drop(state, true);
    EXPECT_EQ(Rows(QStringLiteral("Card")), QStringList{QStringLiteral("1|;55?|1|0")});
    EXPECT_EQ(Rows(QStringLiteral("LogOrvanta")), QStringList{QStringLiteral("1|77|Card created|20260504")});
    EXPECT_TRUE(Rows(QStringLiteral("PersonnelCardXTab")).isEmpty());
}

// A card signs in as one person: assigning it to another ends the live link of the person it
// was taken from, the way a removal does; links left live from before answer by the newest.
TEST_F(CardsTest, AssignCardTakesTheCardFromItsFormerHolder)
{
    Kinds();
    InState([](TXState AState) { TLoginCardMX::AssignCard(AState, QStringLiteral(";1234?"), 5); });
    // The shared kind links learn of the new link at their next reload (as in AssignCard).
    TCardTypeXTabFX::Shared()->ReloadDataset(-1, -1, false);
    InState([](TXState AState) { TLoginCardMX::AssignCard(AState, QStringLiteral(";1234?"), 6); });
    EXPECT_EQ(Rows(QStringLiteral("Card")).size(), 1);
    // Taking the card from person 5 is logged as 3 and ends that link; giving it to person 6 is
    // logged as 4. The old link stays as an ended row.
    EXPECT_EQ(Rows(QStringLiteral("PersonnelCardXTab")), (QStringList{QStringLiteral("1|5|2|3"), QStringLiteral("1|6|4|-")}));
    EXPECT_EQ(Rows(QStringLiteral("LogOrvanta")).mid(2),
              (QStringList{QStringLiteral("3|77|Personnel card deleted|20260504"),
                           QStringLiteral("4|77|Assigned card to Personnel|20260504")}));
    int32_t card = 0;
    int32_t user = -1;
    EXPECT_TRUE(TLoginCardMX::CardAssigned(QStringLiteral(";1234?"), card, user, TCardType::ctLogin));
    EXPECT_EQ(user, 6);
    QString code;
    QString hash;
    EXPECT_TRUE(TPersonnelCardXTabFX::GetUserInfoFromCard(card, TCardType::ctLogin, code, hash));
    EXPECT_EQ(code, QStringLiteral("BO"));
    // Person 5 has only the ended link now, which does not count.
    EXPECT_FALSE(TLoginCardMX::CardExists(5, card));

    // Given back to ANNA: BO's link ends, ANNA's removed row is live again.
    InState([](TXState AState) { TLoginCardMX::AssignCard(AState, QStringLiteral(";1234?"), 5); });
    // The same two rows, with the roles swapped: log 5 ended the link of person 6, and log 6 made
    // the row of person 5 live again.
    EXPECT_EQ(Rows(QStringLiteral("PersonnelCardXTab")), (QStringList{QStringLiteral("1|5|6|-"), QStringLiteral("1|6|4|5")}));

    // Two links left live by older data: the newer (BO's) answers both look-ups.
    Execute(QStringLiteral("INSERT INTO Card (PK_Card, CardString, LogNumber, Inactive) VALUES (2, ';old?', 1, 0)"));
    Execute(QStringLiteral("INSERT INTO CardTypeXTab (FK_Card, FK_CardType) VALUES (2, 10)"));
    // Both links are live, with creating numbers 3 and 9. The higher number is the newer link, so
    // person 6 must win.
    Execute(QStringLiteral("INSERT INTO PersonnelCardXTab (FK_Card, UserIDNumber, LogNumberCreate, LogNumberDelete) VALUES "
                           "(2, 5, 3, NULL), (2, 6, 9, NULL)"));
    // Still 6 from the look-up above; reset so that the check below cannot pass on the old value.
    user = -1;
    EXPECT_TRUE(TLoginCardMX::CardAssigned(QStringLiteral(";old?"), card, user));
    EXPECT_EQ(user, 6);
    EXPECT_TRUE(TPersonnelCardXTabFX::GetUserInfoFromCard(2, TCardType::ctLogin, code, hash));
    EXPECT_EQ(code, QStringLiteral("BO"));
}

TEST_F(CardsTest, CardExistGivesTheNewestCardAndCardAssignedChecksInOrder)
{
    Kinds();
    // Cards 1 and 3 share a string, but only 3 has a kind and a live link. Card 4 is linked to
    // person 5 through the disabled kind 11, and card 2 has just an ended link.
    Execute(QStringLiteral("INSERT INTO Card (PK_Card, CardString, LogNumber, Inactive) VALUES "
                           "(1, ';dup?', 1, 0), (2, ';other?', 1, 0), (3, ';dup?', 1, 0), (4, ';key?', 1, 0)"));
    Execute(QStringLiteral("INSERT INTO CardTypeXTab (FK_Card, FK_CardType) VALUES (3, 10), (4, 11)"));
    Execute(QStringLiteral("INSERT INTO PersonnelCardXTab (FK_Card, UserIDNumber, LogNumberCreate, LogNumberDelete) VALUES "
                           "(3, 6, 1, NULL), (4, 5, 1, NULL), (2, 5, 1, 2)"));
    // An odd starting value, so that both outcomes show as writes: the key of the newest card on a
    // hit, 0 on a miss. The upper-case search text also shows that case does not matter.
    int32_t card = -7;
    EXPECT_TRUE(TCardFX::CardExist(QStringLiteral(";DUP?"), card));
    EXPECT_EQ(card, 3);
    EXPECT_FALSE(TCardFX::CardExist(QStringLiteral(";none?"), card));
    EXPECT_EQ(card, 0);

    // Where withKind is false the call leaves the kind out and the kind column is not used.
    // ";key?" fails as ctLogin because its link is to kind 11, and passes as ctVing although that
    // kind is disabled. ";other?" fails because its one personnel link has ended.
    const struct {
        const char *card;
        bool withKind;
        TCardType kind;
        bool expected;
        int32_t user;
    } cases[] = {
        {";dup?", true, TCardType::ctLogin, true, 6},   {";dup?", false, TCardType::ctLogin, true, 6},
        {";key?", true, TCardType::ctLogin, false, -1}, {";key?", true, TCardType::ctVing, true, 5},
        {";key?", true, TCardType::ctBonus, false, -1}, {";other?", false, TCardType::ctLogin, false, -1},
        {";none?", false, TCardType::ctLogin, false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(c.card)).arg(c.withKind).arg(static_cast<int>(c.kind)).toStdString());
        int32_t found = 0;
        // Stays -1 in each case that is refused: the person is filled in only for an assigned
        // card.
        int32_t user = -1;
        const bool assigned = c.withKind ? TLoginCardMX::CardAssigned(QString::fromUtf8(c.card), found, user, c.kind)
                                         : TLoginCardMX::CardAssigned(QString::fromUtf8(c.card), found, user);
        EXPECT_EQ(assigned, c.expected);
        EXPECT_EQ(user, c.user);
    }
    int32_t live = -1;
    EXPECT_TRUE(TLoginCardMX::CardExists(5, live));
    // Card 4, not 2: the link of person 5 to card 2 was ended by log number 2.
    EXPECT_EQ(live, 4);
    live = -1;
    EXPECT_FALSE(TLoginCardMX::CardExists(7, live));
    // On a miss this function leaves the caller's value alone, unlike CardExist above, which sets
    // it to 0.
    EXPECT_EQ(live, -1);
}

TEST_F(CardsTest, GetUserInfoFromCard)
{
    Kinds();
    Execute(QStringLiteral("INSERT INTO Card (PK_Card, CardString, LogNumber, Inactive) VALUES "
                           "(1, ';a?', 1, 0), (2, ';b?', 1, 0), (3, ';c?', 1, 0), (4, ';d?', 1, 0)"));
    // 1: live login card of 5; 2: disabled kind; 3: removed link; 4: no kind link.
    Execute(QStringLiteral("INSERT INTO CardTypeXTab (FK_Card, FK_CardType) VALUES (1, 10), (2, 11), (3, 10)"));
    Execute(QStringLiteral("INSERT INTO PersonnelCardXTab (FK_Card, UserIDNumber, LogNumberCreate, LogNumberDelete) VALUES "
                           "(1, 5, 1, NULL), (2, 5, 1, NULL), (3, 6, 1, 2), (4, 6, 1, NULL)"));
    // One hit and four misses. Card 2 is asked for with its own kind and still refused because
    // that kind is disabled, which CardAssigned does not check. The last row asks for the login
    // card 1 as another kind.
    const struct {
        int32_t card;
        TCardType kind;
        const char *code;
        const char *hash;
    } cases[] = {{1, TCardType::ctLogin, "ANNA", "HASH5"},
                 {2, TCardType::ctVing, "", ""},
                 {3, TCardType::ctLogin, "", ""},
                 {4, TCardType::ctLogin, "", ""},
                 {1, TCardType::ctVing, "", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.card);
        // Filled beforehand so that a miss has to clear both texts; otherwise a caller could go on
        // with the code and hash of an earlier card.
        QString code = QStringLiteral("x");
        QString hash = QStringLiteral("x");
        EXPECT_EQ(TPersonnelCardXTabFX::GetUserInfoFromCard(c.card, c.kind, code, hash), *c.code != 0);
        EXPECT_EQ(code, QString::fromUtf8(c.code));
        EXPECT_EQ(hash, QString::fromUtf8(c.hash));
    }
}

TEST_F(CardsTest, OpenByPrimaryKeyFindByCardStringAndTheKeyColumns)
{
    Kinds();
    Execute(QStringLiteral("INSERT INTO Card (PK_Card, CardString, LogNumber, Inactive) VALUES (1, ';a?', 1, 0), (2, ';b?', 1, 0)"));
    Execute(QStringLiteral("INSERT INTO CardTypeXTab (FK_Card, FK_CardType) VALUES (1, 10), (2, 10)"));
    Execute(QStringLiteral("INSERT INTO PersonnelCardXTab (FK_Card, UserIDNumber, LogNumberCreate, LogNumberDelete) VALUES "
                           "(1, 5, 1, NULL), (2, 6, 1, NULL)"));
    TPersonnelCardXTabFX links;
    EXPECT_EQ(links.Properties()->PrimaryKeyName(TPrimaryKey::pkFirst), QStringLiteral("FK_Card"));
    EXPECT_EQ(links.Properties()->PrimaryKeyName(TPrimaryKey::pkSecond), QStringLiteral("UserIDNumber"));
    EXPECT_EQ(links.PrimaryKeySet(), TCardXTabPrimaryKeySet::pksOne);

    // Gives "person/card string" for each loaded link, sorted here because the order of the rows
    // is not part of what is tested. The card string comes from the joined card, not from the link
    // table.
    const auto users = [](TPersonnelCardXTabFX &ALinks) {
        QStringList found;
        for (ALinks.Client()->First(); !ALinks.Client()->Eof(); ALinks.Client()->Next())
            found << QString::number(ALinks.Properties()->PrimaryKey(TPrimaryKey::pkSecond)) + u'/'
                    + ALinks.GetAsString(QStringLiteral("CardString"));
        found.sort();
        return found;
    };
    // The keys arrive as a data set whose column is named after the key column. It is a string
    // column, so a value must prove to be an integer before it goes into the statement.
    TClientDataSet keys;
    keys.FieldDefs().Add(QStringLiteral("UserIDNumber"), TFieldType::ftString, 10);
    keys.CreateDataSet();
    keys.AppendRecord({Variant(QStringLiteral("6"))});
    links.OpenByPrimaryKey(&keys);
    EXPECT_EQ(users(links), QStringList{QStringLiteral("6/;b?")});
    EXPECT_TRUE(links.SQL().Text().startsWith(QStringLiteral("/*TPersonnelCardXTabFX.OpenByPrimaryKey*/")));

    TClientDataSet empty;
    empty.FieldDefs().Add(QStringLiteral("UserIDNumber"), TFieldType::ftString, 10);
    empty.CreateDataSet();
    links.OpenByPrimaryKey(&empty);
    // An empty key set means no restriction: both links come back, not none.
    EXPECT_EQ(users(links), (QStringList{QStringLiteral("5/;a?"), QStringLiteral("6/;b?")}));

    // A value that is no integer: refused, nothing sent.
    keys.AppendRecord({Variant(QStringLiteral("6) OR (1=1"))});
    TXState state = links.State();
    // The length of the statement trace is taken first; an unchanged length after the exception
    // shows that the check came before any statement was sent.
    const qsizetype before = state->SQLConnection()->Trace().Entries().size();
    EXPECT_THROW(links.OpenByPrimaryKey(&keys), EOrvantaException);
    EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), before);

    // The overload that takes pairs of keys is not implemented for this class and raises instead
    // of opening with a wrong filter.
    EXPECT_THROW(links.OpenByPrimaryKey(TCardXTabPrimaryKeys{{1, 2}}), EAbstractError);

    int32_t first = 0;
    int32_t second = 0;
    TCardType kind = TCardType::ctBonus;
    EXPECT_TRUE(TPersonnelCardXTabFX::FindByCardString(QStringLiteral(";a?"), first, second, kind));
    EXPECT_EQ(first, 1);
    // The second key is reported as -1 even though card 1 has a live link to person 5: the search
    // by card string gives the card and its kind, not the holder.
    EXPECT_EQ(second, -1);
    EXPECT_EQ(kind, TCardType::ctLogin);
    EXPECT_FALSE(TPersonnelCardXTabFX::FindByCardString(QStringLiteral(";zz?"), first, second, kind));
    // A miss resets the outputs, so the 1 and ctLogin of the previous hit do not remain.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(kind, TCardType::ctUnknown);
}

TEST_F(CardsTest, AddMissingTypes)
{
    // Opened while the table is empty. That it knows 23 kinds at the end therefore shows that it
    // was reloaded after the insert.
    TCardTypeFX *shared = TCardTypeFX::Shared();
    EXPECT_TRUE(shared->Client()->IsEmpty());
    TXState state = TXState::Get(QStringLiteral("CardsTest"));
    EXPECT_TRUE(TCardTypeFX::AddMissingTypes(state));
    TXState::Drop(state, true);
    const QStringList rows = Column(QStringLiteral(
        "SELECT CONVERT(VARCHAR(3), Type) + '|' + Name + '|' + CONVERT(VARCHAR(3), Enabled) FROM CardType ORDER BY Type"));
    ASSERT_EQ(rows.size(), 23);
    // Types run from 1 while the rows start at index 0, and CardTypeNames is indexed by the type
    // itself: type 15 is rows[14] and CardTypeNames[15]. The closing 0 says that an added kind
    // starts out disabled.
    for (int type = 1; type <= 23; ++type)
        EXPECT_EQ(rows[type - 1], QStringLiteral("%1|%2|0").arg(type).arg(CardTypeNames[static_cast<std::size_t>(type)]));
    // Spelled out rather than taken from the name table, so a damaged non-ASCII letter would show
    // even if table and database agreed.
    EXPECT_EQ(rows[14], QStringLiteral("15|Ældresagen medlemskort|0"));

    const auto total = [&] { return Column(QStringLiteral("SELECT COUNT(*) FROM CardType")).join(QString()); };
    state = TXState::Get(QStringLiteral("CardsTest"));
    // With all kinds present a second call returns false and must send no INSERT; the trace is
    // read from this mark on. The row count below alone would not reveal an insert that was tried
    // and failed.
    const qsizetype before = state->SQLConnection()->Trace().Entries().size();
    EXPECT_FALSE(TCardTypeFX::AddMissingTypes(state));
    for (const QString &sent : SentSince(state, before))
        EXPECT_FALSE(sent.contains(QStringLiteral("INSERT"))) << sent.toStdString();
    TXState::Drop(state, true);
    EXPECT_EQ(total(), QStringLiteral("23"));

    // The shared instance was reloaded: it knows every kind, disabled.
    EXPECT_EQ(shared->Client()->RecordCount(), 23);
    EXPECT_FALSE(TCardTypeFX::Enabled(TCardType::ctLogin));
    EXPECT_FALSE(TCardTypeFX::Enabled(TCardType::ctUnknown));
    EXPECT_EQ(TCardTypeFX::GetCardName(TCardType::ctDSBPlus), QStringLiteral("DSB Plus"));
    EXPECT_EQ(TCardTypeFX::GetCardName(TCardType::ctUnknown), QString());
}

TEST_F(CardsTest, TheSharedKindsComeBySortNumberThenName)
{
    Kinds();
    // Bonus and Keycard both have sort number 1, so the name decides between them, and Login with
    // 2 comes last. By key the order would be Login, Keycard, Bonus.
    Execute(QStringLiteral("INSERT INTO CardType (PK_CardType, Type, Name, Enabled, SortNumber) VALUES (12, 2, 'Bonus', 1, 1)"));
    TCardTypeFX *shared = TCardTypeFX::Shared();
    QStringList names;
    for (shared->Client()->First(); !shared->Client()->Eof(); shared->Client()->Next())
        names << shared->Properties()->Name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bonus"), QStringLiteral("Keycard"), QStringLiteral("Login")}));
    EXPECT_TRUE(TCardTypeFX::Enabled(TCardType::ctLogin));
    EXPECT_FALSE(TCardTypeFX::Enabled(TCardType::ctVing));
    int32_t key = -1;
    EXPECT_TRUE(TCardTypeFX::GetPK_CardType(TCardType::ctLogin, key));
    EXPECT_EQ(key, 10);
    key = -1;
    EXPECT_FALSE(TCardTypeFX::GetPK_CardType(TCardType::ctDSBPlus, key));
    // No row of that kind: the result is false and the key keeps the caller's value.
    EXPECT_EQ(key, -1);
}

TEST_F(CardsTest, GetUserFullName)
{
    QString name = QStringLiteral("x");
    EXPECT_TRUE(TLoginCardMX::GetUserFullName(6, name));
    EXPECT_EQ(name, QStringLiteral("Bo Dahl"));
    // An unknown person clears the name left over from the call before.
    EXPECT_FALSE(TLoginCardMX::GetUserFullName(9, name));
    EXPECT_EQ(name, QString());
}

TEST_F(CardsTest, GetCardStringByCardNoMatchesTheReadOutPatterns)
{
    // A: ...^...<no> ...; B: " ...& <no>?... "; C: " ...tpbc... "; D: ...TPBC...; a row
    // qualifies by (A or B) and (C or D). B and C end in a blank, which the read-out must have.
    Execute(QStringLiteral(
        "INSERT INTO Card (PK_Card, CardString, LogNumber, Inactive) VALUES "
        "(1, 'x^4711 yTPBC', 10, 0), "              // A and D
        "(2, 'B^NAME/FIRST 4711 yTPBC', 20, 0), "   // A (text between the caret and the number) and D, newer
        "(3, 'x^4711 y', 30, 0), "                  // A alone
        "(4, 'x^4712 yTPBC', 40, 0), "              // another number
        "(5, 'x^12%4 yTPBC', 50, 0), "              // a number holding %
        "(6, 'x^1234 yTPBC', 60, 0), "              // what 12%4 would match as a pattern
        "(7, 'x^a_c yTPBC', 70, 0), "               // a number holding _
        "(8, 'x^abc yTPBC', 80, 0), "
        "(9, ' ;1& 5001?77tpbc ', 90, 0), "         // B and C
        "(10, ' ;1& 5002?77TPBC', 100, 0), "        // D, but B misses the closing blank
        "(11, ' ;1& 5003?77 TPBC ', 110, 0), "      // B and D (C too: LIKE ignores case)
        "(12, ' ;1^5004 tpbc ', 120, 0), "          // A and C
        "(13, ' ;1& 5005?77tpbc', 130, 0), "        // neither B nor C: no closing blank
        "(14, 'x^5006 y', 140, 0)"));               // A alone
    // An empty expectation stands for a miss. "4711" fits rows 1 and 2, and log number 20 beats
    // 10. "12%4" must find its own row and not 'x^1234 yTPBC', and a lone "%" must find nothing:
    // the characters of a number are compared as they are, not as wildcards.
    const struct {
        const char *number;
        const char *expected;
    } cases[] = {{"4711", "B^NAME/FIRST 4711 yTPBC"}, {"4712", "x^4712 yTPBC"}, {"12%4", "x^12%4 yTPBC"},
                 {"1234", "x^1234 yTPBC"},            {"a_c", "x^a_c yTPBC"},   {"9999", ""},
                 {"%", ""},                           {"5001", " ;1& 5001?77tpbc "},
                 {"5002", ""},                        {"5003", " ;1& 5003?77 TPBC "},
                 {"5004", " ;1^5004 tpbc "},          {"5005", ""},
                 {"5006", ""}};
    QString found;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // Overwritten before each case, so the empty result of a miss has to come from the call
        // itself.
        found = QStringLiteral("x");
        EXPECT_EQ(TCardFX::GetCardStringByCardNo(QString::fromUtf8(c.number), found), *c.expected != 0);
        EXPECT_EQ(found, QString::fromUtf8(c.expected));
    }
    // With no stored card the number is padded with zeros to 37 digits between ; and ?: 32 zeros
    // and the 5 digits of 12345. The 40 digits further down are longer than that and stay uncut.
    EXPECT_EQ(TCardFX::HostelCardGenerate(QStringLiteral("12345")), u';' + QString(32, u'0') + QStringLiteral("12345?"));
    // A stored card with this number comes before a generated string, here and in
    // DummyCardGenerate, which differs in that it does not pad: 555 becomes ;555?.
    EXPECT_EQ(TCardFX::HostelCardGenerate(QStringLiteral("4712")), QStringLiteral("x^4712 yTPBC"));
    EXPECT_EQ(TCardFX::HostelCardGenerate(QStringLiteral("4711")), QStringLiteral("B^NAME/FIRST 4711 yTPBC"));
    EXPECT_EQ(TCardFX::HostelCardGenerate(QStringLiteral("5001")), QStringLiteral(" ;1& 5001?77tpbc "));
    EXPECT_EQ(TCardFX::HostelCardGenerate(QString(40, u'9')), u';' + QString(40, u'9') + u'?');
    EXPECT_EQ(TCardFX::DummyCardGenerate(QStringLiteral("555")), QStringLiteral(";555?"));
    EXPECT_EQ(TCardFX::DummyCardGenerate(QStringLiteral("4711")), QStringLiteral("B^NAME/FIRST 4711 yTPBC"));
    EXPECT_EQ(TCardFX::DummyCardGenerate(QStringLiteral("5003")), QStringLiteral(" ;1& 5003?77 TPBC "));

    // Run again so that the last entry in the trace is this look-up. The call takes no state, so
    // its statement is found in the trace of the default state.
    TCardFX::GetCardStringByCardNo(QStringLiteral("4711"), found);
    const QString sent = TXState::GetDefaultState()->SQLConnection()->Trace().Entries().back().ToString();
    EXPECT_TRUE(sent.startsWith(QStringLiteral("/*TCardFX.SelectByCardNumber*/SELECT CardString FROM dbo.Card WITH (NOLOCK)")))
        << sent.toStdString();
    for (const char *pattern : {"LIKE '%^%' + :CardNo + ' %'", "LIKE ' %& ' + :CardNo + '?% '", "LIKE ' %tpbc% '",
                                "LIKE '%TPBC%'", "ORDER BY LogNumber DESC", "CardNo='4711'"})
        EXPECT_TRUE(sent.contains(QString::fromUtf8(pattern))) << pattern;
    // An empty number gives an empty string from both functions, not a card made of padding or of
    // the two end marks alone.
    EXPECT_EQ(TCardFX::DummyCardGenerate(QString()), QString());
    EXPECT_EQ(TCardFX::HostelCardGenerate(QString()), QString());
}

TEST_F(CardsTest, CardStringsStayOutOfErrorTextsAndTheTrace)
{
    Execute(QStringLiteral("INSERT INTO Card (PK_Card, CardString, LogNumber, Inactive) VALUES (1, ';secret-track?', 1, 0)"));
    QString read;
    ASSERT_TRUE(TCardFX::GetCardString(1, read));
    EXPECT_EQ(read, QStringLiteral(";secret-track?"));
    TXState state = TXState::Get(QStringLiteral("CardsTest"));
    // The trace is read from this mark on, so just the statements of the update are searched for
    // the card string.
    const qsizetype before = state->SQLConnection()->Trace().Entries().size();
    TCardFX::CardUpdate(state, 1, QStringLiteral(";new-track?"));
    for (const QString &sent : SentSince(state, before))
        EXPECT_FALSE(sent.contains(QStringLiteral("new-track"))) << sent.toStdString();
    TXState::Drop(state, true);
    // Shows that the update did reach the table; without this a trace that held no statement at
    // all would pass the loop above.
    EXPECT_EQ(Column(QStringLiteral("SELECT CardString FROM Card")), QStringList{QStringLiteral(";new-track?")});

    // Makes the next statement on table Card fail as a lost connection, so the error arises while
    // the card string is a parameter of the statement.
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, -1, 0, QStringLiteral("Card")});
    int32_t card = 0;
    const QString message = MessageOf([&] { TCardFX::CardExist(QStringLiteral(";new-track?"), card); });
    // Rules out that no error was raised, in which case the check for the card string would pass
    // without testing anything.
    EXPECT_NE(message, QStringLiteral("<no error>"));
    EXPECT_FALSE(message.contains(QStringLiteral("new-track"))) << message.toStdString();
}

} // namespace
