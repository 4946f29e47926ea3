/*
 * Checks the cash box access class TCashBoxFX and the two cross tables that link boxes to other
 * records. The code tables are tested through static calls alone; the other tests run on
 * CashBoxFXTest, fill the tables with Boxes() and compare rows, SQL text or stored values. Tests
 * that write do so through a TXState, drop it, and only then read the result back with a separate
 * query or object. Lookups go through one shared instance that outlives a single test, so the
 * fixture resets it.
 */
#include "business/CashBoxFX.h"

#include "FrontOfficeFixture.h"
#include "support/QStringPrinter.h"

#include "schema/tables/CashBoxDef.h"

#include <gtest/gtest.h>

namespace {

// The event tables and codes need no database.
TEST(CashBoxFXTables, EventAndPaymentCodes)
{
    // These kinds have no code of their own and fall back to 13999. Together with the pairs below
    // they cover each kind from -1 to 15, so a new code for one of them must move it to the other
    // list.
    for (int kind : {0, 1, 11, 14, 15, -1})
        EXPECT_EQ(TCashBoxFX::Cbe2EventCodes(kind), 13999) << kind;
    // Two codes are used twice: kinds 2 and 3 both give 13012, kinds 6 and 7 both give 13021. The
    // code therefore can't be turned back into a kind.
    const std::pair<int, int> events[] = {{2, 13012},  {3, 13012}, {4, 13005}, {5, 13019},  {6, 13021},
                                          {7, 13021},  {8, 13009}, {9, 13008}, {10, 13018}, {12, 13014},
                                          {13, 13015}};
    for (const auto &[kind, code] : events)
        EXPECT_EQ(TCashBoxFX::Cbe2EventCodes(kind), code) << kind;

    const std::pair<TPaymentType, int> payments[] = {
        {TPaymentType::ptCash, 12001},
        {TPaymentType::ptCurrency, 12001},
        {TPaymentType::ptCreditCard, 12003},
        {TPaymentType::ptLedger, 12004},
        {TPaymentType::ptVoucher, 12004},
        {TPaymentType::ptGiftCertificateRedeem, 12005},
        {TPaymentType::ptGiftCertificateCancel, 12005},
        {TPaymentType::ptGiftCertificateIssue, 12005},
        {TPaymentType::ptCheckInDeposit, 12008},
        {TPaymentType::ptWantedDeposit, 12008},
        {TPaymentType::ptReceivedDeposit, 12008},
        {TPaymentType::ptTips, 12999},
        {TPaymentType::ptNotDefined, 12999},
        {TPaymentType::ptBonus, 12999},
    };
    for (const auto &[type, code] : payments)
        EXPECT_EQ(TCashBoxFX::PaymentTypeCodes(type), code) << static_cast<int>(type);

    // The range runs one past the known kinds at both ends. Having a code does not make a kind an
    // event: 13 maps to 13015, yet IsEvent(13) is false, and 2 and 3 count as cash transactions
    // instead.
    for (int kind = -1; kind <= 15; ++kind) {
        EXPECT_EQ(TCashBoxFX::IsEvent(kind), (kind >= 4 && kind <= 10) || kind == 12) << kind;
        EXPECT_EQ(TCashBoxFX::IsCashTransaction(kind), kind == 2 || kind == 3) << kind;
    }
    EXPECT_FALSE(TCashBoxFX::IsEvent(11));
    EXPECT_TRUE(TCashBoxFX::IsEvent(12));

    // The kind arrives as text. Text that matches no kind comes back unchanged, be it a number out
    // of range such as "15", a word or an empty string; "14" is still known and gives "OS".
    const std::pair<const char *, const char *> abbreviations[] = {
        {"4", "CDO"}, {"0", "CIS"}, {"14", "OS"}, {"-1", "-1"}, {"x", "x"}, {"15", "15"}, {"", ""}};
    for (const auto &[value, expected] : abbreviations)
        EXPECT_EQ(TCashBoxFX::GetCashBoxEventAbb(QString::fromUtf8(value)), QString::fromUtf8(expected)) << value;

    // A separator after the last entry would make split return a thirteenth, empty element, so the
    // count of 12 also proves that the text ends without a line break.
    const QStringList lines = TCashBoxFX::GetCashBoxEventListAbbTextCR_FMT().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), QStringLiteral("CIS - Cash Incomplete Sales"));
    EXPECT_EQ(lines.filter(QStringLiteral("Cash Receipt Sales")).size(), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("OS - Other Sales"));
    EXPECT_FALSE(TCashBoxFX::GetCashBoxEventListAbbTextCR_FMT().contains(QStringLiteral("\r\n\r\n")));
}

