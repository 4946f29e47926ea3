/*
 * Runs the layout-setting service and its data set against a seeded test database and compares the
 * stored rows, the generated SQL and the returned flags. Tests reach the data in two ways: static
 * calls that save or load one setting, and a service or data set bound to a writeable state, whose
 * edits wait until they are applied and the state is dropped with true. Row checks read the table
 * back through the fixture, so such a state has to be dropped before the new rows are expected.
 * The expected counts rest on the seven rows the fixture inserts.
 */
#include "services/UISettingMX.h"

#include "framework/DataComponents_Client.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace {

// The layout settings on a real embedded database: users 3 and 4 (group ugUser and
// ugSupervisor), hotel user 20 (type 7) and user 5 without rows of its own.
class UISettingMXTest : public TestDatabaseFixture
{
protected:
    // Seeds seven UISetting rows: three for user 3, two for user 4, one each for 20 and 9. The
    // tests count on these numbers, so a new row here changes expected values such as 6 rows of
    // type 1 or 5 rows for users 3 and 4 together.
    UISettingMXTest() : TestDatabaseFixture({"UISetting", "Personel"})
    {
        // Users 5 and 9 are there to be left out of the user list: 5 owns no setting, and 9 owns
        // one but has UserTypeNumber 4.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash, UserGroup, UserTypeNumber, "
            "ActivePerson, MarkAsDeleted) VALUES (3, 'ANN', 'Ann', 'Berg', 'x', 4, 1, 1, 0), "
            "(4, 'BOB', 'Bob', 'Dahl', 'x', 2, 1, 1, 0), (20, 'HOTEL', 'Hotel', 'One', 'x', 2, 7, 1, 0), "
            "(5, 'CID', 'Cid', 'Eng', 'x', 2, 1, 1, 0), (9, 'NIGHT', 'Night', 'Run', 'x', 2, 4, 1, 0)"));
        Insert(3, QStringLiteral("CachierInvoiceForm"), QStringLiteral("[a]\r\nx=3\r\n"));
        Insert(3, QStringLiteral("TCashierGuiOptionsForm"), QStringLiteral("gui3"));
        Insert(3, QStringLiteral("OtherForm"), QStringLiteral("other3"));
        Insert(4, QStringLiteral("CachierInvoiceForm"), QStringLiteral("inv4"));
        Insert(4, QStringLiteral("FormOfFour"), QStringLiteral("own4"));
        // The one row of type 2. It shares its name with rows of users 3 and 4, so only the type
        // tells a lookup for user 20 that it does not match.
        Insert(20, QStringLiteral("CachierInvoiceForm"), QStringLiteral("inv20"), 2);
        Insert(9, QStringLiteral("System"), QStringLiteral("sys"));
    }

    // Pastes the texts straight into the SQL, so neither may contain a single quote. They must
    // also be free of place markers such as %1, because the later arg calls would fill those
    // instead of the type and user.
    void Insert(int AUser, const QString &AName, const QString &ASetting, int AType = 1)
    {
        m_database.Execute(QStringLiteral("INSERT INTO UISetting (Name, Setting, Type, UserIdNumber) VALUES ('%1', '%2', %3, %4)")
                               .arg(AName, ASetting)
                               .arg(AType)
                               .arg(AUser));
    }

    // "<user>/<name>/<setting>/<type>" of every row, ordered.
    QStringList Rows() const
    {
        // The cast cuts Setting at 100 characters, so a longer text would be compared by its
        // beginning only. The order by user and name lets tests compare whole lists.
        return m_database.Column(QStringLiteral(
            "SELECT CAST(UserIdNumber AS varchar(10)) + '/' + Name + '/' + CAST(Setting AS varchar(100)) + '/' + "
            "CAST(Type AS varchar(5)) FROM UISetting ORDER BY UserIdNumber, Name"));
    }

    QStringList RowsOf(int AUser) const
    {
        QStringList rows;
        // The slash belongs to the prefix: user 5 matches "5/TFormNew" but a user 50 would not be
        // taken for 5.
        for (const QString &row : Rows())
            if (row.startsWith(QString::number(AUser) + u'/'))
                rows << row;
        return rows;
    }

    // A service on a writeable state of its own, committed when the test asks.
    struct TService
    {
        // Must stay declared before Service, since members are initialized in this order and
        // Service is created from State.
        TXState State = TXState::Get(QStringLiteral("UISettingTest"));
        std::unique_ptr<TUISettingMX> Service{TBaseMX::Create<TUISettingMX>(nullptr, State)};
        ~TService()
        {
            // The service goes first, because members are destroyed only after this body has run
            // and it would otherwise outlive the state it was created on. A test that drops State
            // itself has to put a new one in its place, as this destructor drops whatever State
            // holds.
            Service.reset();
            TXState::Drop(State, true);
        }
    };

    TempDir m_dir;
};

