#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/qzKestraneMenuTiles.h"
#include "Kestrane/Units/ui/PropertiesUnit.h"

#include "business/HotelSetupTX.h"
#include "platform/core/DateTime.h"
#include "platform/os/Registry.h"

#include "../KestraneFakes.h"
#include "../ModelFixture.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

// The menu's custom tiles as the model hands them over, one entry per call.
class CustomTileMenu : public FakeMenuView
{
public:
    // One SetCustomItem call reduced to what a test can compare. The picture shrinks to a yes or
    // no, and the defaulted equality covers all four fields, so a wrong title on a hidden tile
    // fails too.
    struct TCall
    {
        int Index = 0;
        QString Title;
        bool Visible = false;
        bool Picture = false;

        friend bool operator==(const TCall &, const TCall &) = default;
        friend void PrintTo(const TCall &ACall, std::ostream *AStream)
        {
            *AStream << "(" << ACall.Index << ", \"" << ACall.Title.toStdString() << "\", "
                     << (ACall.Visible ? "visible" : "hidden") << ", " << (ACall.Picture ? "picture" : "none")
                     << ")";
        }
    };

    void SetCustomItem(int AIndex, const QString &ATitle, bool AVisible, const QImage &APicture) override
    {
        // A null image is logged as Picture = false and adds no size, so pictureSizes can be
        // shorter than calls and the two must not be matched by index.
        calls.push_back({AIndex, ATitle, AVisible, !APicture.isNull()});
        if (!APicture.isNull())
            pictureSizes.push_back(APicture.size());
    }

    std::vector<TCall> calls;
    std::vector<QSize> pictureSizes;
};

// Does AAct with the properties dialog once it shows, for every dialog that opens while it
// lives.
class PropertiesDialogAnswer : public QObject
{
public:
    // The filter sits on the application because the form does not exist yet: it is created inside
    // the model's call, so the answer has to be in place before that call.
    explicit PropertiesDialogAnswer(std::function<void(TPropertiesForm *)> AAct) : m_act(std::move(AAct))
    {
        qApp->installEventFilter(this);
    }
    ~PropertiesDialogAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        auto *form = dynamic_cast<TPropertiesForm *>(AObject);
        if (form && AEvent->type() == QEvent::Show) {
            ++opened;
            // The zero timer lets the Show event finish, so AAct runs from the dialog's own event
            // loop and may click buttons that close it. With the form as context, the action is
            // dropped if the form dies first; this object must still live when the timer fires.
            QTimer::singleShot(0, form, [this, form] { m_act(form); });
        }
        // False passes the event on; true would swallow the Show event.
        return false;
    }
    // Counts Show events, so a form hidden and shown again would count twice.
    int opened = 0;

private:
    std::function<void(TPropertiesForm *)> m_act;
};

