// The electronic cash journal of TCashBoxFX: one statement with a branch per kind of
// cash-box event.
#include "business/CashBoxFX.h"

#include "framework/SystemKL.h"

#include "platform/core/Conversions.h"

#include <QStringList>

#include <optional>

namespace {

// A branch with nothing to show in a column selects one of these placeholders. The casts give each
// NULL a type of its own, so the column types of the UNION do not hinge on untyped NULLs.
const QString NoInt = QStringLiteral("CAST(NULL AS INT)");
const QString NoFloat = QStringLiteral("CAST(NULL AS FLOAT)");
const QString NoText = QStringLiteral("CAST(NULL AS VARCHAR(255))");
const QString Empty = QStringLiteral("''");

// The columns after CBE, in the order every branch selects them (a UNION whose branches
// differ fails on the server).
const QStringList ColumnNames = {
    QStringLiteral("LineDate"),       QStringLiteral("GroupDate"),      QStringLiteral("Pieces"),
    QStringLiteral("PriceOverwrite"), QStringLiteral("LineId"),         QStringLiteral("Tax"),
    QStringLiteral("TaxPercent"),     QStringLiteral("TextOverwrite"),  QStringLiteral("WareNumber"),
    QStringLiteral("Waregroup"),      QStringLiteral("OrderByField"),   QStringLiteral("CashId"),
    QStringLiteral("PkInvoice"),      QStringLiteral("FolioNumber"),    QStringLiteral("CRM_OrderBy"),
    QStringLiteral("CashRegisterMarking"), QStringLiteral("ManufactIdFCU"), QStringLiteral("ReferenceNumber"),
    QStringLiteral("GuestNumber"),    QStringLiteral("CustomerNumber"), QStringLiteral("HotelName"),
    QStringLiteral("UserIDCode"),     QStringLiteral("UserIDNumber"),
};

// The lists that restrict the branches.
enum class TJournalFilter { Hotel, Department, Staff, WareGroup, Ware };

// One SELECT of the UNION, held in pieces. The builder functions below fill it, and
// SelectForJournalReport turns it into text, adding the WHERE keyword, the column aliases and the
// list conditions itself.
struct TJournalBranch
{
    // Selected as the column CBE and also used as the index into CashBoxEventTexts, so it must be
    // a valid index there.
    int Kind = 0;
    QStringList Columns; // the 23 expressions of ColumnNames
    QStringList From;    // FROM and its joins
    QStringList Where;   // the conditions, the first without AND
    // The column each list restricts; empty: the list does not restrict this kind.
    QHash<TJournalFilter, QString> Filters;
};

// A comma-separated list of integer keys, each parsed before it reaches the statement.
QStringList Keys(const QString &AList, const QString &AArgument)
{
    // A blank list gives no keys, which SelectForJournalReport takes as no restriction rather than
    // as no rows.
    QStringList keys;
    if (AList.trimmed().isEmpty())
        return keys;
    // split keeps empty parts, so "3,,5" passes an empty middle item to the parser instead of
    // skipping it.
    for (const QString &item : AList.split(u',')) {
        int key = 0;
        // One bad item rejects the whole list. The message names the argument and the item, so the
        // caller can tell which of the five lists was wrong.
        if (!TryStrToInt(item.trimmed(), key))
            throw EOrvantaException(QStringLiteral("TCashBoxFX"), QStringLiteral("SelectForJournalReport"),
                                    QStringLiteral("%1: \"%2\" is no integer.").arg(AArgument, item));
        // The parsed number is written back, not the caller's text, so only digits and a sign can
        // reach the IN list: " 12 " becomes "12".
        keys << QString::number(key);
    }
    return keys;
}

// Gives the event's text as an SQL literal. The quotes are simply put around it, so the texts in
// CashBoxEventTexts must not contain an apostrophe.
QString Text(int AKind)
{
    return u'\'' + CashBoxEventTexts[static_cast<std::size_t>(AKind)] + u'\'';
}

// Style 112 is yyyymmdd, so 5 March 2024 14:30 becomes '20240305'. The time is dropped, which
// gives all rows of a day the same GroupDate, and the text still sorts by date.
QString DateOf(const QString &AColumn)
{
    return QStringLiteral("CONVERT(VARCHAR(8), %1, 112)").arg(AColumn);
}

// --- the branches ---------------------------------------------------------------------------

// Kinds 0, 1 and 14: the sale lines of the period, by the receipts they are on.
TJournalBranch SaleLines(int AKind, const QString &H)
{
    // The three kinds share columns, joins and filters; they differ in the receipt condition and
    // in the marking. H is glued straight between an alias and the following ON, here and in the
    // other builders, so the hint text has to bring its own blanks on both sides. The SQL alias H
    // of Customer has nothing to do with it.
    TJournalBranch branch;
    branch.Kind = AKind;
    // Kind 14 stands for lines whose receipt has no ReceiptFiscal row, so its marking stays empty.
    // The value fills both CRM_OrderBy and CashRegisterMarking.
    const QString marking = AKind == 14 ? Empty : QStringLiteral("CB.CashRegisterMarking");
    // The list is positional and must follow ColumnNames exactly. The price takes its sign from
    // Pieces alone, whatever sign is stored: -2 pieces at 5.00 give -5.00, and 2 pieces at -5.00
    // give 5.00.
    branch.Columns = {QStringLiteral("T.DateStamp"), DateOf(QStringLiteral("T.DateStamp")), QStringLiteral("T.Pieces"),
                      QStringLiteral("CASE WHEN T.Pieces < 0 THEN -ABS(T.PriceOverwrite) ELSE ABS(T.PriceOverwrite) END"),
                      QStringLiteral("T.TransactionNumber"), QStringLiteral("dbo.GetTaxAmount(T.TransactionNumber)"),
                      QStringLiteral("T.VATValue"), QStringLiteral("T.TextOverwrite"), QStringLiteral("T.WareNumber"),
                      QStringLiteral("WG.Text"), NoInt, NoInt, NoInt, QStringLiteral("T.FolioNumber"), marking, marking,
                      Empty, QStringLiteral("F.ReferenceNumber"), QStringLiteral("F.GuestNumber"),
                      QStringLiteral("H.CustomerNumber"), QStringLiteral("H.LastName"), QStringLiteral("P.UserIDCode"),
                      QStringLiteral("T.UserIDNumber")};
    // The LEFT JOINs keep a sale line that has no ware, cash box, hotel or staff member, with NULL
    // in those columns. Only a missing folio drops the line. TransactionsRelation is the link from
    // a line to the cash box that supplies the marking.
    branch.From = {QStringLiteral("FROM Transactions T") + H,
                   QStringLiteral("INNER JOIN Folios F") + H + QStringLiteral("ON F.FolioNumber = T.FolioNumber"),
                   QStringLiteral("LEFT JOIN Ware W") + H + QStringLiteral("ON W.WareNumber = T.WareNumber"),
                   QStringLiteral("LEFT JOIN Waregroups WG") + H + QStringLiteral("ON WG.WareGroupNumber = W.WareGroupNumber"),
                   QStringLiteral("LEFT JOIN TransactionsRelation TR") + H
                       + QStringLiteral("ON TR.FK_TransactionNumber = T.TransactionNumber"),
                   QStringLiteral("LEFT JOIN CashBox CB") + H + QStringLiteral("ON CB.PK_CashBox = TR.FK_CashBox"),
                   QStringLiteral("LEFT JOIN Customer H") + H + QStringLiteral("ON H.CustomerNumber = T.HotelCustomerNumber"),
                   QStringLiteral("LEFT JOIN Personel P") + H + QStringLiteral("ON P.UserIDNumber = T.UserIDNumber")};
    // A receipt counts here if it is not cancelled and has type 1 or 2. The text has no closing
    // bracket of its own, so that a further condition on VI can be appended inside the same
    // EXISTS.
    const QString validInvoice = QStringLiteral("SELECT 1 FROM Invoice VI") + H
        + QStringLiteral("WHERE VI.BillNumber = T.InvoiceBillNumber AND VI.CancelDate IS NULL AND VI.ReceiptType IN (1, 2)");
    // Refers to VI, so it works only when nested inside validInvoice.
    const QString fiscal = QStringLiteral("SELECT 1 FROM ReceiptFiscal VRF") + H + QStringLiteral("WHERE VRF.FkInvoice = VI.PkInvoice");
    // Payment = 0 leaves out the payment lines, which kind 3 covers through their receipts. ISNULL
    // makes a line whose MovedDeleted was never set count as not moved.
    branch.Where = {QStringLiteral("T.Payment = 0 AND T.ShowOnBillFlag = 1 AND ISNULL(T.MovedDeleted, 0) = 0"),
                    QStringLiteral("AND T.DateStamp BETWEEN @DateStart AND @DateEnd")};
    // Kind 0 takes the lines without a valid receipt, kind 1 those whose valid receipt has a
    // fiscal row, kind 14 those whose valid receipt has none. A line whose only receipt was
    // cancelled therefore falls back to kind 0.
    if (AKind == 0)
        branch.Where << QStringLiteral("AND NOT EXISTS (%1)").arg(validInvoice);
    else if (AKind == 1)
        branch.Where << QStringLiteral("AND EXISTS (%1 AND EXISTS (%2))").arg(validInvoice, fiscal);
    else
        branch.Where << QStringLiteral("AND EXISTS (%1 AND NOT EXISTS (%2))").arg(validInvoice, fiscal);
    // This is the one builder that all five lists restrict. The ware group is read from the joined
    // Ware, so a line without a ware drops out as soon as a ware group list is given.
    branch.Filters = {{TJournalFilter::Hotel, QStringLiteral("T.HotelCustomerNumber")},
                      {TJournalFilter::Department, QStringLiteral("T.FK_DepartmentNumber")},
                      {TJournalFilter::Staff, QStringLiteral("T.UserIDNumber")},
                      {TJournalFilter::Ware, QStringLiteral("T.WareNumber")},
                      {TJournalFilter::WareGroup, QStringLiteral("W.WareGroupNumber")}};
    return branch;
}

// The fiscal receipt, hotel and staff member of a receipt I.
QStringList ReceiptJoins(const QString &H)
{
    return {QStringLiteral("LEFT JOIN ReceiptFiscal RF") + H + QStringLiteral("ON RF.FkInvoice = I.PkInvoice"),
            QStringLiteral("LEFT JOIN Customer H") + H + QStringLiteral("ON H.CustomerNumber = I.FkCustomerHotel"),
            QStringLiteral("LEFT JOIN Personel P") + H + QStringLiteral("ON P.UserIDNumber = I.FkStaff")};
}

// The balance of a receipt from dbo.GetBalanceReceipt (Price or Tax).
QString Balance(const QString &AColumn, const QString &AFolio)
{
    // Summing inside a scalar subquery gives one value per outer row, however many rows the
    // function returns, and NULL if it returns none. ReceiptLines applies the same function as a
    // join instead and so gets one journal row per balance row.
    return QStringLiteral("(SELECT SUM(B.%1) FROM dbo.GetBalanceReceipt(%2, I.PkInvoice) B)").arg(AColumn, AFolio);
}

// The receipt columns of kinds 2, 3, 12 and 13 from LineDate on.
QStringList ReceiptColumns(int AKind, const QString &ADate, const QString &APrice, const QString &ATax,
                           const QString &AFolio, const QString &ACashId, bool AWithFolio, const QString &AUser)
{
    // The caller's FROM must provide I, RF, H and P, and also F when AWithFolio is set. Without it
    // the reference and guest numbers are typed NULLs. PkInvoice serves as LineId, OrderByField
    // and PkInvoice alike; kind 12 replaces the LineId afterwards.
    return {ADate, DateOf(ADate), QStringLiteral("1"), APrice, QStringLiteral("I.PkInvoice"), ATax, NoFloat, Text(AKind),
            NoInt, NoText, QStringLiteral("I.PkInvoice"), ACashId, QStringLiteral("I.PkInvoice"), AFolio,
            QStringLiteral("RF.CashRegisterMarking"), QStringLiteral("RF.CashRegisterMarking"),
            QStringLiteral("RF.ManufactIdFCU"), AWithFolio ? QStringLiteral("F.ReferenceNumber") : NoInt,
            AWithFolio ? QStringLiteral("F.GuestNumber") : NoInt, QStringLiteral("H.CustomerNumber"),
            QStringLiteral("H.LastName"), QStringLiteral("P.UserIDCode"), AUser};
}

// Kinds 2 and 13: the lines of the receipts (type 1) and pro-forma receipts (type 0) of the
// period.
TJournalBranch ReceiptLines(int AKind, const QString &H)
{
    // Goes from the receipt to the folios of its sale lines and from there to the balance rows of
    // each folio. A receipt without a matching sale line drops out at the inner join.
    TJournalBranch branch;
    branch.Kind = AKind;
    const bool receipt = AKind == 2;
    // A receipt shows the fiscal CashId and falls back to its ReceiptNumber when there is none. A
    // pro-forma receipt shows the ReceiptNumber directly, and no reference or guest number.
    branch.Columns = ReceiptColumns(AKind, QStringLiteral("I.CreatedDate"), QStringLiteral("B.Price"), QStringLiteral("B.Tax"),
                                    QStringLiteral("RT.FolioNumber"),
                                    receipt ? QStringLiteral("ISNULL(RF.CashId, I.ReceiptNumber)") : QStringLiteral("I.ReceiptNumber"),
                                    receipt, QStringLiteral("I.FkStaff"));
    // A receipt is listed for each folio it touches, a pro-forma receipt only for the lowest one.
    // With sale lines on folios 11 and 12, kind 2 yields rows for both and kind 13 only for 11.
    const QString folios = receipt
        ? QStringLiteral("SELECT DISTINCT TS.InvoiceBillNumber, TS.FolioNumber FROM Transactions TS") + H
            + QStringLiteral("WHERE TS.Payment = 0 AND TS.ShowOnBillFlag = 1")
        : QStringLiteral("SELECT TS.InvoiceBillNumber, MIN(TS.FolioNumber) AS FolioNumber FROM Transactions TS") + H
            + QStringLiteral("WHERE TS.Payment = 0 GROUP BY TS.InvoiceBillNumber");
    // CROSS APPLY passes the folio and receipt of each row to the function; a pair for which it
    // returns nothing leaves no row in the journal.
    branch.From = {QStringLiteral("FROM Invoice I") + H,
                   QStringLiteral("INNER JOIN (%1) RT ON RT.InvoiceBillNumber = I.BillNumber").arg(folios),
                   QStringLiteral("CROSS APPLY dbo.GetBalanceReceipt(RT.FolioNumber, I.PkInvoice) B"),
                   QStringLiteral("LEFT JOIN Folios F") + H + QStringLiteral("ON F.FolioNumber = RT.FolioNumber")};
    branch.From << ReceiptJoins(H);
    branch.Where = {QStringLiteral("I.ReceiptType = %1 AND I.CreatedDate BETWEEN @DateStart AND @DateEnd").arg(receipt ? 1 : 0)};
    // Leaves out receipts that have a payment line or a ware of type 4, so kind 2 does not list
    // again what kind 3 shows through its payments. Ware is left-joined because a payment line
    // without a ware must still be found.
    if (receipt)
        branch.Where << QStringLiteral("AND NOT EXISTS (SELECT 1 FROM Transactions TX") + H
                + QStringLiteral("LEFT JOIN Ware WX") + H
                + QStringLiteral("ON WX.WareNumber = TX.WareNumber WHERE TX.InvoiceBillNumber = I.BillNumber "
                                 "AND (TX.Payment > 0 OR WX.Type = 4))");
    // There is no entry for wares or ware groups, so those two lists leave the receipt rows
    // unrestricted.
    branch.Filters = {{TJournalFilter::Hotel, QStringLiteral("I.FkCustomerHotel")},
                      {TJournalFilter::Department, QStringLiteral("I.FkDepartment")},
                      {TJournalFilter::Staff, QStringLiteral("I.FkStaff")}};
    return branch;
}

// Kind 3: the payment lines of the receipts of the period.
TJournalBranch PaymentLines(const QString &H, const QString &APaymentTypes)
{
    // Starts from the payment transactions, but price and tax are the receipt's balance on that
    // folio, not the amount of the single payment. Two payment lines of one receipt on the same
    // folio thus give identical rows, which the UNION merges into one.
    TJournalBranch branch;
    branch.Kind = 3;
    branch.Columns = ReceiptColumns(3, QStringLiteral("I.CreatedDate"), Balance(QStringLiteral("Price"), QStringLiteral("T.FolioNumber")),
                                    Balance(QStringLiteral("Tax"), QStringLiteral("T.FolioNumber")), QStringLiteral("T.FolioNumber"),
                                    QStringLiteral("ISNULL(RF.CashId, I.ReceiptNumber)"), true, QStringLiteral("I.FkStaff"));
    branch.From = {QStringLiteral("FROM Transactions T") + H,
                   QStringLiteral("INNER JOIN Invoice I") + H + QStringLiteral("ON I.BillNumber = T.InvoiceBillNumber"),
                   QStringLiteral("LEFT JOIN Folios F") + H + QStringLiteral("ON F.FolioNumber = T.FolioNumber")};
    branch.From << ReceiptJoins(H);
    // ReceiptType > 0 keeps pro-forma receipts out. The period is tested on the creation of the
    // receipt, not on the date of the payment line. APaymentTypes must not be empty, since IN ()
    // is a syntax error.
    branch.Where = {QStringLiteral("T.Payment IN (%1) AND I.ReceiptType > 0").arg(APaymentTypes),
                    QStringLiteral("AND I.CreatedDate BETWEEN @DateStart AND @DateEnd")};
    branch.Filters = {{TJournalFilter::Hotel, QStringLiteral("I.FkCustomerHotel")},
                      {TJournalFilter::Department, QStringLiteral("I.FkDepartment")},
                      {TJournalFilter::Staff, QStringLiteral("I.FkStaff")},
                      {TJournalFilter::Ware, QStringLiteral("T.WareNumber")}};
    return branch;
}

// The audit trail's changes of a column in the period.
QStringList AuditFrom(const QString &H)
{
    // ALT holds who changed which table and when, ALD the changed column with its keys and its old
    // and new value. One ALT row can therefore yield several rows until AuditWhere narrows the
    // column.
    return {QStringLiteral("FROM Audit_Log_Transactions ALT") + H,
            QStringLiteral("INNER JOIN Audit_Log_Data ALD") + H
                + QStringLiteral("ON ALD.Audit_Log_Transaction_Id = ALT.Audit_Log_Transaction_Id")};
}

// The result starts without AND, so it has to be the first entry of Where. Both arguments are
// replaced in one arg call, so percent signs inside AColumnCondition, as in LIKE '%Price%', are
// left alone.
QString AuditWhere(const QString &ATable, const QString &AColumnCondition)
{
    return QStringLiteral("ALT.Table_Name = '%1' AND %2 AND ALT.Modified_Date BETWEEN @DateStart AND @DateEnd")
        .arg(ATable, AColumnCondition);
}

// AValue is the name of an ALD column, Old_Value or New_Value, not a value. The server function
// gets the table's object id and the column name along with it.
QString AuditValue(const QString &AValue)
{
    return QStringLiteral("dbo.GetFieldValueByDataType(ALT.SysObj_Id, ALD.Col_Name, ALD.%1)").arg(AValue);
}

// The audit columns of an event from LineDate on; AOverrides replaces columns by name.
QStringList EventColumns(int AKind, const QHash<QString, QString> &AOverrides)
{
    // The defaults read CB, H and P. A branch that does not join one of them must override the
    // columns that use it: kinds 6 and 7 do so for H, kind 11 for CB.
    QStringList columns = {QStringLiteral("ALT.Modified_Date"), DateOf(QStringLiteral("ALT.Modified_Date")), NoInt, NoFloat,
                           QStringLiteral("ALD.Audit_Log_Data_Id"), NoFloat, NoFloat, Text(AKind), NoInt, NoText, NoInt,
                           NoInt, NoInt, NoInt, QStringLiteral("CB.CashRegisterMarking"),
                           QStringLiteral("CB.CashRegisterMarking"), Empty, NoInt, NoInt, QStringLiteral("H.CustomerNumber"),
                           QStringLiteral("H.LastName"), QStringLiteral("P.UserIDCode"), QStringLiteral("ALT.FK_UserIdNumber")};
    // The key must match a name in ColumnNames exactly. An unknown name gives index -1, which is
    // outside the list. The order of the hash does not matter, as each key replaces a different
    // column.
    for (auto it = AOverrides.cbegin(); it != AOverrides.cend(); ++it)
        columns[ColumnNames.indexOf(it.key())] = it.value();
    return columns;
}

// Kinds 4 and 5: drawer openings and petty-cash changes of a cash box.
TJournalBranch CashBoxChanges(int AKind, const QString &H)
{
    TJournalBranch branch;
    branch.Kind = AKind;
    QHash<QString, QString> overrides;
    // Kind 5 shows the amount after the change, not the difference: a change from 100 to 150
    // appears as 150. A drawer opening has no price and keeps the NULL.
    if (AKind == 5)
        overrides.insert(QStringLiteral("PriceOverwrite"), AuditValue(QStringLiteral("New_Value")));
    branch.Columns = EventColumns(AKind, overrides);
    branch.From = AuditFrom(H);
    // Key1 is the key of the changed cash box, so CB is the box the event happened to. The hotel
    // comes from that box. Without a CashBox row the event still appears, but not once a hotel
    // list is given.
    branch.From << QStringLiteral("LEFT JOIN CashBox CB") + H + QStringLiteral("ON CB.PK_CashBox = CAST(ALD.Key1 AS INT)")
                << QStringLiteral("LEFT JOIN Customer H") + H + QStringLiteral("ON H.CustomerNumber = CB.FK_CustomerHotel")
                << QStringLiteral("LEFT JOIN Personel P") + H + QStringLiteral("ON P.UserIDNumber = ALT.FK_UserIdNumber");
    branch.Where = {AuditWhere(QStringLiteral("CashBox"),
                               QStringLiteral("ALD.Col_Name = '%1'").arg(AKind == 4 ? QStringLiteral("OpenCount") : QStringLiteral("Amount")))};
    branch.Filters = {{TJournalFilter::Hotel, QStringLiteral("CB.FK_CustomerHotel")}};
    return branch;
}

// Kinds 6 and 7: price changes of wares and products, with the changing cash box.
TJournalBranch PriceChanges(int AKind, const QString &H)
{
    TJournalBranch branch;
    branch.Kind = AKind;
    const bool ware = AKind == 6;
    // Two amount columns are reused: PriceOverwrite carries the old price and Tax the new one, so
    // a change from 4.50 to 5.00 gives 4.50 and 5.00. The hotel columns are set to NULL because
    // this branch has no Customer join.
    QHash<QString, QString> overrides = {{QStringLiteral("PriceOverwrite"), AuditValue(QStringLiteral("Old_Value"))},
                                         {QStringLiteral("Tax"), AuditValue(QStringLiteral("New_Value"))},
                                         {QStringLiteral("CustomerNumber"), NoInt},
                                         {QStringLiteral("HotelName"), NoText}};
    // For a ware, OrderByField and CashId both carry its sort number and PkInvoice that of its
    // ware group. A reader of the result must check CBE before taking these columns at their
    // names.
    if (ware) {
        overrides.insert(QStringLiteral("TextOverwrite"), QStringLiteral("W.WareName"));
        overrides.insert(QStringLiteral("WareNumber"), QStringLiteral("W.WareNumber"));
        overrides.insert(QStringLiteral("Waregroup"), QStringLiteral("WG.Text"));
        overrides.insert(QStringLiteral("OrderByField"), QStringLiteral("W.SortNumber"));
        overrides.insert(QStringLiteral("CashId"), QStringLiteral("W.SortNumber"));
        overrides.insert(QStringLiteral("PkInvoice"), QStringLiteral("WG.SortNumber"));
    } else {
        // For a product, Waregroup carries the second audit key and FolioNumber the third one as
        // an integer.
        overrides.insert(QStringLiteral("TextOverwrite"), QStringLiteral("PR.ProductName"));
        overrides.insert(QStringLiteral("Waregroup"), QStringLiteral("ALD.Key2"));
        overrides.insert(QStringLiteral("FolioNumber"), QStringLiteral("CAST(ALD.Key3 AS INT)"));
    }
    branch.Columns = EventColumns(AKind, overrides);
    branch.From = AuditFrom(H);
    // A price change of a ware that no longer exists is dropped by the inner join; for a product
    // it stays, with an empty name.
    if (ware)
        branch.From << QStringLiteral("INNER JOIN Ware W") + H + QStringLiteral("ON W.WareNumber = CAST(ALD.Key1 AS INT)")
                    << QStringLiteral("LEFT JOIN Waregroups WG") + H + QStringLiteral("ON WG.WareGroupNumber = W.WareGroupNumber");
    else
        branch.From << QStringLiteral("LEFT JOIN Products PR") + H + QStringLiteral("ON PR.ProductNumber = CAST(ALD.Key1 AS INT)");
    // Here the cash box comes from ALT.FK_CashBox, where the change was made. In kinds 4 and 5 it
    // comes from Key1, as the changed record itself.
    branch.From << QStringLiteral("LEFT JOIN CashBox CB") + H + QStringLiteral("ON CB.PK_CashBox = ALT.FK_CashBox")
                << QStringLiteral("LEFT JOIN Personel P") + H + QStringLiteral("ON P.UserIDNumber = ALT.FK_UserIdNumber");
    // A ware has a single Price column, while for ProductPrice every column with Price in its name
    // counts, so one audit entry can give several rows.
    branch.Where = {ware ? AuditWhere(QStringLiteral("Ware"), QStringLiteral("ALD.Col_Name = 'Price'"))
                         : AuditWhere(QStringLiteral("ProductPrice"), QStringLiteral("ALD.Col_Name LIKE '%Price%'"))};
    // The hotel list tests the ware's own hotel for kind 6, but the hotel of the changing cash box
    // for kind 7. A product change without a cash box drops out when the list is given.
    branch.Filters = {{TJournalFilter::Hotel, ware ? QStringLiteral("W.CustomerNumber") : QStringLiteral("CB.FK_CustomerHotel")}};
    return branch;
}

// Kinds 8, 9 and 10: the number series of the Z-report and X-report prints and of the
// Z-report copies (the copies linked to the print change they copy).
TJournalBranch ReportPrints(int AKind, const QString &H)
{
    TJournalBranch branch;
    branch.Kind = AKind;
    // Each kind follows one number series in IdentityFields. A print shows up as an audited change
    // of that series' counter.
    const TIdentityType series = AKind == 8   ? TIdentityType::idtCashBoxReportPrint
                                 : AKind == 9 ? TIdentityType::idtCashBoxXReportPrint
                                              : TIdentityType::idtCashBoxReportPrintCopy;
    QHash<QString, QString> overrides;
    // The new counter value is the number shown for kinds 8 and 10. Kind 9 leaves both columns
    // NULL.
    if (AKind != 9) {
        overrides.insert(QStringLiteral("OrderByField"), QStringLiteral("CAST(ALD.New_Value AS INT)"));
        overrides.insert(QStringLiteral("CashId"), QStringLiteral("CAST(ALD.New_Value AS INT)"));
    }
    branch.Columns = EventColumns(AKind, overrides);
    branch.From = AuditFrom(H);
    // The cross table leads from the audit entry of the copy (Id1) to that of the print (Id2). ZD
    // only has to exist with the key of the Z-report series; no column is taken from it. A copy
    // without such a link is not listed.
    if (AKind == 10)
        branch.From << QStringLiteral("INNER JOIN Audit_Log_TransactionAudit_Log_TransactionXTab LX") + H
                           + QStringLiteral("ON LX.FKAudit_Log_Transaction_Id1 = ALT.Audit_Log_Transaction_Id")
                    << QStringLiteral("INNER JOIN Audit_Log_Data ZD") + H
                           + QStringLiteral("ON ZD.Audit_Log_Transaction_Id = LX.FKAudit_Log_Transaction_Id2 AND ZD.Key1 = '%1'")
                                 .arg(IdentityTypeKey(TIdentityType::idtCashBoxReportPrint));
    // In this audit table Key2 holds the hotel number, so the hotel is read from the series and
    // not from the cash box.
    branch.From << QStringLiteral("LEFT JOIN CashBox CB") + H + QStringLiteral("ON CB.PK_CashBox = ALT.FK_CashBox")
                << QStringLiteral("LEFT JOIN Customer H") + H + QStringLiteral("ON H.CustomerNumber = CAST(ALD.Key2 AS INT)")
                << QStringLiteral("LEFT JOIN Personel P") + H + QStringLiteral("ON P.UserIDNumber = ALT.FK_UserIdNumber");
    branch.Where = {AuditWhere(QStringLiteral("IdentityFields"),
                               QStringLiteral("ALD.Col_Name = 'IdentityField' AND ALD.Key1 = '%1'").arg(IdentityTypeKey(series)))};
    branch.Filters = {{TJournalFilter::Hotel, QStringLiteral("CAST(ALD.Key2 AS INT)")}};
    return branch;
}

// Kind 11: copies of receipts of the older invoice table Invoices.
TJournalBranch OldReceiptCopies(const QString &H, const QString &APaymentTypes)
{
    TJournalBranch branch;
    branch.Kind = 11;
    // Both marking columns come from the invoice itself, since this branch joins no cash box.
    // Price and tax are not overridden and stay NULL. LineId is the bill number instead of the
    // audit id.
    branch.Columns = EventColumns(
        11, {{QStringLiteral("Pieces"), QStringLiteral("1")},
             {QStringLiteral("LineId"), QStringLiteral("IO.BillNumber")},
             {QStringLiteral("OrderByField"), QStringLiteral("IO.BillNumber")},
             {QStringLiteral("CashId"), QStringLiteral("ISNULL(IO.CashId, IO.BillNumber)")},
             {QStringLiteral("PkInvoice"), QStringLiteral("IO.BillNumber")},
             {QStringLiteral("FolioNumber"), QStringLiteral("IO.FolioNumber")},
             {QStringLiteral("CRM_OrderBy"), QStringLiteral("IO.CashRegisterMarking")},
             {QStringLiteral("CashRegisterMarking"), QStringLiteral("IO.CashRegisterMarking")},
             {QStringLiteral("ManufactIdFCU"), QStringLiteral("IO.ManufactIdFCU")},
             {QStringLiteral("ReferenceNumber"), QStringLiteral("F.ReferenceNumber")},
             {QStringLiteral("GuestNumber"), QStringLiteral("F.GuestNumber")}});
    branch.From = AuditFrom(H);
    branch.From << QStringLiteral("INNER JOIN Invoices IO") + H + QStringLiteral("ON IO.BillNumber = CAST(ALD.Key1 AS INT)")
                << QStringLiteral("LEFT JOIN Folios F") + H + QStringLiteral("ON F.FolioNumber = IO.FolioNumber")
                << QStringLiteral("LEFT JOIN Customer H") + H + QStringLiteral("ON H.CustomerNumber = IO.HotelCustomerNumber")
                << QStringLiteral("LEFT JOIN Personel P") + H + QStringLiteral("ON P.UserIDNumber = ALT.FK_UserIdNumber");
    // Only copies of receipts with at least one payment of a journal type are listed, the same
    // types that select the lines of kind 3.
    branch.Where = {AuditWhere(QStringLiteral("Invoices"), QStringLiteral("ALD.Col_Name = 'CopyPrinted'")),
                    QStringLiteral("AND EXISTS (SELECT 1 FROM Transactions TP") + H
                        + QStringLiteral("WHERE TP.InvoiceBillNumber = IO.BillNumber AND TP.Payment IN (%1))").arg(APaymentTypes)};
    // Staff means the user recorded with the copy, not the one who issued the receipt.
    branch.Filters = {{TJournalFilter::Hotel, QStringLiteral("IO.HotelCustomerNumber")},
                      {TJournalFilter::Staff, QStringLiteral("ALT.FK_UserIdNumber")}};
    return branch;
}

// Kind 12: copies of receipts of the invoice table Invoice.
TJournalBranch ReceiptCopies(const QString &H, const QString &APaymentTypes)
{
    TJournalBranch branch;
    branch.Kind = 12;
    // Date and user come from the audit entry of the copy, everything else from the receipt.
    // Amounts are the receipt's balance on the folio RT supplies.
    QStringList columns = ReceiptColumns(12, QStringLiteral("ALT.Modified_Date"), Balance(QStringLiteral("Price"), QStringLiteral("RT.FolioNumber")),
                                         Balance(QStringLiteral("Tax"), QStringLiteral("RT.FolioNumber")),
                                         QStringLiteral("RT.FolioNumber"), QStringLiteral("ISNULL(RF.CashId, I.ReceiptNumber)"),
                                         true, QStringLiteral("ALT.FK_UserIdNumber"));
    // ReceiptColumns puts the receipt's key here. The audit id keeps two copies of the same
    // receipt apart, which the UNION could otherwise merge if they carry the same time and user.
    columns[ColumnNames.indexOf(QStringLiteral("LineId"))] = QStringLiteral("ALD.Audit_Log_Data_Id");
    branch.Columns = columns;
    branch.From = AuditFrom(H);
    // RT reduces the sale lines to the lowest folio per bill, so a receipt over several folios
    // gives one row per copy. Being left-joined, it also keeps a receipt without sale lines.
    branch.From << QStringLiteral("INNER JOIN Invoice I") + H + QStringLiteral("ON I.PkInvoice = CAST(ALD.Key1 AS INT)")
                << QStringLiteral("LEFT JOIN (SELECT TS.InvoiceBillNumber, MIN(TS.FolioNumber) AS FolioNumber FROM Transactions TS")
                       + H + QStringLiteral("WHERE TS.Payment = 0 GROUP BY TS.InvoiceBillNumber) RT ON RT.InvoiceBillNumber = I.BillNumber")
                << QStringLiteral("LEFT JOIN Folios F") + H + QStringLiteral("ON F.FolioNumber = RT.FolioNumber")
                << QStringLiteral("LEFT JOIN ReceiptFiscal RF") + H + QStringLiteral("ON RF.FkInvoice = I.PkInvoice")
                << QStringLiteral("LEFT JOIN Customer H") + H + QStringLiteral("ON H.CustomerNumber = I.FkCustomerHotel")
                << QStringLiteral("LEFT JOIN Personel P") + H + QStringLiteral("ON P.UserIDNumber = ALT.FK_UserIdNumber");
    branch.Where = {AuditWhere(QStringLiteral("Invoice"), QStringLiteral("ALD.Col_Name = 'CopyPrinted'")),
                    QStringLiteral("AND EXISTS (SELECT 1 FROM Transactions TP") + H
                        + QStringLiteral("WHERE TP.InvoiceBillNumber = I.BillNumber AND TP.Payment IN (%1))").arg(APaymentTypes)};
    branch.Filters = {{TJournalFilter::Staff, QStringLiteral("ALT.FK_UserIdNumber")}};
    return branch;
}

} // namespace

