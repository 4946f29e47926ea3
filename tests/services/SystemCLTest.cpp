/*
 * Tests the parts of TSystemCL that start no program: command-line switches, colours, the search
 * for a development folder, journal formats and the mapping from launcher areas to programs. It
 * also pins the numbers of the dialog results and buttons. Most tests walk a table of inputs and
 * expected answers and print the failing row's name or value, so a new case is usually one more
 * row.
 */
#include "services/SystemCL.h"

#include "framework/RDBFX.h"

#include "platform/core/FormatSettings.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

TEST(ModalResults, TheSchemaQuestionNamesTheSameNumbers)
{
    // The schema class has its own copies of these constants. They must equal the global ones, or
    // an answer given as one would be read as another.
    EXPECT_EQ(TMSSQLRDBFX::mrAbort, mrAbort);
    EXPECT_EQ(TMSSQLRDBFX::mrRetry, mrRetry);
    EXPECT_EQ(TMSSQLRDBFX::mrIgnore, mrIgnore);
    EXPECT_EQ(TMSSQLRDBFX::mrAll, mrAll);
    const TModalResult numbered[] = {mrNone, mrOk,  mrCancel,  mrAbort,    mrRetry, mrIgnore,
                                     mrYes,  mrNo,  mrAll,     mrNoToAll,  mrYesToAll, mrClose};
    // The array lists the results in numeric order, so the index is the expected value: mrNone is
    // 0, mrYes is 6 and mrClose is 11.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(numbered[i], i);
}

TEST(ModalResults, EachButtonClosesWithItsResult)
{
    EXPECT_EQ(ModalResultOf(TMsgDlgBtn::mbYes), mrYes);
    EXPECT_EQ(ModalResultOf(TMsgDlgBtn::mbOK), mrOk);
    EXPECT_EQ(ModalResultOf(TMsgDlgBtn::mbAll), mrAll);
    // Help has no result of its own and maps to mrNone.
    EXPECT_EQ(ModalResultOf(TMsgDlgBtn::mbHelp), mrNone);
    EXPECT_EQ(ModalResultOf(TMsgDlgBtn::mbClose), mrClose);
    // Pins the ordinals: an enumerator inserted ahead of either one would shift its number and
    // fail here.
    EXPECT_EQ(static_cast<int>(TMsgDlgBtn::mbClose), 11);
    EXPECT_EQ(static_cast<int>(TMsgDlgType::mtCustom), 4);
}

