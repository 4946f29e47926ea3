#include "platform/os/DynamicLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

const QString TestLibrary = QStringLiteral("libOsTestLibrary.so");

TEST(DynamicLibrary, LinuxNameOfAWindowsLibraryName)
{
    const struct
    {
        const char *windows;
        const char *linux;
    } cases[] = {
        {"Name.dll", "libName.so"},
        {"Name.DLL", "libName.so"},
        {"Card.Terminal.dll", "libCard.Terminal.so"},
        {"Name", "libName.so"},
        {"libName.so", "libName.so"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDynamicLibrary::LinuxLibraryName(QString::fromLatin1(c.windows)), QString::fromLatin1(c.linux))
            << c.windows;
}

TEST(DynamicLibrary, ProgramFolderIsTheFolderOfTheRunningProgram)
{
    EXPECT_TRUE(QFileInfo::exists(TDynamicLibrary::ProgramFolderPath(TestLibrary)));
    EXPECT_FALSE(TDynamicLibrary::ProgramFolder().endsWith(u'/'));
}

TEST(DynamicLibrary, LoadsFromTheProgramFolderLooksUpEntriesAndUnloads)
{
    TDynamicLibrary library;
    EXPECT_TRUE(library.Unload()) << "nothing loaded";
    ASSERT_TRUE(library.Load(TestLibrary)) << library.ErrorText().toStdString();
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.FileName(), TDynamicLibrary::ProgramFolderPath(TestLibrary));
    auto answer = reinterpret_cast<int32_t (*)()>(library.Entry(QStringLiteral("OrvantaTestAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    EXPECT_EQ(library.Entry(QStringLiteral("NoSuchEntry")), nullptr);
    EXPECT_TRUE(library.ErrorText().contains(QStringLiteral("NoSuchEntry"))) << library.ErrorText().toStdString();

    EXPECT_TRUE(library.Unload());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Entry(QStringLiteral("OrvantaTestAnswer")), nullptr);

    // The absolute path of a file in the program folder serves as well.
    EXPECT_TRUE(library.Load(TDynamicLibrary::ProgramFolderPath(TestLibrary)));
}

TEST(DynamicLibrary, FailuresGiveTheLoadersText)
{
    TDynamicLibrary missing;
    EXPECT_FALSE(missing.Load(QStringLiteral("libOsMissing.so")));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_TRUE(missing.ErrorText().contains(QStringLiteral("libOsMissing.so"))) << missing.ErrorText().toStdString();

    TDynamicLibrary noLibrary;
    EXPECT_FALSE(noLibrary.Load(QStringLiteral("libOsNoLibrary.so")));
    EXPECT_FALSE(noLibrary.ErrorText().isEmpty());
    EXPECT_TRUE(noLibrary.ErrorText().contains(QStringLiteral("libOsNoLibrary.so"))) << noLibrary.ErrorText().toStdString();
}

TEST(DynamicLibrary, RefusesFilesOutsideTheProgramFolder)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString copy = elsewhere.filePath(TestLibrary);
    ASSERT_TRUE(QFile::copy(TDynamicLibrary::ProgramFolderPath(TestLibrary), copy));

    // A copy one folder up from the program folder.
    const QString parentCopy = QFileInfo(TDynamicLibrary::ProgramFolder()).absolutePath() + u'/' + TestLibrary;
    ASSERT_TRUE(QFile::copy(TDynamicLibrary::ProgramFolderPath(TestLibrary), parentCopy));
    const QString relativeEscape = QStringLiteral("../") + TestLibrary;
    for (const QString &name : {copy, relativeEscape, QStringLiteral("sub/") + TestLibrary, QString()}) {
        TDynamicLibrary library;
        EXPECT_FALSE(library.Load(name)) << name.toStdString();
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_TRUE(library.ErrorText().endsWith(QStringLiteral(" is not in the program folder")))
            << library.ErrorText().toStdString();
    }
    QFile::remove(parentCopy);
}

} // namespace
