#include "platform/sql/sqlite/SqliteSchemaRoutines.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include <QRandomGenerator>

#include <cmath>

namespace SqliteSchemaRoutines {

namespace {

Variant GetHotelSetupKeyValue(const SqliteFunctionCall &call)
{
    const Variant &searchKey = call.arguments.at(0);
    if (searchKey.IsNull() || searchKey.IsEmpty())
        return Null();
    const SqlRowSet rows = call.Query(
        QStringLiteral("/*GetHotelSetupKeyValue*/SELECT TOP 1 ISNULL((SELECT TOP 1 V.KeyValue FROM HotelSetupValueXTab X\r"
                       "  INNER JOIN HotelSetupValue V ON V.PK_ValueNumber = X.FK_ValueNumber\r"
                       "  WHERE X.HotelSetupNumber = HS.HotelSetUpNumber AND X.CustomerNumber = :CustomerNumber), HS.KeyValue)\r"
                       "FROM HotelSetup HS WHERE HS.SearchKey = :SearchKey ORDER BY HS.HotelSetUpNumber"),
        {{QStringLiteral("SearchKey"), searchKey}, {QStringLiteral("CustomerNumber"), call.arguments.at(1)}});
    return rows.rows.empty() ? Null() : rows.rows.front().front();
}

Variant IsHotelInHotelList(const SqliteFunctionCall &call)
{
    const Variant &hotel = call.arguments.at(0);
    const Variant &list = call.arguments.at(1);
    if (hotel.IsNull() || hotel.IsEmpty() || list.IsNull() || list.IsEmpty())
        return 0;
    bool isNumber = false;
    const qlonglong hotelNumber = hotel.ToString().trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return 0;
    for (const QString &item : list.ToString().split(u',')) {
        bool itemIsNumber = false;
        const qlonglong number = item.trimmed().toLongLong(&itemIsNumber);
        if (itemIsNumber && number == hotelNumber)
            return 1;
    }
    return 0;
}

std::vector<QList<Variant>> IterIntListToTable(const SqliteFunctionCall &call)
{
    std::vector<QList<Variant>> rows;
    const Variant &list = call.arguments.at(0);
    if (list.IsNull() || list.IsEmpty())
        return rows;
    const QString text = list.ToString();
    if (text.isEmpty())
        return rows;
    QStringList items = text.split(u',');
    if (items.size() > 1 && items.last().isEmpty())
        items.removeLast();
    for (const QString &item : items) {
        const QString trimmed = item.trimmed();
        bool isNumber = trimmed.isEmpty();
        const int32_t number = isNumber ? 0 : trimmed.toInt(&isNumber);
        if (!isNumber)
            throw ESqlError(SqlErrors::ConversionFailed, QStringLiteral("22018"),
                            QStringLiteral("Conversion failed when converting the nvarchar value '%1' to data type int.")
                                .arg(item),
                            true);
        rows.push_back({Variant(number)});
    }
    return rows;
}

// The VAT contained in an amount that includes it, rounded to 2 decimals as money is.
double TaxOf(const Variant &APieces, const Variant &APrice, const Variant &AVatPercent)
{
    if (APieces.IsNull() || APrice.IsNull() || AVatPercent.IsNull())
        return 0;
    const double vat = AVatPercent.ToDouble();
    if (vat == 0)
        return 0;
    const double amount = APieces.ToDouble() * APrice.ToDouble();
    return std::round(amount * vat / (100 + vat) * 100) / 100;
}

Variant GetTaxAmount(const SqliteFunctionCall &call)
{
    const Variant &line = call.arguments.at(0);
    if (line.IsNull() || line.IsEmpty())
        return Null();
    const SqlRowSet rows = call.Query(
        QStringLiteral("/*GetTaxAmount*/SELECT Pieces, PriceOverwrite, VATValue FROM Transactions "
                       "WHERE TransactionNumber = :TransactionNumber"),
        {{QStringLiteral("TransactionNumber"), line}});
    if (rows.rows.empty())
        return Null();
    const QList<Variant> &row = rows.rows.front();
    return TaxOf(row.at(0), row.at(1), row.at(2));
}

// The declared type of a column, upper case without its size; empty when not found.
QString ColumnType(const SqliteFunctionCall &call, const Variant &AObjectId, const Variant &AColumn)
{
    if (AObjectId.IsNull() || AColumn.IsNull())
        return QString();
    const SqlRowSet rows = call.Query(
        QStringLiteral("/*GetFieldValueByDataType*/SELECT typename FROM syscolumns WHERE id = :Id AND name = :Name"),
        {{QStringLiteral("Id"), AObjectId}, {QStringLiteral("Name"), AColumn}});
    if (rows.rows.empty() || rows.rows.front().front().IsNull())
        return QString();
    return rows.rows.front().front().ToString().section(u'(', 0, 0).trimmed().toUpper();
}

Variant GetFieldValueByDataType(const SqliteFunctionCall &call)
{
    const Variant &value = call.arguments.at(2);
    if (value.IsNull() || value.IsEmpty() || value.ToString().isEmpty())
        return Null();
    const QString text = value.ToString().trimmed();
    const QString type = ColumnType(call, call.arguments.at(0), call.arguments.at(1));
    static const QStringList integers = {QStringLiteral("INT"), QStringLiteral("INTEGER"), QStringLiteral("SMALLINT"),
                                         QStringLiteral("TINYINT"), QStringLiteral("BIGINT"), QStringLiteral("BIT")};
    static const QStringList numbers = {QStringLiteral("DECIMAL"), QStringLiteral("NUMERIC"), QStringLiteral("MONEY"),
                                        QStringLiteral("SMALLMONEY"), QStringLiteral("FLOAT"), QStringLiteral("REAL")};
    static const QStringList dates = {QStringLiteral("DATETIME"), QStringLiteral("SMALLDATETIME"), QStringLiteral("DATE"),
                                      QStringLiteral("DATETIME2"), QStringLiteral("TIME")};
    const auto failed = [&](int number, const QString &message) -> Variant {
        throw ESqlError(number, QStringLiteral("22018"), message, false);
    };
    if (integers.contains(type)) {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (!ok)
            return failed(245, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.").arg(text));
        return Variant(static_cast<int64_t>(number));
    }
    if (numbers.contains(type)) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok)
            return failed(8114, QStringLiteral("Error converting data type varchar to numeric."));
        return Variant(number);
    }
    if (dates.contains(type)) {
        const SqlRowSet rows = call.Query(QStringLiteral("/*GetFieldValueByDataType*/SELECT CONVERT(DATETIME, :Value)"),
                                          {{QStringLiteral("Value"), Variant(text)}});
        return rows.rows.empty() ? Null() : rows.rows.front().front();
    }
    return Variant(value.ToString());
}

std::vector<QList<Variant>> GetBalanceReceipt(const SqliteFunctionCall &call)
{
    const Variant &folio = call.arguments.at(0);
    const Variant &invoice = call.arguments.at(1);
    if (folio.IsNull() || invoice.IsNull())
        return {};
    const SqlRowSet rows = call.Query(
        QStringLiteral("/*GetBalanceReceipt*/SELECT T.TransactionNumber, T.Pieces, T.PriceOverwrite, T.VATValue "
                       "FROM Transactions T INNER JOIN Invoice I ON I.BillNumber = T.InvoiceBillNumber "
                       "WHERE T.FolioNumber = :FolioNumber AND I.PkInvoice = :PkInvoice AND T.Payment = 0 "
                       "ORDER BY T.TransactionNumber"),
        {{QStringLiteral("FolioNumber"), folio}, {QStringLiteral("PkInvoice"), invoice}});
    std::vector<QList<Variant>> lines;
    for (const QList<Variant> &row : rows.rows) {
        const Variant price =
            row.at(1).IsNull() || row.at(2).IsNull() ? Null() : Variant(row.at(1).ToDouble() * row.at(2).ToDouble());
        lines.push_back({row.at(0), price, Variant(TaxOf(row.at(1), row.at(2), row.at(3)))});
    }
    return lines;
}

// A parameter as the caller named it, with or without its "@".
Variant Parameter(const SqliteProcedureCall &call, const QString &name)
{
    const QString declared = u'@' + name;
    return call.parameters.contains(declared.toUpper()) ? call.Param(declared) : call.Param(name);
}

void RegisterServiceRunning(SqliteProcedureCall &call)
{
    const QString searchKey = Parameter(call, QStringLiteral("SearchKey")).ToString();
    const QString id = Parameter(call, QStringLiteral("ServiceId")).ToString().trimmed();
    const Variant value = Parameter(call, QStringLiteral("Value"));
    if (searchKey.isEmpty() || id.isEmpty() || id.contains(u',') || value.IsNull() || value.IsEmpty())
        throw ESqlError(50000, QStringLiteral("42000"),
                        QStringLiteral("RegisterServiceRunning needs a value, a service id without commas and a search key."), true);
    const bool running = value.ToBoolean();
    SqlRowSet rows;
    call.Execute(QStringLiteral("/*RegisterServiceRunning*/SELECT TOP 1 HotelSetUpNumber, KeyValue FROM HotelSetup WITH (UPDLOCK)\r"
                                "WHERE SearchKey = :SearchKey ORDER BY HotelSetUpNumber"),
                 {{QStringLiteral("SearchKey"), searchKey}}, &rows);
    QStringList ids;
    if (!rows.rows.empty())
        for (const QString &item : rows.rows.front().at(1).ToString().split(u',', Qt::SkipEmptyParts))
            if (!item.trimmed().isEmpty())
                ids << item.trimmed();
    const QStringList before = ids;
    if (running && !ids.contains(id))
        ids << id;
    if (!running)
        ids.removeAll(id);
    if (rows.rows.empty()) {
        if (running)
            call.Execute(QStringLiteral("/*RegisterServiceRunning*/INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES (:SearchKey, :KeyValue)"),
                         {{QStringLiteral("SearchKey"), searchKey}, {QStringLiteral("KeyValue"), ids.join(u',')}});
    } else if (ids != before) {
        call.Execute(QStringLiteral("/*RegisterServiceRunning*/UPDATE HotelSetup SET KeyValue = :KeyValue WHERE HotelSetUpNumber = :Number"),
                     {{QStringLiteral("KeyValue"), ids.join(u',')}, {QStringLiteral("Number"), rows.rows.front().at(0)}});
    }
}

[[noreturn]] void NumberSeriesError(const QString &text)
{
    throw ESqlError(50000, QStringLiteral("42000"), text, true);
}

void GetNextNumber(SqliteProcedureCall &call)
{
    const Variant key = Parameter(call, QStringLiteral("TableName"));
    const Variant increase = Parameter(call, QStringLiteral("Increase"));
    const Variant hotel = Parameter(call, QStringLiteral("HotelCustomerNumber"));
    const Variant department = Parameter(call, QStringLiteral("PkDepartment"));
    if (key.IsNull() || key.IsEmpty() || key.ToString().trimmed().isEmpty() || increase.IsNull() || increase.IsEmpty()
        || hotel.IsNull() || hotel.IsEmpty())
        NumberSeriesError(QStringLiteral("GetNextNumber needs a series key, an increase and a hotel customer number."));
    const QString series = key.ToString();
    const int32_t hotelNumber = hotel.ToInteger();
    const int32_t departmentNumber = department.IsNull() || department.IsEmpty() ? -1 : department.ToInteger();
    const int64_t step = increase.ToInt64();
    int64_t next = 0;
    call.Atomically([&] {
        SqlRowSet rows;
        call.Execute(QStringLiteral("/*GetNextNumber*/SELECT TOP 1 IdentityField, rowid\r"
                                    "FROM IdentityFields WITH (UPDLOCK)\r"
                                    "WHERE DBTableName = :TableName AND HotelCustomerNumber = :Hcn AND FkDepartment IN (:Dep, -1)\r"
                                    "ORDER BY CASE WHEN FkDepartment = :Dep THEN 0 ELSE 1 END, IdentityField DESC, ChangeDate DESC"),
                     {{QStringLiteral("TableName"), series},
                      {QStringLiteral("Hcn"), hotelNumber},
                      {QStringLiteral("Dep"), departmentNumber}},
                     &rows);
        if (rows.rows.empty())
            NumberSeriesError(QStringLiteral("GetNextNumber: the number series '%1' of hotel %2 does not exist.").arg(series).arg(hotelNumber));
        const QList<Variant> &row = rows.rows.front();
        const int64_t last = row.at(0).IsNull() ? 0 : row.at(0).ToInt64();
        next = last + step;
        if (next < INT32_MIN || next > INT32_MAX)
            NumberSeriesError(QStringLiteral("GetNextNumber: the number series '%1' of hotel %2 would pass the range of its numbers.")
                                  .arg(series)
                                  .arg(hotelNumber));
        // The row is the one read: its row id in the embedded database.
        const int64_t changed = call.Execute(QStringLiteral("/*GetNextNumber*/UPDATE IdentityFields SET IdentityField = :Next WHERE rowid = :Row"),
                                             {{QStringLiteral("Next"), static_cast<int32_t>(next)}, {QStringLiteral("Row"), row.at(1)}});
        if (changed != 1)
            NumberSeriesError(QStringLiteral("GetNextNumber: the number series '%1' of hotel %2 changed while it was drawn from.")
                                  .arg(series)
                                  .arg(hotelNumber));
    });
    call.SetParam(QStringLiteral("@Identity"), static_cast<int32_t>(next));
}

// Creates the installation's default-layout user (kind 7, the hotel user whose layout new users
// start from) when there is none: code "SETUP", linked to the first department of the first
// hotel, with a random password hash that nobody knows, so that nobody can log in as it.
// Anything else is left alone.
void UISettingNewPersonel(SqliteProcedureCall &call)
{
    call.Atomically([&] {
        SqlRowSet existing;
        call.Execute(QStringLiteral("/*UISettingNewPersonel*/SELECT TOP 1 UserIDNumber FROM Personel WHERE UserTypeNumber = 7 "
                                    "AND ISNULL(ActivePerson, 1) = 1 AND ISNULL(MarkAsDeleted, 0) = 0"),
                     {}, &existing);
        if (!existing.rows.empty())
            return;
        SqlRowSet departments;
        call.Execute(QStringLiteral("/*UISettingNewPersonel*/SELECT TOP 1 d.PK_Department FROM Departments d\r"
                                    "WHERE ISNULL(d.MarkAsDeleted, 0) = 0 AND d.HotelNumber = (SELECT MIN(c.HotelNumber) "
                                    "FROM Customer c WHERE c.CustomerTypeNumber = 7 AND c.HotelNumber > 0 "
                                    "AND ISNULL(c.MarkAsDeleted, 0) = 0)\r"
                                    "ORDER BY d.PK_Department"),
                     {}, &departments);
        if (departments.rows.empty())
            throw ESqlError(50000, QStringLiteral("42000"),
                            QStringLiteral("UISettingNewPersonel needs a department of the first hotel."), true);
        SqlRowSet next;
        call.Execute(QStringLiteral("/*UISettingNewPersonel*/SELECT ISNULL(MAX(UserIDNumber), 0) + 1 FROM Personel"), {},
                     &next);
        const Variant id = next.rows.front().front();
        QByteArray secret(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), secret.size() / 4);
        call.Execute(QStringLiteral("/*UISettingNewPersonel*/INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, "
                                    "LastName, UserTypeNumber, ActivePerson, MarkAsDeleted, PasswordHash, PasswordExpireAfter) "
                                    "VALUES (:Id, 'SETUP', 'Setup', 'User', 7, 1, 0, :PasswordHash, -1)"),
                     {{QStringLiteral("Id"), id}, {QStringLiteral("PasswordHash"), QString::fromLatin1(secret.toHex().toUpper())}});
        call.Execute(QStringLiteral("/*UISettingNewPersonel*/INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) "
                                    "VALUES (:Id, :Department)"),
                     {{QStringLiteral("Id"), id}, {QStringLiteral("Department"), departments.rows.front().front()}});
    });
}

