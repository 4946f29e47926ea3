/*
 * Checks the wrapper of device libraries against test files in the program folder, and the text
 * fields meant for such libraries. A TTestDLL turns a .dll name into a Linux file name, loads the
 * file on request or at the first GetEntry, and hands out entry addresses. A missing file makes
 * LoadLibrary return false, while a file that cannot be loaded makes it raise; GetEntry raises in
 * both cases. DeviceText writes and reads fields that start with a length byte.
 */
#include "services/BaseDLL.h"
#include "services/DeviceLibraries.h"

#include "DeviceDoubles.h"
#include "RecordingLog.h"
#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"

#include "framework/FileCL.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A wrapper of any library of the program folder.
class TTestDLL : public TBaseDLL
{
    ORVANTA_CLASS(TTestDLL)
public:
    explicit TTestDLL(const QString &ALibraryName, bool ALoad = false) : TBaseDLL(ALibraryName, ALoad) {}
};

QString PathOf(const QString &ALinuxName)
{
    return TFileCL::AppPath() + u'/' + ALinuxName;
}

TEST(BaseDLL, FileNameIsTheLinuxLibraryInTheProgramFolder)
{
    TRecordingLog log;
    TTestDLL library(QStringLiteral("OrvantaCardTerminal.dll"));
    EXPECT_EQ(library.GetFileName(), PathOf(QStringLiteral("libOrvantaCardTerminal.so")));
    EXPECT_TRUE(library.LibraryExists());
    EXPECT_FALSE(library.IsLoaded());
    // The whole log is compared, so the calls above may write this one line and no other.
    EXPECT_EQ(log.Lines, QStringList{QStringLiteral("TBaseDLL.IsEnabled FileName;Result=") +
                                     library.GetFileName() + QStringLiteral(";True")});

    // No fall-back to the parent of the current folder or anywhere else.
    TTestDLL missing(QStringLiteral("OrvantaMissing.dll"));
    EXPECT_FALSE(missing.LibraryExists());
    EXPECT_FALSE(missing.LoadLibrary());
    EXPECT_FALSE(missing.IsLoaded());
}

TEST(BaseDLL, LoadsLooksUpAndFrees)
{
    TTestDLL library(QStringLiteral("OrvantaCardTerminal.dll"), true);
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_NE(library.GetEntry(QStringLiteral("ChargeCard")), nullptr);
    EXPECT_TRUE(library.FreeLibrary());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(library.FreeLibrary()) << "nothing loaded";
    // GetEntry loads the library when needed.
    EXPECT_NE(library.GetEntry(QStringLiteral("ChargeCard")), nullptr);
    EXPECT_TRUE(library.IsLoaded());
}

TEST(BaseDLL, AFileThatIsNoLibraryCannotBeLoaded)
{
    TRecordingLog log;
    TTestDLL library(QStringLiteral("OrvantaNoLibrary.dll"));
    const QString file = PathOf(QStringLiteral("libOrvantaNoLibrary.so"));
    const QString message = MessageOf([&] { library.LoadLibrary(); });
    // Only the start is checked here; the later calls below must give the whole message again.
    EXPECT_TRUE(message.startsWith(file + QStringLiteral(" cannot be loaded: ") + file)) << message.toStdString();
    EXPECT_FALSE(library.IsLoaded());
    ASSERT_EQ(log.Lines.size(), 2);
    // Three values joined by semicolons; the third is the error text, which begins with the file
    // name too.
    EXPECT_TRUE(log.Lines[1].startsWith(QStringLiteral("TTestDLL.LoadLibrary FileName;UNCFile;Exception=") + file +
                                        u';' + file + u';' + file))
        << log.Lines[1].toStdString();

    // A later call tries again and fails again.
    EXPECT_EQ(MessageOf([&] { library.GetEntry(QStringLiteral("ChargeCard")); }), message);
    // With ALoad the constructor raises the same.
    EXPECT_EQ(MessageOf([] { TTestDLL(QStringLiteral("OrvantaNoLibrary.dll"), true); }), message);
}

TEST(BaseDLL, AMissingEntryRaisesAndIsLogged)
{
    TRecordingLog log;
    TTestDLL library(QStringLiteral("OrvantaCardTerminalPartial.dll"));
    const QString file = PathOf(QStringLiteral("libOrvantaCardTerminalPartial.so"));
    EXPECT_NE(library.GetEntry(QStringLiteral("ChargeCardTID")), nullptr);
    // Loading the library for the first entry may have logged lines; clearing them leaves only the
    // failed lookup to compare.
    log.Lines.clear();
    EXPECT_EQ(MessageOf([&] { library.GetEntry(QStringLiteral("ChargeCard")); }),
              QStringLiteral("DllEntry ChargeCard for ") + file + QStringLiteral(" doesn't exists."));
    EXPECT_EQ(log.Lines, QStringList{QStringLiteral("TTestDLL.GetProcAddress ProcName does not exist "
                                                    "DllName;ProcName=") +
                                     file + QStringLiteral(";ChargeCard")});
}

TEST(BaseDLL, AnEntryOfALibraryWithoutItsFileIsNotLoaded)
{
    TTestDLL library(QStringLiteral("OrvantaMissing.dll"));
    EXPECT_EQ(MessageOf([&] { library.GetEntry(QStringLiteral("ChargeCard")); }),
              PathOf(QStringLiteral("libOrvantaMissing.so")) + QStringLiteral(" isn't loaded."));
}

TEST(DeviceText, TextsAreCutAndInWindows1252)
{
    // 300 sevens are cut to 255, the most a length byte can state. The euro sign becomes 0x80 and
    // the e with acute 0xE9, while Omega has no place in Windows-1252 and becomes a question mark.
    const struct
    {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("F123"), QByteArray("F123")},
        {QString(300, u'7'), QByteArray(255, '7')},
        {QStringLiteral("\u20ac caf\u00e9 \u03a9"), QByteArray("\x80 caf\xe9 ?")},
    };
    for (const auto &c : cases) {
        TLibText buffer;
        // Filled with a value other than zero, so that a result cannot rest on a buffer that
        // happened to be zero.
        std::memset(buffer, 0xCC, sizeof buffer);
        DeviceText::Put(c.text, buffer);
        EXPECT_EQ(buffer[0], c.bytes.size()) << c.text.toStdString();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer + 1), buffer[0]), c.bytes) << c.text.toStdString();
        // Compared with the stored bytes rather than with the text put in, since cutting and the
        // question mark lose characters for good.
        EXPECT_EQ(DeviceText::Get(buffer), Windows1252ToString(c.bytes));
    }
    // A field shorter than 256 bytes takes its size less one.
    uint8_t orgNo[11];
    // The 11 bytes hold the length and 10 characters, so the 13 characters lose their last three,
    // -01.
    DeviceText::Put(QStringLiteral("5566778899-01"), orgNo);
    EXPECT_EQ(DeviceText::Get(orgNo), QStringLiteral("5566778899"));
    // A length byte beyond the field reads to its end.
    orgNo[0] = 200;
    EXPECT_EQ(DeviceText::Get(orgNo).size(), 10);
}

} // namespace
