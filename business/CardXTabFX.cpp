/*
 * Links cards to their holders: a general layer for link tables with one or two key columns, and
 * the personnel table built on it. Searches for a login go through a join that lets through live
 * links of enabled card kinds only, while the upkeep methods work on the link table alone and see
 * ended links too. A link is ended by writing its delete number, not by removing the row, and
 * adding the same link again revives that row. The general search gets its query from a factory,
 * so the concrete class supplies the join through ResetSQL.
 */
#include "business/CardXTabFX.h"

#include "platform/core/Conversions.h"
#include "platform/data/ClientDataSet.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/PersonnelCardXTabDef.h"

namespace {

const QString FK_CardColumn = QStringLiteral("FK_Card");
const QString LogNumberCreateColumn = QStringLiteral("LogNumberCreate");
const QString LogNumberDeleteColumn = QStringLiteral("LogNumberDelete");
const QString TypeColumn = QStringLiteral("Type");
const QString CardStringParam = QStringLiteral("CardString");

// The ordinal of the key serves as its position in FPrimaryKeyNames.
std::size_t Index(TPrimaryKey Ix)
{
    return static_cast<std::size_t>(Ix);
}

// Moves to the first live link (LogNumberDelete null) of the open rows; false when none.
bool FirstLive(TExtQuery &ALinks)
{
    // On success the cursor stays on the link found, and the callers read or edit that row
    // straight away. Ended links before it are passed over.
    TDataSet *rows = ALinks.ActiveDataset();
    for (rows->First(); !rows->Eof(); rows->Next())
        if (ALinks.GetIsNull(LogNumberDeleteColumn))
            return true;
    return false;
}

} // namespace

// ---- TCardXTabAccess ----------------------------------------------------------------------

TCardXTabAccess::TCardXTabAccess(TExtQuery *Owner) : TTableAccess(Owner)
{
    // Takes the key columns in the order of the table definition and stops at the size of the
    // array. Without a table definition the names stay empty until ChangePrimaryKeyNames sets
    // them.
    std::size_t found = 0;
    if (const TTableDef *table = Owner->TableDef())
        for (const TAttribute *attribute : *table)
            if (attribute->KeyField && found < FPrimaryKeyNames.size())
                FPrimaryKeyNames[found++] = attribute->FieldName;
}

int32_t TCardXTabAccess::FK_Card() const
{
    return FExtQuery->GetAsInteger(FK_CardColumn);
}

void TCardXTabAccess::SetFK_Card(int32_t Value)
{
    FExtQuery->SetAsInteger(FK_CardColumn, Value);
}

int32_t TCardXTabAccess::LogNumberCreate() const
{
    return FExtQuery->GetAsInteger(LogNumberCreateColumn);
}

void TCardXTabAccess::SetLogNumberCreate(int32_t Value)
{
    FExtQuery->SetAsInteger(LogNumberCreateColumn, Value);
}

int32_t TCardXTabAccess::LogNumberDelete() const
{
    return FExtQuery->GetAsInteger(LogNumberDeleteColumn);
}

void TCardXTabAccess::SetLogNumberDelete(int32_t Value)
{
    FExtQuery->SetAsInteger(LogNumberDeleteColumn, Value);
}

TCardType TCardXTabAccess::Type() const
{
    // This column comes from the joined CardType row, not from the link table, so it can be read
    // only after a select that includes CT.Type.
    return static_cast<TCardType>(FExtQuery->GetAsInteger(TypeColumn));
}

int32_t TCardXTabAccess::PrimaryKey(TPrimaryKey Ix) const
{
    return FExtQuery->GetAsInteger(FPrimaryKeyNames[Index(Ix)]);
}

void TCardXTabAccess::SetPrimaryKey(TPrimaryKey Ix, int32_t Value)
{
    FExtQuery->SetAsInteger(FPrimaryKeyNames[Index(Ix)], Value);
}

QString TCardXTabAccess::PrimaryKeyName(TPrimaryKey Ix) const
{
    return FPrimaryKeyNames[Index(Ix)];
}

void TCardXTabAccess::ChangePrimaryKeyNames(const QString &APrimaryKeyFirst, const QString &APrimaryKeySecond)
{
    // Replaces both names at once, overriding those the constructor took from the table
    // definition.
    FPrimaryKeyNames = {APrimaryKeyFirst, APrimaryKeySecond};
}

