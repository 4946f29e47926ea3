// A base object's typed columns: every property of Customer over 1000 rows read through
// Properties() against the same fields read by index on the same open query.
#include "bench/support/BenchDatabase.h"
#include "business/base/BaseCustomerFX.h"
#include "framework/DbAdaptDBX.h"
#include "framework/RDBFX_TableDef.h"

#include "platform/data/Field.h"
#include "schema/OrvantaFX.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Measures what the typed property layer costs over plain field access. The property list below is
// expanded twice, once into property reads and once into column names, so both benchmarks visit
// the same columns in the same order. DatabaseFile builds one filled file from the table
// definition on first use, and each benchmark opens its own connection to it through NewState.
// Opening, and looking up the columns by name, happen before the timed loops, which hold only the
// walk over the rows and the reads.
constexpr int RowCount = 1000;

// The 102 properties of TCustomerAccess.
#define CUSTOMER_PROPERTIES(X)                                                                                 \
    X(Accept3PartyReservations) X(ADDRESS1) X(ADDRESS2) X(ADDRESS3) X(AddressHidden) X(AgencyLinkNumber)      \
    X(AgentLinkNumber) X(AnonymizeDate) X(ArchiveDate) X(Calverin) X(BillTypeNumber) X(BonusPaymentNumber)    \
    X(CELLPHONENUMBER) X(CityOverWrite) X(ColourSetting) X(CompanyForm) X(CompanyLinkNumber)                  \
    X(COMPANYNUMBER) X(CountryNumber) X(CREDITMAX) X(CurrencyNumber) X(CustomerAnonymized)                    \
    X(CustomerGroupID) X(CustomerLanguage) X(CustomerNumber) X(CustomerStatus) X(CustomerTypeNumber)          \
    X(DebtorAccount) X(DeletedDate) X(DeviceType) X(DIBSHotelID) X(Digicode) X(EfMappingRule) X(EmailAsked)   \
    X(ESTABLISHDATE) X(ExternalID) X(ExternDebitorNumber) X(FAXNUMBER) X(FIRSTNAME)                           \
    X(FK_InvoiceAutoSettingId) X(FLAGA) X(FLAGB) X(FLAGC) X(FLAGD) X(FollowUpDate) X(ForceAnonymization)      \
    X(GDPRID) X(GDPRMailDate) X(GDPRMailBlocked) X(GENDERTITLE) X(GlobalGiftTokenHotelId)                     \
    X(GuestTypeNumber) X(HotelNumber) X(IATANumber) X(InvoiceFee) X(IsSmoker) X(KeyCode) X(LASTNAME)          \
    X(LedgerWareNumber) X(LocalHotel) X(MailRule) X(MailRuleConfirmations) X(MappedCustomerNumber)            \
    X(MARKASDELETED) X(MemberCardNumber) X(MiddleName) X(NBDATE) X(NBDATECARD) X(NETCASH)                     \
    X(NoMandatoryEmail) X(NotWanted) X(OnlineAvailability) X(OnlineBookingAllowed) X(OnlineRates)             \
    X(OwnerCalcVATIncluded) X(PassPortNumber) X(PaymentAfterDays) X(PaymentAfterMonth) X(PaymentAtCheckin)    \
    X(PaymentTypeWareNumber) X(PDFConversion) X(PHONENUMBER) X(PointOfSaleNumber) X(ProvisionAccount)         \
    X(ProvisionBill) X(ProvisionPostOnGuest) X(PurposeCodeNumber) X(RegionID) X(RESTAURANT) X(ROWNER)         \
    X(ROWNERTITLE) X(SALESMAN) X(SalesManNumber) X(SegmentNumber) X(SplitBillNumber) X(Suffix)                \
    X(TELEXNUMBER) X(TITLE) X(WindaId) X(WWWADDRESS) X(YieldNumber) X(ZipCodeOverwrite)

// Expanded inside a braced list, where the comma left after the last name is allowed.
#define CUSTOMER_COLUMN_NAME(Name) TCustomerDef::Name(),
// Needs a variable called properties where it is expanded. The semicolon belongs to the macro
// because the list separates its entries with spaces only, and DoNotOptimize keeps the compiler
// from dropping a read whose result nobody uses.
#define CUSTOMER_PROPERTY_READ(Name) benchmark::DoNotOptimize(properties.Name());

// Go through this function rather than OrvantaDef itself: the first call creates the definitions,
// and only then is the pointer followed.
const TTableDef &Customer()
{
    static const bool created = [] {
        CreateOrvantaDef();
        return true;
    }();
    (void)created;
    return *OrvantaDef->Customer();
}

// The stored columns of Customer: no lookup or relation entries.
std::vector<const TAttribute *> StoredColumns()
{
    std::vector<const TAttribute *> columns;
    // The vector borrows the attributes; they stay with the table definition.
    for (const TAttribute *attribute : Customer())
        if (attribute->DataType != TFieldType::ftUnknown && attribute->ResultField.isEmpty())
            columns.push_back(attribute);
    return columns;
}