class CashBoxFXTest : public FrontOfficeFixture
{
protected:
    CashBoxFXTest()
    {
        // FShared is static and would carry rows loaded by one test into the next, where Boxes()
        // has built the table anew or a row has been deleted.
        AfterEach = [] { CashBoxFX::FShared.reset(); };
    }

    // Hotels 1 (number 2) and 3 (number 1); boxes: 1 System, 2 Bar (hotel 1), 3 Shop without
    // marking, 4 Deleted, 5 Front (hotel 3), 6 Annex (hotel 1).
    void Boxes() const
    {
        Execute(QStringLiteral("INSERT INTO Customer (CustomerNumber, HotelNumber, LastName) VALUES "
                               "(1, 2, 'Harbour Hotel'), (3, 1, 'Castle Inn')"));
        // FK_CustomerHotel holds the CustomerNumber, not the HotelNumber: box 5 has 3 here and so
        // belongs to Castle Inn, which is hotel number 1. Mixing them up changes the expected
        // order in Selections.
        Execute(QStringLiteral(
            "INSERT INTO CashBox (PK_CashBox, Name, Amount, OpenCount, CashRegisterMarking, FK_CustomerHotel, "
            "FK_Department, MarkAsDeleted) VALUES "
            "(1, 'System', 0, 0, 'System', 1, 1, NULL), (2, 'Bar', 10, 4, 'M-BAR', 1, 1, NULL), "
            "(3, 'Shop', 0, 0, NULL, 1, 2, NULL), (4, 'Deleted', 0, 0, 'M-DEL', 1, 3, '2026-01-01'), "
            "(5, 'Front', 0, 0, 'M-FRONT', 3, 3, NULL), (6, 'Annex', 0, 0, 'M-ANNEX', 1, 1, NULL)"));
    }

    // Walks the open dataset in its own order, so callers compare order as well as content. The
    // cursor is moved and stays at the end; the dataset must be open before the call.
    static QStringList Names(TCashBoxFX &ABoxes)
    {
        QStringList names;
        for (ABoxes.Client()->First(); !ABoxes.Client()->Eof(); ABoxes.Client()->Next())
            names << ABoxes.Properties()->Name();
        return names;
    }
};

