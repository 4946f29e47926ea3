/*
 * Exercises number series kept as counters in IdentityFields: drawing the next number, creating
 * and raising counters, reading them back, and the wording of failures. A test usually writes its
 * counters straight into the table with Counter, calls TIdentityFX, and then compares the table
 * through Counters or the statements in a connection's trace. Draws run on a TXState: dropping it
 * with true keeps the work of its transaction and dropping it with false undoes it, while an empty
 * TXState lets the draw commit by itself. The last fixture replaces the embedded database with a
 * recording driver, so the text of a statement is compared instead of its effect.
 */
#include "business/IdentityFX.h"
#include "business/HotelSetupTX.h"

#include "framework/Context.h"
#include "framework/DbAdaptDBX.h"

#include "platform/core/Clock.h"
#include "platform/sql/recording/RecordingConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"
#include "platform/sql/sqlite/SqliteSchemaRoutines.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Fixture for the tests on the embedded database. It stops the clock at a known moment, so dates
// that reach the SQL can be compared as fixed text.
class IdentityFXTest : public TestDatabaseFixture
{
protected:
    IdentityFXTest()
        : TestDatabaseFixture({QStringLiteral("IdentityFields"), QStringLiteral("IdentityInvoice"), QStringLiteral("Customer")})
    {
    }

    ~IdentityFXTest() override
    {
        // Faults are registered under the database file's name, outside this object, so a test
        // that ends before its own Clear would otherwise leave one behind.
        SqliteFaults::Clear(m_database.DatabaseFile());
        // The procedure of the schema, should a test have replaced it.
        for (const SqliteSchemaRoutines::Procedure &procedure : SqliteSchemaRoutines::Procedures())
            SqliteProcedures::Register(procedure.name, procedure.procedure, procedure.parameters);
    }

    // Inserts a counter without going through TIdentityFX. AValue is the last number handed out,
    // so a counter at 10 gives 11 on the next draw with a step of 1. The default change date lies
    // before the test clock's day, which lets a test tell a counter that was touched later from
    // one that was not.
    void Counter(const char *AKey, int AHotel, int ADepartment, int AValue, const char *AChangeDate = "2026-01-01")
    {
        m_database.Execute(QStringLiteral("INSERT INTO IdentityFields (DBTableName, HotelCustomerNumber, FkDepartment, ChangeDate, "
                                          "IdentityField) VALUES ('%1', %2, %3, '%4', %5)")
                               .arg(QString::fromUtf8(AKey))
                               .arg(AHotel)
                               .arg(ADepartment)
                               .arg(QString::fromUtf8(AChangeDate))
                               .arg(AValue));
    }

    // Gives each counter as key/hotel/department/value, for example CUSTOMERIDENTITY/70/-1/40.
    // ChangeDate is the last sort key, so two counters of the same series, hotel and department
    // come out oldest first.
    QStringList Counters() const
    {
        return m_database.Column(QStringLiteral(
            "SELECT DBTableName + '/' + CONVERT(VARCHAR(12), HotelCustomerNumber) + '/' + CONVERT(VARCHAR(12), FkDepartment) + '/' "
            "+ CONVERT(VARCHAR(12), IdentityField) FROM IdentityFields ORDER BY DBTableName, HotelCustomerNumber, FkDepartment, ChangeDate"));
    }

    // The statements a state's connection sent since `from`, with their parameters.
    static QStringList SentSince(TXState AState, qsizetype from)
    {
        QStringList sent;
        const auto entries = AState->SQLConnection()->Trace().Entries();
        // The caller takes the trace length before the call under test and passes it as the start,
        // so earlier statements on the same connection stay out. If nothing was sent, the list is
        // empty.
        for (qsizetype i = from; i < entries.size(); ++i)
            sent << entries[i].ToString();
        return sent;
    }

    // Turns the outcome of a call into text. A call that unexpectedly succeeds gives a marker that
    // matches no expected message, so the comparison fails; an exception of a type other than
    // Exception is not caught here and reaches the test framework.
    static QString MessageOf(const std::function<void()> &ACall)
    {
        try {
            ACall();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }

    // Stands still at 14 March 2026, 09:26:53 UTC, until a test calls Advance. This is where the
    // 20260314 in the expected statements comes from when a test passes no date of its own.
    TManualClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone::utc())};
    // Must stay declared after m_clock: members are built in this order and destroyed in reverse,
    // so the clock exists for as long as it is installed.
    TScopedClock m_scopedClock{m_clock};
};