// ---- TBaseCardXTabFX ----------------------------------------------------------------------

TBaseCardXTabFX::TBaseCardXTabFX(TComponent *AOwner, TXState AState, const QString &AClassName)
    : TExtQuery(AOwner, AState, AClassName)
{
}

TBaseCardXTabFX::~TBaseCardXTabFX()
{
    // The accessor works through a pointer to this query, so it is freed while the query still
    // exists.
    FProperties.reset();
}

TCardXTabAccess *TBaseCardXTabFX::Properties()
{
    // Created at first use rather than in the constructor: the accessor reads the key names from
    // the table definition, which the derived constructor sets only after this base is built.
    if (!FProperties)
        FProperties = std::make_unique<TCardXTabAccess>(this);
    return FProperties.get();
}

void TBaseCardXTabFX::ResetSQL()
{
    ClearSQL(false);
}

void TBaseCardXTabFX::OpenByPrimaryKey(const TCardXTabPrimaryKeys &)
{
    // A derived class has to override this to support it. The personnel class defines an overload
    // that takes a data set, which leaves this one as it is.
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

void TBaseCardXTabFX::OpenByCardString(const QString &CardString)
{
    // The condition below names the table Card, so the derived ResetSQL must have joined it.
    // Resetting also drops the conditions of an earlier search.
    ResetSQL();
    WhereSQL().Add(QStringLiteral("AND Card.CardString = :CardString"));
    // Comes after the condition is added, since the parameter is looked up in the built statement.
    PrepareStatement();
    TParam &param = ParamByName(CardStringParam);
    param.SetDataType(TFieldType::ftString);
    param.SetValue(Variant(CardString));
    param.SetSecret(true);
    // Closed first so that an instance already open fetches its rows again under the new
    // condition.
    Client()->Close();
    Client()->Open();
}

bool TBaseCardXTabFX::FindByCardString(const TFactory &AFactory, const QString &CardString, int32_t &APrimaryKey1,
                                       int32_t &APrimaryKey2, TCardType &ACardType)
{
    // Set before the query runs, so a miss or an exception leaves -1, -1 and ctUnknown with the
    // caller.
    APrimaryKey1 = -1;
    APrimaryKey2 = -1;
    ACardType = TCardType::ctUnknown;
    const std::unique_ptr<TBaseCardXTabFX> links = AFactory();
    links->OpenByCardString(CardString);
    if (links->Client()->IsEmpty())
        return false;
    APrimaryKey1 = links->Properties()->PrimaryKey(TPrimaryKey::pkFirst);
    // For a table with a single key column the second key stays at -1.
    if (links->PrimaryKeySet() == TCardXTabPrimaryKeySet::pksTwo)
        APrimaryKey2 = links->Properties()->PrimaryKey(TPrimaryKey::pkSecond);
    ACardType = links->Properties()->Type();
    return true;
}

// ---- TPersonnelCardXTabFX -----------------------------------------------------------------

TPersonnelCardXTabFX::TPersonnelCardXTabFX(TComponent *AOwner, TXState AState)
    : TBaseCardXTabFX(AOwner, AState, StaticClassName())
{
    // Has to happen before the first call of Properties(), which derives the key names from this
    // definition.
    SetTableDef(OrvantaDef->PersonnelCardXTab());
}

// Builds the join shared by the searches; the caller adds its conditions and opens. Inner joins
// make each step a filter: a link that has ended, or a card without an enabled kind, gives no row.
// A card with two enabled kinds gives two rows for one link.
void TPersonnelCardXTabFX::SelectJoin(const QString &AOperation, const QString &AColumns)
{
    const QString hint = GetTableHintSQL();
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, AOperation, QStringLiteral("SELECT ") + AColumns);
    SelectSQL().Add(QStringLiteral("FROM Personel P") + hint);
    // Neither literal has a blank where the hint is put in, so the hint text must bring the
    // separation between the alias and ON.
    SelectSQL().Add(QStringLiteral("INNER JOIN PersonnelCardXTab PCX") + hint
                    + QStringLiteral("ON P.UserIDNumber = PCX.UserIDNumber AND PCX.LogNumberDelete IS NULL"));
    SelectSQL().Add(QStringLiteral("INNER JOIN Card") + hint + QStringLiteral("ON PCX.FK_Card = Card.PK_Card"));
    SelectSQL().Add(QStringLiteral("INNER JOIN CardTypeXTab CTX") + hint + QStringLiteral("ON Card.PK_Card = CTX.FK_Card"));
    SelectSQL().Add(QStringLiteral("INNER JOIN CardType CT") + hint
                    + QStringLiteral("ON CTX.FK_CardType = CT.PK_CardType AND CT.Enabled = 1"));
    SelectSQL().EndUpdate();
}