// Deletes the mail-log rows whose DateStamp lies more than MailLogCleanupDays days (the
// installation-wide setting) before now; nothing when the setting is not a number above 0.
void MailLogCleanup(SqliteProcedureCall &call)
{
    SqlRowSet setting;
    call.Execute(QStringLiteral("/*MailLogCleanup*/SELECT TOP 1 KeyValue FROM HotelSetup WITH (NOLOCK) "
                                "WHERE SearchKey = 'MailLogCleanupDays' ORDER BY HotelSetUpNumber"),
                 {}, &setting);
    if (setting.rows.empty() || setting.rows.front().front().IsNull())
        return;
    bool isNumber = false;
    const int days = setting.rows.front().front().ToString().trimmed().toInt(&isNumber);
    if (!isNumber || days <= 0)
        return;
    call.Execute(QStringLiteral("/*MailLogCleanup*/DELETE FROM Maillog WHERE DateStamp < DATEADD(day, -:Days, getdate())"),
                 {{QStringLiteral("Days"), days}});
}

} // namespace

std::vector<ScalarFunction> ScalarFunctions()
{
    return {{QStringLiteral("GetHotelSetupKeyValue"), 2, GetHotelSetupKeyValue},
            {QStringLiteral("IsHotelInHotelList"), 2, IsHotelInHotelList},
            {QStringLiteral("GetTaxAmount"), 1, GetTaxAmount},
            {QStringLiteral("GetFieldValueByDataType"), 3, GetFieldValueByDataType}};
}

