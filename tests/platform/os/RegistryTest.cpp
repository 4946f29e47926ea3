/*
 * Checks TRegistry, which keeps keys and values in one INI-style text file, by writing through it
 * and comparing both what it reads back and the exact bytes on disk. The fixture names a file in a
 * temporary folder through ORVANTA_REGISTRY, so separate objects meet only in that file. Table
 * cases cover paths, names and conversions, and the tests after them cover refused input, file
 * permissions and several processes at work on one file. OpenKey comes before reading or writing
 * values, and its second argument tells whether a missing key is created.
 */
#include "platform/os/Registry.h"

#include "LockHelperProcess.h"
#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QFile>

#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Opened without text translation, so the \r\n line ends stay visible to comparisons. A missing
// file gives the same empty result as an empty one.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the permission bits, without the file type. A failed stat records a failure and
// leaves the zeroed mode.
mode_t ModeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

// Every case runs on a registry file of its own.
class RegistryTest : public ::testing::Test
{
protected:
    // Each member is built from the one before, folder, then file name, then environment variable,
    // so their order must stay.
    TempDir m_dir;
    QString m_file = m_dir.filePath("registry.ini");
    ScopedEnv m_registry{"ORVANTA_REGISTRY", QFile::encodeName(m_file)};
};

TEST_F(RegistryTest, KeysValuesAndPaths)
{
    const struct Case {
        const char *name;
        std::function<void(TRegistry &reg, const QString &file)> run;
    } cases[] = {
        {"two spellings of a path are one key, the first spelling kept",
         [](TRegistry &reg, const QString &file) {
             ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Orvanta\\Db", true));
             reg.WriteString("Title", "first");
             // With no key open, the next path, which has no leading separator, starts from the
             // root and not below the key just used.
             reg.CloseKey();
             ASSERT_TRUE(reg.OpenKey("Software\\orvanta\\DB", true));
             // CurrentPath gives the spelling of the latest OpenKey, while the file keeps the one
             // that created the key.
             EXPECT_EQ(reg.CurrentPath(), "Software\\orvanta\\DB");
             EXPECT_EQ(reg.ReadString("Title"), "first");
             reg.WriteString("Title", "second");
             // A slash separates just as a backslash does, and a leading one makes the path
             // absolute although a key is open.
             ASSERT_TRUE(reg.OpenKey("/software/ORVANTA/db", false));
             EXPECT_EQ(reg.ReadString("title"), "second");
             // The whole file is compared, so a second section for the other spelling would show.
             EXPECT_EQ(ReadBytes(file), "[SOFTWARE\\Orvanta\\Db]\r\nTitle=second\r\n");
         }},
        {"value names match without regard to case, the first spelling kept",
         [](TRegistry &reg, const QString &file) {
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta\\Hotel", true));
             reg.WriteString("CustomButton1Filename", "/opt/a");
             reg.WriteString("CustomButton1FileName", "/opt/b");
             EXPECT_EQ(reg.ReadString("CUSTOMBUTTON1FILENAME"), "/opt/b");
             EXPECT_TRUE(reg.ValueExists("custombutton1filename"));
             // The second write changed the text of the existing entry and left its name alone.
             EXPECT_EQ(ReadBytes(file), "[Software\\Orvanta\\Hotel]\r\nCustomButton1Filename=/opt/b\r\n");
         }},
        {"relative and absolute paths",
         [](TRegistry &reg, const QString &) {
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta", true));
             // No leading separator, so the path continues below the open key.
             ASSERT_TRUE(reg.OpenKey("FRONT1/Reception", true));
             EXPECT_EQ(reg.CurrentPath(), "Software\\Orvanta\\FRONT1\\Reception");
             reg.WriteInteger("", 4711);
             ASSERT_TRUE(reg.OpenKey("\\Software", false));
             EXPECT_TRUE(reg.KeyExists("Orvanta\\FRONT1\\Reception"));
             // An absolute path starts at the root, where there is no Orvanta.
             EXPECT_FALSE(reg.KeyExists("\\Orvanta"));
             // A relative path is not searched for deeper down: Reception lies two levels further
             // below Software.
             EXPECT_FALSE(reg.KeyExists("Reception"));
             EXPECT_FALSE(reg.OpenKey("Reception", false));
             EXPECT_EQ(reg.CurrentPath(), "Software"); // unchanged by the failed open
             // Doubled and trailing separators are ignored.
             ASSERT_TRUE(reg.OpenKey("Orvanta\\\\FRONT1\\Reception\\", false));
             EXPECT_EQ(reg.ReadInteger(""), 4711);
             reg.CloseKey();
             EXPECT_EQ(reg.CurrentPath(), "");
             EXPECT_TRUE(reg.OpenKey("Software/Orvanta", false)); // relative to the root
         }},
        {"the default value is the value with the empty name",
         [](TRegistry &reg, const QString &file) {
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta\\FRONT1\\Kestrane\\Application", true));
             // Creating a key does not give it a default value.
             EXPECT_FALSE(reg.ValueExists(""));
             reg.WriteString("", "12345");
             EXPECT_TRUE(reg.ValueExists(""));
             EXPECT_EQ(reg.ReadInteger(""), 12345);
             // "@" is only how the file spells the empty name. As a name it finds nothing and
             // cannot be written, or it would collide with the default value.
             EXPECT_FALSE(reg.ValueExists("@"));
             EXPECT_TRUE(ReadBytes(file).contains("\r\n@=12345\r\n"));
             EXPECT_THROW(reg.WriteString("@", "x"), ERegistryException);
             EXPECT_TRUE(reg.DeleteValue(""));
             // The result tells whether there was something to delete.
             EXPECT_FALSE(reg.DeleteValue(""));
             EXPECT_EQ(reg.ReadString(""), "");
         }},
        {"a key created without values exists, and so do the keys above it",
         [](TRegistry &reg, const QString &) {
             EXPECT_FALSE(reg.KeyExists("\\Software\\Orvanta\\Empty"));
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta\\Empty", true));
             reg.CloseKey();
             // A second object knows only what the file holds, so the key without values must have
             // been written there.
             TRegistry other;
             EXPECT_TRUE(other.KeyExists("\\software\\orvanta\\empty"));
             EXPECT_TRUE(other.KeyExists("\\Software"));
             EXPECT_TRUE(other.KeyExists("\\Software\\Orvanta"));
             // Part of a key's name is not a key: the match goes by whole path elements.
             EXPECT_FALSE(other.KeyExists("\\Software\\Orvanta\\Emp"));
             EXPECT_TRUE(other.OpenKeyReadOnly("\\Software\\Orvanta\\Empty"));
             EXPECT_FALSE(other.ValueExists(""));
         }},
        {"ReadInteger raises for a value that is not decimal and for a missing one",
         [](TRegistry &reg, const QString &) {
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta", true));
             reg.WriteString("Egg", "12a");
             EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Egg"); }), "Invalid data type for 'Egg'");
             // A missing value raises the same message as an unreadable one; there is no silent 0.
             EXPECT_EQ(MessageOf([&] { reg.ReadInteger("LastHotelNumber"); }),
                       "Invalid data type for 'LastHotelNumber'");
             // The reading is strict: no blanks, no plus sign, no hexadecimal, no fraction.
             // 2147483648 is one more than a 32-bit integer holds.
             for (const char *text : {"", " 12", "+12", "0x1F", "$1F", "2147483648", "1.5"}) {
                 reg.WriteString("Egg", text);
                 EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Egg"); }), "Invalid data type for 'Egg'") << text;
             }
             // Written as a subtraction because 2147483648 alone does not fit an int, and the
             // minus sign is applied only afterwards.
             reg.WriteInteger("Egg", -2147483647 - 1);
             EXPECT_EQ(reg.ReadInteger("EGG"), -2147483647 - 1);
             EXPECT_EQ(reg.ReadString("Egg"), "-2147483648");
         }},
        {"ReadString of a missing value or key gives an empty text",
         [](TRegistry &reg, const QString &) {
             EXPECT_EQ(reg.ReadString("Anything"), ""); // no key open
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta", true));
             EXPECT_EQ(reg.ReadString("LastUserName"), "");
             // The failed open leaves the earlier key current, so the next read still looks there.
             EXPECT_FALSE(reg.OpenKey("\\Software\\Nothing", false));
             EXPECT_EQ(reg.ReadString("LastUserName"), "");
         }},
        {"values read back exactly as written",
         [](TRegistry &reg, const QString &) {
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta", true));
             // Outer blanks, quotes, semicolons, equals signs and brackets all mean something in
             // INI files, and must neither be stripped nor interpreted on the way back.
             for (const QString &value : {QString(""), QString("  padded  "), QString("\"quoted\""),
                                         QString("'single'"), QString("\""), QString("a = b ; [c]"),
                                         QString("C:\\Programme\\Orvanta\\Reception.exe"), QString("Zürich")}) {
                 reg.WriteString("Value", value);
                 EXPECT_EQ(reg.ReadString("value"), value);
             }
         }},
        {"writes need a key open for writing",
         [](TRegistry &reg, const QString &file) {
             EXPECT_EQ(MessageOf([&] { reg.WriteString("x", "1"); }), "Failed to set data for 'x'");
             ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta", true));
             const QByteArray before = ReadBytes(file);
             // Opening the same key again read-only withdraws the right to write that the previous
             // open gave.
             ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Orvanta"));
             EXPECT_EQ(MessageOf([&] { reg.WriteInteger("x", 1); }), "Failed to set data for 'x'");
             // DeleteValue reports a refusal through its result, where the write methods raise.
             EXPECT_FALSE(reg.DeleteValue("x"));
             EXPECT_EQ(ReadBytes(file), before);
             // Another root is refused, and the current one stays in place.
             EXPECT_THROW(reg.SetRootKey(0x80000002u), ERegistryException);
             EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the file is removed to let each start from an empty
        // registry.
        QFile::remove(m_file);
        TRegistry reg;
        EXPECT_EQ(reg.FileName(), m_file);
        c.run(reg, m_file);
    }
}

// Keys and values that would change other entries of the file are refused, and the file stays
// as it was.
// A reader keeps no stale copy: every write, of this object or another, replaces the file.
TEST_F(RegistryTest, AReaderSeesEachWriteOfAnotherWriter)
{
    TRegistry reader;
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\Software\\Orvanta", true));
    ASSERT_TRUE(reader.OpenKeyReadOnly("\\Software\\Orvanta"));
    for (const QString &value : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        writer.WriteString("Egg", value);
        EXPECT_EQ(reader.ReadString("Egg"), value);
        EXPECT_EQ(reader.ReadInteger("Egg"), value.toInt());
    }
    writer.DeleteValue("Egg");
    EXPECT_FALSE(reader.ValueExists("Egg"));
    // Even with its key still open, the reader must notice that the file is gone.
    QFile::remove(m_file);
    EXPECT_FALSE(reader.KeyExists("\\Software\\Orvanta"));
}

TEST_F(RegistryTest, EntriesThatWouldChangeOthersAreRefused)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta", true));
    reg.WriteString("Keep", "yes");
    const QByteArray before = ReadBytes(m_file);
    // Written as they stand, these would become other entries: a line break starts a new line or
    // section, "Keep=no" would read as a value of Keep, and a leading semicolon or bracket would
    // make a comment or a section. An outer blank in a name could be lost on reading.
    const std::function<void()> refused[] = {
        [&] { reg.WriteString("Value", "line\r\n[Injected]"); },
        [&] { reg.WriteString("Value", "line\nInjected=1"); },
        [&] { reg.WriteString("Va\nlue", "x"); },
        [&] { reg.WriteString("Keep=no", "x"); },
        [&] { reg.WriteString(" Keep", "x"); },
        [&] { reg.WriteString(";comment", "x"); },
        [&] { reg.WriteString("[Section", "x"); },
        [&] { reg.OpenKey("\\Software\\Orvanta]\r\n[Other", true); },
        [&] { reg.OpenKey("\\Software\\Or]vanta", true); },
        [&] { reg.OpenKey("Sub\nKey", true); },
        [&] { reg.OpenKey(" Padded ", true); },
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_THROW(refused[i](), ERegistryException) << i;
        // Compared after each attempt, so a refusal that comes only after a partial write is
        // caught at its own index.
        EXPECT_EQ(ReadBytes(m_file), before) << i;
    }
    // The refused OpenKey calls have not moved the current key.
    EXPECT_EQ(reg.CurrentPath(), "Software\\Orvanta");
}

TEST_F(RegistryTest, FileIsPrivateInAPrivateFolder)
{
    // Without the override, the file's place is derived from XDG_CONFIG_HOME.
    ScopedEnv noOverride("ORVANTA_REGISTRY", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    const QString file = m_dir.filePath("config/Orvanta/registry.ini");
    TRegistry reg;
    ASSERT_EQ(reg.FileName(), file);
    // Creating the key also creates the folder and the file, whose permissions are checked next.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta", true));
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(m_dir.filePath("config/Orvanta")), 0700u);
    reg.WriteString("LastUserName", "ANNA");
    // Checked again because a write replaces the file, and the new one must be just as private.
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(file + ".lock"), 0600u);
}

