// The settings generator's checks of the settings list, run as the build runs them on copies
// of the list with one fault each: the build stops, naming what broke.
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QByteArrayList>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct GeneratorRun {
    // The generator's own exit code, or -1 when it did not finish in time or ended abnormally.
    int exitCode;
    QString errors;
};

QByteArray SourceFile(const char *name)
{
    QFile file(QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/business/") + QString::fromUtf8(name));
    // A file that cannot be opened gives an empty array, just as an empty file does, so callers
    // check for that before they trust a result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the generator on the list and the run list, writing into a temporary folder.
GeneratorRun Generate(const QByteArray &list, const QByteArray &runs)
{
    // Declared before the process, so it is destroyed after it and the folder's object outlives
    // the run.
    TempDir dir;
    QProcess generator;
    generator.start(QStringLiteral(ORVANTA_PYTHON),
                    {QStringLiteral(ORVANTA_SETTINGS_GENERATOR), QStringLiteral("--data"),
                     dir.writeFile(QStringLiteral("HotelSetup.tsv"), list), QStringLiteral("--runs"),
                     dir.writeFile(QStringLiteral("HotelSetupRuns.tsv"), runs), QStringLiteral("--out"),
                     dir.filePath(QStringLiteral("out"))});
    // Waits at most 60 seconds. A generator that could not be started also ends up here.
    if (!generator.waitForFinished(60000))
        return {-1, QStringLiteral("the generator did not finish")};
    // After a crash the exit code has no meaning, so -1 stands in for it.
    return {generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1,
            QString::fromUtf8(generator.readAllStandardError())};
}

// The lines of the list, each with its line break.
class Lines
{
public:
    explicit Lines(const QByteArray &list)
    {
        // Each piece keeps its line break, and a last line without one is kept as it is, so Joined
        // gives back the same bytes when nothing was changed.
        for (qsizetype at = 0; at < list.size();) {
            const qsizetype end = list.indexOf('\n', at);
            const qsizetype next = end < 0 ? list.size() : end + 1;
            m_lines.append(list.mid(at, next - at));
            at = next;
        }
    }

    // The index of the setting's line; -1 when there is none.
    qsizetype Of(const char *name) const
    {
        // The tabs on both sides make this match a whole field, so a longer name that begins the
        // same is not taken. Letter case counts, and the first matching line wins.
        const QByteArray field = QByteArray("\t") + name + '\t';
        for (qsizetype index = 0; index < m_lines.size(); ++index)
            if (!m_lines[index].startsWith('#') && m_lines[index].contains(field))
                return index;
        return -1;
    }
    // Field AField (0: the ordinal) of the setting's line set to AValue.
    void SetField(const char *name, int AField, const QByteArray &AValue)
    {
        // The setting must exist, because Of gives -1 otherwise and that is no valid index. The
        // reference lets the last statement change the stored line.
        QByteArray &line = m_lines[Of(name)];
        // Cuts off the line break first, so that it does not become part of the last field; it is
        // added again after the join.
        QByteArrayList fields = line.chopped(1).split('\t');
        fields[AField] = AValue;
        line = fields.join('\t') + '\n';
    }

    QByteArrayList &Items() { return m_lines; }
    QByteArray Joined() const { return m_lines.join(); }

private:
    QByteArrayList m_lines;
};

// The values are the column positions in a line of the list, counted from 0, and serve as
// SetField's index. Their order must follow the file.
enum Field { Ordinal, Name, Page, SearchKey, Kind, PerHotel, Default, Secret };

TEST(SettingsGeneratorTest, TheListAsItIsPasses)
{
    // The unchanged files have to pass, or the failures in the next test would not show that the
    // introduced fault is the cause.
    const QByteArray list = SourceFile("HotelSetup.tsv");
    const QByteArray runs = SourceFile("HotelSetupRuns.tsv");
    ASSERT_FALSE(list.isEmpty());
    ASSERT_FALSE(runs.isEmpty());
    const GeneratorRun run = Generate(list, runs);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

TEST(SettingsGeneratorTest, BrokenCopiesStopTheBuild)
{
    struct Case {
        const char *fault;
        std::function<void(Lines &)> change;
        // Pieces of the message, each of which must occur in the error output. Cutting a piece off
        // after "(line" keeps the line number out of the test.
        std::vector<const char *> errors;
        // Empty for the cases that leave the run list alone.
        std::function<void(QByteArray &)> changeRuns = {};
    };
    // The numbers follow from 2138 settings with the ordinals 0 to 2137. Dropping hsHost, ordinal
    // 934, moves the 1203 settings from 935 to 2137; doubling it moves those and puts the second
    // copy out of place as well, 1204 in all. Losing a run of 12 leaves 2138 - 12 = 2126 settings
    // in 71 runs. A key of 61 characters is just over the limit of 60. Adding or removing a
    // setting means updating these numbers.
    const Case cases[] = {
        {"a line dropped",
         [](Lines &l) { l.Items().removeAt(l.Of("hsHost")); },
         {"settings: 2137, expected 2138", "hsSMTPPort has ordinal 935, expected 934 (1203 settings out of place)"}},
        {"a line doubled",
         [](Lines &l) {
             // Takes a copy before the insert, which may move the list's elements.
             const QByteArray line = l.Items()[l.Of("hsHost")];
             l.Items().insert(l.Of("hsHost"), line);
         },
         {"settings: 2139, expected 2138", "hsHost has ordinal 934, expected 935 (1204 settings out of place)",
          "name hsHost (line", "appears 2 times without case"}},
        {"two lines swapped within a run",
         [](Lines &l) { l.Items().swapItemsAt(l.Of("hsHost"), l.Of("hsSMTPPort")); },
         {"hsSMTPPort has ordinal 935, expected 934 (2 settings out of place)"}},
        {"the last two lines swapped",
         [](Lines &l) { l.Items().swapItemsAt(l.Of("hsAllotmentOverbookingType"), l.Of("hsAllotmentPeriodMode")); },
         {"the last setting is hsAllotmentOverbookingType, expected hsAllotmentPeriodMode"}},
        {"a third duplicate search key",
         [](Lines &l) { l.SetField("hsHotelName", SearchKey, "email_host"); },
         {"search key \"email_host\" shared by hsHotelName, hsHost"}},
        {"a third setting on a shared search key",
         [](Lines &l) { l.SetField("hsHotelName", SearchKey, "RealDeleteTransactionUserID"); },
         {"search key \"RealDeleteTransactionUserID\" shared by haRealDeleteTransactionUserID, "
          "hsRealDeleteTransactionUserID, hsHotelName",
          "shared search key \"realdeletetransactionuserid\" is not shared by haRealDeleteTransactionUserID, "
          "hsRealDeleteTransactionUserID"}},
        {"a name given as another's search key",
         [](Lines &l) { l.SetField("hsHotelName", SearchKey, "CITYNAME"); },
         {"search key \"CITYNAME\" shared by hsHotelName, hsCityName"}},
        {"a shared pair with different defaults",
         [](Lines &l) { l.SetField("hsRealDeleteTransactionUserID", Default, "1"); },
         {"haRealDeleteTransactionUserID and hsRealDeleteTransactionUserID share a search key but differ"}},
        {"a search key longer than the column",
         [](Lines &l) { l.SetField("hsHotelName", SearchKey, QByteArray(61, 'K')); },
         {"search key \"KKKK", "of hsHotelName is longer than 60"}},
        {"a name repeated in another case",
         [](Lines &l) { l.SetField("hsHotelName", Name, "hsHOST"); },
         {"name hsHost (line", "name hsHOST (line", "appears 2 times without case"}},
        {"a page that is none",
         [](Lines &l) { l.SetField("hsHost", Page, "tpnMail"); },
         {"page \"tpnMail\" of hsHost is no TTabPageName"}},
        {"a page changed within a run",
         [](Lines &l) { l.SetField("hsUserId", Page, "tpnMisc"); },
         {"run 33: tpnEmail (2), expected tpnEmail (106)"}},
        {"a run list that lost a run",
         [](Lines &) {},
         {"the run list holds 71 runs of 2126 settings, expected 72 runs of 2138"},
         [](QByteArray &runs) { runs.replace("tpnAllotment\t12\n", ""); }},
        {"a secret flag lost",
         [](Lines &l) { l.SetField("hsPasswordNonGUI", Secret, "no"); },
         {"hsPasswordNonGUI is not marked secret"}},
        {"the placeholder's search key changed",
         [](Lines &l) { l.SetField("hsDUMMYdoNOTuse", SearchKey, "DUMMY"); },
         {"the first setting is hsDUMMYdoNOTuse with search key \"DUMMY\""}},
        {"a kind that is none",
         [](Lines &l) { l.SetField("hsHost", Kind, "skText"); },
         {"kind \"skText\" of hsHost is no TSettingKind"}},
    };
    const QByteArray list = SourceFile("HotelSetup.tsv");
    const QByteArray runs = SourceFile("HotelSetupRuns.tsv");
    ASSERT_FALSE(list.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Starts each case from the unchanged list, so that faults do not add up.
        Lines lines(list);
        ASSERT_GE(lines.Of("hsHost"), 0);
        c.change(lines);
        QByteArray brokenRuns = runs;
        // Calling an empty std::function would throw, so it is tested first.
        if (c.changeRuns)
            c.changeRuns(brokenRuns);
        const GeneratorRun run = Generate(lines.Joined(), brokenRuns);
        // A timeout or a crash gives -1 and would pass this check too; the message pieces below
        // show that the generator stopped for the expected fault.
        EXPECT_NE(run.exitCode, 0);
        for (const char *error : c.errors)
            EXPECT_TRUE(run.errors.contains(QString::fromUtf8(error))) << run.errors.toStdString();
    }
}

} // namespace