class KestraneModelTilesTest : public KestraneModelFixture
{
protected:
    KestraneModelTilesTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 16, 9, 0, 0, 0)), menu(new CustomTileMenu)
    {
        // The fake goes in before Initialize() and the event, so whatever they ask of the menu
        // reaches it. kaeStarted is not sent here: it triggers a read of the tiles, and the tests
        // rely on calls being empty when they begin.
        application->menu = menu.get();
        Initialize();
        application->Send(kaeModulesInitialized);
    }
    ~KestraneModelTilesTest() override
    {
        // Runs while both the menu and the base fixture's model are alive, as members and bases
        // are destroyed only after this body. Subscribers can thus still react to the release.
        KestraneNotify(menu->subscribers,
                       [&](IKestraneMenuNotification *s) { s->OnMenuEvent(menu.get(), keReleased); });
    }

    QString Key() const
    {
        // Asks the model for the name, so it works only after Initialize().
        QString database;
        model->KestraneData()->GetDatabaseName(database);
        return KestraneCustomTileKey(database);
    }
    // Writes the values of custom tile AIndex under the database's key.
    void WriteTile(int AIndex, const QString &ATitle, const QString &AFileName,
                   const QString &AParameters = {})
    {
        TRegistry registry;
        // A failed ASSERT leaves only this helper, not the test. The open creates a missing key,
        // and all three values are then written, so leaving out AParameters stores an empty string
        // over an earlier one.
        ASSERT_TRUE(registry.OpenKey(Key(), true));
        registry.WriteString(KestraneCustomTileValueName(AIndex, TKestraneCustomTileValue::ctvTitle), ATitle);
        registry.WriteString(KestraneCustomTileValueName(AIndex, TKestraneCustomTileValue::ctvFileName),
                             AFileName);
        registry.WriteString(KestraneCustomTileValueName(AIndex, TKestraneCustomTileValue::ctvParameters),
                             AParameters);
    }
    QString ReadTile(int AIndex, TKestraneCustomTileValue AValue) const
    {
        TRegistry registry;
        // Opens read-only so that looking never creates the key. The marker keeps a missing key
        // apart from an empty value.
        if (!registry.OpenKeyReadOnly(Key()))
            return QStringLiteral("<no key>");
        return registry.ReadString(KestraneCustomTileValueName(AIndex, AValue));
    }
    // An executable file of the test's folder.
    QString Program(const QString &AName) const
    {
        const QString path = m_dir.writeFile(AName, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    IntfPtr<CustomTileMenu> menu;
};

using TCall = CustomTileMenu::TCall;

// --- the reload of the custom tiles ---------------------------------------------------------------

struct ReloadCase
{
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char *Name;
    // By tile: title and whether a file name is stored; nullopt: the key does not exist.
    std::optional<std::map<int, std::pair<QString, bool>>> Tiles;
    // The full expected sequence, in order. A single call with index -1 and an empty title hides
    // all tiles at once.
    std::vector<TCall> Calls;
};

void PrintTo(const ReloadCase &ACase, std::ostream *AStream) { *AStream << ACase.Name; }

class CustomTileReloadTest : public KestraneModelTilesTest, public ::testing::WithParamInterface<ReloadCase>
{
};

TEST_P(CustomTileReloadTest, TheMenuGetsEachTileOrHidesAll)
{
    const ReloadCase &c = GetParam();
    // No map leaves the key absent, while an empty map still creates a key without values. The two
    // give different calls: one with -1 against four hidden tiles.
    if (c.Tiles) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key(), true));
        for (const auto &[index, tile] : *c.Tiles)
            WriteTile(index, tile.first,
                      tile.second ? Program(QStringLiteral("tile%1").arg(index)) : QString());
    }
    model->ReloadCustomItems();
    EXPECT_EQ(menu->calls, c.Calls);
    // Passes trivially when there are no pictures; whether one was due is checked by the Picture
    // flag above.
    for (const QSize &size : menu->pictureSizes)
        EXPECT_EQ(size, QSize(32, 32)) << "drawn large";
    EXPECT_EQ(TRegistry().KeyExists(Key()), c.Tiles.has_value()) << "the reload never creates the key";
}

