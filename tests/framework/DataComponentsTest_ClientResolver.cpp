#include "framework/DataComponents_Resolver.h"

#include "platform/data/Field.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A client data set over one table of a real embedded database, applying through the SQL
// resolver: the source query, the provider (key-only, changes propagated) and the client.
class SQLResolverTest : public ::testing::Test
{
protected:
    SQLResolverTest()
    {
        m_connection.Connect();
        m_connection.ExecuteDirect(QStringLiteral(
            "CREATE TABLE Items (Id INTEGER PRIMARY KEY AUTOINCREMENT, Code VARCHAR(10) UNIQUE, Name VARCHAR(20))"));
        m_connection.ExecuteDirect(QStringLiteral("CREATE TABLE Notes (Text VARCHAR(20))"));
        m_connection.ExecuteDirect(QStringLiteral("INSERT INTO Items (Code, Name) VALUES ('A', 'Alpha')"));
        m_connection.ExecuteDirect(QStringLiteral("INSERT INTO Items (Code, Name) VALUES ('B', NULL)"));
        m_connection.ExecuteDirect(QStringLiteral("INSERT INTO Notes (Text) VALUES ('note')"));
    }

    // Opens the client over TABLE; the key column (when given) is flagged as the key.
    void OpenClient(const QString &table, const QString &keyField = QString())
    {
        m_source.SetSQLConnection(&m_connection);
        m_source.SQL().SetText(QStringLiteral("SELECT * FROM ") + table);
        m_source.Open();
        for (int i = 0; i < m_source.FieldCount(); ++i) {
            TField *field = m_source.Fields(i);
            field->SetProviderFlags(field->FieldName() == keyField
                                        ? TProviderFlags{TProviderFlag::pfInWhere, TProviderFlag::pfInKey}
                                        : TProviderFlags{TProviderFlag::pfInUpdate});
        }
        m_provider.SetName(QStringLiteral("Provider"));
        m_provider.SetDataSet(&m_source);
        m_provider.SetUpdateMode(TUpdateMode::upWhereKeyOnly);
        m_provider.SetOptions({TProviderOption::poPropogateChanges});
        m_provider.OnGetTableName = [table](TObject *, TDataSet *, QString &name) { name = table; };
        auto resolver = std::make_unique<TSQLResolver>([this] { return &m_connection; });
        m_resolver = resolver.get();
        m_provider.SetResolver(std::move(resolver));
        m_client.SetProviderName(QStringLiteral("Provider"));
        m_client.OnReconcileError = [this](TClientDataSet &, EReconcileError &error, TUpdateKind,
                                           TReconcileAction &action) {
            m_reconcileErrors << error.Message();
            m_reconcileCodes << error.ErrorCode();
            action = TReconcileAction::raCancel;
        };
        m_client.Open();
    }

    TField *Field(const char *name) { return m_client.FieldByName(QString::fromLatin1(name)); }

    // The table's rows as "Id:Code:Name", read on a connection of its own.
    QStringList Rows(const QString &sql = QStringLiteral("SELECT Id, Code, Name FROM Items ORDER BY Id")) const
    {
        SqliteConnection reader(m_file);
        reader.Connect();
        SqlRowSet rows;
        reader.Prepare(sql)->Execute(&rows);
        QStringList result;
        for (const auto &row : rows.rows) {
            QStringList values;
            for (const Variant &value : row)
                values << (value.IsNull() ? QStringLiteral("null") : value.ToString());
            result << values.join(u':');
        }
        return result;
    }

    // The texts this connection sent since the mark.
    QStringList SentSince(int mark) const
    {
        QStringList texts;
        const QList<TraceEntry> entries = m_connection.SharedTrace()->Entries();
        for (qsizetype i = mark; i < entries.size(); ++i)
            texts << entries[i].text;
        return texts;
    }
    int Mark() const { return static_cast<int>(m_connection.SharedTrace()->Entries().size()); }

    TempDir m_dir;
    QString m_file = m_dir.filePath(QStringLiteral("items.db"));
    SqliteConnection m_connection{m_file};
    TComponent m_owner;
    TSQLQuery m_source{&m_owner};
    TDataSetProvider m_provider{&m_owner};
    TClientDataSet m_client{&m_owner};
    TSQLResolver *m_resolver = nullptr;
    QStringList m_reconcileErrors;
    QList<int> m_reconcileCodes;
};