// A value of each column's type for row i.
Variant RowValue(const TAttribute &AColumn, int i)
{
    switch (AColumn.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
        // Row 7 of LASTNAME gets "LASTNAME 7", cut to the column's size, so a size of 4 would
        // leave "LAST". The lower bound of 1 keeps one character where the size is 0, so the value
        // is not empty.
        return Variant(QStringLiteral("%1 %2").arg(AColumn.FieldName).arg(i).left(std::max(AColumn.FieldSize, 1)));
    case TFieldType::ftBoolean:
        return Variant(i % 2 == 0);
    case TFieldType::ftFloat:
        return Variant(i + 0.25);
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        return Variant(Currency::FromUnits(1234500 + i));
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftTimeStamp:
        // One day later for each row, and always half a day past the whole number, so the time
        // part is filled as well as the date.
        return Variant(TDateTime(46000.5 + i));
    case TFieldType::ftBlob:
        // Sixteen equal bytes. The value wraps at 256, so i = 256 gives the same bytes as i = 0.
        return Variant(QByteArray(16, char(i)));
    default:
        // The condition covers both tests before the question mark: key and auto-increment columns
        // get i + 1, which differs for every row, and the others run from 0 to 99 and start again.
        return Variant(AColumn.KeyField || AColumn.DataType == TFieldType::ftAutoInc ? i + 1 : i % 100);
    }
}

// The database file with 1000 rows of Customer, every stored column filled.
const QString &DatabaseFile()
{
    // Built on the first call and shared by both benchmarks, so they read identical rows.
    static const QString file = [] {
        const std::vector<const TAttribute *> columns = StoredColumns();
        QStringList names, params;
        for (const TAttribute *column : columns) {
            names << column->FieldName;
            // Each placeholder carries its column's name, and the binding below uses that same
            // name, so the two must change together.
            params << u':' + column->FieldName;
        }
        return CreateBenchDatabase(
            TRDBFXTableDefSql::CreateTableSQL(Customer()).join(QStringLiteral("\r\n")),
            QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)").arg(names.join(u','), params.join(u',')), RowCount,
            [columns](SqlStatement &insert, int i) {
                // Walks a captured copy of the list that made the INSERT text, so every
                // placeholder gets a value for each row.
                for (const TAttribute *column : columns)
                    insert.Bind(column->FieldName, RowValue(*column, i), column->DataType);
            });
    }();
    return file;
}

std::unique_ptr<TPSQLConnection> NewState()
{
    auto state = std::make_unique<TPSQLConnection>();
    TStringList params;
    params.AddPair(QStringLiteral("Driver"), QStringLiteral("SQLite"));
    params.AddPair(QStringLiteral("DatabaseFile"), DatabaseFile());
    state->SetupConnection(QStringLiteral("bench"), params, true, 2000);
    // Comes after SetupConnection, which supplies the driver and the file to connect to.
    state->SetConnected(true);
    return state;
}

// Every property of every row through the base object's Properties().
void CustomerThroughProperties(benchmark::State &state)
{
    // Declared before the query, so it is destroyed after it; the query is given only a raw
    // pointer to this connection.
    auto dbState = NewState();
    TBaseCustomerFX customers(nullptr, dbState.get());
    customers.Open();
    // Fetched once and used for all rows: the same object gives the values of whichever row the
    // cursor stands on.
    TCustomerAccess &properties = *customers.Properties();
    for (auto _ : state) {
        for (customers.First(); !customers.Eof(); customers.Next()) {
            CUSTOMER_PROPERTIES(CUSTOMER_PROPERTY_READ)
        }
    }
    // Counts rows, not property reads: 1000 items per iteration, each standing for one read of the
    // whole list. CustomerByIndex counts the same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(CustomerThroughProperties)->Unit(benchmark::kMicrosecond);

// The same fields of the same open query by index, each with the typed read the property uses.
void CustomerByIndex(benchmark::State &state)
{
    auto dbState = NewState();
    TBaseCustomerFX customers(nullptr, dbState.get());
    customers.Open();
    struct Column {
        int index;
        TFieldType type;
    };
    // Position and type are found here once per column, so the timed loop has no lookup by name.
    // The type comes from the table definition, not from the opened field.
    std::vector<Column> columns;
    for (const QString &name : {CUSTOMER_PROPERTIES(CUSTOMER_COLUMN_NAME)}) {
        const TField *field = customers.FieldByName(name);
        columns.push_back({field->Index(), customers.TableDef()->GetItem(name)->DataType});
    }
    for (auto _ : state) {
        for (customers.First(); !customers.Eof(); customers.Next()) {
            for (const Column &column : columns) {
                TField *field = customers.Fields(column.index);
                // The groups follow those in RowValue, so a column is read as the kind of value it
                // was filled with. Choosing the case is part of the measured time.
                switch (column.type) {
                case TFieldType::ftString:
                case TFieldType::ftMemo:
                case TFieldType::ftWideMemo:
                    benchmark::DoNotOptimize(field->AsString());
                    break;
                case TFieldType::ftBoolean:
                    benchmark::DoNotOptimize(field->AsBoolean());
                    break;
                case TFieldType::ftFloat:
                    benchmark::DoNotOptimize(field->AsFloat());
                    break;
                case TFieldType::ftBCD:
                case TFieldType::ftFMTBcd:
                    benchmark::DoNotOptimize(field->AsCurrency());
                    break;
                case TFieldType::ftDate:
                case TFieldType::ftTime:
                case TFieldType::ftTimeStamp:
                    benchmark::DoNotOptimize(field->AsDateTime());
                    break;
                case TFieldType::ftBlob:
                    // Only the field pointer is handed on for a blob; its bytes are not fetched
                    // here.
                    benchmark::DoNotOptimize(field);
                    break;
                default:
                    // Takes the remaining types, auto-increment keys among them, which RowValue
                    // filled with integers.
                    benchmark::DoNotOptimize(field->AsInteger());
                    break;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(CustomerByIndex)->Unit(benchmark::kMicrosecond);

} // namespace
