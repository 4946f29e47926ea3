// Relations of a table query and field creation from the descriptors, on tables of the
// schema object and a real embedded database.
#include "DataComponentsTest_Fixture.h"
#include "support/ExceptionMessage.h"

#include "framework/DataComponents.h"

#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "schema/OrvantaFX.h"

namespace {

// Countries 4, 7 and 9; addresses 1 and 2 in country 4, address 3 in country 7.
class RelationsTest : public TableQueryFixture
{
protected:
    RelationsTest()
    {
        Execute(QStringLiteral("CREATE TABLE Countries (CountryNumber INTEGER PRIMARY KEY, CountryName VARCHAR(30))"));
        // Iceland has no address on purpose: it gives the tests a master row whose detail is open
        // but empty.
        Execute(QStringLiteral("INSERT INTO Countries VALUES (4, 'Norway'), (7, 'Sweden'), (9, 'Iceland')"));
        Execute(QStringLiteral("CREATE TABLE Address (Id INTEGER PRIMARY KEY, FK_CountryNumber INT, City VARCHAR(30))"));
        Execute(QStringLiteral("INSERT INTO Address VALUES (1, 4, 'Oslo'), (2, 4, 'Bergen'), (3, 7, 'Lund')"));
        m_master.SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("Countries")));
    }

    // The cities the detail shows.
    static QStringList Cities(TDataSet &detail)
    {
        QStringList cities;
        // A closed detail gives the same empty list as an open one without rows, so tests that
        // care about the difference must ask Active as well. The loop leaves the detail behind its
        // last row.
        if (detail.Active())
            for (detail.First(); !detail.Eof(); detail.Next())
                cities << detail.FieldByName(QStringLiteral("City"))->AsString();
        return cities;
    }

    std::unique_ptr<TPSQLConnection> m_state = NewState();
    TExtQuery m_master{nullptr, m_state.get()};
};

TEST_F(RelationsTest, TheDetailFollowsTheMastersRow)
{
    // A relation is looked up in the master's descriptor, so asking for one before SetTableDef is
    // refused with a message instead of returning null.
    EXPECT_EQ(MessageOf([&] {
                  TExtQuery bare(nullptr, m_state.get());
                  bare.Relation(QStringLiteral("Address"));
              }),
              QStringLiteral("Relation: TableDef not assigned!"));

    TBasicClient *master = m_master.GetClient();
    EXPECT_TRUE(m_master.AutoSync()) << "the client makes relations follow each scroll";
    master->Open();
    TExtQuery *detail = m_master.Relation(QStringLiteral("Address"));
    ASSERT_NE(detail, nullptr);
    // The master owns the detail and lends it its own state, so both read through the same
    // connection and the test must not delete the pointer.
    EXPECT_EQ(detail->Owner(), &m_master);
    EXPECT_EQ(detail->State().State(), m_state.get());
    detail->Open();
    EXPECT_TRUE(detail->SQL().Text().contains(QLatin1String("WHERE dbo.Address.FK_CountryNumber=:FK_CountryNumber")));
    EXPECT_EQ(Cities(*detail), (QStringList{QStringLiteral("Oslo"), QStringLiteral("Bergen")}));

    // Observers hear of the scroll after the detail followed.
    QStringList citiesAtScroll;
    // The observer stores the cities at the moment it is told. Had the detail followed only after
    // the message, the list would still hold Oslo and Bergen of country 4 instead of Lund of
    // country 7.
    const auto observer = master->EventSubject()->CreateAttached([&](TqzObserver *, int32_t Msg, void *) {
        if (Msg == 9)
            citiesAtScroll = Cities(*detail);
    });
    master->Next();
    EXPECT_EQ(citiesAtScroll, QStringList{QStringLiteral("Lund")});
    EXPECT_EQ(Cities(*detail), QStringList{QStringLiteral("Lund")}) << "reopened with the second country";
    master->Next();
    EXPECT_TRUE(Cities(*detail).isEmpty());

    // Past the last row the detail closes; the next row opens it again.
    master->Next();
    // The relation is brought up to date by hand for this one entry, and with the master past its
    // end there is no key to read by, so the detail is closed rather than shown empty. The failed
    // step left the master on country 9, so Prior lands on country 7 and Lund comes back.
    m_master.Syncronize(*m_master.TableDef()->GetItem(QStringLiteral("Address")));
    EXPECT_FALSE(detail->Active());
    master->Prior();
    EXPECT_EQ(Cities(*detail), QStringList{QStringLiteral("Lund")});
    EXPECT_EQ(m_master.Relation(QStringLiteral("Address")), detail) << "one detail per entry";
}

