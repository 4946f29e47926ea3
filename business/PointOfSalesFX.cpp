/*
 * Builds the statements for the point of sale table and runs the small lookups on it. The named
 * selections only write into the inherited select, condition and order texts; nothing reaches the
 * database until the next Open. The lookups each make a temporary instance through NewQuery, which
 * starts with the filter on deleted rows, set their criteria, open it and read the result. Shared
 * keeps one opened instance in the unit's global until Finalization. Inactivate bypasses the query
 * texts and calls a stored procedure, on the caller's state or on one that it must end itself.
 */
#include "business/PointOfSalesFX.h"

#include "business/BusinessObject.h"

#include "framework/DataComponents_StoredProc.h"
#include "framework/StoredProcCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/sql/SqlError.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/PointOfSalesDef.h"
#include "schema/tables/ProductPOSXtabDef.h"
#include "schema/tables/SegmentPointOfSaleXTabDef.h"

#include <QRegularExpression>

namespace PointOfSalesFX {

std::unique_ptr<TPointOfSalesFX> FShared;

void TUnitController::Initialization()
{
    FShared.reset();
}

void TUnitController::Finalization()
{
    FShared.reset();
}

} // namespace PointOfSalesFX

namespace {

// One constant serves the existence check, the error text and the call, so the three cannot name
// different procedures.
const QString InactivateProcedure = QStringLiteral("InactivatePOS");

// A temporary instance for a class function, on the default state.
std::unique_ptr<TPointOfSalesFX> NewQuery()
{
    // Create has already run IncludeMarkAsDeleted(false), so the instance hides deleted rows from
    // the start. It has no owner, so the returned pointer is what frees it.
    return std::unique_ptr<TPointOfSalesFX>(TProductBaseFX::Create<TPointOfSalesFX>());
}

// The items of a list of numbers, each converted to an integer (EConvertError for one that is
// none). ASeparators: the characters that separate the items.
QList<int> Numbers(const QString &AList, const QRegularExpression &ASeparators)
{
    // Empty items are skipped: "3,,7" gives 3 and 7, and an empty list gives no numbers.
    QList<int> numbers;
    for (const QString &item : AList.split(ASeparators, Qt::SkipEmptyParts))
        numbers << StrToInt(item);
    return numbers;
}

// Writes the numbers back as list text, 3 and 7 as "3,7". The items come from integers, so nothing
// else of the caller's text can get into the statement.
QString Joined(const QList<int> &ANumbers)
{
    QStringList items;
    for (int number : ANumbers)
        items << QString::number(number);
    return items.join(u',');
}

QString PointOfSalesTable()
{
    return OrvantaDef->PointOfSales()->TableName();
}

} // namespace

TPointOfSalesFX::TPointOfSalesFX(TComponent *AOwner, TXState AState)
    : TProductBaseFX(AOwner, AState, StaticClassName())
{
    SetTableDef(OrvantaDef->PointOfSales());
    // Gives the default order by SortNumber. It changes an item of the bound definition, so it
    // must follow SetTableDef.
    TableDef()->GetItem(TPointOfSalesDef::SortNumber())->SortNumber = 1;
    FProperties = std::make_unique<TPointOfSalesAccess>(this);
}

TPointOfSalesFX::~TPointOfSalesFX()
{
    // The accessor was built on this query, so it goes before the base class part is torn down.
    FProperties.reset();
}

// --- named selections ---------------------------------------------------------------------------

void TPointOfSalesFX::SelectAll()
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TPointOfSalesFX.SelectAll*/"));
    SelectSQL().Add(QStringLiteral("SELECT * FROM PointOfSales") + GetTableHintSQL());
    // Empties the whole condition list, not just the filter on deleted rows. Conditions that are
    // to narrow this selection must be added after the call.
    IncludeMarkAsDeleted(true);
}

void TPointOfSalesFX::SelectOnlyActive()
{
    // Only appends, so it narrows the selection that already stands, for instance after SelectAll
    // has emptied the list. ISNULL lets a row with a null mark through as not deleted.
    WhereSQL().Add(QStringLiteral("AND ISNULL(MarkAsDeleted, 0) = 0"));
}

void TPointOfSalesFX::SelectForSetup()
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TPointOfSalesFX.SelectForSetup*/"));
    SelectSQL().Add(QStringLiteral("SELECT Number, Text, VATcode, Description, CAST(ISNULL(MarkAsDeleted, 0) AS BIT) AS "
                                   "MarkAsDeleted, SortNumber,"));
    SelectSQL().Add(QStringLiteral("RogerKeyCardAddKeyAction, RogerKeyCardCheckOutAction"));
    SelectSQL().Add(QStringLiteral("FROM PointOfSales") + GetTableHintSQL());
    IncludeMarkAsDeleted(true);
}

