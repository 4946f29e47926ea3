/*
 * Checks that a language change reaches the registered handlers, and that the date-time constants
 * are filled when their unit starts and emptied when it stops. Both the handler list and the
 * constants are shared by the whole process, so the fixture resets them around each test. The
 * date-time unit registers a handler in the list of the translation unit; it is therefore stopped
 * before that unit and started after it.
 */
#include "framework/DateTimeKL.h"
#include "framework/TranslationTL.h"

#include "platform/core/FormatSettings.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records its reloads in a shared log and its destruction in a counter.
class RecordingHandler : public TRessourceArrayHandler
{
    ORVANTA_CLASS(RecordingHandler)
public:
    // The log and the counter are held by reference, so they must live until the handler list has
    // destroyed this handler.
    RecordingHandler(QStringList &log, QString name, int &destroyed)
        : m_log(log), m_name(std::move(name)), m_destroyed(destroyed)
    {
    }
    ~RecordingHandler() override { ++m_destroyed; }
    void Reload() override { m_log << m_name; }

private:
    QStringList &m_log;
    QString m_name;
    int &m_destroyed;
};

// Each test starts with an empty handler list and no date-time constants, and leaves the two
// units started again, as the test program's main had them.
class TranslationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The date-time unit is left stopped here, so that a test can choose the settings under
        // which it starts. Finalization may run again later without a start in between, so it must
        // bear repeated calls.
        DateTimeKL::TUnitController::Finalization();
        TranslationTL::TUnitController::Finalization();
        TranslationTL::TUnitController::Initialization();
    }
    void TearDown() override
    {
        DateTimeKL::TUnitController::Finalization();
        TranslationTL::TUnitController::Finalization();
        TranslationTL::TUnitController::Initialization();
        DateTimeKL::TUnitController::Initialization();
    }
};

TEST_F(TranslationTest, ChangeLanguageReloadsHandlersInRegistrationOrderUntilShutdown)
{
    TRessourceHandlerList::ChangeLanguage(); // nothing registered: nothing happens
    TRessourceHandlerList *shared = TRessourceHandlerList::Shared();
    EXPECT_EQ(TRessourceHandlerList::Shared(), shared);
    EXPECT_EQ(shared->Count(), 0);

    QStringList reloads;
    int destroyed = 0;
    // The list takes ownership of the raw pointer; the counter shows both handlers destroyed at
    // shutdown.
    shared->Add(new RecordingHandler(reloads, "first", destroyed));
    shared->Add(new RecordingHandler(reloads, "second", destroyed));
    TRessourceHandlerList::ChangeLanguage();
    EXPECT_EQ(reloads, QStringList({"first", "second"}));

    // Stopping the unit inside the test matters: the handlers write to the local counter when
    // destroyed, and it would be gone by TearDown. Afterwards Shared() hands out an empty list
    // again.
    TranslationTL::TUnitController::Finalization();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(TRessourceHandlerList::Shared()->Count(), 0);
}

TEST_F(TranslationTest, DateTimeFormatsFollowTheSettingsAtStartUp)
{
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DateSeparator = u'-';
    settings.ShortDateFormat = "dd-mm-yyyy";
    settings.LongTimeFormat = "hh:nn:ss";
    settings.ShortTimeFormat = "hh:nn";
    {
        // The scoped settings end before the checks, which proves that the constants keep what
        // they took at start-up instead of reading the settings later.
        TScopedFormatSettings scoped(settings);
        DateTimeKL::TUnitController::Initialization();
    }

    EXPECT_EQ(DateFormatShort, "dd-mm-yyyy");
    EXPECT_EQ(DateFormatDayMonth, "dd-MM");
    EXPECT_EQ(DateFormatDayMonthYear, "dd-MM-yy");
    // Date and time are joined by one space: "dd-mm-yyyy" and "hh:nn:ss" for the long form, with
    // "hh:nn" instead for the short one.
    EXPECT_EQ(DateTimeFormatLong, "dd-mm-yyyy hh:nn:ss");
    EXPECT_EQ(TimeFormatShort, "hh:nn");
    EXPECT_EQ(DateTimeFormatShort, "dd-mm-yyyy hh:nn");
    EXPECT_EQ(DateFormatYYYYMMDD, u"yyyymmdd");
    // The day arrays start with Monday and end with Sunday.
    EXPECT_EQ(DayNamesLong.front(), "Monday");
    EXPECT_EQ(DayNamesShort.back(), "Sun.");
    EXPECT_EQ(MonthNamesLong.front(), "January");
    EXPECT_EQ(MonthNamesShort.back(), "Dec");

    DateTimeKL::TUnitController::Finalization();
    EXPECT_TRUE(DateTimeFormatLong.isEmpty());
    EXPECT_TRUE(DayNamesLong.front().isEmpty());
}

TEST_F(TranslationTest, DateTimeHandlerReloadsTheLongDayNamesOnly)
{
    DateTimeKL::TUnitController::Initialization();
    ASSERT_EQ(TRessourceHandlerList::Shared()->Count(), 1);
    // The filler tells reloaded arrays from untouched ones: after the change the long names are
    // real again, while the short ones still read "stale".
    DayNamesLong.fill("stale");
    DayNamesShort.fill("stale");

    TRessourceHandlerList::ChangeLanguage();
    EXPECT_EQ(DayNamesLong.front(), "Monday");
    EXPECT_EQ(DayNamesLong.back(), "Sunday");
    EXPECT_EQ(DayNamesShort.front(), "stale");
}

} // namespace