TEST_F(SQLResolverTest, WritesEachKindOfChangeByKeyInOneTransaction)
{
    OpenClient(QStringLiteral("Items"), QStringLiteral("Id"));
    m_client.First();
    m_client.Edit();
    Field("Name")->SetAsString(QStringLiteral("Alpha 2"));
    m_client.Post();
    m_client.Next();
    m_client.Delete();
    m_client.Append();
    Field("Id")->SetAsInteger(-1);
    Field("Code")->SetAsString(QStringLiteral("C"));
    m_client.Post();

    const int mark = Mark();
    EXPECT_EQ(m_client.ApplyUpdates(0), 0) << m_reconcileErrors.join(u'\n').toStdString();
    EXPECT_EQ(SentSince(mark),
              (QStringList{QStringLiteral("BEGIN TRANSACTION"),
                           QStringLiteral("UPDATE [Items] SET [Name]=:Name WHERE [Id]=:OLD_Id"),
                           QStringLiteral("DELETE FROM [Items] WHERE [Id]=:OLD_Id"),
                           QStringLiteral("INSERT INTO [Items] ([Code]) VALUES (:Code)"),
                           QStringLiteral("SELECT @@IDENTITY"), QStringLiteral("COMMIT TRANSACTION")}))
        << "the identity column is never written, only the changed column is";
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1:A:Alpha 2"), QStringLiteral("3:C:null")}));
    m_client.Last();
    EXPECT_EQ(Field("Id")->AsInteger(), 3) << "the new identity replaces the temporary key";
    EXPECT_EQ(m_client.ChangeCount(), 0);
}

TEST_F(SQLResolverTest, NullOldValuesAreFoundWithIsNull)
{
    OpenClient(QStringLiteral("Items"), QStringLiteral("Name"));
    m_client.Last();
    m_client.Edit();
    Field("Code")->SetAsString(QStringLiteral("B2"));
    m_client.Post();
    const int mark = Mark();
    EXPECT_EQ(m_client.ApplyUpdates(0), 0);
    EXPECT_EQ(SentSince(mark).value(1), QStringLiteral("UPDATE [Items] SET [Code]=:Code WHERE [Name] IS NULL"));
    EXPECT_EQ(Rows().value(1), QStringLiteral("2:B2:null"));
}

TEST_F(SQLResolverTest, AFailedChangeTakesBackTheWholeUnitOfWork)
{
    OpenClient(QStringLiteral("Items"), QStringLiteral("Id"));
    m_client.First();
    m_client.Edit();
    Field("Name")->SetAsString(QStringLiteral("changed"));
    m_client.Post();
    m_client.Append();
    Field("Code")->SetAsString(QStringLiteral("A"));
    m_client.Post();

    EXPECT_EQ(m_client.ApplyUpdates(0), 1);
    ASSERT_EQ(m_reconcileErrors.size(), 1);
    EXPECT_TRUE(m_reconcileErrors[0].contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)
                || m_reconcileErrors[0].contains(QLatin1String("duplicate"), Qt::CaseInsensitive))
        << m_reconcileErrors[0].toStdString();
    EXPECT_EQ(m_resolver->FailedStatement().text, QStringLiteral("INSERT INTO [Items] ([Code]) VALUES (:Code)"));
    EXPECT_EQ(Rows().value(0), QStringLiteral("1:A:Alpha")) << "the update before it was rolled back";
    EXPECT_EQ(m_client.ChangeCount(), 1) << "the edit is still pending, the failed insert cancelled";
}

TEST_F(SQLResolverTest, InsideACallersTransactionASavepointIsUsed)
{
    OpenClient(QStringLiteral("Items"), QStringLiteral("Id"));
    m_connection.BeginTransaction();
    m_connection.ExecuteDirect(QStringLiteral("INSERT INTO Items (Code) VALUES ('X')"));
    m_client.First();
    m_client.Delete();
    m_client.Append();
    Field("Code")->SetAsString(QStringLiteral("B"));
    m_client.Post();
    const int mark = Mark();
    EXPECT_EQ(m_client.ApplyUpdates(0), 1);
    EXPECT_TRUE(SentSince(mark).first().endsWith(QStringLiteral("SAVE TRANSACTION ") + TSQLResolver::SavepointName));
    EXPECT_EQ(SentSince(mark).last(), TSQLResolver::RollbackToSavepointSQL());
    EXPECT_TRUE(m_connection.InTransaction()) << "the caller's transaction goes on";
    m_connection.Commit();
    EXPECT_EQ(Rows().size(), 3) << "the caller's row is kept, the delete taken back";
}