void TPointOfSalesFX::SelectForRatesPlanDropDown(const QString &ASegmentNumberCSV, bool AFilterOnSegment)
{
    // Converted before ClearSQL touches the texts, so an item such as the x in "3,x" throws while
    // the former selection is still whole. This happens even when AFilterOnSegment is false.
    const QList<int> segments = Numbers(ASegmentNumberCSV, QRegularExpression(QStringLiteral(",")));
    ClearSQL(true);
    SelectSQL().Add(Format(QStringLiteral("SELECT * FROM %s pos (NOLOCK)"), {PointOfSalesTable()}));
    // The segment test sits in the join's ON clause, so the condition list stays empty. The list
    // "3,7" ends up as "in (3,7)".
    if (!ASegmentNumberCSV.isEmpty() && AFilterOnSegment)
        SelectSQL().Add(Format(QStringLiteral("INNER JOIN %s spx ON pos.%s = spx.%s and spx.%s in (%s)"),
                               {OrvantaDef->SegmentPointOfSaleXTab()->TableName(), TPointOfSalesDef::Number(),
                                TSegmentPointOfSaleXTabDef::PointOfSaleNumber(),
                                TSegmentPointOfSaleXTabDef::SegmentNumber(), Joined(segments)}));
    SetOrderBySQL(Format(QStringLiteral("ORDER BY %s"), {TPointOfSalesDef::SortNumber()}));
}

void TPointOfSalesFX::SelectForReceptionDropDown(const QString &AProductNumberCSV, int32_t ASegmentNumber,
                                                 bool AOnePos, bool AFilterOnSegment)
{
    // The product list is read only when AOnePos is set too; without it the text is ignored, and a
    // bad item raises no error.
    const bool byProducts = !AProductNumberCSV.isEmpty() && AOnePos;
    const QList<int> products =
        byProducts ? Numbers(AProductNumberCSV, QRegularExpression(QStringLiteral("[,\\s]"))) : QList<int>();
    ClearSQL(true);
    SelectSQL().Add(Format(QStringLiteral("SELECT * FROM %s pos (NOLOCK)"), {PointOfSalesTable()}));
    // A segment number of 0 or below means no segment filter, as does a false AFilterOnSegment.
    if (ASegmentNumber > 0 && AFilterOnSegment)
        SelectSQL().Add(Format(QStringLiteral("INNER JOIN %s spx ON pos.%s = spx.%s and spx.%s = %d"),
                               {OrvantaDef->SegmentPointOfSaleXTab()->TableName(), TPointOfSalesDef::Number(),
                                TSegmentPointOfSaleXTabDef::PointOfSaleNumber(),
                                TSegmentPointOfSaleXTabDef::SegmentNumber(), static_cast<int>(ASegmentNumber)}));
    const QString productTable = OrvantaDef->ProductPOSXtab()->TableName();
    // A single product needs just a join on its link rows. Several products need a set operation
    // instead, because no single link row can match two product numbers at once.
    if (products.size() == 1) {
        SelectSQL().Add(Format(QStringLiteral("INNER JOIN %s posx (NOLOCK) ON pos.%s = posx.%s AND posx.%s = %s"),
                               {productTable, TPointOfSalesDef::Number(), TProductPOSXtabDef::PointOfSaleNumber(),
                                TProductPOSXtabDef::ProductNumber(), QString::number(products.front())}));
    } else if (products.size() > 1) {
        WhereSQL().Clear();
        WhereSQL().Add(Format(QStringLiteral("WHERE pos.%s IN ("), {TPointOfSalesDef::Number()}));
        // Writes one subselect per product with INTERSECT between them. For products 5 and 9 the
        // first yields the points of sale linked to 5, the second those linked to 9, and only
        // numbers in both remain. A plain "IN (5,9)" on the link table would also keep those
        // linked to just one of them.
        for (int i = 0; i < products.size(); ++i) {
            if (i > 0)
                WhereSQL().Add(QStringLiteral("INTERSECT"));
            WhereSQL().Add(Format(QStringLiteral("SELECT %s FROM %s"),
                                  {TProductPOSXtabDef::PointOfSaleNumber(), productTable}));
            WhereSQL().Add(Format(QStringLiteral("WHERE %s = %s"),
                                  {TProductPOSXtabDef::ProductNumber(), QString::number(products[i])}));
        }
        WhereSQL().Add(QStringLiteral(")"));
    }
    SetOrderBySQL(Format(QStringLiteral("ORDER BY %s"), {TPointOfSalesDef::SortNumber()}));
}