// The key is the text by which a counter is found in DBTableName, so a changed spelling would cut
// a series off from its stored counter. The list is compared in order as well as in content.
TEST_F(IdentityFXTest, TheSeriesKeys)
{
    const QStringList expected = {
        "ALLOTMENTIDENTITY", "BILLIDENTITY", "CANCELLATIONIDENTITY", "CONFERENCEROOMSIDENTITY",
        "CONFERENCEROOMTABLESIDENTITY", "CONFERENCEROOMTYPESIDENTITY", "CUSTOMERIDENTITY", "GLOBALTRANSACTIONIDENTITY",
        "INVOICEIDENTITY", "PACKETIDENTITY", "PACKETITEMIDENTITY", "PERSONELIDENTITY", "PRODUCTSIDENTITY",
        "PRODUCTWARELINKIDENTITY", "RESERVATIONADDRESSIDENTITY", "RESERVATIONIDENTITY", "RESERVATIONROOMLINEIDENTITY",
        "ROOMSIDENTITY", "SMSIMPORTIDENTITY", "YIELDIDENTITY", "SIDEHOUSEIDENTITY", "GIFTCERTIFICATEIDENTITY",
        "CASHBOXREPORTPRINTIDENTITY", "Interface.CreditCard.SeqNo", "COURSECERTIFICATEIDENTITY", "CAMPAIGNCODEIDENTITY",
        "PROJECTCODEIDENTITY", "TEXTMESSAGEIDENTITY", "OTAREQUESTORIDENTITY", "NOTESIDENTITY", "OTALOGIDENTITY",
        "OTAALIASIDENTITY", "HALLSTATUSTYPEIDENTITY", "WAREGROUPIDENTITY", "RATELEVELIDENTITY", "RATELEVELCHANNELIDENTITY",
        "CASHBOXREPORTPRINTCOPYIDENTITY", "CASHBOXXREPORTPRINTIDENTITY", "ROOMTYPEDIFFERENTIALIDENTITY",
        "ROOMTYPEDIFFEITEMIDENTITY", "PRODUCTPRICEBASEIDENTITY", "ROOMTYPEDIFUPDATELOGIDENTITY", "OTAECHOTOKENIDENTITY",
        "PREBILLIDENTITY", "CASHIDENTITY", "RATELEVELINVRULEIDENTITY", "CONTACTPERSONIDENTITY"};
    ASSERT_EQ(IdentityTypeCount, 47);
    QStringList keys;
    for (const QString &key : IdentityTypeKeys)
        keys << key;
    EXPECT_EQ(keys, expected);
    // These two lookups tie enum values to their keys, one from the middle of the list and the
    // last one, so a shift between the enum and the list shows up.
    EXPECT_EQ(IdentityTypeKey(TIdentityType::idtCreditCard), "Interface.CreditCard.SeqNo");
    EXPECT_EQ(IdentityTypeKey(TIdentityType::idtContactPerson), "CONTACTPERSONIDENTITY");
}

// Four series are drawn by calling the procedure directly, the others by a batch of SQL that
// declares its own variable for the result. Both ways must give the same number and carry the same
// department and date.
TEST_F(IdentityFXTest, TheProcedureFormForBillsInvoicesPrebillsAndCashTheBatchForTheRest)
{
    const struct {
        TIdentityType type;
        bool procedure;
    } cases[] = {
        {TIdentityType::idtBill, true},       {TIdentityType::idtInvoice, true}, {TIdentityType::idtPrebill, true},
        {TIdentityType::idtCash, true},       {TIdentityType::idtCustomer, false}, {TIdentityType::idtAllotment, false},
        {TIdentityType::idtCreditCard, false}, {TIdentityType::idtContactPerson, false},
    };
    // Every case has its own counter at 10, so each draw must give 11; two cases sharing a counter
    // would give 12 on the second.
    for (const auto &c : cases)
        Counter(IdentityTypeKey(c.type).toUtf8().constData(), 7, -1, 10);
    TXState state = TXState::Get(QStringLiteral("Draws"));
    for (const auto &c : cases) {
        SCOPED_TRACE(IdentityTypeKey(c.type).toStdString());
        // One state serves all the cases, so the trace keeps growing and the start has to be taken
        // anew for each draw.
        const qsizetype before = state->SQLConnection()->Trace().Entries().size();
        EXPECT_EQ(TIdentityFX::GetNext(c.type, 1, 7, -1, EncodeDate(2026, 3, 14), state), 11);
        const QString sent = SentSince(state, before).join(u'\n');
        if (c.procedure) {
            EXPECT_TRUE(sent.contains(QStringLiteral("EXEC GetNextNumber"))) << sent.toStdString();
            // The department travels differently in the two forms: as a procedure parameter here,
            // and as LoginPkDepartment in the text of the batch below.
            EXPECT_TRUE(sent.contains(QStringLiteral("@PkDepartment=-1"))) << sent.toStdString();
        } else {
            EXPECT_TRUE(sent.contains(QStringLiteral("/*TIdentityFX.GetNextNumber*/DECLARE @Identity INT"))) << sent.toStdString();
            EXPECT_TRUE(sent.contains(QStringLiteral("LoginPkDepartment=-1"))) << sent.toStdString();
        }
        EXPECT_TRUE(sent.contains(QStringLiteral("20260314"))) << sent.toStdString();
    }
    TXState::Drop(state, true);
}