// Two processes write 200 values each into one key at the same time; a third reads the file
// throughout and never sees it damaged; afterwards all 400 values are there.
TEST_F(RegistryTest, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles)
{
    const QString key = QStringLiteral("Software\\Orvanta\\Stress");
    {
        // Other is a neighbour that the writers never touch; reading it at the end shows that
        // their rewrites carry foreign entries along. The stressed key is created here so that it
        // exists before any process starts.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta\\Other", true));
        reg.WriteString("Keep", "yes");
        ASSERT_TRUE(reg.OpenKey("\\" + key, true));
    }
    const QString stop = m_dir.filePath("stop");
    // Started before the writers so that it can read while they work. It runs until the stop file
    // appears.
    LockHelperProcess watcher({QStringLiteral("watch"), m_file, key, stop});
    LockHelperProcess a({QStringLiteral("write"), "\\" + key, QStringLiteral("A"), QStringLiteral("200")});
    LockHelperProcess b({QStringLiteral("write"), "\\" + key, QStringLiteral("B"), QStringLiteral("200")});
    EXPECT_EQ(a.Line(), QStringLiteral("done"));
    EXPECT_EQ(b.Line(), QStringLiteral("done"));
    // Opening for writing creates the empty file, and the temporary object closes it at once. It
    // comes after both writers are done, so the watcher's last count can include every value.
    QFile(stop).open(QIODevice::WriteOnly);
    const QStringList watched = watcher.Line().split(u' ');
    ASSERT_EQ(watched.size(), 3) << watched.join(u' ').toStdString();
    EXPECT_EQ(watched[0], QStringLiteral("ok"));
    // At least 1, or the watcher would have seen nothing and its "ok" would mean little.
    EXPECT_GE(watched[1].toInt(), 1);
    EXPECT_EQ(watched[2], QStringLiteral("400"));
    EXPECT_EQ(watcher.Finish(), 0);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + key));
    for (const QString &prefix : {QStringLiteral("A"), QStringLiteral("B")}) {
        for (int i = 0; i < 200; ++i) {
            // Numbers are padded to three digits, so the names run from A000 to A199, and A007
            // must hold "vA007". A value stored under the wrong name would not pass.
            const QString name = prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            EXPECT_EQ(reg.ReadString(name), "v" + name);
        }
    }
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Orvanta\\Other"));
    EXPECT_EQ(reg.ReadString("Keep"), "yes");
}

} // namespace