TEST_F(CashBoxFXTest, Selections)
{
    Boxes();
    {
        TCashBoxFX boxes;
        boxes.SelectWithHotelName();
        boxes.SelectSelectable();
        boxes.Client()->Open();
        // Sorted by hotel number, then by name: Front of hotel 1 comes first, then Annex and Bar
        // of hotel 2. System, the box without marking and the deleted box are left out.
        EXPECT_EQ(Names(boxes), (QStringList{QStringLiteral("Front"), QStringLiteral("Annex"), QStringLiteral("Bar")}));
        // Names() has run to the end, so the field is read from the last row, Bar.
        EXPECT_EQ(boxes.GetAsString(QStringLiteral("LastName")), QStringLiteral("Harbour Hotel"));
        EXPECT_TRUE(boxes.SQL().Text().startsWith(QStringLiteral("/*TCashBoxFX.SelectWithHotelName*/")));
    }
    {
        TCashBoxFX boxes;
        boxes.SelectOnlyActive();
        boxes.ExcludeSystem();
        boxes.Client()->Open();
        // Unlike SelectSelectable, this pair keeps Shop, which has no marking; only Deleted and
        // System drop out.
        EXPECT_EQ(Names(boxes), (QStringList{QStringLiteral("Bar"), QStringLiteral("Shop"), QStringLiteral("Front"),
                                             QStringLiteral("Annex")}));
    }
    {
        TCashBoxFX boxes;
        boxes.SelectForDepartment(QStringLiteral("1, 3"));
        boxes.Client()->Open();
        // The blank after the comma is accepted. The department is the only filter, so System and
        // Deleted stay in and just Shop, in department 2, is missing.
        EXPECT_EQ(Names(boxes), (QStringList{QStringLiteral("System"), QStringLiteral("Bar"), QStringLiteral("Deleted"),
                                             QStringLiteral("Front"), QStringLiteral("Annex")}));
        TCashBoxFX refused;
        EXPECT_THROW(refused.SelectForDepartment(QStringLiteral("1,x")), EOrvantaException);
        // The list is checked before any condition is added, so a refused call leaves the query as
        // it was.
        EXPECT_EQ(refused.WhereSQL().Count(), 0);
        EXPECT_EQ(MessageOf([&] { refused.SelectForDepartment(QStringLiteral("1) OR (1=1")); }),
                  QStringLiteral("TCashBoxFX.SelectForDepartment: APK_DepartmentCSV: \"1) OR (1=1\" is no integer."));
    }
    {
        TCashBoxFX boxes;
        boxes.Select4Edit();
        boxes.Client()->Open();
        EXPECT_EQ(boxes.Client()->RecordCount(), 6);
        TField *id = boxes.Client()->FieldByName(QStringLiteral("Id"));
        EXPECT_EQ(id->DataType(), TFieldType::ftInteger);
        // Id is a typed NULL column added by the select, which gives the dataset an integer field
        // that has no counterpart in the table.
        EXPECT_TRUE(id->IsNull());
        EXPECT_EQ(boxes.SQL().Strings(0),
                  QStringLiteral("/*TCashBoxFX.Select4Edit*/SELECT *, CAST(NULL AS INT) AS Id FROM Cashbox WITH (NOLOCK) "));
        ASSERT_TRUE(boxes.FindById(5));
        EXPECT_EQ(boxes.Properties()->Name(), QStringLiteral("Front"));
        EXPECT_FALSE(boxes.FindById(9));
    }
    {
        TCashBoxFX boxes;
        boxes.SelectForEditList();
        boxes.Client()->Open();
        EXPECT_EQ(boxes.Client()->FieldCount(), 4);
    }
}

TEST_F(CashBoxFXTest, TheSoftDeleteWritesTheHotelSystemDateAndTime)
{
    Boxes();
    TCashBoxFX closed;
    // Without an open dataset there is no row to mark, and Delete leaves the execution mode at
    // none.
    closed.Delete();
    EXPECT_EQ(closed.ExecSQLMode(), TExecSQLMode::esqlNone);

    TXState state = TXState::Get(QStringLiteral("CashBoxFXTest"));
    {
        TCashBoxFX boxes(nullptr, state);
        // No box 99 exists, so the dataset opens empty and Delete must not leave a pending change.
        boxes.Properties()->SetPK_CashBox(99);
        boxes.Client()->Open();
        boxes.Delete();
        EXPECT_FALSE(boxes.Modified());
        // The key is a parameter of the query, so the dataset is closed and opened again to fetch
        // box 2.
        boxes.Client()->Close();
        boxes.Properties()->SetPK_CashBox(2);
        boxes.Client()->Open();
        boxes.Delete();
        // Delete only changes the row in the dataset; ApplyUpdates writes it and returns the
        // number of errors.
        EXPECT_EQ(boxes.Client()->ApplyUpdates(0), 0);
    }
    TXState::Drop(state, true);
    EXPECT_EQ(Column(QStringLiteral("SELECT CONVERT(VARCHAR(19), MarkAsDeleted, 120) FROM CashBox WHERE PK_CashBox = 2")),
              QStringList{QStringLiteral("2026-05-04 13:14:15")});
    // All six rows are still there: the box is marked, not removed.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM CashBox")), QStringList{QStringLiteral("6")});
}