TEST_F(IdentityFXTest, AChangeDateOfZeroIsSentAsTheFirstOfJanuary1900)
{
    Counter("BILLIDENTITY", 7, -1, 10);
    Counter("CUSTOMERIDENTITY", 7, -1, 10);
    TXState state = TXState::Get(QStringLiteral("Draws"));
    // One type for each form of the draw, since the procedure call and the batch both have to
    // carry the replaced date.
    for (TIdentityType type : {TIdentityType::idtBill, TIdentityType::idtCustomer}) {
        const qsizetype before = state->SQLConnection()->Trace().Entries().size();
        TIdentityFX::GetNext(type, 1, 7, -1, TDateTime(), state);
        EXPECT_TRUE(SentSince(state, before).join(u'\n').contains(QStringLiteral("19000101")));
    }
    TXState::Drop(state, true);
    // A date below zero ends at the same lower bound as zero. Later dates are written as year,
    // month and day without separators, so 31 December 2026 becomes 20261231.
    EXPECT_EQ(TIdentityFX::ChangeDateText(TDateTime(-3)), "19000101");
    EXPECT_EQ(TIdentityFX::ChangeDateText(EncodeDate(2026, 12, 31)), "20261231");
}

// Runs the same steps for one series of each form: a draw that is undone, the same draw kept, and
// then a draw without a state.
TEST_F(IdentityFXTest, ADrawOnACallersStateGoesWithItsTransaction)
{
    Counter("CUSTOMERIDENTITY", 7, -1, 1);
    Counter("BILLIDENTITY", 7, -1, 1);
    for (TIdentityType type : {TIdentityType::idtCustomer, TIdentityType::idtBill}) {
        SCOPED_TRACE(IdentityTypeKey(type).toStdString());
        TXState state = TXState::Get(QStringLiteral("Undone"));
        EXPECT_EQ(TIdentityFX::GetNext(type, 1, 7, -1, Now(), state), 2);
        // Undoing the transaction puts the counter back from 2 to 1, so the number 2 is free again
        // and the next draw hands it out a second time.
        TXState::Drop(state, false);
        EXPECT_EQ(TIdentityFX::GetIdentity(type, 7, TXState()), 1);

        state = TXState::Get(QStringLiteral("Kept"));
        EXPECT_EQ(TIdentityFX::GetNext(type, 1, 7, -1, Now(), state), 2);
        TXState::Drop(state, true);
        EXPECT_EQ(TIdentityFX::GetIdentity(type, 7, TXState()), 2);
    }
    // Without a state the draw commits at once, on the reserved state.
    EXPECT_EQ(TIdentityFX::GetNext(TIdentityType::idtCustomer, 5, 7, -1, Now(), TXState()), 7);
    // The kept draw left the counter at 2, so a step of 5 gives 7. The number returned is the new
    // value of the counter, that is, the last of the five numbers taken.
    EXPECT_EQ(TIdentityFX::GetIdentity(TIdentityType::idtCustomer, 7, TXState()), 7);
    EXPECT_EQ(TIdentityFX::GetNext(TIdentityType::idtBill, 5, 7, -1, Now(), TXState()), 7);
    EXPECT_EQ(TIdentityFX::GetIdentity(TIdentityType::idtBill, 7, TXState()), 7);
}