// --- operations on the open result ----------------------------------------------------------------

bool TPointOfSalesFX::Exists(int32_t APOSNumber)
{
    TDataSet &query = *this;
    // A closed query has no position to keep; the bookmark then stays empty and the step back
    // below is left out.
    const TBookmark position = query.Active() ? query.GetBookmark() : TBookmark();
    const bool found = Client()->Locate(TPointOfSalesDef::Number(), APOSNumber);
    if (!position.IsEmpty())
        query.GotoBookmark(position);
    return found;
}

// --- class functions ----------------------------------------------------------------------------------

int32_t TPointOfSalesFX::RecordCount(bool AIncludeMarkAsDeleted)
{
    auto query = NewQuery();
    query->SelectSQL().Clear();
    query->SelectSQL().Add(QStringLiteral("SELECT COUNT(*) FROM PointOfSales") + query->GetTableHintSQL());
    // Removes the filter that NewQuery brought, so that the parameter alone decides whether
    // deleted rows count.
    query->WhereSQL().Clear();
    if (!AIncludeMarkAsDeleted)
        query->WhereSQL().Add(QStringLiteral("AND ISNUll(MarkAsDeleted, 0) = 0"));
    // The blank text replaces the default order by SortNumber, which SQL Server refuses beside a
    // bare COUNT(*).
    query->SetOrderBySQL(QStringLiteral(" "));
    query->Open();
    TDataSet *rows = query->ActiveDataset();
    return rows->IsEmpty() ? 0 : rows->Fields(0)->AsInteger();
}

bool TPointOfSalesFX::IsPOS(int32_t aPOS)
{
    auto query = NewQuery();
    // Values set through Properties() before Open act as search criteria, on top of the filter
    // from NewQuery. That filter accepts a null mark, but the criterion on the next line does not.
    query->Properties()->SetNumber(aPOS);
    query->Properties()->SetMarkAsDeleted(false);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

int32_t TPointOfSalesFX::GetNumberFromText(const QString &AText)
{
    auto query = NewQuery();
    query->Properties()->SetText(AText);
    query->Properties()->SetMarkAsDeleted(false);
    query->Open();
    // After Open the same accessor reads the current row. When several rows share the text, the
    // default order puts the one with the lowest SortNumber first.
    return query->ActiveDataset()->IsEmpty() ? -1 : query->Properties()->Number();
}

QString TPointOfSalesFX::PointOfSalesText(int32_t aPointOfSalesNumber)
{
    // No criterion on the mark is set here, so a row with a null mark is found, unlike in IsPOS.
    auto query = NewQuery();
    query->Properties()->SetNumber(aPointOfSalesNumber);
    query->Open();
    return query->ActiveDataset()->IsEmpty() ? QString() : query->Properties()->Text();
}

TPointOfSalesFX *TPointOfSalesFX::Shared()
{
    // The global is set only after OpenNew has returned. If opening fails it stays empty, and the
    // next call tries again.
    if (!PointOfSalesFX::FShared)
        PointOfSalesFX::FShared.reset(BusinessObject::OpenNew(NewQuery(), TSharedPrepare<TPointOfSalesFX>()));
    return PointOfSalesFX::FShared.get();
}

void TPointOfSalesFX::Inactivate(TXState aState, int32_t aBasePOS, int32_t aTargetPOS)
{
    // Remembers who must end the state: one passed in is neither committed nor dropped here,
    // whatever happens.
    const bool ownState = !aState;
    TXState state = ownState ? TXState::Get(QStringLiteral("TPointOfSalesFX.Inactivate")) : aState;
    try {
        // Checked inside the try block, so a missing procedure also gives back a state obtained
        // here.
        if (!TStoredProcCL::StoredProcExists(state, InactivateProcedure))
            throw ESqlError(2812, QStringLiteral("42000"),
                            QStringLiteral("Could not find stored procedure '%1'.").arg(InactivateProcedure), true);
        TExtStoredProc procedure(nullptr, InactivateProcedure, state);
        procedure.Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@OldPOS"), TParamType::ptInput)
            .SetAsInteger(aBasePOS);
        procedure.Params().CreateParam(TFieldType::ftInteger, QStringLiteral("@NewPOS"), TParamType::ptInput)
            .SetAsInteger(aTargetPOS);
        procedure.ExecProc();
    } catch (...) {
        // False rolls back, and only on a state obtained here; a caller's transaction stays open
        // for the caller to decide after the rethrow.
        if (ownState)
            TXState::Drop(state, false);
        throw;
    }
    // Stands outside the try block, so an error while committing does not lead to a second Drop of
    // the same state.
    if (ownState)
        TXState::Drop(state, true);
}
