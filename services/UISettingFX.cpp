/*
 * Builds the statements that read and copy rows of the table UISetting, and edits fetched rows in
 * the client data set. The selections only set SQL text, while CopyDSLAll also runs its batch on
 * the server. SettingDelete, SettingInsert and UpdateDisplayName work on the rows of Client(),
 * which has to be open. UserNumbers reads the user lists for the selection and the row edits;
 * CopyDSLAll passes its list on as text. One table of names links each setting kind to its row
 * name and display name.
 */
#include "services/UISettingFX.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QStringList>

const std::array<TUISettingKindName, 3> &UISettingKindNames()
{
    // NameOf uses the enumeration value as index, so a new kind needs its pair at the same
    // position, a larger array and an entry in AllUISettingKinds. The second string of a pair is
    // compared with the Name column of rows, so rows stored under an old spelling are no longer
    // found once it changes.
    static const std::array<TUISettingKindName, 3> names = {{
        {QStringLiteral("Cashier GUI Options"), QStringLiteral("TCashierGuiOptionsForm")},
        {QStringLiteral("Cashier Invoice Resultlist"), QStringLiteral("TformSearchResultInvoice")},
        {QStringLiteral("Cashier Invoices"), QStringLiteral("CachierInvoiceForm")},
    }};
    return names;
}

namespace {

const TUISettingKindName &NameOf(TUISettingKind AKind)
{
    return UISettingKindNames()[static_cast<size_t>(AKind)];
}

const QString NameColumn = QStringLiteral("Name");
const QString UserColumn = QStringLiteral("UserIdNumber");
const QString DisplayNameColumn = QStringLiteral("DisplayName");

} // namespace

TUISettingFX::TUISettingFX(TComponent *AOwner, TXState AState) : TBaseUISettingFX(AOwner, AState, StaticClassName())
{
}

// Keeps the position and number of the items: "5, x,,7" gives 5, 0, 0, 7. A number too large for
// 32 bits also becomes 0, and duplicates stay.
QList<int32_t> TUISettingFX::UserNumbers(const QString &ACSV)
{
    QList<int32_t> numbers;
    if (ACSV.isEmpty())
        return numbers;
    for (const QString &item : ACSV.split(u',')) {
        bool ok = false;
        const int32_t number = item.trimmed().toInt(&ok);
        numbers << (ok ? number : 0);
    }
    return numbers;
}

void TUISettingFX::Select4DslSettingEditor()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("Select4DslSettingEditor"),
                    QStringLiteral(" SELECT DISTINCT Name, CAST(NULL AS VARCHAR(100)) AS DisplayName from UISetting")
                        + GetTableHintSQL());
    SelectSQL().EndUpdate();
}

void TUISettingFX::Select4UserIdList()
{
    // Both joined tables have a column UserIdNumber, so without a prefix the name would be
    // ambiguous.
    TableDef()->PrefixAllAttr(QStringLiteral("UIS"));
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("Select4UserIdList"),
                    QStringLiteral(" SELECT DISTINCT UIS.UserIdNumber, P.UserIDCode, P.FirstName, P.LastName FROM UISetting UIS")
                        + GetTableHintSQL());
    SelectSQL().Add(QStringLiteral("  INNER JOIN PERSONEL P WITH (NOLOCK) ON P.UserIDNumber = UIS.UserIdNumber"));
    SelectSQL().EndUpdate();
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    // A NULL in ActivePerson counts as active, and a NULL in MarkAsDeleted below as not deleted,
    // so staff without these values are listed.
    WhereSQL().Add(QStringLiteral("AND IsNull(P.ActivePerson,1) = 1"));
    WhereSQL().Add(QStringLiteral("AND IsNull(P.MarkAsDeleted,0) = 0"));
    WhereSQL().Add(QStringLiteral("AND P.UserTypeNumber NOT IN (3,4)"));
    WhereSQL().EndUpdate();
    SetOrderBySQL(QStringLiteral("Order By P.FirstName, P.LastName"));
}

void TUISettingFX::SelectByUserCSV(const QString &ACSV)
{
    QStringList numbers;
    // The list is written anew from the parsed integers: "5, x,7" ends up as IN (5,0,7).
    for (int32_t number : UserNumbers(ACSV))
        numbers << QString::number(number);
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectByUserCSV"), QStringLiteral(" SELECT * from UISetting") + GetTableHintSQL());
    SelectSQL().EndUpdate();
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("WHERE UserIdNumber IN (") + numbers.join(u',') + u')');
    WhereSQL().EndUpdate();
}