TEST_F(SQLResolverTest, KeylessTablesRefuseUpdatesAndDeletes)
{
    OpenClient(QStringLiteral("Notes"));
    m_client.First();
    m_client.Edit();
    m_client.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("other"));
    m_client.Post();
    EXPECT_EQ(m_client.ApplyUpdates(0), 1);
    EXPECT_EQ(m_reconcileErrors.value(0),
              QStringLiteral("Table Notes has no key columns: its rows cannot be updated or deleted."));
    m_client.Delete();
    EXPECT_EQ(m_client.ApplyUpdates(0), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT Text FROM Notes")), QStringList{QStringLiteral("note")});
}

TEST_F(SQLResolverTest, ARowChangedElsewhereIsNotFound)
{
    OpenClient(QStringLiteral("Items"), QStringLiteral("Id"));
    m_connection.ExecuteDirect(QStringLiteral("DELETE FROM Items WHERE Id = 1"));
    m_client.First();
    m_client.Edit();
    Field("Name")->SetAsString(QStringLiteral("lost"));
    m_client.Post();
    EXPECT_EQ(m_client.ApplyUpdates(0), 1);
    EXPECT_EQ(m_reconcileErrors.value(0), QStringLiteral("Record not found or changed by another user"));
}

TEST_F(SQLResolverTest, ALostConnectionIsReportedAsNetworkErrorAndNothingIsWritten)
{
    OpenClient(QStringLiteral("Items"), QStringLiteral("Id"));
    m_client.Append();
    Field("Code")->SetAsString(QStringLiteral("N"));
    m_client.Post();
    SqliteFaults::Inject(m_file, {SqliteFaultKind::LostConnection, 1, 0, QStringLiteral("INSERT")});
    EXPECT_EQ(m_client.ApplyUpdates(0), 1);
    SqliteFaults::Clear(m_file);
    EXPECT_EQ(m_reconcileCodes.value(0), SqlErrors::NetworkError);
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(SQLResolverTest, AutoRefreshReadsTheAppliedRowsBackIntoTheClient)
{
    m_connection.ExecuteDirect(QStringLiteral(
        "CREATE TABLE Rooms (Id INTEGER PRIMARY KEY AUTOINCREMENT, Code VARCHAR(10), Status VARCHAR(10) DEFAULT 'vacant')"));
    m_connection.ExecuteDirect(QStringLiteral("INSERT INTO Rooms (Code, Status) VALUES ('101', 'dirty')"));
    OpenClient(QStringLiteral("Rooms"), QStringLiteral("Id"));
    m_provider.SetOptions({TProviderOption::poPropogateChanges, TProviderOption::poAutoRefresh});
    SqliteConnection otherUser(m_file);
    otherUser.Connect();
    otherUser.ExecuteDirect(QStringLiteral("UPDATE Rooms SET Status = 'clean' WHERE Id = 1"));

    m_client.First();
    m_client.Edit();
    Field("Code")->SetAsString(QStringLiteral("102"));
    m_client.Post();
    m_client.Append();
    Field("Id")->SetAsInteger(-1);
    Field("Code")->SetAsString(QStringLiteral("201"));
    m_client.Post();

    const int mark = Mark();
    EXPECT_EQ(m_client.ApplyUpdates(0), 0) << m_reconcileErrors.join(u'\n').toStdString();
    const QString readBack = QStringLiteral("SELECT [Id],[Code],[Status] FROM [Rooms] WHERE [Id]=:KEY_Id");
    EXPECT_EQ(SentSince(mark),
              (QStringList{QStringLiteral("BEGIN TRANSACTION"),
                           QStringLiteral("UPDATE [Rooms] SET [Code]=:Code WHERE [Id]=:OLD_Id"), readBack,
                           QStringLiteral("INSERT INTO [Rooms] ([Code]) VALUES (:Code)"),
                           QStringLiteral("SELECT @@IDENTITY"), readBack, QStringLiteral("COMMIT TRANSACTION")}));
    m_client.First();
    EXPECT_EQ(Field("Code")->AsString(), QStringLiteral("102"));
    EXPECT_EQ(Field("Status")->AsString(), QStringLiteral("clean")) << "the other user's change is shown";
    m_client.Last();
    EXPECT_EQ(Field("Id")->AsInteger(), 2);
    EXPECT_EQ(Field("Status")->AsString(), QStringLiteral("vacant")) << "the column's default is shown";
    EXPECT_EQ(m_client.ChangeCount(), 0);
}

TEST(SQLResolver, QuotesNamesAsIdentifiers)
{
    EXPECT_EQ(TSQLResolver::QuoteName(QStringLiteral("Items")), QStringLiteral("[Items]"));
    EXPECT_EQ(TSQLResolver::QuoteName(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
}

} // namespace
