/*
 * Checks the constant text, column, colour and search tables of the business units: their values,
 * their places and how they follow a change of language. The tables are global and can be changed
 * at run time, so a test that alters one has to put it back before it ends. For the language tests
 * PrefixTranslator marks each translated text with "xx:", and ScopedLanguage installs it, has the
 * registered handlers reload their arrays and undoes both at the end of the scope. An array that
 * still reads plain English inside such a scope was not reloaded.
 */
#include "business/AllotmentKL.h"
#include "business/ConstantArrays.h"
#include "business/ReportAutomationKL.h"
#include "business/ReservationKL.h"
#include "business/RoomKL.h"
#include "business/Units.h"

#include "framework/TranslationTL.h"

#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// A language in which every non-empty text of the caption units reads "xx:" and the text.
class PrefixTranslator : public QTranslator
{
public:
    // A QTranslator that has loaded no file reports itself as empty. This one makes its texts up,
    // so it has to say that it has some.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        static const QStringList units = {"AllotmentKL", "RoomKL", "ReservationKL",
                                          "ReportAutomationKL"};
        // A null text means "no translation here", and Qt then falls back to other translators and
        // at last to the source text. Other contexts therefore keep their language, and empty
        // entries stay empty instead of turning into "xx:".
        if (!units.contains(QLatin1String(context)) || !*sourceText)
            return QString();
        return QStringLiteral("xx:") + QString::fromUtf8(sourceText);
    }
};

// Switches the program's language to PrefixTranslator for the lifetime of the scope, and back.
class ScopedLanguage
{
public:
    ScopedLanguage()
    {
        // The translator must be in place before the reload, because the handlers fetch their
        // texts during ChangeLanguage.
        QCoreApplication::installTranslator(&m_translator);
        TRessourceHandlerList::ChangeLanguage();
    }
    ~ScopedLanguage()
    {
        // The translator is removed first, so that the reload reads the original texts again. It
        // is a member and lives until this body has ended, so it is not destroyed while installed.
        QCoreApplication::removeTranslator(&m_translator);
        TRessourceHandlerList::ChangeLanguage();
    }

private:
    PrefixTranslator m_translator;
};

TEST(ConstantUnits, StartAfterTheSchemaObjectWhoseColumnNamesTheyRead)
{
    TUnitList units;
    RegisterBusinessUnits(units);
    const QStringList names = units.Names();
    const auto schema = names.indexOf("OrvantaFX");
    // indexOf gives -1 for a missing name, and every registered unit would then seem to come after
    // the schema. The same -1 makes the comparison below fail for a unit that is not registered.
    ASSERT_GE(schema, 0);
    for (const char *unit : {"ReservationTL", "ReportAutomationKL", "AllotmentKL", "RoomKL",
                             "ReservationKL"})
        EXPECT_GT(names.indexOf(unit), schema) << unit;
}

TEST(ConstantUnits, EmptyEntriesAreEmptyTexts)
{
    // QString compares a null text and an empty one as equal, so either passes.
    EXPECT_EQ(RoomCleaningStatusCaptions[TCleaningStatus::csNoCleanStatus], QString());
    EXPECT_EQ(AddressTypeCaptions[TAddressType::atNone], QString());
    EXPECT_EQ(AddressTypeIdents[TAddressType::atNone], QString());
    EXPECT_EQ(RoomClosingKinds[0], QString());
    EXPECT_EQ(AddressRoleCaptions.front(), QString());
    EXPECT_EQ(AddressRoleCaptions.back(), QString());
    // Their neighbours keep their places.
    EXPECT_EQ(RoomCleaningStatusCaptions[TCleaningStatus::csOngoing], "Ongoing");
    EXPECT_EQ(RoomCleaningStatusCaptions[TCleaningStatus::csDeparture], "Departure");
    EXPECT_EQ(AddressTypeCaptions[TAddressType::atGuest], "Guest");
    EXPECT_EQ(AddressTypeIdents[TAddressType::atSalesChannel], "SalesChannel");
    EXPECT_EQ(AddressRoleCaptions[8], "Contact Person");
    EXPECT_EQ(RoomClosingKinds[1], "Type");
}