TEST_F(UISettingMXTest, SavingTwiceUpdatesTheOneRow)
{
    // Each pass saves under a state of its own, so the second one meets a committed row. Its text
    // also carries a non-ASCII letter to check that the encoding survives the round trip.
    for (const char *text : {"[s]\r\nv=1\r\n", "[s]\r\nv=2 \u00e9\r\n"}) {
        const TXState state = TXState::Get(QStringLiteral("Save"));
        EXPECT_TRUE(TUISettingMX::SaveSetting(state, QStringLiteral("TFormNew"), 5, Variant(QString::fromUtf8(text)),
                                              TUISettingType::uistZivaIniFile));
        TXState::Drop(state, true);
    }
    EXPECT_EQ(RowsOf(5), QStringList{QString::fromUtf8("5/TFormNew/[s]\r\nv=2 \u00e9\r\n/1")});

    // From a file; a missing file stores nothing.
    const QString path = m_dir.filePath(QStringLiteral("in.ini"));
    m_dir.writeFile(QStringLiteral("in.ini"), QByteArray("[f]\r\nk=file\r\n"));
    const TXState state = TXState::Get(QStringLiteral("Save"));
    // The name was stored above, so this third save replaces the text again. The single row
    // expected below also shows that "Gone" was not stored.
    TUISettingMX::SaveIniFile(state, path, QStringLiteral("TFormNew"), 5, TUISettingType::uistZivaIniFile);
    TUISettingMX::SaveIniFile(state, m_dir.filePath(QStringLiteral("none.ini")), QStringLiteral("Gone"), 5,
                              TUISettingType::uistZivaIniFile);
    TXState::Drop(state, true);
    EXPECT_EQ(RowsOf(5), QStringList{"5/TFormNew/[f]\r\nk=file\r\n/1"});
}

TEST_F(UISettingMXTest, LoadingWritesTheSettingToAFileOrAStream)
{
    const QString path = m_dir.filePath(QStringLiteral("out.ini"));
    EXPECT_TRUE(TUISettingMX::LoadIniFile(path, QStringLiteral("CachierInvoiceForm"), 3, TUISettingType::uistZivaIniFile));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[a]\r\nx=3\r\n");

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    EXPECT_TRUE(TUISettingMX::LoadIniFile(QStringLiteral("CachierInvoiceForm"), 4, stream, TUISettingType::uistZivaIniFile));
    // The stream is handed back rewound, which is why readAll can follow without a seek.
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.readAll(), "inv4");

    // No row of that user, name or type.
    EXPECT_FALSE(TUISettingMX::LoadIniFile(path, QStringLiteral("CachierInvoiceForm"), 5, TUISettingType::uistZivaIniFile));
    // User 20 does have a row of this name, but with type 2, so the type alone makes this lookup
    // fail.
    EXPECT_FALSE(TUISettingMX::LoadIniFile(path, QStringLiteral("CachierInvoiceForm"), 20, TUISettingType::uistZivaIniFile));
    EXPECT_FALSE(TUISettingMX::LoadIniFile(QStringLiteral("Nothing"), 3, stream, TUISettingType::uistZivaIniFile));
}

