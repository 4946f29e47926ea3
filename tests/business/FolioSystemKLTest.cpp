/*
 * Checks the ready-made text arrays of the folio and system units against literal expectations:
 * their size, wording, empty entries and column data, and which of them follow a change of
 * language. The arrays are shared by the whole program, so a test that changes the language does
 * it through a scoped object, which installs a translator, has the registered handlers reload
 * their texts, and undoes both when its block ends. The two translators mark what they translate
 * with a prefix, which makes a reloaded text easy to tell from an untouched one. Another test
 * checks that both units come after the units they depend on in the list.
 */
#include "business/FolioKL.h"
#include "business/Units.h"

#include "framework/SystemKL.h"
#include "framework/TranslationTL.h"

#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// A language in which every non-empty text of the folio and system captions reads "xx:" and
// the text.
class PrefixTranslator : public QTranslator
{
public:
    // A QTranslator counts as empty until a translation file is loaded, which never happens here
    // because translate builds its answer itself.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        // A null string tells Qt that this translator has no answer, so the source text is used.
        // The check for an empty source keeps messages without text empty; otherwise they would
        // read "xx:".
        if ((qstrcmp(context, "FolioKL") != 0 && qstrcmp(context, "SystemKL") != 0) || !*sourceText)
            return QString();
        return QStringLiteral("xx:") + QString::fromUtf8(sourceText);
    }
};

// A translator that knows the literal texts too, under any unit name.
class EverythingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        // The context is ignored, so a text that stays unprefixed under this translator was not
        // looked up at all, rather than looked up under a unit name the translator does not know.
        return *sourceText ? QStringLiteral("yy:") + QString::fromUtf8(sourceText) : QString();
    }
};

// Puts a translator of type T in force for the lifetime of the object. Give it a block of its own,
// so that the checks after the block see the start-up texts again.
template<class T>
class ScopedLanguage
{
public:
    ScopedLanguage()
    {
        // The translator has to be in place before the reload, since the reload is what brings its
        // answers into the arrays.
        QCoreApplication::installTranslator(&m_translator);
        TRessourceHandlerList::ChangeLanguage();
    }
    ~ScopedLanguage()
    {
        // Removal comes first, so that the reload no longer finds the prefixed texts. The
        // translator itself is a member and outlives this body, so Qt never holds a pointer to a
        // destroyed object.
        QCoreApplication::removeTranslator(&m_translator);
        TRessourceHandlerList::ChangeLanguage();
    }

private:
    T m_translator;
};

// The result codes that have no message text. Their order is free, because the list is searched
// from the front, but the number of entries is fixed by a static_assert in the test that uses it.
constexpr TResultCodeFolio EmptyMessages[] = {
    TResultCodeFolio::rcfReceiptTemplate,        TResultCodeFolio::rcfReceiptMailSendErr,
    TResultCodeFolio::rcfCCTCheckout,            TResultCodeFolio::rcfFcuNotReady,
    TResultCodeFolio::rcfFolioRollback,          TResultCodeFolio::rcfKitchen,
    TResultCodeFolio::rcfPaymentLoyalty,         TResultCodeFolio::rcfPrintDevice,
    TResultCodeFolio::rcfPrintDeviceWindows,     TResultCodeFolio::rcfReservationLinkedOpen,
    TResultCodeFolio::rcfReservationMainOpen,    TResultCodeFolio::rcfReservationSaveRequired,
    TResultCodeFolio::rcfReservationCheckoutError, TResultCodeFolio::rcfSomeCCTOpen,
    TResultCodeFolio::rcfValidateInvoice,        TResultCodeFolio::rcfXPMS,
    TResultCodeFolio::rcfBonusConfirmation,      TResultCodeFolio::rcfBonusWarning,
    TResultCodeFolio::rcfGeneral,
};

// Takes a position in FolioResultMessages and compares it with the numeric value of each listed
// code, so the enum values must be the indexes of that array.
bool IsEmptyMessage(std::size_t AOrdinal)
{
    for (TResultCodeFolio code : EmptyMessages)
        if (static_cast<std::size_t>(code) == AOrdinal)
            return true;
    return false;
}

} // namespace

TEST(FolioSystemKL, UnitsStartAfterTheSchemaObjectAndTheTranslationUnit)
{
    TUnitList units;
    RegisterBusinessUnits(units);
    const QStringList names = units.Names();
    const auto schema = names.indexOf("OrvantaFX");
    const auto translation = names.indexOf("TranslationTL");
    // indexOf gives -1 for a missing name. Without these two checks a missing schema unit would
    // let a unit at position 0 pass, because 0 is greater than -1.
    ASSERT_GE(schema, 0);
    ASSERT_GE(translation, 0);
    for (const char *unit : {"FolioKL", "SystemKL"}) {
        // A missing FolioKL or SystemKL fails here as well, since -1 is not greater than a found
        // position.
        EXPECT_GT(names.indexOf(unit), schema) << unit;
        EXPECT_GT(names.indexOf(unit), translation) << unit;
    }
    QStringList handlers;
    TRessourceHandlerList *list = TRessourceHandlerList::Shared();
    for (int i = 0; i < list->Count(); ++i)
        handlers << list->Items(i)->ClassName();
    // A count of exactly one catches both a handler that was never registered and one registered
    // twice.
    EXPECT_EQ(handlers.count("TFolioRAH"), 1);
    EXPECT_EQ(handlers.count("TSystemRAH"), 1);
}