TEST_F(IdentityFXTest, TheDrawingInstancesLiveUnderTheNexusBoundToNoStateBetweenDraws)
{
    Counter("CUSTOMERIDENTITY", 7, -1, 1);
    TXState state = TXState::Get(QStringLiteral("Draws"));
    // One draw on a caller's state and one without a state, so that both of the instances looked
    // up below have been used.
    TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, 7, -1, Now(), state);
    TXState::Drop(state, true);
    TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, 7, -1, Now(), TXState());
    for (const QString &name : {TIdentityFX::GetNextName, TIdentityFX::GetNextReservedName}) {
        SCOPED_TRACE(name.toStdString());
        auto *instance = dynamic_cast<TIdentityFX *>(GetNexus()->FindComponent(name));
        // The cast gives null both for a missing component and for one of another type. The test
        // has to stop here then, because the pointer is used in the lines that follow.
        ASSERT_NE(instance, nullptr);
        EXPECT_FALSE(instance->ReconnectEnabled());
        EXPECT_FALSE(instance->NextSP()->ReconnectEnabled());
        // The instance outlives the state it drew on, which was dropped above, so a binding left
        // in place would point at a state that is gone.
        EXPECT_FALSE(instance->State());
        EXPECT_FALSE(instance->NextSP()->State());
        EXPECT_FALSE(instance->Active());
    }
    // The pool (and every state) goes at the end of each test; the instances stay under the
    // nexus and are used again by the next test, which AddressSanitizer watches.
}

TEST_F(IdentityFXTest, GetNextAutoCreateCreatesTheSeriesOutsideTheCallersTransaction)
{
    TXState state = TXState::Get(QStringLiteral("Caller"));
    // No counter exists yet, so one is created with the value 1 and the first number handed out is
    // 2. The second call finds that counter and goes on to 3.
    EXPECT_EQ(TIdentityFX::GetNextAutoCreate(TIdentityType::idtProjectCode, 7, state), 2);
    EXPECT_EQ(TIdentityFX::GetNextAutoCreate(TIdentityType::idtProjectCode, 7, state), 3);
    TXState::Drop(state, false);
    // Dropping the caller's state undoes both draws, which takes the value from 3 back to 1, but
    // the row itself stays.
    EXPECT_EQ(Counters(), QStringList{"PROJECTCODEIDENTITY/7/-1/1"});
    EXPECT_TRUE(TIdentityFX::IdentityExists(TIdentityType::idtProjectCode, 7));
    EXPECT_FALSE(TIdentityFX::IdentityExists(TIdentityType::idtProjectCode, 8));
}