TEST_F(UISettingMXTest, LoadSettingByTypeFiltersTheSharedDataSet)
{
    // The returned data set is shared: the next call answers the same pointer with its rows
    // changed, so what a caller needs from one type must be read before asking for another.
    TUISettingFX *byType = TUISettingMX::LoadSettingByType(TUISettingType::uistHallScheduler);
    ASSERT_EQ(byType->Client()->RecordCount(), 1);
    EXPECT_EQ(byType->Client()->FieldByName(QStringLiteral("UserIdNumber"))->AsInteger(), 20);
    EXPECT_EQ(TUISettingMX::LoadSettingByType(TUISettingType::uistZivaIniFile), byType);
    // Seven seeded rows less the one of type 2.
    EXPECT_EQ(byType->Client()->RecordCount(), 6);
    // Comes last, as byType is not used after the unit's finalization.
    UISettingMX::TUnitController::Finalization();
}

TEST_F(UISettingMXTest, SelectionTexts)
{
    // Only the text is compared here; the query is opened in UpdateDisplayNameKeepsTheKindsOnly.
    TUISettingFX editor;
    editor.Select4DslSettingEditor();
    EXPECT_EQ(editor.SelectSQL().ToStringList().join(u'\n'),
              "/*TUISettingFX.Select4DslSettingEditor*/ SELECT DISTINCT Name, CAST(NULL AS VARCHAR(100)) AS DisplayName "
              "from UISetting WITH (NOLOCK) ");
    TUISettingFX users;
    users.Select4UserIdList();
    EXPECT_EQ(users.SelectSQL().ToStringList().join(u'\n'),
              "/*TUISettingFX.Select4UserIdList*/ SELECT DISTINCT UIS.UserIdNumber, P.UserIDCode, P.FirstName, P.LastName "
              "FROM UISetting UIS WITH (NOLOCK) \n"
              "  INNER JOIN PERSONEL P WITH (NOLOCK) ON P.UserIDNumber = UIS.UserIdNumber");
    // The conditions are listed as they were added, with their leading AND. A null ActivePerson
    // counts as active and a null MarkAsDeleted as not deleted.
    EXPECT_EQ(users.WhereSQL().ToStringList(),
              (QStringList{"AND IsNull(P.ActivePerson,1) = 1", "AND IsNull(P.MarkAsDeleted,0) = 0",
                           "AND P.UserTypeNumber NOT IN (3,4)"}));
    EXPECT_EQ(users.OrderBySQL(), "Order By P.FirstName, P.LastName");
    users.Client()->Open();
    QStringList codes;
    for (users.Client()->First(); !users.Client()->Eof(); users.Client()->Next())
        codes << users.Client()->FieldByName(QStringLiteral("UserIDCode"))->AsString();
    // DISTINCT folds Ann's three settings into one line. CID drops out through the inner join,
    // NIGHT through its user type, and the order follows the first names.
    EXPECT_EQ(codes, (QStringList{"ANN", "BOB", "HOTEL"}));

    TUISettingFX byUser;
    // Blanks around the numbers are removed: " 3, 4" becomes IN (3,4), which finds 3 + 2 = 5 rows.
    byUser.SelectByUserCSV(QStringLiteral(" 3, 4"));
    EXPECT_EQ(byUser.SelectSQL().ToStringList().join(u'\n'), "/*TUISettingFX.SelectByUserCSV*/ SELECT * from UISetting WITH (NOLOCK) ");
    EXPECT_EQ(byUser.WhereSQL().ToStringList(), QStringList{"WHERE UserIdNumber IN (3,4)"});
    byUser.Client()->Open();
    EXPECT_EQ(byUser.Client()->RecordCount(), 5);

    TUISettingFX injected;
    // A list with anything but numbers is replaced as a whole: not even the leading 3 is kept. The
    // result IN (0) matches no row, and the table still has its seven rows afterwards.
    injected.SelectByUserCSV(QStringLiteral("3;DELETE FROM UISetting"));
    EXPECT_EQ(injected.WhereSQL().ToStringList(), QStringList{"WHERE UserIdNumber IN (0)"});
    injected.Client()->Open();
    EXPECT_EQ(injected.Client()->RecordCount(), 0);
    EXPECT_EQ(Rows().size(), 7);
}

