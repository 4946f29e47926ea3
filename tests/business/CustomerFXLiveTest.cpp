// The customer statements whose texts are partly this system's own, run once each on the SQL
// Server of the live suites (skipped unless ORVANTA_TEST_MSSQL_DSN is set).
#include "business/CustomerFX.h"
#include "business/HotelSetupTX.h"

#include "platform/sql/odbc/OdbcLiveStateFixture.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Sends the customer search, link, link tree and GDPR report statements to a real SQL Server, so
// that the server itself judges their text. The fixture makes sure of the tables, books the
// clean-up and inserts four linked customers; a settings object with fixed answers stands behind
// the hotel setup service from SetUp to TearDown. Each test builds a query with a Select method,
// sets any parameters and then opens it, mostly through Numbers, which reduces the rows to sorted
// customer numbers.
class TLiveSettings : public IHotelSetupService
{
public:
    // Every setting reads as "0", whatever hotel or options are asked for, so no answer here
    // depends on setup rows in the server's database.
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QStringLiteral("0"); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override { return true; }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return EncodeDate(2026, 3, 17); }
    TDateTime SystemDateTime() override { return EncodeDate(2026, 3, 17); }
    void SystemDateReload() override {}
};

// Customers 990001 to 990004: a company with a contact person, who has a contact person of
// its own, and a guest anonymized on 1 March 2026.
class CustomerFXLiveTest : public OdbcLiveStateFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because it decides on skipping. A skip there only leaves the base's
        // own SetUp, hence the check of IsSkipped before anything is sent.
        OdbcLiveStateFixture::SetUp();
        if (IsSkipped())
            return;
        THotelSetupTX::SetService(&m_settings);
        EnsureTables({QStringLiteral("Customer"), QStringLiteral("MailAddresses"), QStringLiteral("Countries"),
                      QStringLiteral("Segments"), QStringLiteral("GuestTypes"), QStringLiteral("PurposeCodes"),
                      QStringLiteral("PointOfSales"), QStringLiteral("SplitBill"), QStringLiteral("Ware"),
                      QStringLiteral("NoteContents"), QStringLiteral("Personel"), QStringLiteral("InetCustomer"),
                      QStringLiteral("CustomerEANS"), QStringLiteral("GDPRMail"), QStringLiteral("CustomerLinks"),
                      QStringLiteral("Rooms"), QStringLiteral("Card"), QStringLiteral("CustomerCardXTab"),
                      QStringLiteral("CardTypeXTab"), QStringLiteral("CardType"),
                      QStringLiteral("GDPRApproveCustomerXTab")});
        // Both deletions are booked before the inserts, so a set-up that stops half way is covered
        // too. They reach just 990001 to 990004; a further test customer needs a wider range here.
        AtTearDown(QStringLiteral("DELETE FROM CustomerLinks WHERE CustomerNumber BETWEEN 990001 AND 990004"));
        AtTearDown(QStringLiteral("DELETE FROM Customer WHERE CustomerNumber BETWEEN 990001 AND 990004"));
        Execute(QStringLiteral(
            "INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, FIRSTNAME, LASTNAME, MARKASDELETED, AnonymizeDate) "
            "VALUES (990001, 2, '', 'Livefirma', 0, NULL), (990002, 8, 'Live', 'Kontakt', 0, NULL), "
            "(990003, 8, 'Live', 'Assistent', 0, NULL), (990004, 1, 'Live', 'Gast', 0, '20260301 12:00')"));
        // Each row points from CustomerNumber to CustomerLinkNumber: 990003 to 990002 to 990001, a
        // chain of two steps of link type 1.
        Execute(QStringLiteral("INSERT INTO CustomerLinks (CustomerNumber, CustomerLinkNumber, LinkTypeNumber) VALUES "
                               "(990002, 990001, 1), (990003, 990002, 1)"));
    }
    // Googletest calls this after a skipped SetUp as well. The service is taken away here because
    // it points to m_settings, which ends with the fixture.
    void TearDown() override
    {
        THotelSetupTX::SetService(nullptr);
        OdbcLiveStateFixture::TearDown();
    }

    // Opens the query itself, so parameters must be set before the call. Sorting takes row order
    // out of the comparison, while a customer returned twice stays in the list twice.
    static QStringList Numbers(TCustomerFX &AQuery)
    {
        AQuery.Open();
        QStringList numbers;
        for (TDataSet *data = AQuery.ActiveDataset(); !data->Eof(); data->Next())
            numbers << data->FieldByName(QStringLiteral("CustomerNumber"))->AsString();
        numbers.sort();
        return numbers;
    }

    TLiveSettings m_settings;
};

TEST_F(CustomerFXLiveTest, SearchWithEveryOption)
{
    TCustomerSearchCriteria criteria;
    criteria.ShowNotes = criteria.ShowLinkedCompany = criteria.ShowSalesman = true;
    criteria.IncludeDeleted = criteria.IncludeAnonymized = criteria.ExcludeSalesChannels = true;
    criteria.LastName = QStringLiteral("Live");
    criteria.FirstName = QStringLiteral("Live");
    criteria.Phone = QStringLiteral("9 9");
    criteria.CustomerNumber = QStringLiteral("99000");
    criteria.MemberCard = QStringLiteral("X");
    criteria.IATANumber = QStringLiteral("I");
    criteria.EAN = QStringLiteral("5");
    criteria.RoomNumber = QStringLiteral("12");
    // Each match mode gets a new query, and only the absence of an exception counts; the rows
    // found are not looked at.
    for (uint8_t mode : {0, 1}) {
        criteria.MatchMode = mode;
        TCustomerFX query;
        query.SelectSearchResult(criteria, QString());
        EXPECT_NO_THROW(query.Open()) << int(mode);
    }
    // Starts from fresh criteria, so none of the options above narrow or widen this search. It
    // expects one row, so no other customer on the server may match this last name.
    TCustomerSearchCriteria names;
    names.LastName = QStringLiteral("Livefirma");
    TCustomerFX query;
    query.SelectSearchResult(names, QString());
    EXPECT_EQ(Numbers(query), QStringList{"990001"});
}

TEST_F(CustomerFXLiveTest, PreparedLinkRecursiveTreeAndGDPRReport)
{
    TCustomerFX link;
    link.SelectLink();
    link.SetAsInteger(QStringLiteral("CustomerNumber"), 990002);
    link.SetAsInteger(QStringLiteral("LinkTypeNumber"), 1);
    // The link is followed from the contact person to the company; 990003, which points to 990002,
    // must not appear.
    EXPECT_EQ(Numbers(link), QStringList{"990001"});

    TCustomerFX tree;
    // Starting in the middle of the chain shows both directions: 990001 lies above 990002, 990003
    // below it, and the starting customer is part of the result.
    tree.SelectLinkRecursive(990002, {TCustomerLinkType::clContactPerson}, true);
    EXPECT_EQ(Numbers(tree), (QStringList{"990001", "990002", "990003"}));

    TCustomerFX report;
    // From and to are the same day, yet the guest was anonymized at 12:00, so the last day must
    // count in full. The check asks only for containment, since the server may hold other
    // anonymized customers.
    report.SelectForGDPRReport(EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 1), 0, TReportSortMode::rsmCustomerNumber);
    EXPECT_TRUE(Numbers(report).contains(QStringLiteral("990004")));
}

} // namespace