TEST_F(IdentityFXTest, TwoTerminalsCreatingOneSeriesAtOnceHandOutNoNumberTwice)
{
    // Both check, then both create: two counters, a second apart.
    EXPECT_FALSE(TIdentityFX::IdentityExists(TIdentityType::idtOTAAlias, 7));
    // The second check stands for the other terminal: both have seen the series missing before
    // either creates it, and that is how two counters come about.
    EXPECT_FALSE(TIdentityFX::IdentityExists(TIdentityType::idtOTAAlias, 7));
    TIdentityFX::CreateIdentity(TIdentityType::idtOTAAlias, 7, 1, TXState());
    // Moves the clock on by 1000 milliseconds, so the two counters differ in ChangeDate and one of
    // them is the later.
    m_clock.Advance(1000);
    TIdentityFX::CreateIdentity(TIdentityType::idtOTAAlias, 7, 1, TXState());
    EXPECT_EQ(Counters().size(), 2);
    QList<int32_t> numbers;
    // With false as the last argument the state keeps no transaction open across its draws. The
    // two states can therefore take turns on one thread; with open transactions the second would
    // be refused while the first holds the counters.
    TXState first = TXState::Get(QStringLiteral("Terminal1"), TXState(), false);
    TXState second = TXState::Get(QStringLiteral("Terminal2"), TXState(), false);
    for (int i = 0; i < 3; ++i) {
        numbers << TIdentityFX::GetNext(TIdentityType::idtOTAAlias, 1, 7, -1, Now(), first);
        numbers << TIdentityFX::GetNext(TIdentityType::idtOTAAlias, 1, 7, -1, Now(), second);
    }
    TXState::Drop(first, true);
    TXState::Drop(second, true);
    // Both terminals draw from the later counter, which goes from 1 to 7 in six steps, while the
    // older one stays at 1. If each terminal used its own counter, the numbers 2, 3 and 4 would
    // come out twice.
    EXPECT_EQ(numbers, QList<int32_t>({2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Counters(), QStringList({"OTAALIASIDENTITY/7/-1/1", "OTAALIASIDENTITY/7/-1/7"}));
}

TEST_F(IdentityFXTest, GetIdentityAndSelectIdentity)
{
    // Reading a counter that does not exist gives 0 and no error, unlike a draw, which fails.
    EXPECT_EQ(TIdentityFX::GetIdentity(TIdentityType::idtReservation, 7, TXState()), 0);
    Counter("RESERVATIONIDENTITY", 7, -1, 120);
    EXPECT_EQ(TIdentityFX::GetIdentity(TIdentityType::idtReservation, 7, TXState()), 120);

    // This customer has the number 70 and the hotel number 7. The counters below are stored under
    // one or the other, and both lead to its name in the result.
    m_database.Execute(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, HotelNumber, LastName, "
                                      "LocalHotel, MarkAsDeleted) VALUES (70, 7, 7, 'Harbour Hotel', 0, 0)"));
    Counter("GIFTCERTIFICATEIDENTITY", 70, -1, 5);
    // The bill counter goes into IdentityInvoice and the others into IdentityFields; the query has
    // to bring the rows of both tables together in one list ordered by key.
    m_database.Execute(QStringLiteral("INSERT INTO IdentityInvoice (DBTableName, HotelCustomerNumber, FkDepartment, IdentityField) "
                                      "VALUES ('BILLIDENTITY', 70, -1, 900)"));
    TIdentityFX query;
    query.SelectIdentity();
    query.Open();
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << QStringLiteral("%1 %2 %3").arg(query.Fields(0)->AsString(), query.Fields(1)->AsString(), query.Fields(2)->AsString());
    EXPECT_EQ(rows, QStringList({"BILLIDENTITY 900 Harbour Hotel", "GIFTCERTIFICATEIDENTITY 5 Harbour Hotel",
                                 "RESERVATIONIDENTITY 120 Harbour Hotel"}));
}

TEST_F(IdentityFXTest, CreateOrUpdateIdentityCreatesOrRaisesTheCounters)
{
    // Three starting points for a start value of 200 in hotel 70: one counter above it, one below
    // it in a department, and one of another hotel that must not change.
    Counter("Interface.CreditCard.SeqNo", 70, -1, 300);
    Counter("Interface.CreditCard.SeqNo", 70, 4, 100);
    Counter("Interface.CreditCard.SeqNo", 71, -1, 100);
    // Counter writes 2026-01-01 as the date, which lies before the limit used here, so 'now' marks
    // a row that the call has updated. The order matches that of Counters, so the two lists can be
    // read side by side.
    const auto dates = [this] {
        return m_database.Column(QStringLiteral("SELECT CASE WHEN ChangeDate > '2026-03-01' THEN 'now' ELSE 'old' END FROM IdentityFields "
                                                "ORDER BY DBTableName, HotelCustomerNumber, FkDepartment"));
    };
    // A lower start keeps the values and updates the dates of every counter of the series and hotel.
    TIdentityFX::CreateOrUpdateIdentity(TIdentityType::idtCreditCard, 200, 70, TXState());
    // Each counter keeps the larger of its own value and the start: 300 stays against 200, and 100
    // in department 4 rises to 200.
    EXPECT_EQ(Counters(), QStringList({"Interface.CreditCard.SeqNo/70/-1/300", "Interface.CreditCard.SeqNo/70/4/200",
                                       "Interface.CreditCard.SeqNo/71/-1/100"}));
    EXPECT_EQ(dates(), QStringList({"now", "now", "old"}));
    // A higher one raises them.
    TIdentityFX::CreateOrUpdateIdentity(TIdentityType::idtCreditCard, 500, 70, TXState());
    EXPECT_EQ(Counters(), QStringList({"Interface.CreditCard.SeqNo/70/-1/500", "Interface.CreditCard.SeqNo/70/4/500",
                                       "Interface.CreditCard.SeqNo/71/-1/100"}));
    // A missing counter is created, in the caller's transaction.
    TXState state = TXState::Get(QStringLiteral("Series"));
    TIdentityFX::CreateOrUpdateIdentity(TIdentityType::idtCustomer, 40, 70, state);
    TXState::Drop(state, false);
    // Still the three counters from the beginning, since the new one went with the dropped
    // transaction.
    EXPECT_EQ(Counters().size(), 3);
    state = TXState::Get(QStringLiteral("Series"));
    TIdentityFX::CreateOrUpdateIdentity(TIdentityType::idtCustomer, 40, 70, state);
    TXState::Drop(state, true);
    // A created counter holds the start value itself and has the department -1, so the first
    // number drawn from it with a step of 1 would be 41.
    EXPECT_TRUE(Counters().contains(QStringLiteral("CUSTOMERIDENTITY/70/-1/40"))) << Counters().join(u' ').toStdString();
}

// Settings kept in memory, the installation's only.
class TSeriesSettings : public IHotelSetupService
{
public:
    // The hotel and the options are ignored, and a setting that no test has filled in reads as an
    // empty string.
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override { return Values.value(ASetting); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override { return false; }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return EncodeDate(2026, 3, 14); }
    TDateTime SystemDateTime() override { return EncodeDate(2026, 3, 14); }
    void SystemDateReload() override {}

    // Tests write here directly. Nothing is cached, so a change counts from the next read.
    QMap<TSetting, QString> Values;
};

TEST_F(IdentityFXTest, SeriesCSVListsTheBillSeriesDepartmentsReadOnce)
{
    TSeriesSettings settings;
    THotelSetupTX::SetService(&settings);
    // The list that was read is kept in a component under the nexus, which outlives a test.
    // Deleting the component makes the next call read the counters again; deleting null does
    // nothing, so this also works before the first read.
    const auto forget = [] { delete GetNexus()->FindComponent(TIdentityFX::SeriesCSVName); };
    forget();
    // Of these six counters only departments 3 and 12 belong in the list. Departments -1 and 0 are
    // left out, and so are 8, whose key differs in case, and 5, which belongs to the invoice
    // series.
    Counter("BILLIDENTITY", 70, 3, 10);
    Counter("BILLIDENTITY", 70, -1, 10);
    Counter("BILLIDENTITY", 71, 12, 10);
    Counter("BILLIDENTITY", 71, 0, 10);
    Counter("billidentity", 71, 8, 10);
    Counter("INVOICEIDENTITY", 70, 5, 10);

    const struct
    {
        const char *type;
        const char *separate;
        const char *expected;
    } cases[] = {{"4", "1", "3,12"}, {"0", "True", "3,12"}, {"7", "1", ""}, {"4", "0", ""}, {"4", "", ""}};
    // The list is given only when departments keep separate economies and the booking type allows
    // it: 4 and 0 do, 7 does not. Both "1" and "True" switch the separation on, while "0" and an
    // empty value leave it off.
    for (const auto &c : cases) {
        settings.Values[TSetting::hsCentralBookingType] = QString::fromLatin1(c.type);
        settings.Values[TSetting::hsSeparateEconomyByStaffDep] = QString::fromLatin1(c.separate);
        // The customer series is asked for, yet the departments come from the bill series.
        EXPECT_EQ(TIdentityFX::SeriesCSV(TIdentityType::idtCustomer), QString::fromLatin1(c.expected))
            << c.type << " " << c.separate;
    }

    // Read once: a later counter is not seen, and no statement is sent again.
    settings.Values[TSetting::hsCentralBookingType] = QStringLiteral("4");
    settings.Values[TSetting::hsSeparateEconomyByStaffDep] = QStringLiteral("1");
    Counter("BILLIDENTITY", 70, 20, 10);
    // The trace length of the default state before the call; an unchanged length afterwards proves
    // that the kept list was used.
    const qsizetype sent = TXState::GetDefaultState()->SQLConnection()->Trace().Entries().size();
    EXPECT_EQ(TIdentityFX::SeriesCSV(TIdentityType::idtBill), "3,12");
    EXPECT_EQ(TXState::GetDefaultState()->SQLConnection()->Trace().Entries().size(), sent);
    ASSERT_NE(GetNexus()->FindComponent(TIdentityFX::SeriesCSVName), nullptr);
    forget();
    // With the component gone the counters are read again, and department 20 now appears.
    EXPECT_EQ(TIdentityFX::SeriesCSV(TIdentityType::idtBill), "3,12,20");
    // Leaves no list behind that was read from this test's counters.
    forget();
    // The settings object is local to this test, so it has to be uninstalled before it goes out of
    // scope.
    THotelSetupTX::SetService(nullptr);
}

// A failed draw opens its message with the key, hotel and department, ended by a carriage return,
// and the cause follows. Callers and tests can thus tell which series failed whatever the cause
// was.
TEST_F(IdentityFXTest, DrawFailuresComeInTheGetNextFormat)
{
    // A missing counter: the procedure's error names the key and the hotel.
    EXPECT_TRUE(MessageOf([] { TIdentityFX::GetNext(TIdentityType::idtBill, 1, 12, 3, Now(), TXState()); })
                    .startsWith(QStringLiteral("TIdentityFX.GetNext (Table=BILLIDENTITY;Hcn=12;PkDep=3)\r")));
    EXPECT_TRUE(MessageOf([] { TIdentityFX::GetNext(TIdentityType::idtBill, 1, 12, 3, Now(), TXState()); })
                    .contains(QStringLiteral("the number series 'BILLIDENTITY' of hotel 12 does not exist")));

    // A procedure that answers 0: the batch form refuses it, the procedure form returns it.
    SqliteProcedures::Register(
        QStringLiteral("GetNextNumber"), [](SqliteProcedureCall &call) { call.SetParam(QStringLiteral("@Identity"), 0); },
        {QStringLiteral("@TableName"), QStringLiteral("@Increase"), QStringLiteral("@Identity OUTPUT"),
         QStringLiteral("@HotelCustomerNumber"), QStringLiteral("@PkDepartment"), QStringLiteral("@AChangeDate")});
    // The batch runs the same procedure, so the replacement reaches it too. A result below 1
    // counts as a failure there, and the text of the batch is added to the message. No counter is
    // needed, as the replacement touches no table.
    const QString zero = MessageOf([] { TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, 7, -1, Now(), TXState()); });
    EXPECT_TRUE(zero.startsWith(QStringLiteral("TIdentityFX.GetNext (Table=CUSTOMERIDENTITY;Hcn=7;PkDep=-1)\r"
                                               "TIdentityFX.GetNextNumber: Result is less than 1 (0)!\r\r/*TIdentityFX.GetNextNumber*/"
                                               "DECLARE @Identity INT")))
        << zero.toStdString();
    // The procedure form hands the 0 on without an error, so a caller drawing a bill number can
    // receive it.
    EXPECT_EQ(TIdentityFX::GetNext(TIdentityType::idtBill, 1, 7, -1, Now(), TXState()), 0);
}

