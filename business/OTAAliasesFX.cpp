/*
 * Translates between the codes of OTA partners and the suite's own values, and builds the
 * selections that list the alias rows. Most static lookups go through FirstRow, which opens a
 * temporary query with the caller's criteria and hands over its first row, if there is one.
 * GetLookup and SelectAliasesForSetup instead assemble their SQL from KindTables, indexed by the
 * ordinal of the kind. The Select methods only set up the statement of their own instance; opening
 * it is left to the caller.
 */
#include "business/OTAAliasesFX.h"

#include "business/IdentityFX.h"

#include "framework/SystemKL.h"

#include "platform/core/Format.h"

namespace {

// The table of the own values of a kind, as GetLookup and SelectAliasesForSetup read it.
struct TKindTable
{
    // Null in the row of a kind without a table, where the other columns are null as well;
    // SelectAliasesForSetup then leaves out the join.
    const char *Table;
    // The column that OTAAliases.FK_LookupID refers to; GetLookup compares it with the id, and the
    // setup join uses it.
    const char *Key;
    // GetLookup's text column; null when the kind has none.
    const char *Text;
    // SelectAliasesForSetup's columns, and those added with the extended information.
    const char *SetupColumns;
    // Null when the kind has no further columns. Those of Products also name ProductExtended and
    // RateLevel, so a statement that lists them must join both tables.
    const char *ExtendedColumns;
};

// By TOTAAliasKind ordinal; a kind without a table (oakBookStatusType, oakNoType) has none.
const TKindTable KindTables[] = {
    {"RoomTypes", "RoomTypeNumber", "Type", "RoomTypes.RoomTypeNumber, RoomTypes.Type, RoomTypes.Text",
     "RoomTypes.MaxPax"},
    {"Products", "ProductNumber", "ProductName", "Products.ProductName, Products.Description",
     "ProductExtended.SendStatusToCRS, ProductExtended.SendRateToCRS, ProductExtended.SendGTDToCRS, "
     "RateLevel.Name AS RateLevelName"},
    {"Countries", "CountryNumber", "CountryCode", "Countries.CountryNumber, Countries.CountryName, Countries.CountryCode",
     nullptr},
    {"SplitBill", "SplitBillNumber", "Name", "SplitBill.SplitBillNumber, SplitBill.Name, SplitBill.Text", nullptr},
    {"Segments", "Number", "Text", "Segments.Number, Segments.Text, Segments.Description", nullptr},
    {"PointOfSales", "Number", "Text", "PointOfSales.Number, PointOfSales.Text, PointOfSales.Description", nullptr},
    {"Customer", "CustomerNumber", "LastName",
     "Customer.CustomerNumber, Customer.HotelNumber, Customer.CustomerTypeNumber, Customer.FirstName, "
     "Customer.LastName",
     nullptr},
    {"Countries", "CountryNumber", nullptr, "Countries.CountryNumber, Countries.CurrencyCode, Countries.CurrencyName",
     nullptr},
    {"CancellationCodes", "Number", "Text", "CancellationCodes.Number, CancellationCodes.Text", nullptr},
    {"Ware", "WareNumber", nullptr, "Ware.WareNumber, Ware.WareName, Ware.Note", nullptr},
    {"GuestTypes", "TypeNumber", "Text", "GuestTypes.TypeNumber, GuestTypes.Text, GuestTypes.Description", nullptr},
    {"Ware", "WareNumber", nullptr, "Ware.WareNumber, Ware.WareName, Ware.Note", nullptr},
    {"CreditCardType", "CreditCardTypeID", nullptr, "CreditCardType.CreditCardTypeID, CreditCardType.Text", nullptr},
    {"Newsletter", "Id", "Name", "Newsletter.Id, Newsletter.Name", nullptr},
    {"CardType", "PK_CardType", "Name", "CardType.PK_CardType, CardType.Name", nullptr},
    {"ConferenceRoomTypes", "ConferenceRoomTypeNumber", "Type",
     "ConferenceRoomTypes.ConferenceRoomTypeNumber, ConferenceRoomTypes.Type, ConferenceRoomTypes.Text", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Rooms", "RoomNumber", "Name", "Rooms.RoomNumber, Rooms.Name", nullptr},
    {"ConferenceRoomTypes", "ConferenceRoomTypeNumber", nullptr,
     "ConferenceRoomTypes.ConferenceRoomTypeNumber, ConferenceRoomTypes.Type, ConferenceRoomTypes.Text", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Ties the number of rows to the enumeration: the last row, oakNoType, has index 19, so 20 rows
// are needed. The order of the rows is not covered, so a kind added in the middle needs its row at
// the same position.
static_assert(std::size(KindTables) == static_cast<std::size_t>(TOTAAliasKind::oakNoType) + 1);

// The ordinal is the index as it stands, so AKind must be an enumerator no higher than oakNoType.
const TKindTable &KindTable(TOTAAliasKind AKind)
{
    return KindTables[static_cast<std::size_t>(AKind)];
}

QString Latin1(const char *AText)
{
    return QString::fromLatin1(AText);
}

// The temporary instance of a class function, with the criteria of ASetCriteria, opened.
template<class TSet, class TRead>
void FirstRow(TSet ASetCriteria, TRead ARead)
{
    // The query ends with this function, so ARead has to copy what the caller wants to keep.
    TTemporaryInstance<TOTAAliasesFX> query;
    ASetCriteria(*query->Properties());
    query->Open();
    // Without a row ARead is not called, and the answer the caller preset stands: -1, an empty
    // text or rsNone.
    if (!query->ActiveDataset()->IsEmpty())
        ARead(*query->Properties());
}

// The six additional values of the current row.
void ReadAuxes(TOTAAliasesAccess &p, QString &AAux1, QString &AAux2, QString &AAux3, QString &AAux4, QString &AAux5,
               QString &AAux6)
{
    AAux1 = p.Aux1();
    AAux2 = p.Aux2();
    AAux3 = p.Aux3();
    AAux4 = p.Aux4();
    AAux5 = p.Aux5();
    AAux6 = p.Aux6();
}

} // namespace

TOTAAliasesFX::TOTAAliasesFX(TComponent *AOwner, TXState AState) : TBaseOTAAliasesFX(AOwner, AState, StaticClassName())
{
}

void TOTAAliasesFX::ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data)
{
    // The base class handles the message first; the key is then set on top of whatever it did to
    // the row.
    TBaseOTAAliasesFX::ClientUpdate(Sender, Msg, Data);
    if (Msg != 20)
        return;
    Properties()->SetPK_ID(TIdentityFX::GetNextAutoCreate(TIdentityType::idtOTAAlias, -1, TXState()));
}

// --- class functions --------------------------------------------------------------------------------

int32_t TOTAAliasesFX::OTAToOrvanta(const QString &AAlias, TOTAAliasKind AKind, int32_t ARequestorID,
                                    int32_t AReference)
{
    // Here -1 is the answer for no row, while in AReference it means that FK_ReferenceID is no
    // criterion. An AReference of 0 is set as a criterion like any other number.
    int32_t result = -1;
    FirstRow(
        [&](TOTAAliasesAccess &p) {
            p.SetAlias(AAlias);
            p.SetKind(static_cast<int32_t>(AKind));
            p.SetFK_RequestorID(ARequestorID);
            if (AReference != -1)
                p.SetFK_ReferenceID(AReference);
        },
        [&](TOTAAliasesAccess &p) { result = p.FK_LookupID(); });
    return result;
}

QString TOTAAliasesFX::OrvantaToOTA(int32_t AID, TOTAAliasKind AKind, int32_t ARequestorID, int32_t AReference)
{
    // The mirror of OTAToOrvanta: FK_LookupID is the criterion and Alias the answer. No order is
    // asked for, so with several codes for one own value the row that the database returns first
    // decides.
    QString result;
    FirstRow(
        [&](TOTAAliasesAccess &p) {
            p.SetFK_LookupID(AID);
            p.SetKind(static_cast<int32_t>(AKind));
            p.SetFK_RequestorID(ARequestorID);
            if (AReference != -1)
                p.SetFK_ReferenceID(AReference);
        },
        [&](TOTAAliasesAccess &p) { result = p.Alias(); });
    return result;
}

void TOTAAliasesFX::GetAuxes(int32_t AFK_RequestorID, int32_t AFK_LookupID, TOTAAliasKind AKind, QString &AAux1,
                             QString &AAux2, QString &AAux3, QString &AAux4, QString &AAux5, QString &AAux6)
{
    // FirstRow leaves the outputs alone when there is no row, so without this step a caller that
    // reuses its variables would keep the values of an earlier call.
    for (QString *aux : {&AAux1, &AAux2, &AAux3, &AAux4, &AAux5, &AAux6})
        aux->clear();
    FirstRow(
        [&](TOTAAliasesAccess &p) {
            p.SetFK_RequestorID(AFK_RequestorID);
            p.SetFK_LookupID(AFK_LookupID);
            p.SetKind(static_cast<int32_t>(AKind));
        },
        [&](TOTAAliasesAccess &p) { ReadAuxes(p, AAux1, AAux2, AAux3, AAux4, AAux5, AAux6); });
}

void TOTAAliasesFX::GatAuxesAL(int32_t AFK_RequestorID, int32_t AFK_LookupID, TOTAAliasKind AKind,
                               const QString &AAlias, QString &AAux1, QString &AAux2, QString &AAux3, QString &AAux4,
                               QString &AAux5, QString &AAux6)
{
    // The outputs are emptied before AAlias is read, so AAlias must not be one of the six output
    // variables; the criterion would already be empty.
    for (QString *aux : {&AAux1, &AAux2, &AAux3, &AAux4, &AAux5, &AAux6})
        aux->clear();
    FirstRow(
        [&](TOTAAliasesAccess &p) {
            p.SetFK_RequestorID(AFK_RequestorID);
            p.SetFK_LookupID(AFK_LookupID);
            p.SetKind(static_cast<int32_t>(AKind));
            p.SetAlias(AAlias);
        },
        [&](TOTAAliasesAccess &p) { ReadAuxes(p, AAux1, AAux2, AAux3, AAux4, AAux5, AAux6); });
}

TReservationStatus TOTAAliasesFX::GetAuxesNewStatus(int32_t AFK_RequestorID, TOTAAliasKind AKind,
                                                    const QString &APaymentType, const QString &AOTAChannelName)
{
    TReservationStatus result = TReservationStatus::rsNone;
    // These rows use the columns in their own way: Alias holds the channel name, Aux1 the payment
    // type and FK_LookupID the ordinal of a status. A row with FK_LookupID 2 answers the status
    // whose ordinal is 2.
    FirstRow(
        [&](TOTAAliasesAccess &p) {
            p.SetFK_RequestorID(AFK_RequestorID);
            p.SetKind(static_cast<int32_t>(AKind));
            p.SetAlias(AOTAChannelName);
            p.SetAux1(APaymentType);
        },
        [&](TOTAAliasesAccess &p) { result = static_cast<TReservationStatus>(p.FK_LookupID()); });
    return result;
}

QString TOTAAliasesFX::GetLookup(int32_t ALookupID, TOTAAliasKind AKind, int32_t /*ARequestorID*/)
{
    const TKindTable &kind = KindTable(AKind);
    // This also stops the kinds whose Table and Key are null, from which no statement could be
    // formed.
    if (!kind.Text)
        return QString();
    TTemporaryInstance<TOTAAliasesFX> query;
    // Only names from KindTables are joined into the text; the id goes in as a parameter. The
    // first row of the table gives SELECT Type FROM RoomTypes WITH (NOLOCK) WHERE RoomTypeNumber =
    // :Number.
    query->SelectSQL().Add(*query, QStringLiteral("GetLookup"),
                           QStringLiteral("SELECT ") + Latin1(kind.Text) + QStringLiteral(" FROM ") + Latin1(kind.Table)
                               + QStringLiteral(" WITH (NOLOCK) WHERE ") + Latin1(kind.Key)
                               + QStringLiteral(" = :Number"));
    query->CreateSQL();
    query->ParamByName(QStringLiteral("Number")).SetAsInteger(ALookupID);
    query->Open();
    TDataSet *rows = query->ActiveDataset();
    if (rows->IsEmpty())
        return QString();
    return rows->Fields(0)->AsString();
}

// --- named selections -------------------------------------------------------------------------------

void TOTAAliasesFX::SelectAliases(int32_t ARequestorID, TOTAAliasKind AKind)
{
    ClearSQL(true);
    Properties()->SetFK_RequestorID(ARequestorID);
    Properties()->SetKind(static_cast<int32_t>(AKind));
}

void TOTAAliasesFX::SelectAliasesForSetup(int32_t ARequestorID, TOTAAliasKind AKind, bool AIncludeExtendedInfo)
{
    const TKindTable &kind = KindTable(AKind);
    // The own values of oakBookStatusType are status ordinals and not keys of a table, so there is
    // nothing to join for them.
    const bool joined = kind.Table && AKind != TOTAAliasKind::oakBookStatusType;
    QString columns = QStringLiteral("SELECT OTAAliases.*");
    if (joined) {
        columns += QStringLiteral(", ") + Latin1(kind.SetupColumns);
        if (AIncludeExtendedInfo && kind.ExtendedColumns)
            columns += QStringLiteral(", ") + Latin1(kind.ExtendedColumns);
    }
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Clear();
    sql.Add(*this, QStringLiteral("SelectAliasesForSetup"), columns + u' ');
    sql.Add(QStringLiteral("FROM OTAAliases") + GetTableHintSQL());
    if (joined) {
        const QString table = Latin1(kind.Table);
        // With a left join an alias row stays in the list, its setup columns null, when its own
        // value is no longer in the table of the kind.
        QString join = QStringLiteral("LEFT JOIN ") + table + QStringLiteral(" WITH (NOLOCK) ON ") + table + u'.'
                       + Latin1(kind.Key) + QStringLiteral(" = OTAAliases.FK_LookupID");
        // In the ON clause the test only blanks the country columns of a deleted country; in the
        // WHERE clause it would remove the alias row from the list.
        if (AKind == TOTAAliasKind::oakCurrency)
            join += QStringLiteral(" AND ISNULL(Countries.MarkAsDeleted, 0) = 0");
        sql.Add(join + u' ');
        // The condition matches the one under which the extended rate columns are listed. Those
        // columns without these joins would make the statement invalid.
        if (AKind == TOTAAliasKind::oakRate && AIncludeExtendedInfo) {
            sql.Add(QStringLiteral("LEFT JOIN ProductExtended WITH (NOLOCK) ON ProductExtended.FK_ProductNumber = "
                                   "Products.ProductNumber "));
            sql.Add(QStringLiteral("LEFT JOIN RateLevel WITH (NOLOCK) ON RateLevel.RateLevelId = Products.FKRateLevelId "));
        }
    }
    // IsNull folds the two marks of a main row, 0 and null, into one, which keeps the priority
    // rows out of the setup list.
    sql.Add(Format(QStringLiteral("WHERE Kind = %d AND FK_RequestorID = %d AND IsNull(FK_ReferenceID, 0) = 0 "),
                   {static_cast<int>(AKind), ARequestorID}));
    if (AKind == TOTAAliasKind::oakCancellationCode)
        sql.Add(QStringLiteral("AND CancellationCodeType = ") + QString::number(1));
    sql.EndUpdate();
    // The conditions are already part of the select text, so none from an earlier selection may
    // remain here.
    WhereSQL().Clear();
}

void TOTAAliasesFX::SelectForNoTypeSetup()
{
    SelectSQL().Add(*this, QStringLiteral("SelectForNoTypeSetup"),
                    QStringLiteral("SELECT * FROM OTAAliases") + GetTableHintSQL());
    WhereSQL().Clear();
}

void TOTAAliasesFX::SelectPrioritizedRoomTypes(int32_t ARequestorID, const QString &AAlias)
{
    ClearSQL(false);
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Add(*this, QStringLiteral("SelectPrioritizedRoomTypes"), QStringLiteral("SELECT * FROM OTAAliases") + GetTableHintSQL());
    sql.Add(QStringLiteral("WHERE (Kind = 0 AND FK_RequestorID = :pRequestorID AND Alias = :pAlias) "));
    // Brings in the extensions through the key of their main row, whatever their own alias is: if
    // the main row has PK_ID 10, each row with FK_ReferenceID 10 is returned too. SortOrder then
    // ranks main row and extensions in one list.
    sql.Add(QStringLiteral("OR FK_ReferenceID IN (SELECT PK_ID FROM OTAAliases WITH (NOLOCK) "
                           "WHERE Kind = 0 AND FK_RequestorID = :pRequestorID AND Alias = :pAlias) "));
    sql.EndUpdate();
    SetOrderBySQL(QStringLiteral("ORDER BY SortOrder"));
    CreateSQL();
    // Both names occur twice in the text, in the main condition and in the subquery, and are set
    // once here, after CreateSQL has built the statement.
    ParamByName(QStringLiteral("pRequestorID")).SetAsInteger(ARequestorID);
    ParamByName(QStringLiteral("pAlias")).SetAsString(AAlias);
}
