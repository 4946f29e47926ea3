/*
 * Fills three global arrays when the unit starts and empties them when it ends. The column
 * captions and the availability modes are looked up as translated texts, the sources are fixed
 * words. A change of language reaches the unit through the handler registered at start-up, whose
 * Reload repeats the availability step and leaves the column captions as they were.
 */
#include "business/AllotmentKL.h"

#include "business/ConstantArrays.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/AllotmentsDef.h"

std::array<TColumnProperty, 7> AllotmentColumns;
std::array<QString, 3> AllotmentSources;
std::array<QString, 2> AllotmentAvailabilityModes;

namespace {

// Must equal the literal in each QT_TRANSLATE_NOOP below: the macro needs a literal to mark the
// text for extraction, while the lookup at run time uses this constant.
constexpr const char *Context = "AllotmentKL";

void LoadAvailabilityModes()
{
    LoadResources(AllotmentAvailabilityModes, Context,
                  {QT_TRANSLATE_NOOP("AllotmentKL", "First and last date with availability"),
                   QT_TRANSLATE_NOOP("AllotmentKL", "Manually typed in start and end date")});
}

QString Caption(const char *ASource)
{
    return ResourceText(Context, ASource);
}

void LoadColumns()
{
    // The schema object is dereferenced here, so it has to exist before this unit's Initialization
    // runs.
    const TAllotmentsDef &allotments = *SchemaObject().Allotments();
    constexpr TSortOrder ascending = TSortOrder::sortAscending;
    constexpr TSortOrder none = TSortOrder::sortNone;
    SetEntries(AllotmentColumns, {
        ListColumn(SchemaColumn(allotments, TAllotmentsDef::Name()),
                   Caption(QT_TRANSLATE_NOOP("AllotmentKL", "Name")), -1, ascending),
        ListColumn(SchemaColumn(allotments, TAllotmentsDef::Description()),
                   Caption(QT_TRANSLATE_NOOP("AllotmentKL", "Description")), -1),
        ListColumn(QStringLiteral("StartDate"),
                   Caption(QT_TRANSLATE_NOOP("AllotmentKL", "Startdate")), 66, none, true),
        ListColumn(QStringLiteral("EndDate"),
                   Caption(QT_TRANSLATE_NOOP("AllotmentKL", "Enddate")), 66, none, true),
        ListColumn(SchemaColumn(allotments, TAllotmentsDef::ReleaseDays()),
                   Caption(QT_TRANSLATE_NOOP("AllotmentKL", "Release days")), -1),
        ListColumn(SchemaColumn(allotments, TAllotmentsDef::MarkAsDeleted()),
                   Caption(QT_TRANSLATE_NOOP("AllotmentKL", "Marked as Deleted")), -1),
        ListColumn(QStringLiteral("HotelStr"),
                   Caption(QT_TRANSLATE_NOOP("AllotmentKL", "Hotel")), 256),
    });
}

} // namespace

void TAllotmentRAH::Reload()
{
    LoadAvailabilityModes();
}

namespace AllotmentKL {

void TUnitController::Initialization()
{
    LoadColumns();
    // Plain literals that bypass the translation lookup, so Reload has no need to touch them.
    SetLiterals(AllotmentSources, {u"Inactive", u"Orvanta", u"Online"});
    LoadAvailabilityModes();
    TRessourceHandlerList::Shared()->Add(new TAllotmentRAH);
}

void TUnitController::Finalization()
{
    EmptyEntries(AllotmentColumns);
    EmptyEntries(AllotmentSources);
    EmptyEntries(AllotmentAvailabilityModes);
}

} // namespace AllotmentKL
