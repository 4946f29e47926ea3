// The calls of the database's customer maintenance procedures, over stand-ins registered for
// one test each (the embedded database has none of them).
#include "CustomerFXTestFixture.h"

#include "platform/core/DateTime.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include <QHash>

namespace {

const QStringList MaintenanceProcedures{QStringLiteral("DeleteOldCustomers"), QStringLiteral("DeleteInvalidCustomers"),
                                        QStringLiteral("CopyAllotments"), QStringLiteral("CopyCustomerAttachments")};

class CustomerMaintenanceTest : public CustomerFXTestFixture
{
protected:
    // Customer 2 is marked as deleted and customer 3 has no last name, so the two clean-ups each
    // have exactly one row to remove, and a different one.
    CustomerMaintenanceTest()
    {
        Customer(1, TChosenType::ctGuest, QStringLiteral("LASTNAME, MARKASDELETED"), QStringLiteral("'Berg', 0"));
        Customer(2, TChosenType::ctGuest, QStringLiteral("LASTNAME, MARKASDELETED"), QStringLiteral("'Lind', 1"));
        Customer(3, TChosenType::ctGuest, QStringLiteral("LASTNAME"), QStringLiteral("NULL"));
        Customer(4, TChosenType::ctCompany, QStringLiteral("LASTNAME"), QStringLiteral("'Nordlys'"));
    }
    ~CustomerMaintenanceTest() override
    {
        for (const QString &name : MaintenanceProcedures)
            SqliteProcedures::Unregister(name);
    }

    // A stand-in that records its parameters, deletes the rows of ADelete and reports them in
    // a result row; with ARaise it raises after deleting.
    void StandIn(const QString &AName, const QStringList &AParameters, const QString &ADelete = QString(),
                 bool AResultRow = false, bool ARaise = false)
    {
        SqliteProcedures::Register(
            AName,
            [this, AName, AParameters, ADelete, AResultRow, ARaise](SqliteProcedureCall &call) {
                QStringList values;
                // Values are noted in the order of AParameters, each with its name, giving for
                // instance "DeleteOldCustomers(@DeletedFrom=10)".
                for (const QString &parameter : AParameters)
                    values << parameter + u'=' + call.Param(parameter).ToString();
                // Noted before the deletion and the error, so a call that raises is recorded too.
                m_calls << AName + u'(' + values.join(QStringLiteral(", ")) + u')';
                int64_t deleted = 0;
                if (!ADelete.isEmpty())
                    deleted = call.Execute(QStringLiteral("DELETE FROM Customer WHERE ") + ADelete);
                // Raised after the deletion, so that there is a change for the caller to roll
                // back.
                if (ARaise)
                    throw ESqlError(50000, QStringLiteral("42000"), QStringLiteral("The clean-up stopped."), true);
                // The three columns get different values so that a mix-up is noticed: one deleted
                // row gives Deleted 1 and TotalRowsAffected 6. TimeSpent is 90 seconds past 30
                // December 1899, the zero point of TDateTime.
                if (AResultRow)
                    call.Execute(QStringLiteral("SELECT CONVERT(int, :Deleted) AS Deleted, CONVERT(int, :Deleted) + 5 AS "
                                                "TotalRowsAffected, CONVERT(datetime, '1899-12-30 00:01:30', 120) AS "
                                                "TimeSpent"),
                                 {{QStringLiteral("Deleted"), Variant(deleted)}}, call.sink);
            },
            AParameters);
    }
    // Reads outside the state a test hands to the procedures, so it sees only what has been
    // committed.
    QStringList Customers() const { return Column(QStringLiteral("SELECT CustomerNumber FROM Customer ORDER BY 1")); }

