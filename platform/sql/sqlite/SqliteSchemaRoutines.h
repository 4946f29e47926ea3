#pragma once

#include "platform/sql/sqlite/SqliteUserFunctions.h"

#include <QStringList>

#include <vector>

struct SqliteProcedureCall;

// The functions and procedures that the suite's database schema holds, written in C++ for
// the embedded database and registered in every process (the registries start with them).
namespace SqliteSchemaRoutines {

struct ScalarFunction {
    QString name;
    int arguments;
    SqliteScalarFunction function;
};
struct TableFunction {
    QString name;
    int arguments;
    QList<SqliteTableColumn> columns;
    SqliteTableFunction function;
};
struct Procedure {
    QString name;
    QStringList parameters; // as SqliteProcedures declares them
    std::function<void(SqliteProcedureCall &call)> procedure;
};

// dbo.GetHotelSetupKeyValue(SearchKey, CustomerNumber): the value of a hotel setting that
// counts for a hotel: the hotel's own value (HotelSetupValue through
// HotelSetupValueXTab), else the installation-wide KeyValue of HotelSetup, else Null. The
// search key is compared as text columns compare (without case and trailing blanks).
//
// dbo.IsHotelInHotelList(HotelNumber, HotelList): 1 when the hotel number is one of the
// comma-separated items of the list (each trimmed and compared as an integer; an item that is
// not a number never matches), else 0; 0 for a null hotel or list.
//
// dbo.GetTaxAmount(TransactionNumber): the VAT contained in a sale line's amount, Pieces *
// PriceOverwrite * VATValue / (100 + VATValue) (VATValue is the percentage, the price
// includes it), rounded to 2 decimals; 0 without a percentage, Null when no line has the
// number.
//
// dbo.GetFieldValueByDataType(ObjectId, ColumnName, Value): an audit trail's value (text)
// converted to the type of that column of the table with that object id (syscolumns):
// integer and bit types to an integer, decimal, money and float types to a number, date
// types to a date, any other type (and a column not found) the text unchanged. Null or an
// empty text gives Null; a text that does not convert fails as CONVERT fails (error 245,
// or 241 for a date).
std::vector<ScalarFunction> ScalarFunctions();

// dbo.iter_intlist_to_table_No_Dummy(List): the comma-separated integers of the list as rows
// of one column Number (int), in list order, duplicates kept. Blanks around an item are
// allowed; an empty item counts as 0 (as CONVERT(int, '') does) and a comma at the end adds
// no item; a null or empty list gives no rows. An item that is no integer fails the
// statement with error 245, as the server's conversion does.
//
// dbo.GetBalanceReceipt(FolioNumber, PkInvoice): the lines of a receipt, one row per sale
// line (Payment 0) of the folio that stands on the receipt's bill (Transactions.
// InvoiceBillNumber = Invoice.BillNumber), in transaction order: TransactionNumber, Price
// (Pieces * PriceOverwrite) and Tax (as dbo.GetTaxAmount). No rows for an unknown receipt.
std::vector<TableFunction> TableFunctions();

// RegisterServiceRunning @Value, @ServiceId, @SearchKey: keeps the ids of the running
// services as a comma list in the KeyValue of the HotelSetup row with that search key;
// true adds ServiceId (once), false removes it. A missing row is created on true.
//
// GetNextNumber @TableName, @Increase, @Identity OUTPUT, @HotelCustomerNumber,
// @PkDepartment, @AChangeDate: draws from a number series of IdentityFields (see
// docs/embedded-database.md, "Number series"). The counter is the row of that series key
// (without regard to case) and hotel, of the department when it has one, else of
// department -1 (also for a null department); of several such rows the one with the highest
// IdentityField, then the latest ChangeDate. IdentityField holds the last number handed
// out: it advances by Increase and Identity is its new value. AChangeDate does not choose
// the counter. A missing counter fails (error 50000 naming the series key and the hotel);
// none is ever created here. The read and the advance are one step under the write lock of
// the counters' file: in a savepoint inside the caller's transaction, else in a
// transaction of their own.
std::vector<Procedure> Procedures();

} // namespace SqliteSchemaRoutines