namespace {
// PCX.* carries the key columns and CT.Type the kind, which FindByCardString reads through the
// accessor.
const QString JoinColumns = QStringLiteral("PCX.*, P.UserIDCode, P.PasswordHash, Card.CardString, CT.Type");
}

void TPersonnelCardXTabFX::ResetSQL()
{
    // The base step clears the statement, so it must come before the join is added.
    TBaseCardXTabFX::ResetSQL();
    SelectJoin(QStringLiteral("ResetSQL"), JoinColumns);
}

void TPersonnelCardXTabFX::OpenByPrimaryKey(TClientDataSet *AClientDataset)
{
    // Every value is read as an integer before anything reaches the statement.
    QStringList users;
    int row = 0;
    // Walks the caller's data set from its first row and leaves it at the end. Rows are counted
    // from 1 for the error text, and an exception here leaves this query's statement as it was.
    for (AClientDataset->First(); !AClientDataset->Eof(); AClientDataset->Next()) {
        ++row;
        int value = 0;
        if (!TryStrToInt(AClientDataset->Fields(0)->AsString().trimmed(), value))
            throw EOrvantaException(ClassName(), QStringLiteral("OpenByPrimaryKey"),
                                    QStringLiteral("AClientDataset: the first field of row %1 is no integer.").arg(row));
        // The number is written anew from the parsed value, so just digits and a sign reach the
        // statement: " 007 " becomes "7".
        users << QString::number(value);
    }
    ClearSQL(false);
    SelectJoin(QStringLiteral("OpenByPrimaryKey"), JoinColumns);
    // An empty data set adds no condition, so the open then returns the links of every user that
    // pass the join.
    if (!users.isEmpty()) {
        WhereSQL().BeginUpdate();
        // The false term starts the chain so that each user line can begin with OR. Users 7 and 12
        // give AND ((1=2) OR (P.UserIDNumber = 7) OR (P.UserIDNumber = 12)).
        WhereSQL().Add(QStringLiteral("AND ((1=2)"));
        for (const QString &user : std::as_const(users))
            WhereSQL().Add(QStringLiteral("OR (P.UserIDNumber = %1)").arg(user));
        WhereSQL().Add(QStringLiteral(")"));
        WhereSQL().EndUpdate();
    }
    Client()->Close();
    Client()->Open();
}

bool TPersonnelCardXTabFX::FindByCardString(const QString &CardString, int32_t &APrimaryKey1, int32_t &APrimaryKey2,
                                            TCardType &ACardType)
{
    // The factory makes a new instance on the default state, so the search disturbs no open query.
    return TBaseCardXTabFX::FindByCardString([] { return std::make_unique<TPersonnelCardXTabFX>(); }, CardString,
                                             APrimaryKey1, APrimaryKey2, ACardType);
}

bool TPersonnelCardXTabFX::GetUserInfoFromCard(int32_t FK_Card, TCardType ACardType, QString &AUserIDCode,
                                               QString &APasswordHash)
{
    // Emptied first, so that a miss does not leave the data of an earlier user with the caller.
    AUserIDCode.clear();
    APasswordHash.clear();
    TPersonnelCardXTabFX links;
    links.SelectJoin(QStringLiteral("GetUserInfoFromCard"), QStringLiteral("P.UserIDCode, P.PasswordHash"));
    links.WhereSQL().Add(QStringLiteral("AND PCX.FK_Card = %1").arg(FK_Card));
    // The kind is matched as well as the card, which reduces a card of several kinds to the rows
    // of the one asked for.
    links.WhereSQL().Add(QStringLiteral("AND CT.Type = %1").arg(static_cast<int>(ACardType)));
    // The newest link answers, should an older one still be live.
    links.SetOrderBySQL(QStringLiteral("ORDER BY PCX.LogNumberCreate DESC"));
    links.Client()->Open();
    if (links.Client()->IsEmpty())
        return false;
    AUserIDCode = links.GetAsString(QStringLiteral("UserIDCode"));
    APasswordHash = links.GetAsString(QStringLiteral("PasswordHash"));
    return true;
}