TEST_F(IdentityFXTest, ALostConnectionFailsTheDrawWithoutASecondDraw)
{
    Counter("CUSTOMERIDENTITY", 7, -1, 1);
    Counter("BILLIDENTITY", 7, -1, 1);
    // No transaction is held on this state, so the two draws below stay at 2 even though the state
    // is dropped with false. That 2 is the value the final check expects.
    TXState state = TXState::Get(QStringLiteral("Draws"), TXState(), false);
    // Both forms prepared once, then the connection breaks.
    TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, 7, -1, Now(), state);
    TIdentityFX::GetNext(TIdentityType::idtBill, 1, 7, -1, Now(), state);
    TXState::Drop(state, false);
    // The batch form reports the broken connection as a failed open and lists its parameters; the
    // procedure form passes on the network error itself.
    const struct {
        TIdentityType type;
        const char *contains;
    } cases[] = {
        {TIdentityType::idtCustomer, "TIdentityFX.GetNextNumber: Open failed!\r\rTableName = CUSTOMERIDENTITY\r\rIncrease = 1"},
        {TIdentityType::idtBill, "General network error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contains);
        state = TXState::Get(QStringLiteral("Draws"), TXState(), false);
        // The fault is tied to statements that contain GetNextNumber, a text found in both forms,
        // so it strikes the draw and not some other statement on the connection.
        SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, 1, 0, QStringLiteral("GetNextNumber")});
        const QString message = MessageOf([&] { TIdentityFX::GetNext(c.type, 1, 7, -1, Now(), state); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("TIdentityFX.GetNext (Table=%1;Hcn=7;PkDep=-1)\r").arg(IdentityTypeKey(c.type))))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.contains))) << message.toStdString();
        // Removes the fault before the state is dropped and the next case begins, so neither can
        // run into it.
        SqliteFaults::Clear(m_database.DatabaseFile());
        TXState::Drop(state, false);
    }
    // No draw went through, and none twice.
    EXPECT_EQ(Counters(), QStringList({"BILLIDENTITY/7/-1/2", "CUSTOMERIDENTITY/7/-1/2"}));
}