// A tile is visible, with a picture, only if both title and file name are stored. In the third
// case tile 0 has only a title, so it is passed as "Notes (F10)" but hidden; tile 1 has only a
// file, so it is hidden without a picture; tiles 2 and 3 have no values and come out hidden and
// empty.
INSTANTIATE_TEST_SUITE_P(
    Tiles, CustomTileReloadTest,
    ::testing::Values(
        ReloadCase{"NoKey", std::nullopt, {{-1, "", false, false}}},
        ReloadCase{"FourTitlesWithFiles",
                   std::map<int, std::pair<QString, bool>>{{0, {"Notes (F10)", true}},
                                                           {1, {"Report (F11)", true}},
                                                           {2, {"Third", true}},
                                                           {3, {"Fourth", true}}},
                   {{0, "Notes (F10)", true, true},
                    {1, "Report (F11)", true, true},
                    {2, "Third", true, true},
                    {3, "Fourth", true, true}}},
        ReloadCase{"TitleWithoutFileAndFileWithoutTitle",
                   std::map<int, std::pair<QString, bool>>{{0, {"Notes (F10)", false}}, {1, {"", true}}},
                   {{0, "Notes (F10)", false, false}, {1, "", false, false}, {2, "", false, false},
                    {3, "", false, false}}},
        ReloadCase{"AnEmptyKey", std::map<int, std::pair<QString, bool>>{},
                   {{0, "", false, false},
                    {1, "", false, false},
                    {2, "", false, false},
                    {3, "", false, false}}}),
    [](const ::testing::TestParamInfo<ReloadCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(KestraneModelTilesTest, ATilesPictureComesFromTheFileNameAlone)
{
    // The file is not there: the tile shows all the same, with the icon of its kind.
    WriteTile(0, QStringLiteral("Gone (F10)"), m_dir.filePath(QStringLiteral("missing/report.sh")));
    model->ReloadCustomItems();
    // One stored tile still gives four calls, as the others are reported hidden. The ASSERT also
    // keeps calls[0] within bounds.
    ASSERT_EQ(menu->calls.size(), 4u);
    EXPECT_EQ(menu->calls[0], (TCall{0, "Gone (F10)", true, true}));
}

TEST_F(KestraneModelTilesTest, StartUpReadsTheCustomTiles)
{
    // Written before kaeStarted, since that event makes the model read. Exactly four calls
    // afterwards means one read and none during set-up.
    WriteTile(1, QStringLiteral("Report (F11)"), Program(QStringLiteral("report")));
    application->Send(kaeStarted);
    ASSERT_EQ(menu->calls.size(), 4u);
    EXPECT_EQ(menu->calls[1], (TCall{1, "Report (F11)", true, true}));
}

// --- the properties dialog from the model -----------------------------------------------------------

TEST_F(KestraneModelTilesTest, EditingOpensThePropertiesAndOkReadsTheTilesAgain)
{
    const QString notes = Program(QStringLiteral("notes"));
    PropertiesDialogAnswer answer([&](TPropertiesForm *AForm) {
        AForm->eDescription->insert(QStringLiteral("Notes"));
        AForm->eFilename->insert(notes);
        AForm->OKButton->click();
    });
    // With true the tile is edited, not run. The call returns once the dialog is closed, so the
    // results can be checked straight away.
    model->ExecuteCustomItem(0, true);
    EXPECT_EQ(answer.opened, 1);
    // Only "Notes" was typed; the stored title has the tile's key appended, F10 for tile 0.
    EXPECT_EQ(ReadTile(0, TKestraneCustomTileValue::ctvTitle), "Notes (F10)");
    ASSERT_EQ(menu->calls.size(), 4u) << "read again after OK";
    EXPECT_EQ(menu->calls[0], (TCall{0, "Notes (F10)", true, true}));
}

TEST_F(KestraneModelTilesTest, DeleteInThePropertiesHidesTheTileAfterOk)
{
    WriteTile(0, QStringLiteral("Notes (F10)"), Program(QStringLiteral("notes")), QStringLiteral("-a"));
    PropertiesDialogAnswer answer([](TPropertiesForm *AForm) {
        AForm->RemoveButton->click();
        AForm->OKButton->click();
    });
    model->ExecuteCustomItem(0, true);
    // An empty string rather than "<no key>" shows that the values are cleared while the key
    // itself stays.
    for (TKestraneCustomTileValue value :
         {TKestraneCustomTileValue::ctvTitle, TKestraneCustomTileValue::ctvFileName,
          TKestraneCustomTileValue::ctvParameters})
        EXPECT_EQ(ReadTile(0, value), "");
    ASSERT_EQ(menu->calls.size(), 4u);
    EXPECT_EQ(menu->calls[0], (TCall{0, "", false, false}));
}

TEST_F(KestraneModelTilesTest, CancelInThePropertiesReadsNothingAgain)
{
    PropertiesDialogAnswer answer([](TPropertiesForm *AForm) {
        AForm->eDescription->insert(QStringLiteral("Notes"));
        AForm->CancelButton->click();
    });
    model->ExecuteCustomItem(1, true);
    EXPECT_EQ(answer.opened, 1);
    // No reload follows Cancel, and the next check shows that merely opening the dialog for
    // editing does not create the key, unlike running a tile.
    EXPECT_TRUE(menu->calls.empty());
    EXPECT_FALSE(TRegistry().KeyExists(Key()));
}

// --- running a custom tile ---------------------------------------------------------------------------

TEST_F(KestraneModelTilesTest, RunningATileWithoutAFileCreatesTheKeyAndStartsNothing)
{
    // Without this precondition the check after the run would not prove that the run created the
    // key.
    ASSERT_FALSE(TRegistry().KeyExists(Key()));
    model->ExecuteCustomItem(2, false);
    EXPECT_TRUE(TRegistry().KeyExists(Key())) << "the key is created when missing";

    WriteTile(0, QStringLiteral("Notes (F10)"), QString(), QStringLiteral("-a"));
    model->ExecuteCustomItem(0, false); // a file-less tile: StartModule is never reached
    // Covers both runs: tile 2 with no values at all, and tile 0 with a title and parameters but
    // no file.
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
}

// The starts the stand-in logged: its program name followed by its arguments, one entry per
// start.
QStringList StandinStarts(const QString &ALogFile)
{
    QStringList starts;
    QFile file(ALogFile);
    // No log yet means no starts, which lets the caller poll before the other process has written
    // anything.
    if (!file.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A blank or half-written line parses to an empty object and is skipped below; a later
        // poll picks it up once complete.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("event").toString() != "start")
            continue;
        QStringList words{object.value("programPart").toString()};
        for (const QJsonValue &argument : object.value("arguments").toArray())
            words << argument.toString();
        // The bar keeps argument borders visible: UpdateInfo with /Nopic, "two words" and last
        // becomes "UpdateInfo|/Nopic|two words|last".
        starts << words.join(u'|');
    }
    return starts;
}

// Waits (for real: another process writes the log) until ACount starts are logged.
QStringList WaitForStandinStarts(const QString &ALogFile, qsizetype ACount)
{
    // After 60 seconds the list is returned as it stands, so the caller's comparison fails with
    // the real content instead of hanging.
    const QDeadlineTimer deadline(60000);
    while (StandinStarts(ALogFile).size() < ACount && !deadline.hasExpired())
        QThread::msleep(20);
    return StandinStarts(ALogFile);
}

TEST_F(KestraneModelTilesTest, RunningATileStartsItsProgramFromItsFolderWithTheStoredParameters)
{
    const QString log = m_dir.filePath(QStringLiteral("standin.log"));
    // Set before the tile runs, because a child process receives its environment when it starts.
    const ScopedEnv standinLog("ORVANTA_STANDIN_LOG", QFile::encodeName(log));
    // The stand-in under a helper's name logs its start and ends at once.
    QDir().mkpath(m_dir.filePath(QStringLiteral("tools")));
    const QString program = m_dir.filePath(QStringLiteral("tools/UpdateInfo"));
    ASSERT_TRUE(QFile::link(QStringLiteral(ORVANTA_STANDIN_FILE), program));
    // The quoted part must arrive as one argument without its quotes, so this string makes three
    // arguments, not four.
    WriteTile(1, QStringLiteral("Info (F11)"), program, QStringLiteral("/Nopic \"two words\" last"));

    ASSERT_FALSE(model->GetLoggedIn()) << "a custom tile needs no login";
    model->ExecuteCustomItem(1, false);
    EXPECT_EQ(WaitForStandinStarts(log, 1), QStringList({"UpdateInfo|/Nopic|two words|last"}));
    EXPECT_TRUE(dialogs.ButtonBoxes.isEmpty());
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());

    // A folder without the program: the start fails there, not in the program folder (which
    // has a program of that name).
    WriteTile(0, QStringLiteral("Gone (F10)"), m_dir.filePath(QStringLiteral("empty/UpdateInfo")));
    // Given before the run, since the box opens inside that call.
    dialogs.AnswerButtonBox(0);
    model->ExecuteCustomItem(0, false);
    ASSERT_EQ(dialogs.ButtonBoxes.size(), 1);
    EXPECT_EQ(dialogs.ButtonBoxes[0].Title, "Failed to start application");
    const QString missing = m_dir.filePath("empty/UpdateInfo");
    EXPECT_TRUE(dialogs.ButtonBoxes[0].Text.endsWith(QStringLiteral("\r\r") + missing))
        << qPrintable(dialogs.ButtonBoxes[0].Text);
    // Still the one start of tile 1: the failed tile added none.
    EXPECT_EQ(StandinStarts(log).size(), 1);
}

// --- the contact tile ----------------------------------------------------------------------------------

class KestraneContactTest : public KestraneModelTilesTest
{
protected:
    // Countries of the codes the contact regions know, and others; numbers from 900 on. Added
    // before the first look-up, which keeps the active countries.
    void AddCountries(const QStringList &ACodes)
    {
        // The position sets the number: the first code, say DK, gives country 900 named 'Country
        // 900'. Codes go into the SQL text unescaped, so they must not contain quotes.
        for (qsizetype i = 0; i < ACodes.size(); ++i)
            Execute(QStringLiteral("INSERT INTO Countries (CountryNumber, CountryGroupNumber, CountryName, "
                                   "CountryCode, MarkAsDeleted) VALUES (%1, 1, 'Country %1', '%2', 0)")
                        .arg(900 + i)
                        .arg(ACodes[i]));
    }
    static void SetCountry(int ANumber)
    {
        // A failure here returns only to the caller, which is why the tests check
        // HasFatalFailure() after each call.
        ASSERT_TRUE(THotelSetupTX::SetSetting(TSetting::hsCountryCode, QString::number(ANumber)));
    }
};

TEST_F(KestraneContactTest, TheRegionOfTheHotelsCountryCode)
{
    // Case does not matter, several codes may share a region, and unknown or empty codes give 0.
    // Order counts, as the index gives the number: "IR" is at index 6, so country 906 must yield
    // region 4.
    const struct {
        const char *Code;
        int Region;
    } cases[] = {{"DK", 1},  {"dk", 1},  {"SE", 2}, {"S", 2}, {"NO", 3}, {"N", 3}, {"IR", 4},
                 {"IRL", 4}, {"IS", 5}, {"ISL", 5}, {"XX", 0}, {"", 0}, {"sE", 2}};
    QStringList codes;
    for (const auto &c : cases)
        codes << QString::fromLatin1(c.Code);
    AddCountries(codes);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        SetCountry(900 + int(i));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(model->GetCountryNumber(), 900 + i);
        QString code;
        model->GetCountryCode(code);
        // The code comes back as stored, "dk" staying lower case, so the folding of case belongs
        // to the region look-up alone.
        EXPECT_EQ(code, codes[i]);
        EXPECT_EQ(model->GetContactRegion(), cases[i].Region) << cases[i].Code;
    }
}

