/*
 * Exercises how TRuntimeFolder picks, creates and vets its folder by pointing the environment and
 * the fallback base into a temporary directory, then checking the path, the permission bits or the
 * ERuntimeFolderError text. Two tests cover choices that must succeed: XDG_RUNTIME_DIR first, then
 * the per-user system folder, then the cache folder. The other two are tables of cases whose
 * prepare step builds a bad folder before the call that must throw. The fallback base set through
 * SetFallbackBase outlives a single call, so the tests that change it reset it with a scope guard.
 */
#include "platform/os/RuntimeFolder.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSysInfo>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Uses lstat, so a symbolic link reports its own type and mode and not those of its target. If the
// call fails, the expectation is recorded and the zeroed struct gives 0, so the caller carries on.
mode_t ModeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode;
}

TEST(RuntimeFolder, FolderUnderXdgRuntimeDirIsCreatedPrivate)
{
    TempDir dir;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString path = TRuntimeFolder::Path();
    EXPECT_EQ(path, dir.filePath("orvanta"));
    EXPECT_TRUE(S_ISDIR(ModeOf(path)));
    // The mask drops the file type bits that st_mode also carries, leaving the permissions alone
    // to compare.
    EXPECT_EQ(ModeOf(path) & 0777, 0700u);

    const QString msg = TRuntimeFolder::SubFolder("msg");
    EXPECT_EQ(msg, path + "/msg");
    EXPECT_EQ(ModeOf(msg) & 0777, 0700u);
    // A second call accepts the folders it made.
    EXPECT_EQ(TRuntimeFolder::SubFolder("msg"), msg);
}

// Without XDG_RUNTIME_DIR: the system's folder of the user, else a folder in the user's cache
// folder; never a fixed name in a folder where another user could make it first.
TEST(RuntimeFolder, WithoutXdgRuntimeDirAFolderNobodyElseCanMakeFirstIsUsed)
{
    TempDir dir;
    const QString host = QStringLiteral("/orvanta-run-") + QSysInfo::machineHostName();
    // Runs on every way out, including the early return of a failed ASSERT, so a later test does
    // not inherit this base.
    const auto guard = qScopeGuard([] { TRuntimeFolder::SetFallbackBase(QString()); });
    // An unset variable and a relative path must give the same results. The cast lets both
    // elements deduce as const char *. Both passes share one TempDir, so the second pass also
    // meets the folders the first one made.
    for (const char *value : {static_cast<const char *>(nullptr), "relative/path"}) {
        SCOPED_TRACE(value ? value : "unset");
        ScopedEnv xdg("XDG_RUNTIME_DIR", value ? std::optional<QByteArray>(value) : std::nullopt);

        // The system made the user's folder under its base.
        const QString system = dir.filePath("run-user");
        ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/%1").arg(::geteuid())));
        // The mode mkpath gives depends on the umask, so it is set outright here.
        ASSERT_EQ(::chmod(QFile::encodeName(system + QStringLiteral("/%1").arg(::geteuid())).constData(), 0700), 0);
        TRuntimeFolder::SetFallbackBase(system);
        // For user id 1000 this expects "<dir>/run-user/1000/orvanta".
        EXPECT_EQ(TRuntimeFolder::Path(), system + QStringLiteral("/%1/orvanta").arg(::geteuid()));

        // Without it: the cache folder, $XDG_CACHE_HOME or else "$HOME/.cache", made private.
        TRuntimeFolder::SetFallbackBase(dir.filePath("no-such-base"));
        {
            ScopedEnv cache("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
            const QString path = TRuntimeFolder::Path();
            EXPECT_EQ(path, dir.filePath("cache") + host);
            EXPECT_EQ(ModeOf(dir.filePath("cache")) & 0777, 0700u);
            EXPECT_EQ(ModeOf(path) & 0777, 0700u);
            EXPECT_EQ(TRuntimeFolder::SubFolder("msg"), path + "/msg");
            // The probe left nothing behind.
            EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"msg"});
        }
        {
            ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
            ScopedEnv home("HOME", QFile::encodeName(dir.filePath("home")));
            // Only the home folder is prepared; on the first pass ".cache" is missing and Path has
            // to make it as well.
            ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
            EXPECT_EQ(TRuntimeFolder::Path(), dir.filePath("home/.cache") + host);
        }
    }
}