// The texts are the system's own, spelling included.
TEST(ConstantUnits, TextsAsTheSystemWritesThem)
{
    // Misspelt entries such as "Maintenace log" are expected letter by letter. The front and back
    // entries also fix both ends of the arrays, so an entry added or lost there shows up.
    const struct
    {
        QString actual;
        const char *expected;
    } cases[] = {
        {ReportAutomationFileFormats[3], "RFT"},
        {ReportAutomationReportNames[78], "Maintenace log"},
        {ReportAutomationReportNames.front(), "Debtor"},
        {ReportAutomationReportNames.back(), "Arrival - Group"},
        {ReportAutomationPeriods[13], "This quater"},
        {ReportAutomationPeriods.back(), "Custom"},
        {RecurPatternProcedureName[0], "CreateRecurPattern"},
        {CancelPolicyResults[3], "Exception occured. See log for further info."},
        {CancelPolicyResults[14], "Manuel handle of cancel policy is needed"},
        {CancelPolicyResults.back(), "Can not handle payment. Manuel action needed"},
        {SalesStatusIdents[TSalesStatus::ssDeparture], "dotOutOfHouse"},
        {SalesStatusIdents[TSalesStatus::ssOutForService], "dotOutForService"},
        {SalesStatusCaptions[TSalesStatus::ssDeparture], "Departure"},
        {ReservationTypeCaptions[TReservationType::rtNone], "None"},
        {RecurrenceCodes[2], "2D"},
        {RecurrenceNames[2], "Every second day"},
        {RoomAvailabilityRows.back(), "Closed"},
        {RoomPriceRuleKinds.front(), "<None>"},
        {AllotmentSources[1], "Orvanta"},
        {AllotmentAvailabilityModes[1], "Manually typed in start and end date"},
        {RoomSoldRooms.toString(), "Sold rooms"},
        {RoomInclOccupied.toString(), "incl. Occupied"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(ConstantUnits, StatusCaptionsFollowTheEnumerationOrNoStatusFirst)
{
    EXPECT_EQ(ReservationStatusCaptions[TReservationStatus::rsConfirmed], "Confirmed");
    EXPECT_EQ(ReservationStatusCaptions[TReservationStatus::rsCancelled], "X-Cancelled");
    EXPECT_EQ(ReservationStatusCaptions[TReservationStatus::rsNone], "No status");
    EXPECT_EQ(ReservationStatusCaptionsNoneFirst[0], "No status");
    // The second array is the first one moved up by one place, with "No status" in front: entry 0
    // reappears as entry 1. The loop stops before the last entry, which has no place left at
    // status + 1.
    for (std::size_t status = 0; status + 1 < ReservationStatusCaptions.size(); ++status)
        EXPECT_EQ(ReservationStatusCaptionsNoneFirst[status + 1], ReservationStatusCaptions[status])
            << status;
}

TEST(ConstantUnits, ColumnNamesFollowTheSchemaObject)
{
    // ListColumn builds a complete column, so each comparison covers the fields that were left at
    // their defaults as well as those given.
    const TColumnProperty lastName = ListColumn("LASTNAME", "Last Name", 96);
    EXPECT_EQ(ReservationColumns[4], lastName);
    EXPECT_EQ(ReservationColumns[0], ListColumn("Hotel", "Hotel", 96, TSortOrder::sortNone, false,
                                                "HotelNumber"));
    EXPECT_EQ(ReservationColumns[1],
              ListColumn("ReferenceNumber", "Ref.", 57, TSortOrder::sortAscending));
    EXPECT_EQ(ReservationColumns[3], ListColumn("Status", "St.", 22, TSortOrder::sortNone, true));
    EXPECT_EQ(ReservationColumns[19].LookUpForreignKey, "MARKETSEGMENT");
    EXPECT_EQ(ReservationColumns[29], ListColumn("CreatedDate", "Created", 90,
                                                 TSortOrder::sortNone, true));
    EXPECT_EQ(ReservationColumns.back(), ListColumn("DoAnonymize", "A", 30));
    EXPECT_EQ(AllotmentColumns[0], ListColumn("Name", "Name", -1, TSortOrder::sortAscending));
    EXPECT_EQ(AllotmentColumns[2], ListColumn("StartDate", "Startdate", 66, TSortOrder::sortNone,
                                              true));
    EXPECT_EQ(AllotmentColumns[5], ListColumn("MarkAsDeleted", "Marked as Deleted", -1));
    EXPECT_EQ(AllotmentColumns.back(), ListColumn("HotelStr", "Hotel", 256));
    for (const TColumnProperty &column : ReservationColumns) {
        EXPECT_TRUE(column.Field.isEmpty());
        EXPECT_FALSE(column.FieldName.isEmpty());
        // The look-up flag and the foreign key go together: column 19 names MARKETSEGMENT and so
        // must have LookUp set, and a column without a key must not.
        EXPECT_EQ(column.LookUp, !column.LookUpForreignKey.isEmpty()) << column.FieldName.toStdString();
    }
}

TEST(ConstantUnits, TheTwoSearchDefaultArraysAreEqualButDistinct)
{
    EXPECT_EQ(ReservationSearchDefaults, ReservationSearchDefaultsAlt);
    EXPECT_EQ(ReservationSearchDefaults[0].ControlName, "cbGroupName");
    EXPECT_TRUE(ReservationSearchDefaults[0].Selected.IsEmpty());
    EXPECT_EQ(ReservationSearchDefaults[1].Selected,
              TSlideGroupSet({TSlideGroup::sgNone, TSlideGroup::sgNumeric}));
    EXPECT_EQ(ReservationSearchDefaults[6].Selected,
              TSlideGroupSet({TSlideGroup::sgCharacter, TSlideGroup::sgMySearch2}));
    EXPECT_EQ(ReservationSearchDefaults[19].ControlName, "cbCancellationNumber");
    EXPECT_EQ(ReservationSearchDefaults[19].Selected, TSlideGroupSet({TSlideGroup::sgNone}));
    EXPECT_EQ(ReservationSearchDefaults.back().ControlName, "cbCardNumber");

    // One entry is changed in the first array only. If both names shared the same storage, the
    // second would show the change too. The copy is written back because later tests read the same
    // global array.
    const TSlideGroupDefault kept = ReservationSearchDefaults[10];
    ReservationSearchDefaults[10].Selected = {TSlideGroup::sgNumeric};
    EXPECT_EQ(ReservationSearchDefaultsAlt[10], kept);
    ReservationSearchDefaults[10] = kept;
}

TEST(ConstantUnits, ColorsKeepBlueInTheHighByte)
{
    EXPECT_EQ(ReservationColorTable[0], 0x0000FF); // red
    EXPECT_EQ(ReservationColorTable[2], 0xFF0000); // blue
    EXPECT_EQ(ReservationColorTable[3], 0x00FFFF); // yellow: red and green
    // Read from the high byte down this is blue 64, green 64 and red FF. Code that expects red in
    // the high byte would show a light blue.
    EXPECT_EQ(ReservationColorTable[4], 0x6464FF); // red lightened
}

TEST(ConstantUnits, EachCaptionUnitRegistersOneTranslationHandler)
{
    QStringList handlers;
    TRessourceHandlerList *list = TRessourceHandlerList::Shared();
    for (int i = 0; i < list->Count(); ++i)
        handlers << list->Items(i)->ClassName();
    // Exactly one is expected: with none the arrays would miss a change of language, and with two
    // they would be loaded twice.
    for (const char *handler : {"TAllotmentRAH", "TRoomRAH", "TReservationRAH"})
        EXPECT_EQ(handlers.count(handler), 1) << handler;
}

// A change of language reloads exactly the arrays each handler names; the others keep the
// language of start-up.
TEST(ConstantUnits, ALanguageChangeReloadsOnlyTheNamedArrays)
{
    {
        ScopedLanguage language;
        EXPECT_EQ(SalesStatusCaptions[TSalesStatus::ssAvailable], "xx:Available");
        EXPECT_EQ(SalesStatusCaptions[TSalesStatus::ssOutForService], "xx:OutForService");
        EXPECT_EQ(AllotmentAvailabilityModes[0], "xx:First and last date with availability");
        EXPECT_EQ(RoomAvailabilityFilter[1], "xx:Only available");
        EXPECT_EQ(RoomPeriodUnits[2], "xx:Month");

        // PrefixTranslator has an "xx:" text for these units as well, so plain English here shows
        // that the array was not loaded again, not that a translation was lacking.
        EXPECT_EQ(ReservationStatusCaptions[TReservationStatus::rsConfirmed], "Confirmed");
        EXPECT_EQ(ReservationStatusCaptionsNoneFirst[0], "No status");
        EXPECT_EQ(ReservationColumns[4].Caption, "Last Name");
        EXPECT_EQ(ReservationColumns[23].Caption, "Company");
        EXPECT_EQ(AllotmentColumns[0].Caption, "Name");
        EXPECT_EQ(RoomCleaningStatusCaptions[TCleaningStatus::csClean], "Clean");
        EXPECT_EQ(RoomPriceRuleKinds[1], "Percentage");
        EXPECT_EQ(CancelPolicyResults[0], "None");
        EXPECT_EQ(ReportAutomationOutputKinds[1], "Print");
    }
    // The scope has ended, and its destructor has reloaded the same arrays without the translator.
    EXPECT_EQ(SalesStatusCaptions[TSalesStatus::ssAvailable], "Available");
    EXPECT_EQ(RoomPeriodUnits[2], "Month");
}

TEST(ConstantUnits, ResourceStringsAreLoadedInTheLanguageOfStartUp)
{
    {
        ScopedLanguage language;
        // The texts are loaded when the unit starts, so the unit is stopped and started again to
        // make it start up in the other language. Finalization empties the array, which shows that
        // the text read afterwards is freshly loaded.
        ReportAutomationKL::TUnitController::Finalization();
        EXPECT_EQ(ReportAutomationTriggers[0], QString());
        ReportAutomationKL::TUnitController::Initialization();
        EXPECT_EQ(ReportAutomationTriggers[0], "xx:Pattern");
        EXPECT_EQ(RecurPatternProcedureName[0], "CreateRecurPattern"); // fixed, never translated
    }
    // A second stop and start outside the scope loads the original texts, so that tests running
    // later do not find "xx:" in the array.
    ReportAutomationKL::TUnitController::Finalization();
    ReportAutomationKL::TUnitController::Initialization();
    EXPECT_EQ(ReportAutomationTriggers[0], "Pattern");
}

} // namespace