TEST_F(RelationsTest, ANestedClientNeedsADataSetFieldOfItsNameInTheMaster)
{
    m_master.GetClient()->Open();
    TExtQuery detail(nullptr, m_state.get());
    detail.SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("Address")));
    TBasicClient *client = detail.GetClient();
    client->SetMasterFX(&m_master);

    // The name of the detail query is the name of the field that is looked up in the master.
    // CountryName does exist there but is a text field, so this checks the kind of the field; the
    // next name checks that it exists at all.
    detail.SetName(QStringLiteral("CountryName"));
    EXPECT_EQ(MessageOf([&] { client->Open(); }),
              QStringLiteral("TDataSetFieldClient..SetActive: Master Client doesn't have a TDataSetField."));
    detail.SetName(QStringLiteral("Missing"));
    // Only the end of the message is compared, since it starts with text that comes from further
    // down the call. Opening again for the failure output is harmless, as each attempt fails in
    // the same way.
    EXPECT_TRUE(MessageOf([&] { client->Open(); })
                    .endsWith(QStringLiteral("\r\nExtQuery cannot field DataSetField Missing\r\n"
                                             "TDataSetFieldClient.SetActive(Value: Boolean)")))
        << MessageOf([&] { client->Open(); }).toStdString();
    detail.SetName(QString());
    EXPECT_EQ(MessageOf([&] { client->Open(); }),
              QStringLiteral("TDataSetFieldClient..SetActive: Client.Query doesn't have a component name."));
}

TEST_F(RelationsTest, ANestedDetailsUntypedParametersTakeTheTypesOfTheMastersColumns)
{
    TExtQuery detail(nullptr, m_state.get());
    detail.SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("Address")));
    // The two lists are paired by position: FK_CountryNumber is compared with the parameter
    // CountryNumber and City with CountryName. The parameter names, not the column names, are what
    // is looked up in the master.
    detail.CreateParams(QStringLiteral("FK_CountryNumber;City"), QStringLiteral("CountryNumber;CountryName"));
    detail.GetClient()->SetMasterFX(&m_master);
    detail.PrepareStatement();
    detail.ClearValues(false);
    detail.Open();
    // The type is that of the master's identity column, not of the integer column FK_CountryNumber
    // it is compared with. No value has been given to either parameter, so the opening succeeds
    // and finds no address.
    EXPECT_EQ(detail.Params().ParamByName(QStringLiteral("CountryNumber")).DataType(), TFieldType::ftAutoInc);
    EXPECT_EQ(detail.Params().ParamByName(QStringLiteral("CountryName")).DataType(), TFieldType::ftString);
    EXPECT_EQ(detail.RecordCount(), 0);

    // A parameter given a type keeps it.
    detail.Close();
    // Both conditions must hold: country 4 has Oslo and Bergen, and the city leaves Oslo. The
    // small integer type must survive the opening, which shows that only parameters without a type
    // are filled from the master.
    detail.Params().ParamByName(QStringLiteral("CountryNumber")).SetAsSmallInt(4);
    detail.Params().ParamByName(QStringLiteral("CountryName")).SetAsString(QStringLiteral("Oslo"));
    detail.Open();
    EXPECT_EQ(detail.Params().ParamByName(QStringLiteral("CountryNumber")).DataType(), TFieldType::ftSmallint);
    EXPECT_EQ(Cities(detail), QStringList{QStringLiteral("Oslo")});

    // A parameter the master does not describe stops the opening.
    TExtQuery stray(nullptr, m_state.get());
    stray.SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("Address")));
    stray.CreateParams(QStringLiteral("City"), QStringLiteral("Town"));
    stray.GetClient()->SetMasterFX(&m_master);
    // Countries has no column Town, so the lookup of the type throws before the statement runs and
    // the query stays closed. The same parameter without a master, further down, opens and keeps
    // its unknown type.
    EXPECT_EQ(MessageOf([&] { stray.Open(); }),
              QStringLiteral("TTableDef.GetItem: TableDef 'Countries' does not contain an item named 'Town'!"));
    EXPECT_FALSE(stray.Active());

    // Without a master the parameters stay untyped.
    TExtQuery plain(nullptr, m_state.get());
    plain.SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("Address")));
    plain.CreateParams(QStringLiteral("City"), QStringLiteral("Town"));
    plain.PrepareStatement();
    plain.ClearValues(false);
    plain.Open();
    EXPECT_EQ(plain.Params().ParamByName(QStringLiteral("Town")).DataType(), TFieldType::ftUnknown);
}