// The fallback refuses a cache folder others could have made the folder in, a folder another
// user made, and a folder whose socket path would be too long, naming the folder and why.
TEST(RuntimeFolder, FallbackThatCannotBeHadIsRefusedNamingTheFolderAndItsOwner)
{
    TempDir dir;
    ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
    TRuntimeFolder::SetFallbackBase(dir.filePath("no-such-base"));
    const auto guard = qScopeGuard([] { TRuntimeFolder::SetFallbackBase(QString()); });
    const QString host = QStringLiteral("/orvanta-run-") + QSysInfo::machineHostName();
    // Only root can give a folder away to another user, so the last case prepares and expects
    // something different for an ordinary user.
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char *name;
        QString cache;
        std::function<void(const QString &ACache)> prepare;
        QString check;
    };
    // The 90 letters plus the 13 of "/orvanta-run-" make 103 characters, before the temporary path
    // and the host name are added; a Unix socket address on Linux holds 108 bytes. The name itself
    // stays within the usual 255-byte limit for one path component, so length as a file name is
    // not the obstacle.
    const QString longName = dir.filePath(QString(90, u'x'));
    const Case cases[] = {
        {"a cache folder others may write", dir.filePath("open"),
         [](const QString &ACache) {
             ASSERT_TRUE(QDir().mkpath(ACache));
             ASSERT_EQ(::chmod(QFile::encodeName(ACache).constData(), 0777), 0);
         },
         "others may write the cache folder \"" + dir.filePath("open") + "\" (mode 0777)"},
        {"a path too long for a socket", longName, [](const QString &) {}, "its path is too long for a local socket"},
        {"a folder another user made first", dir.filePath("squatted"),
         [root, host](const QString &ACache) {
             // Makes the cache folder and the runtime folder inside it. Without root the folder
             // stays the tester's own with the mode the umask leaves, for example 0755 under 022,
             // which is why the expected text then speaks of access and not of the owner.
             ASSERT_TRUE(QDir().mkpath(ACache + host));
             if (root) {
                 ASSERT_EQ(::chown(QFile::encodeName(ACache + host).constData(), 65534, 65534), 0);
             }
         },
         root ? QStringLiteral("it belongs to another user, nobody (uid 65534)") : QStringLiteral("group or others have access")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv cache("XDG_CACHE_HOME", QFile::encodeName(c.cache));
        // A failed ASSERT inside prepare leaves only the lambda, so the loop still goes on to the
        // call below.
        c.prepare(c.cache);
        try {
            const QString path = TRuntimeFolder::Path();
            ADD_FAILURE() << "no error: " << path.toStdString();
        } catch (const ERuntimeFolderError &e) {
            // The prefix pins down which folder was refused, and the check after it pins down the
            // reason, so a refusal for a different cause does not pass.
            EXPECT_TRUE(e.Message().startsWith("The runtime folder \"" + c.cache + host + "\" cannot be used: "))
                << e.what();
            EXPECT_TRUE(e.Message().contains(c.check)) << e.what();
        }
    }
}

// Each case prepares "<xdg>/orvanta" in a way that must be refused, and the refusal must name
// the folder and leave it as it was.
TEST(RuntimeFolder, UnsafeFoldersAreRefusedAndLeftAlone)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path, const TempDir &dir)> prepare;
        const char *check;
    };
    const Case cases[] = {
        {"group has access",
         [](const QString &path, const TempDir &) {
             ASSERT_TRUE(QDir().mkpath(path));
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0750), 0);
         },
         "group or others have access (mode 0750)"},
        {"symbolic link to a good folder",
         [](const QString &path, const TempDir &dir) {
             const QString target = dir.filePath("elsewhere");
             ASSERT_TRUE(QDir().mkpath(target));
             // The target is private, which leaves the link itself as the only ground for refusal.
             ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(target, path));
         },
         "symbolic link"},
        {"plain file",
         [](const QString &path, const TempDir &dir) { dir.writeFile("orvanta", "x"); (void)path; },
         "not a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the name "orvanta", so each gets a fresh directory.
        TempDir dir;
        ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        const QString path = dir.filePath("orvanta");
        c.prepare(path, dir);
        const mode_t before = ModeOf(path);
        try {
            // Asking for a subfolder shows that the parent is vetted before anything is created
            // inside it.
            TRuntimeFolder::SubFolder("locks");
            ADD_FAILURE() << "no error";
        } catch (const ERuntimeFolderError &e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
            EXPECT_TRUE(e.Message().contains(c.check)) << e.what();
        }
        // Compares the full mode with its type bits, so a link or plain file replaced by a folder
        // would show up, as would changed permissions.
        EXPECT_EQ(ModeOf(path), before);
        // This check follows links, so in the link case it looks inside the target folder and
        // proves nothing was made there.
        EXPECT_FALSE(QFileInfo::exists(path + "/locks"));
    }
}

} // namespace