TEST(SystemCL, FindCmdLineSwitch)
{
    struct Case
    {
        const char *Name;
        QStringList Arguments;
        QString SwitchChars;
        bool IgnoreCase;
        bool Expected;
    };
    const QString none;
    const QString slashOrHyphen = QStringLiteral("/-");
    // Without switch characters the whole argument is compared with the name, so "nopic" matches
    // and "/NOPIC" does not. With them, the first character must be in the set and the rest must
    // equal the name, so "/NOPIC:1" fails on its value. The row with character 0x2013 shows that a
    // character above 255 is refused even when the set lists it.
    const Case cases[] = {
        {"BareWordInLowerCase", {"x", "nopic"}, none, true, true},
        {"WordWithASlashIsNoBareWord", {"/NOPIC"}, none, true, false},
        {"HyphenInMixedCase", {"-NoPic"}, slashOrHyphen, true, true},
        {"SlashSwitch", {"/nopic"}, slashOrHyphen, true, true},
        {"BareWordIsNoSwitch", {"NOPIC"}, slashOrHyphen, true, false},
        {"ASwitchWithAValueDoesNotMatch", {"/NOPIC:1"}, slashOrHyphen, true, false},
        {"OtherSwitchCharacter", {"+NOPIC"}, slashOrHyphen, true, false},
        {"EmptyArgumentIsNoCandidate", {"", "x"}, slashOrHyphen, true, false},
        {"CaseCountsWithoutIgnoreCase", {"-NoPic"}, slashOrHyphen, false, false},
        {"SameCaseWithoutIgnoreCase", {"-NOPIC"}, slashOrHyphen, false, true},
        {"CharacterAbove255NeverCounts", {QString(QChar(0x2013)) + "NOPIC"},
         QString(QChar(0x2013)), true, false},
        {"NoArguments", {}, none, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSystemCL::QZFindCmdLineSwitch(c.Arguments, "NOPIC", c.SwitchChars, c.IgnoreCase), c.Expected)
            << c.Name;
}

TEST(SystemCL, FindCmdLineSwitchReadsTheProgramsArgumentsWithoutItsName)
{
    // Argument 0 is the program itself. A null set of switch characters makes bare words match, so
    // this text would be found if the search did not skip argument 0.
    const QString program = QCoreApplication::arguments().value(0);
    EXPECT_FALSE(TSystemCL::QZFindCmdLineSwitch(QFileInfo(program).fileName(), QString(), true));
    EXPECT_FALSE(TSystemCL::QZFindCmdLineSwitch(program, QString(), true));
}

TEST(SystemCL, CompilerVersionNamesTheCompiler)
{
    const QString text = TSystemCL::GetCompilerVersionString();
#if defined(__clang__)
    EXPECT_TRUE(text.startsWith("clang ")) << text.toStdString();
#else
    // __VERSION__ is a string literal that the compiler joins to "GCC " at build time, so the
    // whole text can be compared. For clang only the prefix is checked.
    EXPECT_EQ(text, QStringLiteral("GCC " __VERSION__));
#endif
    EXPECT_GT(text.size(), 4);
}

// The colour of a hexadecimal "RRGGBB" text.
TColor RgbOf(const char *AHex)
{
    // For "0078D7" the shifts and the uint8_t casts give red 0x00, green 0x78 and blue 0xD7. The
    // casts drop the higher bits that the shifts leave behind.
    const uint32_t rgb = QString::fromLatin1(AHex).toUInt(nullptr, 16);
    return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

TEST(SystemCL, FixedColorsOfEveryProgramPart)
{
    const auto expected = [](TProgramPart part) -> const char * {
        switch (part) {
        case TProgramPart::ppMarketing:
            return "B146C2";
        case TProgramPart::ppCashier:
            return "C00079";
        case TProgramPart::ppHotelSetup:
            return "FFB900";
        case TProgramPart::ppManagement:
            return "E74856";
        case TProgramPart::ppReports:
            return "4EB452";
        // Parts without a colour of their own share this one, so a newly added part is expected to
        // have it until it gets a case here.
        default:
            return "0078D7";
        }
    };
    for (int i = 0; i < ProgramPartCount; ++i) {
        const auto part = static_cast<TProgramPart>(i);
        // Starts at a value that is no expected colour, so an output parameter left unwritten
        // fails the comparison.
        TColor background = -1;
        TColor text = -1;
        TSystemCL::GetFixedColors(background, text, part);
        EXPECT_EQ(background, RgbOf(expected(part))) << ProgramPartName(part).toStdString();
        EXPECT_EQ(text, clWhite);
    }
    TColor background = 0;
    TColor text = 0;
    TSystemCL::GetFixedColors(background, text, TProgramPart::ppAll);
    // 14120960 is 0xD77800: the colour 0078D7 with blue in the highest byte and red in the lowest.
    // It checks the byte order independently of RgbOf.
    EXPECT_EQ(background, 14120960);
    EXPECT_EQ(text, 16777215);
}

TEST(SystemCL, HallColourTable)
{
    // The last row casts 10, one past the highest listed colour, and expects the same black as
    // HallNoColor.
    const std::pair<THallColor, const char *> cases[] = {
        {THallColor::HallNoColor, "000000"},    {THallColor::HallGreen, "CCE6CC"},
        {THallColor::HallPink, "FFCCCC"},       {THallColor::HallBlue, "CCCCFF"},
        {THallColor::HallYellow, "FFFFCC"},     {THallColor::HallTurkis, "75FFE1"},
        {THallColor::HallPistacie, "E1FFCF"},   {THallColor::HallViolet, "C0C0C0"},
        {THallColor::HallYellowSpec, "FFBD17"}, {THallColor::HallOrange, "FF9178"},
        {static_cast<THallColor>(10), "000000"},
    };
    for (const auto &[value, rgb] : cases)
        EXPECT_EQ(TSystemCL::ReturnHallColor(value), RgbOf(rgb)) << int(value);
}

TEST(SystemCL, NeedUninitialize)
{
    // Only 0 and 1 ask for the uninitialise call. The row with 2 matters because a plain test for
    // "not negative" would wrongly accept it.
    const std::pair<int32_t, bool> cases[] = {
        {0, true}, {1, true}, {2, false}, {-1, false}, {INT32_MIN, false}, {INT32_MAX, false},
        {int32_t(0x80004005U), false}, {int32_t(0x80010106U), false},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(TSystemCL::NeedUninitialize(value), expected) << value;
}

TEST(SystemCL, DevelopmentFolderTest)
{
    TempDir tree;
    // The search starts two levels below the folder that receives the marker folders. They are
    // created one at a time, so each step shows that one alone is not enough.
    const QString start = tree.path() + "/a/b";
    ASSERT_TRUE(QDir().mkpath(start));
    EXPECT_FALSE(TSystemCL::DevelopmentFolderFound(start));
    ASSERT_TRUE(QDir().mkpath(tree.path() + "/Components"));
    EXPECT_FALSE(TSystemCL::DevelopmentFolderFound(start)) << "only one of the two folders";
    ASSERT_TRUE(QDir().mkpath(tree.path() + "/Output"));
    EXPECT_TRUE(TSystemCL::DevelopmentFolderFound(start)) << "both, two levels up";
    // The start folder itself is searched too, not just its parents.
    EXPECT_TRUE(TSystemCL::DevelopmentFolderFound(tree.path()));
}

TEST(SystemCL, DevelopmentFolderTestLooksTenFoldersUpAtMost)
{
    TempDir tree;
    ASSERT_TRUE(QDir().mkpath(tree.path() + "/Components"));
    ASSERT_TRUE(QDir().mkpath(tree.path() + "/Output"));
    // The start folder counts as the first of the ten. From nine levels down, the nine parents end
    // at the tree's root, which is the tenth folder and is found. One level deeper the root is the
    // eleventh and is out of reach.
    QString nine = tree.path();
    for (int i = 0; i < 9; ++i)
        nine += "/d";
    ASSERT_TRUE(QDir().mkpath(nine + "/d"));
    EXPECT_TRUE(TSystemCL::DevelopmentFolderFound(nine));
    EXPECT_FALSE(TSystemCL::DevelopmentFolderFound(nine + "/d"));
}

TEST(SystemCL, EJournalFormats)
{
    // Separators and a time format unlike the expected output show which formats follow the
    // current settings. Dates and times ignore them: "10:30:05" keeps its colons despite "hh.nn",
    // and the 250 ms are dropped.
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
    settings.ShortTimeFormat = QStringLiteral("hh.nn");
    const TScopedFormatSettings scoped(settings);
    const TDateTime value = EncodeDateTime(2024, 3, 15, 10, 30, 5, 250);
    EXPECT_EQ(TSystemCL::EJournalFormatDate(value), "2024-03-15");
    EXPECT_EQ(TSystemCL::EJournalFormatDateAndTime(value), "2024-03-15T10:30:05");
    EXPECT_EQ(TSystemCL::EJournalFormatTime(value), "10:30:05");
    EXPECT_EQ(TSystemCL::EJournalFormatYear(value), "2024");
    // Money does take the decimal separator from the settings, but leaves out the thousand
    // separator. The half is rounded up: 1234.565 becomes 1234,57, where rounding half to even
    // would give 1234,56.
    EXPECT_EQ(TSystemCL::EJournalFormatMoney(Currency::FromDouble(1234.565)), "1234,57");
    EXPECT_EQ(TSystemCL::EJournalFormatMoney(Currency::FromDouble(-0.5)), "-0,50");
}

} // namespace

namespace {

TEST(SystemCL, SelectedArea2ProgramPartGivesTheProgramALauncherAreaStarts)
{
    // Both mappings agree except in the last two rows. The new-version area starts ppKestrane but
    // asks for the rights of ppWebUpdate, and the dummy area starts ppKestrane but asks for ppAll,
    // so one function cannot replace the other.
    const struct {
        TKestraneAreaFunctions area;
        TProgramPart started;
        TProgramPart rights; // what the access rights ask, for contrast
    } cases[] = {
        {TKestraneAreaFunctions::afExecBooking, TProgramPart::ppReception, TProgramPart::ppReception},
        {TKestraneAreaFunctions::afExecCashier, TProgramPart::ppCashier, TProgramPart::ppCashier},
        {TKestraneAreaFunctions::afExecMarketing, TProgramPart::ppMarketing, TProgramPart::ppMarketing},
        {TKestraneAreaFunctions::afExecManagement, TProgramPart::ppManagement, TProgramPart::ppManagement},
        {TKestraneAreaFunctions::afExecHotelSetUp, TProgramPart::ppHotelSetup, TProgramPart::ppHotelSetup},
        {TKestraneAreaFunctions::afExecReports, TProgramPart::ppReports, TProgramPart::ppReports},
        {TKestraneAreaFunctions::afExecNightAudit, TProgramPart::ppNightAudit, TProgramPart::ppNightAudit},
        {TKestraneAreaFunctions::afExecNewVersion, TProgramPart::ppKestrane, TProgramPart::ppWebUpdate},
        {TKestraneAreaFunctions::afExecDummy, TProgramPart::ppKestrane, TProgramPart::ppAll},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.area));
        EXPECT_EQ(TSystemCL::SelectedArea2ProgramPart(c.area), c.started);
        EXPECT_EQ(TPersonelAccessFX::KestraneAreaToProgramPart(c.area), c.rights);
    }
}

} // namespace