TEST_F(IdentityFXTest, NightAuditDrawsWithoutADepartment)
{
    Counter("INVOICEIDENTITY", 7, -1, 40);
    // A second counter for department 3, which would be the wrong one to draw from. It has to stay
    // at 90 while the counter with department -1 goes from 40 by 2 to 42.
    Counter("INVOICEIDENTITY", 7, 3, 90);
    TXState state = TXState::Get(QStringLiteral("NightAudit"));
    EXPECT_EQ(TIdentityFX::NightAuditGetNextNumber(state, TIdentityType::idtInvoice, 2, 7), 42);
    // Read while the state still exists, and before ending its transaction can add anything to the
    // trace.
    const QString sent = state->SQLConnection()->Trace().Last().ToString();
    TXState::Drop(state, true);
    EXPECT_TRUE(sent.contains(QStringLiteral("20260314"))) << sent.toStdString();
    // The department is left out of the call (the procedure's default), never passed as NULL.
    EXPECT_TRUE(sent.startsWith(QStringLiteral("EXEC GetNextNumber\r\nParams: @TableName='INVOICEIDENTITY'; @Increase=2; "
                                               "@HotelCustomerNumber=7; @AChangeDate='20260314'")))
        << sent.toStdString();
    EXPECT_FALSE(sent.contains(QStringLiteral("PkDepartment"))) << sent.toStdString();
    EXPECT_EQ(Counters(), QStringList({"INVOICEIDENTITY/7/-1/42", "INVOICEIDENTITY/7/3/90"}));
}

} // namespace