TEST_F(CashBoxFXTest, LogOpenTrayAddsOneInOneUpdate)
{
    Boxes();
    // A box that has never counted: its OpenCount is NULL and counts as 0.
    Execute(QStringLiteral("UPDATE CashBox SET OpenCount = NULL WHERE PK_CashBox = 3"));
    TXState state = TXState::Get(QStringLiteral("CashBoxFXTest"));
    qsizetype before = state->SQLConnection()->Trace().Entries().size();
    EXPECT_FALSE(TCashBoxFX::LogOpenTray(state, 42));
    // Taken after the miss on box 42, so that SentSince returns only what the call for box 2
    // sends.
    before = state->SQLConnection()->Trace().Entries().size();
    EXPECT_TRUE(TCashBoxFX::LogOpenTray(state, 2));
    const QStringList sent = SentSince(state, before);
    ASSERT_EQ(sent.size(), 1);
    // The addition happens inside the UPDATE, with no SELECT before it, so two sessions counting
    // at once can't overwrite each other's value. ISNULL is needed because NULL + 1 stays NULL in
    // SQL.
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("/*TCashBoxFX.LogOpenTray*/UPDATE CashBox SET OpenCount = "
                                                  "ISNULL(OpenCount, 0) + 1 WHERE PK_CashBox = :PK_CashBox")))
        << sent[0].toStdString();
    EXPECT_TRUE(TCashBoxFX::LogOpenTray(state, 3));
    EXPECT_TRUE(TCashBoxFX::LogOpenTray(state, 3));
    TXState::Drop(state, true);
    // Bar goes from 4 to 5, Shop from NULL over 1 to 2, and the other boxes keep their 0.
    EXPECT_EQ(Column(QStringLiteral("SELECT ISNULL(CONVERT(VARCHAR(9), OpenCount), 'NULL') FROM CashBox ORDER BY PK_CashBox")),
              (QStringList{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0")}));
}

TEST_F(CashBoxFXTest, UpdatePettyCashKeepsTheAmountExactly)
{
    Boxes();
    TXState state = TXState::Get(QStringLiteral("CashBoxFXTest"));
    // The amount is given and compared in raw units, so rounding on the way to the column or back
    // would show. An unknown box yields false.
    EXPECT_TRUE(TCashBoxFX::UpdatePettyCash(state, 5, Currency::FromUnits(12345678)));
    EXPECT_FALSE(TCashBoxFX::UpdatePettyCash(state, 42, Currency::FromInteger(1)));
    TXState::Drop(state, true);
    TCashBoxFX box;
    box.Properties()->SetPK_CashBox(5);
    box.Open();
    EXPECT_EQ(box.Properties()->Amount(), Currency::FromUnits(12345678));
}

TEST_F(CashBoxFXTest, LookupsInTheSharedInstance)
{
    Boxes();
    EXPECT_EQ(TCashBoxFX::GetIdByMarking(QStringLiteral("M-FRONT")), 5);
    EXPECT_EQ(TCashBoxFX::GetIdByMarking(QStringLiteral("none")), 0);
    EXPECT_EQ(TCashBoxFX::GetNameByMarking(QStringLiteral("M-BAR")), QStringLiteral("Bar"));
    EXPECT_EQ(TCashBoxFX::GetNameByMarking(QStringLiteral("none")), QString());
    EXPECT_EQ(TCashBoxFX::GetNameByMarking(QStringLiteral("System")), QStringLiteral("System"));
    EXPECT_EQ(TCashBoxFX::GetSystemId(), 1);
    // Zero, negative numbers and the System box are invalid. Valid does not look up whether the
    // box exists, which is why 99 passes.
    const std::pair<int, bool> valid[] = {{0, false}, {-3, false}, {1, false}, {2, true}, {99, true}};
    for (const auto &[box, expected] : valid)
        EXPECT_EQ(TCashBoxFX::Valid(box), expected) << box;
}

TEST_F(CashBoxFXTest, WithoutASystemBoxGetSystemIdRaises)
{
    Boxes();
    // Runs before the first lookup of this test, so the shared instance can't already hold the
    // System row.
    Execute(QStringLiteral("DELETE FROM CashBox WHERE Name = 'System'"));
    EXPECT_THROW(TCashBoxFX::GetSystemId(), EVariantTypeCastError);
    // Zero is rejected before the System box is looked up, so nothing is raised here; a positive
    // number needs that lookup and raises.
    EXPECT_FALSE(TCashBoxFX::Valid(0));
    EXPECT_THROW(TCashBoxFX::Valid(2), EVariantTypeCastError);
}

TEST_F(CashBoxFXTest, TheLinkSelections)
{
    Boxes();
    Execute(QStringLiteral("INSERT INTO CashBoxPersonelXTab (FK_CashBox, FK_Personel) VALUES (2, 5), (5, 5), (6, 5), (2, 6)"));
    Execute(QStringLiteral("INSERT INTO CashBoxTerminalXTab (FkCashBox, FkTerminal) VALUES (2, 1), (4, 1), (5, 1), (6, 2)"));
    {
        TCashBoxPersonelXTabFX links;
        links.SelectWithCashboxInfo();
        links.SetAsInteger(QStringLiteral("FK_Personel"), 5);
        links.SetAsInteger(QStringLiteral("FK_Department"), 1);
        links.Client()->Open();
        QStringList names;
        for (links.Client()->First(); !links.Client()->Eof(); links.Client()->Next())
            names << links.GetAsString(QStringLiteral("Name"));
        // The selection's order is not part of the test, so the names are sorted first. Of boxes
        // 2, 5 and 6 linked to 5, Front falls out because it is in department 3.
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Annex"), QStringLiteral("Bar")}));
        EXPECT_TRUE(links.SQL().Text().startsWith(
            QStringLiteral("/*TCashBoxPersonelXTabFX.SelectWithCashboxInfo(Personel)*/SELECT CPX.*")));
        EXPECT_TRUE(links.SQL().Text().contains(QStringLiteral("CB.FK_Department=:FK_Department")));
    }
    {
        TCashboxTerminalXTabFX links;
        links.SelectWithCashboxInfo();
        links.SetAsInteger(QStringLiteral("FkTerminal"), 1);
        links.SetAsInteger(QStringLiteral("FK_CustomerHotel"), 1);
        links.Client()->Open();
        QStringList names;
        for (links.Client()->First(); !links.Client()->Eof(); links.Client()->Next())
            names << links.GetAsString(QStringLiteral("Name"));
        // Terminal 1 is linked to boxes 2, 4 and 5. Front belongs to the other hotel, and Deleted
        // is dropped although its hotel matches, so the selection itself leaves out marked boxes.
        EXPECT_EQ(names, QStringList{QStringLiteral("Bar")});
        EXPECT_TRUE(links.SQL().Text().startsWith(QStringLiteral("/*TCashboxTerminalXTabFX.SelectWithCashboxInfo(Terminal)*/")));
    }

    TXState state = TXState::Get(QStringLiteral("CashBoxFXTest"));
    const qsizetype before = state->SQLConnection()->Trace().Entries().size();
    // A key of 0 counts as success without a statement being sent, as the unchanged trace shows.
    EXPECT_TRUE(TCashBoxPersonelXTabFX::DeleteForPersonel(state, 0));
    EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), before);
    EXPECT_TRUE(TCashBoxPersonelXTabFX::DeleteForPersonel(state, 5));
    TXState::Drop(state, true);
    // Only the link of 6 to box 2 remains; the three links of 5 are gone.
    EXPECT_EQ(Column(QStringLiteral("SELECT FK_Personel FROM CashBoxPersonelXTab")), QStringList{QStringLiteral("6")});
}

} // namespace