TEST_F(RelationsTest, AllRelatedTakesTheKeysOfEveryMasterRow)
{
    m_master.SetSelectMode({TSelectMode::smParam, TSelectMode::smAllRelated});
    m_master.Open();
    // The master is moved to its second row first, because collecting the keys means going through
    // all rows. If the position were not put back, RecNo below would not be 2.
    m_master.Next();
    TExtQuery *detail = m_master.Relation(QStringLiteral("Address"));
    detail->Open();
    EXPECT_TRUE(detail->SQL().Text().contains(QLatin1String("dbo.Address.FK_CountryNumber in (4,7,9)")))
        << detail->SQL().Text().toStdString();
    // All three addresses appear although the master stands on country 7, which alone would give
    // just Lund. The list of keys does not depend on the current row, and no client was requested
    // that would switch AutoSync on.
    EXPECT_EQ(Cities(*detail).size(), 3);
    EXPECT_EQ(m_master.RecNo(), 2) << "the master stays on its row";
    EXPECT_FALSE(m_master.AutoSync());
}

TEST_F(RelationsTest, AutoFlexCreatesFieldsOnlyForColumnsTheTableHas)
{
    // What the database answered before, as the process remembers it.
    for (const TAttribute *attribute : *m_master.TableDef())
        TBaseQuery::FieldExistsSQLCache().AddField(
            attribute->FieldName, QStringLiteral("Countries"),
            attribute->FieldName == QLatin1String("CountryNumber") || attribute->FieldName == QLatin1String("CountryName"));
    m_master.SetSelectMode({TSelectMode::smParam, TSelectMode::smAuto, TSelectMode::smAutoFlex});
    int fieldsCreated = 0;
    const auto observer = m_master.GetClient()->EventSubject()->CreateAttached(
        [&](TqzObserver *, int32_t Msg, void *) { fieldsCreated += Msg == 21; });
    m_master.CreateCustomFields(false);
    EXPECT_EQ(m_master.FieldNames(), (QStringList{QStringLiteral("CountryName"), QStringLiteral("CountryNumber")}));
    TBasicClient *client = m_master.GetClient();
    EXPECT_EQ(client->FieldNames(), m_master.FieldNames());
    EXPECT_EQ(client->FieldByName(QStringLiteral("CountryName"))->Size(), 30);
    EXPECT_EQ(client->FieldByName(QStringLiteral("CountryNumber"))->DataType(), TFieldType::ftInteger)
        << "an identity column becomes a plain integer field";
    EXPECT_EQ(fieldsCreated, 1);
    client->Open();
    EXPECT_EQ(client->RecordCount(), 3);
}

TEST_F(RelationsTest, DeleteAttributesKeepsTheListedAndTheKeyColumns)
{
    // CountryNumber is not in the list but survives because it is the key. The names come back in
    // an order of the descriptor's own, not in that of the list.
    m_master.DeleteAttributes(QStringLiteral("CountryName;Code"));
    QStringList names;
    for (const TAttribute *attribute : *m_master.TableDef())
        names << attribute->FieldName;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Code"), QStringLiteral("CountryName"), QStringLiteral("CountryNumber")}));
}