void TPersonnelCardXTabFX::PersonnelCardAdd(TXState AState, int32_t AUserIDNumber, int32_t FK_Card, int32_t LogNumberAdd)
{
    {
        TPersonnelCardXTabFX links(nullptr, AState);
        // Values set before opening are the search criteria. No join is used here, so a link that
        // has ended is found as well.
        links.SetAsInteger(TPersonnelCardXTabDef::UserIDNumber(), AUserIDNumber);
        links.SetAsInteger(TPersonnelCardXTabDef::FK_Card(), FK_Card);
        links.Client()->Open();
        if (!links.Client()->IsEmpty()) {
            // Revives the row instead of adding a second one for the same user and card. Example:
            // a link created at 100 and ended at 120, added again with 150, has create number 150
            // and no delete number afterwards. A link still live just gets the new create number.
            links.Client()->Edit();
            links.Properties()->SetLogNumberCreate(LogNumberAdd);
            links.SetValues(LogNumberDeleteColumn, Null());
            links.Client()->ApplyUpdates(0);
            return;
        }
    }
    TPersonnelCardXTabFX link(nullptr, AState);
    link.Insert();
    // After Insert the same setters fill the new row rather than a search.
    link.SetAsInteger(TPersonnelCardXTabDef::UserIDNumber(), AUserIDNumber);
    link.SetAsInteger(TPersonnelCardXTabDef::FK_Card(), FK_Card);
    link.Properties()->SetLogNumberCreate(LogNumberAdd);
    link.ExecSQL(false, true);
}

void TPersonnelCardXTabFX::PersonnelCardDelete(TXState AState, int32_t AUserIDNumber, int32_t FK_Card,
                                               int32_t LogNumberDelete)
{
    TPersonnelCardXTabFX links(nullptr, AState);
    links.SetAsInteger(TPersonnelCardXTabDef::UserIDNumber(), AUserIDNumber);
    links.SetAsInteger(TPersonnelCardXTabDef::FK_Card(), FK_Card);
    links.Client()->Open();
    // Without a live link nothing is written, so an ended link keeps the delete number it got
    // first.
    if (!FirstLive(links))
        return;
    links.Client()->Edit();
    // The edit applies to the row on which FirstLive left the cursor; the row stays in the table
    // as history.
    links.Properties()->SetLogNumberDelete(LogNumberDelete);
    links.Client()->ApplyUpdates(0);
}

bool TPersonnelCardXTabFX::PersonnelCardExists(int32_t AUserIDNumber, int32_t &FK_Card)
{
    TPersonnelCardXTabFX links;
    links.SetAsInteger(TPersonnelCardXTabDef::UserIDNumber(), AUserIDNumber);
    links.Client()->Open();
    // Looks at the link alone, so a card whose kinds are disabled counts too. On false FK_Card is
    // not written.
    if (!FirstLive(links))
        return false;
    FK_Card = links.Properties()->FK_Card();
    return true;
}

bool TPersonnelCardXTabFX::PersonnelCardAssigned(int32_t FK_Card, int32_t &UserIDNumber)
{
    TPersonnelCardXTabFX links;
    links.SetAsInteger(TPersonnelCardXTabDef::FK_Card(), FK_Card);
    // The newest live link answers, as the card login does.
    links.SetOrderBySQL(QStringLiteral("ORDER BY LogNumberCreate DESC"));
    links.Client()->Open();
    // Example: with links created at 200 (ended), 150 and 100 (both live), the order tries 200
    // first, passes over it and answers with the user of 150.
    if (!FirstLive(links))
        return false;
    UserIDNumber = links.GetAsInteger(TPersonnelCardXTabDef::UserIDNumber());
    return true;
}