TEST_F(KestraneContactTest, TheCountryCodeFollowsTheSettingThroughTheCountries)
{
    Execute(QStringLiteral("UPDATE Countries SET CountryCode = Code"));
    Execute(QStringLiteral("UPDATE Countries SET MarkAsDeleted = 1 WHERE CountryNumber = 47"));
    // Country 47 has a row but is marked deleted, and 12345 has no row; both must give an empty
    // code.
    const struct {
        int Number;
        const char *Code;
    } cases[] = {{46, "SE"}, {45, "DK"}, {47, ""}, {12345, ""}};
    for (const auto &c : cases) {
        SetCountry(c.Number);
        ASSERT_FALSE(HasFatalFailure());
        // A non-empty start value shows that the model really clears the string rather than
        // leaving it untouched.
        QString code = QStringLiteral("unset");
        model->GetCountryCode(code);
        EXPECT_EQ(code, QString::fromLatin1(c.Code))
            << c.Number << " (a deleted or missing country has none)";
    }
}

TEST_F(KestraneContactTest, ThePictureOfEachRegionAndTheDanishOneForTheRest)
{
    AddCountries({"DK", "SE", "NO", "IRL", "IS", "XX"});
    const char *expected[] = {"ContactPhoto_DK", "ContactPhoto_SE", "ContactPhoto_NO",
                              "ContactPhoto_IE", "ContactPhoto_IS", "ContactPhoto_DK"};
    // Keyed by resource, so the sixth country, XX, finds ContactPhoto_DK already there and adds
    // nothing: six countries leave five entries.
    std::map<QString, QImage> pictures;
    for (int i = 0; i < 6; ++i) {
        SetCountry(900 + i);
        ASSERT_FALSE(HasFatalFailure());
        IntfPtr<IAutoFreeBitmap> picture;
        model->GetContactPicture(picture);
        ASSERT_TRUE(picture && picture->Obj());
        const QImage &image = *picture->Obj();
        ASSERT_FALSE(image.isNull()) << expected[i];
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        const QString resource = QString::fromLatin1(expected[i]);
        EXPECT_EQ(TDataModuleModel::ContactPictureResource(model->GetContactRegion()), resource);
        // The resource is converted to the model's format first, so that the comparison is about
        // pixels and not about how the file was stored.
        EXPECT_EQ(image, QImage(QStringLiteral(":/") + resource).convertToFormat(QImage::Format_RGB32));
        pictures.emplace(resource, image);
    }
    ASSERT_EQ(pictures.size(), 5u);
    // Starting b after a compares each pair once, ten for five pictures, and catches two resources
    // holding the same image.
    for (auto a = pictures.begin(); a != pictures.end(); ++a)
        for (auto b = std::next(a); b != pictures.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first.toStdString() << " and " << b->first.toStdString();
}

TEST_F(KestraneContactTest, EachPictureIsANewOneInAHolderOfItsOwn)
{
    IntfPtr<IAutoFreeBitmap> first;
    IntfPtr<IAutoFreeBitmap> second;
    model->GetContactPicture(first);
    model->GetContactPicture(second);
    ASSERT_TRUE(first && second);
    // Both holders are still alive, so differing addresses mean two separate images, while the
    // next check shows their content is equal.
    EXPECT_NE(first->Obj(), second->Obj());
    EXPECT_EQ(*first->Obj(), *second->Obj());
}

} // namespace
