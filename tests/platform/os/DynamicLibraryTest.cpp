#include "platform/os/DynamicLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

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

// Copies planted in the program folder, beside the real test library, are loaded only when
// their code can be trusted: a regular file (no link), owned by root or this user, that
// neither group nor others may write, in a folder others may not write unless it is sticky.
TEST(DynamicLibrary, ChecksTheOpenedFileAndTheFolderBeforeItLoads)
{
    const QString folder = TDynamicLibrary::ProgramFolder();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QStringList planted;
    const auto guard = qScopeGuard([&] {
        for (const QString &file : planted)
            QFile::remove(file);
    });
    // A copy of the test library in the program folder, with the mode and owner given.
    const auto plant = [&](const QString &AName, mode_t AMode, uid_t AOwner) {
        const QString path = TDynamicLibrary::ProgramFolderPath(AName);
        QFile::remove(path);
        planted << path;
        EXPECT_TRUE(QFile::copy(TDynamicLibrary::ProgramFolderPath(TestLibrary), path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), AMode), 0);
        if (AOwner != ::geteuid()) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), AOwner, static_cast<gid_t>(-1)), 0);
        }
        return AName;
    };
    // A link in the program folder to a copy in a temporary folder.
    const auto link = [&](const QString &AName) {
        const QString target = elsewhere.filePath(TestLibrary);
        QFile::copy(TDynamicLibrary::ProgramFolderPath(TestLibrary), target);
        ::chmod(QFile::encodeName(target).constData(), 0644);
        const QString path = TDynamicLibrary::ProgramFolderPath(AName);
        QFile::remove(path);
        planted << path;
        EXPECT_TRUE(QFile::link(target, path));
        return AName;
    };
    const auto loads = [](const QString &AName, QString &AError) {
        TDynamicLibrary library;
        const bool loaded = library.Load(AName);
        AError = library.ErrorText();
        if (loaded) {
            // The file loaded is the library: its entry answers.
            auto answer = reinterpret_cast<int32_t (*)()>(library.Entry(QStringLiteral("OrvantaTestAnswer")));
            EXPECT_NE(answer, nullptr);
            if (answer) {
                EXPECT_EQ(answer(), 42);
            }
        }
        return loaded;
    };

    const struct
    {
        const char *name;
        QString file;
        const char *reason; // empty: it loads
    } files[] = {
        {"the user's own, 0644", plant("libOsPlantedOwn.so", 0644, ::geteuid()), ""},
        {"the user's own, 0755", plant("libOsPlantedExec.so", 0755, ::geteuid()), ""},
        {"writable by all, 0666", plant("libOsPlantedAll.so", 0666, ::geteuid()), "it is writable by group or others (mode 0666)"},
        {"writable by the group, 0775", plant("libOsPlantedGroup.so", 0775, ::geteuid()),
         "it is writable by group or others (mode 0775)"},
        {"a link into a temporary folder", link("libOsPlantedLink.so"), "it is a symbolic link"},
    };
    for (const auto &c : files) {
        SCOPED_TRACE(c.name);
        QString error;
        const bool loaded = loads(c.file, error);
        EXPECT_EQ(loaded, *c.reason == 0) << error.toStdString();
        if (*c.reason) {
            EXPECT_EQ(error, TDynamicLibrary::ProgramFolderPath(c.file) + ": " + c.reason);
        }
    }

    // Two files loaded at once are two libraries, although each was loaded from a descriptor
    // of the same number.
    {
        TDynamicLibrary first;
        TDynamicLibrary second;
        ASSERT_TRUE(first.Load(QStringLiteral("libOsPlantedOwn.so"))) << first.ErrorText().toStdString();
        ASSERT_TRUE(second.Load(QStringLiteral("libOsPlantedExec.so"))) << second.ErrorText().toStdString();
        EXPECT_NE(first.Handle(), second.Handle());
        // The same file loaded again is the same library, and a file that is no library,
        // loaded while they stay, is never taken for one of them.
        TDynamicLibrary again;
        ASSERT_TRUE(again.Load(QStringLiteral("libOsPlantedOwn.so"))) << again.ErrorText().toStdString();
        EXPECT_EQ(again.Handle(), first.Handle());
        second.Unload();
        TDynamicLibrary noLibrary;
        EXPECT_FALSE(noLibrary.Load(QStringLiteral("libOsNoLibrary.so")));
        EXPECT_FALSE(noLibrary.IsLoaded());
    }

    // Another user's file (only root can give a file away).
    if (::geteuid() == 0) {
        const QString foreign = plant("libOsPlantedForeign.so", 0644, 65534);
        QString error;
        EXPECT_FALSE(loads(foreign, error));
        EXPECT_EQ(error, TDynamicLibrary::ProgramFolderPath(foreign) + ": it belongs to another user (uid 65534)");
    }

    // The program folder itself.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), st.st_mode & 07777); });
    const QString own = QStringLiteral("libOsPlantedOwn.so");
    const struct
    {
        mode_t mode;
        bool loads;
    } folders[] = {{0777, false}, {01777, true}, {0775, true}, {0755, true}};
    for (const auto &c : folders) {
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        QString error;
        EXPECT_EQ(loads(own, error), c.loads) << error.toStdString();
        if (!c.loads) {
            EXPECT_EQ(error, TDynamicLibrary::ProgramFolderPath(own) + ": the program folder is writable by others (mode 0777)");
        }
    }
}

} // namespace