TEST(FolioSystemKL, ExactlyTheNineteenResultCodesWithoutMessageAreEmpty)
{
    static_assert(std::size(EmptyMessages) == 19);
    // Stops the test on a wrong size, before the loop compares positions that may have shifted.
    // With 19 empty entries, 83 of the 102 carry text.
    ASSERT_EQ(FolioResultMessages.size(), 102u);
    // The comparison works both ways: an unlisted code without text fails, and so does a listed
    // code that has gained one.
    for (std::size_t code = 0; code < FolioResultMessages.size(); ++code)
        EXPECT_EQ(FolioResultMessages[code].isEmpty(), IsEmptyMessage(code)) << code;
}

// Texts are compared character by character, so a change of wording, case or punctuation in an
// array must be made here too. Some positions share one text, such as SectionNames 7 and 14, so a
// text does not identify its index.
TEST(FolioSystemKL, TextsAsTheSystemWritesThem)
{
    const struct
    {
        QString actual;
        const char *expected;
    } cases[] = {
        {FolioResultMessages[TResultCodeFolio::rcfNone], "Function have not performed. Unknown reason."},
        {FolioResultMessages[TResultCodeFolio::rcfFcuRequired],
         "FCU not ready/attached. Fiscal payment require FCU to be available/present."},
        {FolioResultMessages[62], "Payment not allowed caused by \"Force Customer.DebtorAccount option\""},
        {FolioResultMessages[TResultCodeFolio::rcfPaymentLedger],
         "Payment not allowed caused by \"Force customer on Invoice option\""},
        {FolioResultMessages[43],
         "The source folio/reservation belongs to hotel '%s'.\rThe destination folio/reservation belongs to hotel "
         "'%s'.\rYou are logged on hotel '%s'.\r\rPlease log on the folio/reservation hotel to perform the "
         "action.\r(Move between hotels is not allowed if bookkeeping per hotel is enabled)\r(Soft yellow "
         "background color indicate that the area is read only)."},
        {FolioResultMessages[TResultCodeFolio::rcfFiscalLockSpec],
         "The fiscal printer is locked on terminal '%s' by program '%s'.\r\r(spid %s; hpid %s)\rThe printer is not "
         "avialible at the moment, please try later again."},
        {FolioResultMessages[TResultCodeFolio::rcfDataRetrival], "Unable to retrieve data"},
        {FolioResultMessages[TResultCodeFolio::rcfRecievedDepositChange],
         "Recieved Deposit transaction changes require the reservation to be inhouse or outofhouse"},
        {FolioTypeCaptions[TFolioType::ftInvalidReservation], "Invalid Reservation"},
        {FolioTypeCaptions[TFolioType::ftNotDefined], "None"},
        {FolioTransactionFieldNames.front(), "State"},
        {FolioTransactionFieldNames.back(), "UserIdNumber"},
        {CommunicationActionCaption(TCommunicationAction::caOpenFolio), "Open Folio"},
        {CommunicationActionCaption(TCommunicationAction::caOpenFolioInvoice), "Open Folio"},
        {CommunicationActionCaption(TCommunicationAction::caReportWareplan), "Open Wareplan report"},
        {CommunicationActionCaption(TCommunicationAction::caReportWareplanMainCourseRefSearch),
         "Open Wareplan report"},
        {CommunicationActionCaption(TCommunicationAction::caManagementChannel), "Open Channel"},
        {SectionNames[7], "guest-data"},
        {SectionNames[14], "guest-data"},
        {ReservationActionPhrases[8], "changing it's folio"},
        {ReservationActionPhrases[10], "Cancelling it"},
        {ValidationMessages[0], "No error"},
        {ValidationMessages[15], "Value must be specified"},
        {ValidationMessages[16], "Value must be specified"},
        {ValidationMessages[17], "Value must be specified"},
        {ValidationMessages[18], "Value must be specified"},
        {ValidationMessages[21],
         "An email address must be filled in!\rUncheck the checkbox if the customer can not provide you with an "
         "email."},
        {ValidationMessages[24], "%s must be filled in!"},
        {ValidationMessages[25], "%s must be filled in!"},
        {ValidationMessages.back(), "Staff must be filled in"},
        {MarkCaptions[0], "&Mark"},
        {MarkCaptions[1], "Un&mark"},
        {GuestCategoryCaptions[1], "K (Kursus/konferencegæster)"},
        {GuestCategoryCaptions[3], "M (Mødeleder)"},
        {ExternalSystemNames[15], "Various"},
        {ExternalSystemNames.back(), "pubQ"},
        {DataAreaCaptions.back(), "Folios"},
        {TaskNames.back(), "CreatePerPaymentSMS"},
    };
    // The expected literals hold Danish letters and are decoded as UTF-8 before the comparison.
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    // "\r" is one carriage return.
    EXPECT_EQ(FolioResultMessages[43].count(QChar(13)), 6);
}