    QStringList m_calls;
};

// What a call raises: the message, or "(no error)".
template<class TCall>
QString Raised(TCall ACall)
{
    return MessageOf(ACall);
}

TEST_F(CustomerMaintenanceTest, DeleteOldCustomersPassesTheProgramPartAndReadsTheRow)
{
    StandIn(QStringLiteral("DeleteOldCustomers"), {QStringLiteral("@DeletedFrom")}, QStringLiteral("MARKASDELETED = 1"),
            true);
    TXState state = TXState::Get(QStringLiteral("Caller"));
    // The program part travels as its number: ppKestrane arrives as 10.
    const TDeleteInfo info = TCustomerFX::DeleteOldCustomers(state, TProgramPart::ppKestrane);
    // Dropping the state with true commits. It must come before Customers(), which would otherwise
    // still list customer 2.
    TXState::Drop(state, true);
    EXPECT_EQ(m_calls, QStringList{"DeleteOldCustomers(@DeletedFrom=10)"});
    EXPECT_EQ(info.Deleted, 1);
    EXPECT_EQ(info.TotalRowsAffected, 6);
    EXPECT_EQ(info.TimeSpent, EncodeDateTime(1899, 12, 30, 0, 1, 30, 0));
    EXPECT_EQ(Customers(), (QStringList{"1", "3", "4"}));
}

TEST_F(CustomerMaintenanceTest, DeleteInvalidCustomersWithoutAStateCommitsWhatTheProcedureDid)
{
    StandIn(QStringLiteral("DeleteInvalidCustomers"), {}, QStringLiteral("LASTNAME IS NULL"), true);
    // An empty state makes the method work in a transaction of its own and commit it; customer 3
    // is gone without any further call.
    const TDeleteInfo info = TCustomerFX::DeleteInvalidCustomers(TXState());
    EXPECT_EQ(m_calls, QStringList{"DeleteInvalidCustomers()"});
    EXPECT_EQ(info.Deleted, 1);
    EXPECT_EQ(info.TotalRowsAffected, 6);
    EXPECT_EQ(info.TimeSpent, EncodeDateTime(1899, 12, 30, 0, 1, 30, 0));
    EXPECT_EQ(Customers(), (QStringList{"1", "2", "4"}));
}

TEST_F(CustomerMaintenanceTest, DeleteInvalidCustomersRollsBackWhenTheProcedureRaises)
{
    // The condition matches all four customers, so the unchanged list at the end can only come
    // from a rollback.
    StandIn(QStringLiteral("DeleteInvalidCustomers"), {}, QStringLiteral("CustomerNumber > 0"), true, true);
    EXPECT_TRUE(Raised([] { TCustomerFX::DeleteInvalidCustomers(TXState()); }).contains(QStringLiteral("The clean-up stopped.")));
    EXPECT_EQ(m_calls, QStringList{"DeleteInvalidCustomers()"});
    EXPECT_EQ(Customers(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(CustomerMaintenanceTest, DeleteInvalidCustomersOnAGivenStateLeavesCommittingToTheCaller)
{
    StandIn(QStringLiteral("DeleteInvalidCustomers"), {}, QStringLiteral("LASTNAME IS NULL"), true);
    TXState state = TXState::Get(QStringLiteral("Caller"));
    EXPECT_EQ(TCustomerFX::DeleteInvalidCustomers(state).Deleted, 1);
    // On a state from outside, the method leaves the transaction open even after success; ending
    // it is the caller's duty.
    EXPECT_TRUE(state->InTransaction());
    EXPECT_EQ(Customers(), (QStringList{"1", "2", "3", "4"})) << "not committed here";
    // Dropping with false rolls back, so customer 3 remains for good.
    TXState::Drop(state, false);
    EXPECT_EQ(Customers(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(CustomerMaintenanceTest, DeleteInvalidCustomersWithoutTheProcedureAnswersZeros)
{
    const TDeleteInfo info = TCustomerFX::DeleteInvalidCustomers(TXState());
    EXPECT_EQ(info.Deleted, 0);
    EXPECT_EQ(info.TotalRowsAffected, 0);
    EXPECT_EQ(info.TimeSpent, TDateTime());
    EXPECT_EQ(Customers(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(CustomerMaintenanceTest, CopiesPassTheirParameters)
{
    StandIn(QStringLiteral("CopyAllotments"),
            {QStringLiteral("@BaseCustomer"), QStringLiteral("@TargetCustomer"), QStringLiteral("@HotelNumber")});
    StandIn(QStringLiteral("CopyCustomerAttachments"),
            {QStringLiteral("@FromCustomerNumber"), QStringLiteral("@ToCustomerNumber")});
    TXState state = TXState::Get(QStringLiteral("Caller"));
    // Base 1, target 4 and hotel 2 are all different, and the attachments go the other way, from 4
    // to 1, so swapped arguments would be seen.
    TCustomerFX::CopyAllotments(state, 1, 4, 2);
    TCustomerFX::CopyAttachments(state, 4, 1);
    TXState::Drop(state, true);
    EXPECT_EQ(m_calls, (QStringList{"CopyAllotments(@BaseCustomer=1, @TargetCustomer=4, @HotelNumber=2)",
                                    "CopyCustomerAttachments(@FromCustomerNumber=4, @ToCustomerNumber=1)"}));
}

TEST_F(CustomerMaintenanceTest, AMissingProcedureFailsWithTheDatabasesError)
{
    TXState state = TXState::Get(QStringLiteral("Caller"));
    // Opened: the database's error 2812 as it is.
    try {
        // This procedure is opened for its result row, and the ESqlError arrives unchanged with
        // its native number. The copy procedures return no rows and are executed, which puts a
        // prefix before the message.
        TCustomerFX::DeleteOldCustomers(state, TProgramPart::ppReception);
        ADD_FAILURE() << "no procedure";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 2812);
        EXPECT_EQ(e.Message(), QStringLiteral("Could not find stored procedure 'dbo.DeleteOldCustomers'."));
    }
    // Executed: the database's error in the text of the call's failure.
    const struct
    {
        QString procedure;
        std::function<void()> call;
    } cases[] = {
        {"CopyAllotments", [state] { TCustomerFX::CopyAllotments(state, 1, 4, 2); }},
        {"CopyCustomerAttachments", [state] { TCustomerFX::CopyAttachments(state, 1, 4); }},
    };
    // Only the start of the message is compared, so text that follows the procedure's name does
    // not matter.
    for (const auto &c : cases)
        EXPECT_TRUE(Raised(c.call).startsWith(QStringLiteral("TExtStoredProc.ExecProc SQL Exception: Could not find stored "
                                                            "procedure 'dbo.%1'.")
                                                  .arg(c.procedure)))
            << qPrintable(c.procedure);
    // The state has been through three failed calls and is rolled back; the customers must be as
    // the constructor left them.
    TXState::Drop(state, false);
    EXPECT_EQ(Customers(), (QStringList{"1", "2", "3", "4"}));
}

} // namespace