// One set for the whole program, handed out by reference so that callers can fill it. It starts
// empty and must be filled before SelectForJournalReport runs, which throws otherwise.
Set<TPaymentType> &TCashBoxFX::JournalPaymentTypes()
{
    static Set<TPaymentType> paymentTypes;
    return paymentTypes;
}

// Parses the lists, builds the branches, writes them as one UNION, sets the order and finally
// binds the period. The statement is prepared here, but this method does not open it. A bad list
// or an empty payment set throws before the old statement is cleared.
void TCashBoxFX::SelectForJournalReport(TDateTime AFromDate, TDateTime AToDate, const QString &AHotelNumberCSV,
                                        const QString &ADepartmentCSV, const QString &AUserIdNumberCSV,
                                        const QString &AWareGroupCSV, const QString &AWareCSV,
                                        TReportGroupType AGroupType, bool EJournalFile)
{
    // Everything is checked before the statement changes.
    const QHash<TJournalFilter, QStringList> lists = {
        {TJournalFilter::Hotel, Keys(AHotelNumberCSV, QStringLiteral("AHotelNumberCSV"))},
        {TJournalFilter::Department, Keys(ADepartmentCSV, QStringLiteral("ADepartmentCSV"))},
        {TJournalFilter::Staff, Keys(AUserIdNumberCSV, QStringLiteral("AUserIdNumberCSV"))},
        {TJournalFilter::WareGroup, Keys(AWareGroupCSV, QStringLiteral("AWareGroupCSV"))},
        {TJournalFilter::Ware, Keys(AWareCSV, QStringLiteral("AWareCSV"))},
    };
    // Collects the ordinals of the chosen types, so types 1 and 3 become "1,3". The loop ends at
    // ptBonus; an enumerator added after it would be ignored until the bound is moved.
    QStringList paymentTypes;
    for (int type = 0; type <= static_cast<int>(TPaymentType::ptBonus); ++type)
        if (JournalPaymentTypes().Contains(static_cast<TPaymentType>(type)))
            paymentTypes << QString::number(type);
    if (paymentTypes.isEmpty())
        throw EOrvantaException(ClassName(), QStringLiteral("SelectForJournalReport"),
                                QStringLiteral("JournalPaymentTypes is empty: the journal's payment lines cannot be selected."));
    const QString payments = paymentTypes.join(u',');
    const QString H = GetTableHintSQL();

    std::vector<TJournalBranch> branches;
    // The journal file omits the sale lines. As only these know a ware group column, AWareGroupCSV
    // then has no effect, though it is still parsed.
    if (!EJournalFile)
        branches = {SaleLines(0, H), SaleLines(1, H), SaleLines(14, H)};
    branches.push_back(ReceiptLines(2, H));
    branches.push_back(PaymentLines(H, payments));
    branches.push_back(CashBoxChanges(4, H));
    branches.push_back(CashBoxChanges(5, H));
    branches.push_back(PriceChanges(6, H));
    branches.push_back(PriceChanges(7, H));
    branches.push_back(ReportPrints(8, H));
    branches.push_back(ReportPrints(9, H));
    branches.push_back(ReportPrints(10, H));
    branches.push_back(ReceiptLines(13, H));
    branches.push_back(OldReceiptCopies(H, payments));
    branches.push_back(ReceiptCopies(H, payments));

    ClearSQL(false);
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectForJournalReport"), QString());
    // The parameters are copied into variables once, so every branch can use the period while each
    // parameter occurs a single time in the text.
    SelectSQL().Add(QStringLiteral("DECLARE @DateStart DATETIME"));
    SelectSQL().Add(QStringLiteral("DECLARE @DateEnd DATETIME"));
    SelectSQL().Add(QStringLiteral("SET @DateStart = :DateStart"));
    SelectSQL().Add(QStringLiteral("SET @DateEnd = :DateEnd"));
    bool first = true;
    for (const TJournalBranch &branch : branches) {
        // UNION, unlike UNION ALL, removes identical rows. Kind 3 depends on this when a receipt
        // has several payment lines.
        if (!first) {
            SelectSQL().Add(QString());
            SelectSQL().Add(QStringLiteral("UNION"));
            SelectSQL().Add(QString());
        }
        first = false;
        SelectSQL().Add(QStringLiteral("/*%1*/").arg(CashBoxEventTexts[static_cast<std::size_t>(branch.Kind)]));
        SelectSQL().Add(QStringLiteral("SELECT %1 AS CBE,").arg(branch.Kind));
        // Every branch must supply as many expressions as there are names, as the index runs over
        // ColumnNames. The result takes its column names from the first branch, and the ORDER BY
        // below refers to them.
        for (qsizetype i = 0; i < ColumnNames.size(); ++i)
            SelectSQL().Add(QStringLiteral("  %1 AS %2%3").arg(branch.Columns[i], ColumnNames[i],
                                                               i + 1 < ColumnNames.size() ? QStringLiteral(",") : QString()));
        for (const QString &line : branch.From)
            SelectSQL().Add(line);
        SelectSQL().Add(QStringLiteral("WHERE ") + branch.Where.front());
        for (qsizetype i = 1; i < branch.Where.size(); ++i)
            SelectSQL().Add(branch.Where[i]);
        // The condition is added only if the branch has a column for the list and the list has
        // keys. Hotels "3,5" add "AND CB.FK_CustomerHotel IN (3,5)" to kind 4. A NULL in the
        // column fails the test, so such rows disappear.
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            const QString column = branch.Filters.value(it.key());
            if (!column.isEmpty() && !it.value().isEmpty())
                SelectSQL().Add(QStringLiteral("AND %1 IN (%2)").arg(column, it.value().join(u',')));
        }
    }
    SelectSQL().EndUpdate();
    // For a report per cash box the marking leads, which keeps the rows of one register together.
    // Otherwise time leads and the marking only breaks ties.
    SetOrderBySQL(AGroupType == TReportGroupType::rgtCashBox
                      ? QStringLiteral("ORDER BY CRM_OrderBy, LineDate, FolioNumber, OrderByField, Waregroup, TextOverwrite")
                      : QStringLiteral("ORDER BY LineDate, FolioNumber, OrderByField, Waregroup, TextOverwrite, CRM_OrderBy"));

    // The period's parameters, set once the text is built.
    PrepareStatement();
    // Keeps only the day of the given date and sets the time itself, so a time of day in AFromDate
    // or AToDate has no influence on the period.
    const auto stamp = [this](const QString &AName, TDateTime ADay, int AHour, int AMinute, int ASecond, int AMsec) {
        TSQLTimeStamp value = DateTimeToSQLTimeStamp(DateOf(ADay));
        value.Hour = static_cast<uint16_t>(AHour);
        value.Minute = static_cast<uint16_t>(AMinute);
        value.Second = static_cast<uint16_t>(ASecond);
        value.Fractions = static_cast<uint32_t>(AMsec);
        TParam &param = ParamByName(AName);
        param.SetDataType(TFieldType::ftTimeStamp);
        param.SetAsSQLTimeStamp(value);
    };
    stamp(QStringLiteral("DateStart"), AFromDate, 0, 0, 0, 0);
    // BETWEEN includes both ends, so the same day given twice covers that whole day. DATETIME is
    // stored in steps of 1/300 second, which makes .997 the last value of a day; .999 would round
    // up to midnight of the next day.
    stamp(QStringLiteral("DateEnd"), AToDate, 23, 59, 59, 997);
}