TEST_F(UISettingMXTest, CSV2SetReadsDisplayNames)
{
    // The rules behind the cases: unknown names are skipped without spoiling the others, case is
    // ignored, a leading blank is not trimmed, and the stored form name is not accepted in place
    // of the display name.
    const struct
    {
        const char *csv;
        TUISettingKindSet kinds;
    } cases[] = {
        {"Cashier Invoices,nonsense", TUISettingKindSet{TUISettingKind::uiskCashierInvoices}},
        {"CASHIER INVOICES", TUISettingKindSet{TUISettingKind::uiskCashierInvoices}},
        {"cashier gui options,Cashier Invoice Resultlist",
         TUISettingKindSet{TUISettingKind::uiskCashierGuiOptions, TUISettingKind::uiskCashierInvoiceResult}},
        {" Cashier Invoices", TUISettingKindSet{}},
        {"CachierInvoiceForm", TUISettingKindSet{}},
        {"", TUISettingKindSet{}},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(TUISettingFX::CSV2Set(QString::fromLatin1(c.csv)) == c.kinds) << c.csv;
}

TEST_F(UISettingMXTest, InsertSkipsNumbersBelowOneAndDeleteMatchesAnyCase)
{
    // Lower-cases the stored name so that the delete below can find the row only by ignoring case.
    m_database.Execute(QStringLiteral("UPDATE UISetting SET Name = 'cachierinvoiceform' WHERE UserIdNumber = 4 AND Name = 'CachierInvoiceForm'"));
    TService s;
    TUISettingFX data(nullptr, s.State);
    // Loads the rows of users 3 and 4, so the delete for user 4 has its row at hand; the inserts
    // for 5 and 6 add rows beside them.
    data.SelectByUserCSV(QStringLiteral("3,4"));
    data.Client()->Open();
    const QByteArray value("copied");
    // Of the five entries, 0 and -1 are below one and x is no number, so rows arise for 5 and 6
    // only; the blank before 6 does no harm.
    data.SettingInsert(TUISettingKind::uiskCashierGuiOptions, QStringLiteral("0,-1,x,5, 6"), &value);
    data.SettingInsert(TUISettingKind::uiskCashierGuiOptions, QStringLiteral("7"), nullptr);
    data.SettingInsert(TUISettingKind::uiskCashierGuiOptions, QString(), &value);
    // The x in the list is passed over and user 4 still loses the invoice row.
    data.SettingDelete(TUISettingKind::uiskCashierInvoices, QStringLiteral("4,x"));
    data.Client()->ApplyUpdates(0);
    // Dropping with true makes the changes visible to RowsOf. The fresh state that follows is for
    // the destructor of s to drop.
    TXState::Drop(s.State, true);
    s.State = TXState::Get(QStringLiteral("UISettingTest"));
    EXPECT_EQ(RowsOf(4), QStringList{"4/FormOfFour/own4/1"});
    EXPECT_EQ(RowsOf(5), QStringList{"5/TCashierGuiOptionsForm/copied/1"});
    EXPECT_EQ(RowsOf(6), QStringList{"6/TCashierGuiOptionsForm/copied/1"});
    // Would fail if the x had been read as the number 0.
    EXPECT_EQ(RowsOf(0), QStringList{});
}

TEST_F(UISettingMXTest, UpdateDisplayNameKeepsTheKindsOnly)
{
    TUISettingFX editor;
    editor.Select4DslSettingEditor();
    editor.Client()->Open();
    // Fills DisplayName and removes the names that are no setting kind: of the five distinct
    // names, FormOfFour, OtherForm and System go.
    editor.UpdateDisplayName();
    QStringList shown;
    // Starts without First, so it relies on UpdateDisplayName leaving the cursor on the first
    // remaining row.
    for (; !editor.Client()->Eof(); editor.Client()->Next())
        shown << editor.Client()->FieldByName(QStringLiteral("Name"))->AsString() + u'='
                + editor.Client()->FieldByName(QStringLiteral("DisplayName"))->AsString();
    // The query has no ORDER BY, so the lines are sorted before comparing.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"CachierInvoiceForm=Cashier Invoices", "TCashierGuiOptionsForm=Cashier GUI Options"}));
}

TEST_F(UISettingMXTest, CopyingKindsReplacesThemAfterApplyData)
{
    TService s;
    // Copies just the named kinds: OtherForm of user 3 is not carried over, and FormOfFour of user
    // 4 stays. The existing invoice row of user 4 is replaced, not doubled.
    EXPECT_TRUE(s.Service->CopySetting(TUISettingKindSet{TUISettingKind::uiskCashierInvoices,
                                                         TUISettingKind::uiskCashierGuiOptions},
                                       3, QStringLiteral("4,5")));
    EXPECT_EQ(RowsOf(4), (QStringList{"4/CachierInvoiceForm/inv4/1", "4/FormOfFour/own4/1"})) << "nothing before ApplyData";
    EXPECT_TRUE(s.Service->ApplyData());
    TXState::Drop(s.State, true);
    s.State = TXState::Get(QStringLiteral("UISettingTest"));
    EXPECT_EQ(RowsOf(4), (QStringList{"4/CachierInvoiceForm/[a]\r\nx=3\r\n/1", "4/FormOfFour/own4/1",
                                      "4/TCashierGuiOptionsForm/gui3/1"}));
    EXPECT_EQ(RowsOf(5), (QStringList{"5/CachierInvoiceForm/[a]\r\nx=3\r\n/1", "5/TCashierGuiOptionsForm/gui3/1"}));
    // Master and detail are one and the same client data set in this service.
    EXPECT_EQ(s.Service->MasterDataset(), s.Service->Data()->Client());
    EXPECT_EQ(s.Service->DetailDataset(), s.Service->Data()->Client());
}

TEST_F(UISettingMXTest, CopyingEverythingRunsTheBatchAndAnswersFalse)
{
    const QStringList before3 = RowsOf(3);
    {
        TService s;
        // Before any load or copy there is no data set, and ApplyData answers false instead of
        // failing.
        EXPECT_EQ(s.Service->MasterDataset(), nullptr);
        EXPECT_FALSE(s.Service->ApplyData());
        // An empty set of kinds means everything. This path writes through the batch at once,
        // without ApplyData, and its false therefore does not mean that nothing was copied.
        EXPECT_FALSE(s.Service->CopySetting({}, 3, QStringLiteral("4, 5,3")));
        // The join pairs each source row with every listed number except the source itself: three
        // rows of user 3 and the list 4, 5, 3 give 3 x 2 = 6 inserts. The WHERE drops list numbers
        // that found no partner, as their UIS columns are null.
        EXPECT_EQ(s.Service->Data()->SQL().Text(),
                  "/*TUISettingFX.CopyDslAll*/\r\n"
                  "DECLARE @UserIdDestCsv NVARCHAR(MAX), @UserIdSource INT\r\n"
                  "SET @UserIdDestCsv = :Name\r\n"
                  "SET @UserIdSource = :UserIdNumber\r\n"
                  "DELETE dbo.UISetting WHERE UserIdNumber IN (\r\n"
                  "  SELECT Number FROM DBO.iter_intlist_to_table_No_Dummy(@UserIdDestCsv))\r\n"
                  "  AND UserIdNumber <> @UserIdSource\r\n"
                  "INSERT INTO UISetting (Name, UserIdNumber, Setting, Type)\r\n"
                  "SELECT UIS.Name, IL.Number AS UserIdNumber, UIS.Setting, UIS.Type FROM UISetting UIS (NOLOCK)\r\n"
                  "  FULL JOIN DBO.iter_intlist_to_table_No_Dummy(@UserIdDestCsv) IL ON IL.Number <> UIS.UserIdNumber\r\n"
                  "WHERE UIS.UserIdNumber = @UserIdSource\r\n");
    }
    EXPECT_EQ(RowsOf(3), before3) << "the source in the list keeps its rows";
    QStringList expected4, expected5;
    for (const QString &row : before3) {
        // Swaps the user number at the front; this works because 3, 4 and 5 have one digit.
        expected4 << u'4' + row.mid(1);
        expected5 << u'5' + row.mid(1);
    }
    EXPECT_EQ(RowsOf(4), expected4) << "the destination's own rows are gone, every row of the source copied";
    EXPECT_EQ(RowsOf(5), expected5);

    TService s;
    // Source 0 is refused. The answer is false here as well, so callers cannot tell this from a
    // finished full copy.
    EXPECT_FALSE(s.Service->CopySetting({}, 0, QStringLiteral("4")));
    // One query object runs its prepared batch again with other parameters.
    TUISettingFX copier(nullptr, s.State);
    // Users 4 and 5 hold copies of the rows of user 3 by now, so 6 and 7 must end up with as many
    // rows as he has.
    copier.CopyDSLAll(4, QStringLiteral("6"));
    copier.CopyDSLAll(5, QStringLiteral("7"));
    TXState::Drop(s.State, true);
    s.State = TXState::Get(QStringLiteral("UISettingTest"));
    EXPECT_EQ(RowsOf(6).size(), before3.size());
    EXPECT_EQ(RowsOf(7).size(), before3.size());
    EXPECT_FALSE(s.Service->CopySetting({TUISettingKind::uiskCashierInvoices}, 3, QString()));
}

TEST_F(UISettingMXTest, DeleteSettingWaitsForApplyData)
{
    TService s;
    // Unlike in CopySetting, an empty set of kinds does not stand for everything here: nothing is
    // deleted, as the count of three below confirms.
    EXPECT_FALSE(s.Service->DeleteSetting({}, 3));
    EXPECT_FALSE(s.Service->DeleteSetting({TUISettingKind::uiskCashierInvoices}, 0));
    EXPECT_TRUE(s.Service->DeleteSetting({TUISettingKind::uiskCashierInvoices}, 3));
    EXPECT_EQ(RowsOf(3).size(), 3);
    s.Service->ApplyData();
    TXState::Drop(s.State, true);
    s.State = TXState::Get(QStringLiteral("UISettingTest"));
    EXPECT_EQ(RowsOf(3), (QStringList{"3/OtherForm/other3/1", "3/TCashierGuiOptionsForm/gui3/1"}));
}

TEST_F(UISettingMXTest, RefreshDataLeavesOutTheSystemRow)
{
    TService s;
    EXPECT_TRUE(s.Service->RefreshData());
    TDataSet *client = s.Service->MasterDataset();
    EXPECT_EQ(client->Filter(), "Name <> 'System'");
    // Seven rows less the System row of user 9.
    EXPECT_EQ(client->RecordCount(), 6);
    // Any filter already set wins over the default one, so the System row is left out only when
    // the client had no filter before the refresh.
    client->SetFilter(QStringLiteral("UserIdNumber = 3"));
    EXPECT_TRUE(s.Service->RefreshData());
    EXPECT_EQ(client->Filter(), "UserIdNumber = 3") << "a filtered client keeps its filter";
}

} // namespace