TEST(FolioSystemKL, FolioColumnsNameTheirFieldsAsTheSchemaSpellsThem)
{
    const struct
    {
        std::size_t index;
        // May be empty, as for columns 3 and 15, while fieldName is filled in for each column. The
        // letter case counts: column 8 pairs "RA.Link" with "LINK".
        const char *field;
        const char *fieldName;
        const char *caption;
    } cases[] = {
        {0, "C.LastName", "HotelName", "Hotel name"}, {3, "", "FolioNumber", "Folio"},
        {7, "RM.Number", "Number", "Rm"},           {8, "RA.Link", "LINK", "Cust."},
        {9, "RA.FirstName", "FIRSTNAME", "First name"}, {12, "RA.Zipcode", "ZIPCODE", "Zip"},
        {15, "", "TableNumber", "Table"},           {25, "RR.Status", "Status", "Status"},
        {27, "RR.AltResNo", "AltResId", "AltRes"},
    };
    for (const auto &c : cases) {
        const TColumnProperty &column = FolioColumns[c.index];
        EXPECT_EQ(column.Field, QString::fromUtf8(c.field)) << c.index;
        EXPECT_EQ(column.FieldName, QString::fromUtf8(c.fieldName)) << c.index;
        EXPECT_EQ(column.Caption, QString::fromUtf8(c.caption)) << c.index;
    }
    // These values are common to all folio columns, so a column with its own width, sort order or
    // lookup would need an exception here.
    for (const TColumnProperty &column : FolioColumns) {
        EXPECT_EQ(column.Width, -1);
        EXPECT_EQ(column.SortOrder, TSortOrder::sortNone);
        EXPECT_FALSE(column.LockedWidth || column.LookUp);
        EXPECT_TRUE(column.LookUpForreignKey.isEmpty());
        EXPECT_FALSE(column.FieldName.isEmpty());
    }
}

// A change of language reloads exactly the arrays the two handlers name.
TEST(FolioSystemKL, ALanguageChangeReloadsOnlyTheNamedArrays)
{
    {
        ScopedLanguage<PrefixTranslator> language;
        EXPECT_EQ(FolioResultMessages[TResultCodeFolio::rcfDataRetrival], "xx:Unable to retrieve data");
        // This message has no source text, and it must not gain a bare prefix.
        EXPECT_EQ(FolioResultMessages[TResultCodeFolio::rcfReceiptTemplate], "");
        EXPECT_EQ(FolioColumns[0].Caption, "xx:Hotel name");
        EXPECT_EQ(FolioColumns[27].Caption, "xx:AltRes");
        // Of the same column the caption is translated but the field name is not, because it names
        // data and has to stay the same in each language.
        EXPECT_EQ(FolioColumns[27].FieldName, "AltResId");
        EXPECT_EQ(ValidationMessages[0], "xx:No error");
        EXPECT_EQ(ValidationMessages.back(), "xx:Staff must be filled in");
        EXPECT_EQ(MarkCaptions[1], "xx:Un&mark");
        EXPECT_EQ(ManualAutomaticCaptions[0], "xx:Manually");
        EXPECT_EQ(DataAreaCaptions[7], "xx:Points of Sale");
        // The others keep the language of start-up.
        EXPECT_EQ(NoYesCaptions[1], "Yes");
        EXPECT_EQ(DocumentKindCaptions[0], "Invoice");
        EXPECT_EQ(FacilityGroupKinds[0], "Facility Group");
        EXPECT_EQ(FolioTypeCaptions[TFolioType::ftSales], "Sales");
    }
    // The block has ended, so the reload in the destructor must have brought back the plain texts.
    EXPECT_EQ(ValidationMessages[0], "No error");
    EXPECT_EQ(FolioColumns[0].Caption, "Hotel name");
    {
        // A literal is never translated, even when a translator knows its text.
        ScopedLanguage<EverythingTranslator> language;
        EXPECT_EQ(FolioTypeCaptions[TFolioType::ftSales], "Sales");
        EXPECT_EQ(FolioTransactionFieldNames[0], "State");
        EXPECT_EQ(CommunicationActionCaptions[0], "Post Stay");
        // Shows that the translator is really in force, which gives the unchanged literals above
        // their meaning.
        EXPECT_EQ(ValidationMessages[0], "yy:No error");
    }
}
