// The typing of criterion parameters, and the small classes the table query is built with.
#include "DataComponentsTest_Fixture.h"

#include "framework/MadExceptDebugHandler.h"
#include "framework/SystemClassComponent.h"

#include "platform/data/Params.h"

namespace {

using ColumnsTest = TableQueryTextFixture;

TEST_F(ColumnsTest, CriterionParametersAreTypedAfterTheirColumn)
{
    using F = TFieldType;
    const struct {
        F column;
        Variant value;
        F param;
        const char *text;
    } cases[] = {
        {F::ftInteger, Variant(5), F::ftInteger, "5"},
        {F::ftSmallint, Variant(2.0), F::ftInteger, "2"},
        {F::ftString, Variant(7), F::ftString, "7"},
        {F::ftInteger, Variant(QStringLiteral("12")), F::ftString, "12"},
        {F::ftBoolean, Variant(1), F::ftBoolean, "True"},
        {F::ftFloat, Variant(1.23456), F::ftCurrency, "1.2346"},
        {F::ftCurrency, Variant(Currency::FromDouble(2.5)), F::ftCurrency, "2.5"},
        {F::ftBCD, Variant(3), F::ftBCD, "3"},
        {F::ftFMTBcd, Variant(4.25), F::ftFMTBcd, "4.25"},
        {F::ftDateTime, Variant(TDateTime(46000.5)), F::ftDateTime, nullptr},
        {F::ftTimeStamp, Variant(TDateTime(46000.5)), F::ftTimeStamp, nullptr},
        {F::ftByte, Variant(200), F::ftByte, "200"},
    };
    m_query->SQL().SetText(QStringLiteral("SELECT :P"));
    for (const auto &c : cases) {
        SCOPED_TRACE(FieldTypeName(c.column).toStdString());
        m_query->Params()[0].Clear();
        m_query->Params()[0].SetDataType(F::ftUnknown);
        m_query->CreateParamSQL(QStringLiteral("P"), c.column, c.value);
        EXPECT_EQ(m_query->Params()[0].DataType(), c.param);
        if (c.text) {
            EXPECT_EQ(m_query->Params()[0].AsString(), QString::fromLatin1(c.text));
        }
    }
    m_query->CreateParamSQL(QStringLiteral("Nope"), F::ftInteger, Variant()); // no value: nothing happens

    try {
        m_query->CreateParamSQL(QStringLiteral("P"), F::ftBlob, Variant(5));
        ADD_FAILURE();
    } catch (const EOrvantaException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TExtQuery.CreateParamSQL: : Variant Field \"P\" Value of type \"%1\" "
                                              "does not match the original Field DataType \"%2\"")
                                   .arg(VarTypeAsText(varInteger), FieldTypeName(F::ftBlob)));
    }
}

// A business-object query: named after its own class.
class TCustomerFX : public TExtQuery
{
    ORVANTA_CLASS(TCustomerFX)
public:
    explicit TCustomerFX(TComponent *AOwner, TXState AState) : TExtQuery(AOwner, AState, StaticClassName()) {}
};

TEST_F(ColumnsTest, AQueryIsNamedAfterItsClassUniquelyAmongItsOwners)
{
    TComponent form;
    TComponent panel(&form);
    (new TComponent(&form))->SetName(QStringLiteral("CustomerFX"));
    (new TComponent(&panel))->SetName(QStringLiteral("CustomerFX1"));
    auto *query = new TCustomerFX(&panel, m_state.get());
    EXPECT_EQ(query->Name(), QStringLiteral("CustomerFX2"));
    EXPECT_EQ((new TExtQuery(&panel, m_state.get()))->Name(), QStringLiteral("ExtQuery"));

    // Statements name the run-time class.
    query->SetTableDef(&m_guest);
    query->Open();
    EXPECT_TRUE(LastLines().first().startsWith(QLatin1String("/*TCustomerFX.CreateSQL*/")));
}

TEST_F(ColumnsTest, StatementPartsCarryTheirOrigin)
{
    TStringListFX &select = m_query->SelectSQL();
    m_query->PrepareStatement();
    EXPECT_FALSE(m_query->SqlChanged());
    select.Add(TCustomerFX(nullptr, m_state.get()), QStringLiteral("SelectEdit"), QStringLiteral("SELECT A, B FROM T"));
    EXPECT_TRUE(m_query->SqlChanged()) << "a change of a part rebuilds the statement";
    EXPECT_EQ(select.ToStringList(), QStringList{"/*TCustomerFX.SelectEdit*/SELECT A, B FROM T"});
    select.InsertField(QStringLiteral("Name"));
    EXPECT_EQ(select.ToStringList(), QStringList{"/*TCustomerFX.SelectEdit*/SELECT A, B ,Name FROM T"});

    m_query->SelectHandleDuplicateKey(QStringLiteral("GuestNumber = 3"));
    EXPECT_EQ(select.ToStringList(),
              QStringList{"/*TExtQuery.HandleDuplicateKey*/SELECT * FROM dbo.Guest (NOLOCK) WHERE GuestNumber = 3"});
    m_query->AddMappingField(QStringLiteral("LastName"));
    EXPECT_EQ(select.ToStringList(),
              QStringList{"/*TExtQuery.AddMappingField*/ SELECT *, NULL AS VirtMapping FROM dbo.Guest WITH (NOLOCK) "});
    const TAttribute *mapping = m_query->TableDef()->GetItem(QStringLiteral("TABLE_MAPPING"));
    EXPECT_EQ(mapping->KeyNames, QStringLiteral("VirtMapping"));
    EXPECT_EQ(mapping->FKeyNames, QStringLiteral("GuestNumber"));
    EXPECT_EQ(mapping->ResultField, QStringLiteral("LastName"));
    EXPECT_TRUE(m_query->SelectMode().Contains(TSelectMode::smAuto));
    m_query->AddMappingFieldStr();
    EXPECT_EQ(select.ToStringList(),
              QStringList{"/*TExtQuery.AddMappingFieldStr*/ SELECT *,SPACE(4095) AS TABLE_MAPPING FROM dbo.Guest WITH (NOLOCK) "});
}

TEST(FieldNamesTest, NamesAreSplitAtSemicolonsAndTrimmed)
{
    TFieldNames names(QStringLiteral(" A; B;;C"));
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(names.Names(), QStringLiteral("A;B;;C"));
    EXPECT_EQ(names.IndexOf(QStringLiteral("b")), 1);
    EXPECT_EQ(names.IndexOf(QStringLiteral("D")), -1);
    names.SetNames(QStringLiteral("X;"));
    EXPECT_EQ(names.Names(), QStringLiteral("X"));
    EXPECT_THROW(names.Items(1), EListError);
}

TEST(MadExceptDebugHandlerTest, TheDefaultHandlerRecordsTheReportedMessage)
{
    TMadExceptDebugHandler::ClearRecordedReports();
    Exception error(QStringLiteral("Boom"));
    TMadExceptDebugHandler::InvokeSilently(&error, QStringLiteral("Night audit"));
    TMadExceptDebugHandler::InvokeSilently(nullptr);
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports(),
              (QStringList{"[Night audit] Boom",
                           "Programming error. Always remember to pass Exception object to InvokeSilently"}));

    TMadExceptDebugHandler::SetHandler([](const Exception &) { throw Exception(QStringLiteral("report failed")); });
    EXPECT_NO_THROW(TMadExceptDebugHandler::InvokeSilently(&error));
    TMadExceptDebugHandler::SetHandler({});
    TMadExceptDebugHandler::ClearRecordedReports();
}

} // namespace