namespace {

TEST_F(IdentityFXTest, ADrawInACallersTransactionHoldsTheCountersUntilItEnds)
{
    Counter("CUSTOMERIDENTITY", 7, -1, 1);
    TXState first = TXState::Get(QStringLiteral("First"));
    // The counter stays locked from this draw until the first state is dropped.
    EXPECT_EQ(TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, 7, -1, Now(), first), 2);
    // Another state of this thread must wait for the first one, which would never end.
    TXState second = TXState::Get(QStringLiteral("Second"));
    // Both states belong to one thread, so waiting would block the very thread that has to end the
    // first transaction. The draw is refused with an error instead.
    const QString message = MessageOf([&] { TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, 7, -1, Now(), second); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("TIdentityFX.GetNext (Table=CUSTOMERIDENTITY;Hcn=7;PkDep=-1)\r")));
    EXPECT_TRUE(message.contains(QStringLiteral("held by another database state of the same thread"))) << message.toStdString();
    TXState::Drop(second, false);
    TXState::Drop(first, true);
    // The first state's draw was kept at 2 and the refused one took nothing, so the next number is
    // 3.
    EXPECT_EQ(TIdentityFX::GetNext(TIdentityType::idtCustomer, 1, 7, -1, Now(), TXState()), 3);
}

} // namespace


namespace {

// The default state on the recording driver: the MERGE of CreateOrUpdateIdentity as the
// server receives it (the embedded database runs it as an update and an insert).
class IdentityFXRecordingTest : public ::testing::Test
{
protected:
    IdentityFXRecordingTest()
    {
        // The factory captures this fixture, so the driver must not stay registered after the
        // fixture is gone; the destructor sees to that.
        TSqlDrivers::Register(QStringLiteral("Recording"), [this](const TStrings &) {
            auto connection = std::make_unique<RecordingConnection>();
            m_connections << connection.get();
            return connection;
        });
        // The connection settings name the Recording driver, which sends new connections to the
        // factory above instead of a server.
        m_dir.writePrivateFile(QStringLiteral("UserId.Sys"),
                               "[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=Recording\nPassWord=none\n");
        // An existing pool may hold connections made under earlier settings, so it goes before the
        // new settings file is made known.
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
    }
    ~IdentityFXRecordingTest() override
    {
        // The pool is deleted first, while the driver that made its connections is still
        // registered, and so that the next test starts without recording connections.
        delete FindPool();
        TSqlDrivers::Unregister(QStringLiteral("Recording"));
    }

    TempDir m_dir;
    // Plain pointers without ownership: the factory hands each connection to its caller, so an
    // entry is valid only while that owner keeps the connection.
    QList<RecordingConnection *> m_connections;
};

TEST_F(IdentityFXRecordingTest, CreateOrUpdateIdentitySendsOneMerge)
{
    TXState state = TXState::Get(QStringLiteral("Series"));
    TIdentityFX::CreateOrUpdateIdentity(TIdentityType::idtCreditCard, 500, 70, state);
    // Taken before Drop, as the last entry must be the MERGE. Splitting at either kind of line end
    // and skipping blank lines keeps the comparison independent of line breaks.
    const QStringList texts = state->SQLConnection()->Trace().Last().text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    TXState::Drop(state, true);
    // Rows are matched on key and hotel but not on department, which is why a single call raises
    // the counters of all departments of the hotel. The CASE keeps the larger value, so 500
    // replaces 300 but would leave 600 alone.
    EXPECT_EQ(texts, QStringList({
                         "/*TIdentityFX.CreateOrUpdateIdentity*/MERGE [dbo].[IdentityFields] T",
                         "USING (SELECT 'Interface.CreditCard.SeqNo' [DBTableName], 70 [HotelCustomerNumber], 500 [IdentityField]) S",
                         "ON (T.[DBTableName]=S.[DBTableName] AND T.[HotelCustomerNumber]=S.[HotelCustomerNumber])",
                         "WHEN NOT MATCHED BY TARGET THEN",
                         "\tINSERT ([DBTableName],[HotelCustomerNumber],[IdentityField],[FkDepartment],[ChangeDate])",
                         "\tVALUES (S.[DBTableName],S.[HotelCustomerNumber],S.[IdentityField],-1,GETDATE())",
                         "WHEN MATCHED THEN",
                         "\tUPDATE SET [IdentityField]=CASE WHEN S.[IdentityField]>T.[IdentityField] THEN S.[IdentityField] ELSE "
                         "T.[IdentityField] END , [ChangeDate]=GETDATE()",
                         ";",
                     }));
}

} // namespace