TEST_F(RelationsTest, FieldCreationRefusesWhatItCannotMake)
{
    TClientDataSet data;
    EXPECT_EQ(MessageOf([&] { CreateField(&data, QStringLiteral("Id"), TFieldType::ftAutoInc, 8, false); }),
              QStringLiteral("DataComponents.CreateField: ftAutoInc. Unknown size (8!"));
    EXPECT_EQ(MessageOf([&] { CreateField(&data, QStringLiteral("C"), TFieldType::ftCursor, 0, false); }),
              QStringLiteral("DataComponents.CreateField: Unknown DataType (22!"));
    TField *field = CreateField(&data, QStringLiteral("Amount"), TFieldType::ftFMTBcd, 4, true);
    EXPECT_EQ(field->Precision(), 19);
    // The name is matched without regard to case, and an existing field wins over the request: the
    // caller gets the old field back, with its old type and size, although text of size 9 was
    // asked for.
    EXPECT_EQ(CreateField(&data, QStringLiteral("AMOUNT"), TFieldType::ftString, 9, false), field) << "reused";

    m_master.TableDef()->GetItem(QStringLiteral("CountryNumber"))->FieldSize = 8;
    m_master.SetSelectMode({TSelectMode::smParam, TSelectMode::smAuto});
    // The wrong size is now in the descriptor, so the refusal seen above comes from inside
    // CreateCustomFields. It passes the message on and adds the column, its size and the number of
    // its type, so that the faulty entry can be found.
    const QString message = MessageOf([&] { m_master.CreateCustomFields(false); });
    EXPECT_EQ(message, QStringLiteral("DataComponents.CreateField: ftAutoInc. Unknown size (8! (Field: CountryNumber. "
                                      "Size: 8. DataType: 14.)"));
}

// Gift-token types with the lookup column TEMPLATESRELATION showing the name of their template.
class LookupFieldTest : public TableQueryFixture
{
protected:
    LookupFieldTest()
    {
        Execute(QStringLiteral("CREATE TABLE GiftTokenType (Id INTEGER PRIMARY KEY, FK_TemplateNumber INT, "
                               "Text VARCHAR(100))"));
        Execute(QStringLiteral("INSERT INTO GiftTokenType VALUES (1, 5, 'Gold')"));
        Execute(QStringLiteral("CREATE TABLE Templates (TemplateNumber INTEGER PRIMARY KEY, Name VARCHAR(40))"));
        Execute(QStringLiteral("INSERT INTO Templates VALUES (5, 'Voucher'), (6, 'Letter')"));
        // TEMPLATESRELATION is recorded as absent, because the table has no such column: its value
        // has to come from Templates. Without these entries the query would have no prepared
        // answer on which columns exist.
        for (const TAttribute *attribute : *OrvantaDef->GetTableByName(QStringLiteral("GiftTokenType")))
            TBaseQuery::FieldExistsSQLCache().AddField(attribute->FieldName, QStringLiteral("GiftTokenType"),
                                                       attribute->FieldName == QLatin1String("Id")
                                                           || attribute->FieldName == QLatin1String("FK_TemplateNumber")
                                                           || attribute->FieldName == QLatin1String("Text"));
    }

    // A query on GiftTokenType creating its fields, with the lookup column's visibility and size.
    std::unique_ptr<TExtQuery> NewQuery(bool visible, int size)
    {
        auto query = std::make_unique<TExtQuery>(nullptr, m_state.get());
        query->SetTableDef(OrvantaDef->GetTableByName(QStringLiteral("GiftTokenType")));
        // Visibility and size are set before CreateCustomFields, since the fields are built from
        // the descriptor at that moment.
        TAttribute *lookup = query->TableDef()->GetItem(QStringLiteral("TEMPLATESRELATION"));
        lookup->Visible = visible;
        lookup->FieldSize = size;
        query->SetSelectMode({TSelectMode::smParam, TSelectMode::smAuto, TSelectMode::smAutoFlex});
        query->CreateCustomFields(false);
        return query;
    }

    std::unique_ptr<TPSQLConnection> m_state = NewState();
};

TEST_F(LookupFieldTest, AVisibleLookupColumnShowsTheForeignValueOnTheClient)
{
    auto hidden = NewQuery(false, 50);
    EXPECT_EQ(hidden->GetClient()->FindField(QStringLiteral("TEMPLATESRELATION")), nullptr);

    auto query = NewQuery(true, -666);
    EXPECT_EQ(query->FindField(QStringLiteral("TEMPLATESRELATION")), nullptr) << "on the client only";
    TBasicClient *client = query->GetClient();
    TField *lookup = client->FindField(QStringLiteral("TEMPLATESRELATION"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->Size(), 40) << "-666 takes the size of the result field";
    EXPECT_TRUE(lookup->Lookup());
    EXPECT_NE(query->GetLookupDataset(QStringLiteral("Templates")), nullptr);
    client->Open();
    // The row's FK_TemplateNumber is 5, and Templates has the name Voucher for 5. The second
    // template, Letter, is there so that a lookup ignoring the key could be noticed.
    EXPECT_EQ(lookup->AsString(), QStringLiteral("Voucher"));
}

} // namespace