void TUISettingFX::CopyDSLAll(int32_t UserIdSource, const QString &UserIdDestCsv)
{
    if (!FCopyBatchBuilt) {
        // The columns of the insert are named: the table's stored order is not the select's.
        // The source's own rows stay when it is among the destinations, and the list is not
        // cut, so that no number of it loses digits.
        SelectSQL().BeginUpdate();
        SelectSQL().Add(*this, QStringLiteral("CopyDslAll"), QString());
        // The list and the source are each needed twice in the batch. With variables each query
        // parameter occurs once, and one assignment below sets it.
        SelectSQL().Add(QStringLiteral("DECLARE @UserIdDestCsv NVARCHAR(MAX), @UserIdSource INT"));
        SelectSQL().Add(QStringLiteral("SET @UserIdDestCsv = :Name"));
        SelectSQL().Add(QStringLiteral("SET @UserIdSource = :UserIdNumber"));
        SelectSQL().Add(QStringLiteral("DELETE dbo.UISetting WHERE UserIdNumber IN ("));
        SelectSQL().Add(QStringLiteral("  SELECT Number FROM DBO.iter_intlist_to_table_No_Dummy(@UserIdDestCsv))"));
        // The delete runs before the insert. Without this condition a source that is in the list
        // would lose its rows before they could be copied.
        SelectSQL().Add(QStringLiteral("  AND UserIdNumber <> @UserIdSource"));
        SelectSQL().Add(QStringLiteral("INSERT INTO UISetting (Name, UserIdNumber, Setting, Type)"));
        SelectSQL().Add(QStringLiteral(
            "SELECT UIS.Name, IL.Number AS UserIdNumber, UIS.Setting, UIS.Type FROM UISetting UIS (NOLOCK)"));
        // Each source row is paired with each listed user other than the source. With source 5,
        // two rows and the list "5,6,7", the rows of 6 and 7 are deleted and four rows are
        // inserted.
        SelectSQL().Add(QStringLiteral(
            "  FULL JOIN DBO.iter_intlist_to_table_No_Dummy(@UserIdDestCsv) IL ON IL.Number <> UIS.UserIdNumber"));
        SelectSQL().Add(QStringLiteral("WHERE UIS.UserIdNumber = @UserIdSource"));
        SelectSQL().EndUpdate();
        SQL().SetText(SelectSQL().Text());
        SetPrepared(true);
        FCopyBatchBuilt = true;
    }
    ParamByName(QStringLiteral("Name")).SetAsString(UserIdDestCsv);
    ParamByName(QStringLiteral("UserIdNumber")).SetAsInteger(UserIdSource);
    // The qualified call runs the ExecSQL of TBaseQuery itself, past any override nearer to this
    // class.
    TBaseQuery::ExecSQL(false);
}

void TUISettingFX::SettingDelete(TUISettingKind AKind, const QString &AUserIdCSV)
{
    TDataSet *client = Client();
    const QString name = NameOf(AKind).SettingName;
    for (int32_t user : UserNumbers(AUserIdCSV)) {
        client->First();
        while (!client->Eof()) {
            if (client->FieldByName(NameColumn)->AsString().compare(name, Qt::CaseInsensitive) == 0
                && client->FieldByName(UserColumn)->AsInteger() == user)
                client->Delete();
            else
                client->Next();
        }
    }
}

void TUISettingFX::SettingInsert(TUISettingKind AKind, const QString &AUserIdCSVDest, const QByteArray *ASettingValue)
{
    // Only a null pointer means no value; an empty byte array is still written as a setting.
    if (!ASettingValue || AUserIdCSVDest.isEmpty())
        return;
    TDataSet *client = Client();
    for (int32_t user : UserNumbers(AUserIdCSVDest)) {
        // Drops the items that UserNumbers turned into 0. Existing rows are not looked for, so
        // replacing a setting takes SettingDelete first, and a user listed twice gets two rows.
        if (user <= 0)
            continue;
        client->Append();
        client->FieldByName(QStringLiteral("Type"))->SetAsInteger(static_cast<int>(TUISettingType::uistZivaIniFile));
        client->FieldByName(NameColumn)->SetAsString(NameOf(AKind).SettingName);
        client->FieldByName(UserColumn)->SetAsInteger(user);
        client->FieldByName(QStringLiteral("Setting"))->SetAsBytes(*ASettingValue);
        client->Post();
    }
}

void TUISettingFX::UpdateDisplayName()
{
    TDataSet *client = Client();
    for (TUISettingKind kind : AllUISettingKinds) {
        for (client->First(); !client->Eof(); client->Next())
            if (client->FieldByName(NameColumn)->AsString() == NameOf(kind).SettingName) {
                client->Edit();
                client->FieldByName(DisplayNameColumn)->SetAsString(NameOf(kind).DisplayName);
                client->Post();
                // One match per kind is enough, since the selection returns distinct names. Unlike
                // in SettingDelete, the comparison regards case.
                break;
            }
    }
    // This pass has to follow the naming of all kinds, because a row whose kind had not had its
    // turn would still be empty and be deleted.
    client->First();
    while (!client->Eof()) {
        if (client->FieldByName(DisplayNameColumn)->AsString().isEmpty())
            client->Delete();
        else
            client->Next();
    }
    client->First();
}

TUISettingKindSet TUISettingFX::CSV2Set(const QString &ACSV)
{
    TUISettingKindSet kinds;
    if (ACSV.isEmpty())
        return kinds;
    const QStringList items = ACSV.split(u',');
    for (TUISettingKind kind : AllUISettingKinds)
        for (const QString &item : items)
            if (item.compare(NameOf(kind).DisplayName, Qt::CaseInsensitive) == 0)
                kinds.Include(kind);
    return kinds;
}