std::vector<TableFunction> TableFunctions()
{
    return {{QStringLiteral("GetBalanceReceipt"),
             2,
             {{QStringLiteral("TransactionNumber"), QStringLiteral("int")},
              {QStringLiteral("Price"), QStringLiteral("money")},
              {QStringLiteral("Tax"), QStringLiteral("money")}},
             GetBalanceReceipt},
            {QStringLiteral("iter_intlist_to_table_No_Dummy"), 1, {{QStringLiteral("Number"), QStringLiteral("int")}},
             IterIntListToTable}};
}

std::vector<Procedure> Procedures()
{
    return {{QStringLiteral("RegisterServiceRunning"),
             {QStringLiteral("@Value"), QStringLiteral("@ServiceId"), QStringLiteral("@SearchKey")},
             RegisterServiceRunning},
            {QStringLiteral("GetNextNumber"),
             {QStringLiteral("@TableName"), QStringLiteral("@Increase"), QStringLiteral("@Identity OUTPUT"),
              QStringLiteral("@HotelCustomerNumber"), QStringLiteral("@PkDepartment"), QStringLiteral("@AChangeDate")},
             GetNextNumber},
            {QStringLiteral("UISettingNewPersonel"), {}, UISettingNewPersonel},
            {QStringLiteral("MailLogCleanup"), {}, MailLogCleanup}};
}

} // namespace SqliteSchemaRoutines
