#include "platform/os/RuntimeFolder.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(ModeOf(path) & 0777, 0700u);

    const QString msg = TRuntimeFolder::SubFolder("msg");
    EXPECT_EQ(msg, path + "/msg");
    EXPECT_EQ(ModeOf(msg) & 0777, 0700u);
    // A second call accepts the folders it made.
    EXPECT_EQ(TRuntimeFolder::SubFolder("msg"), msg);
}

TEST(RuntimeFolder, WithoutXdgRuntimeDirTheTmpFormIsUsed)
{
    TempDir base;
    for (const char *value : {static_cast<const char *>(nullptr), "relative/path"}) {
        ScopedEnv xdg("XDG_RUNTIME_DIR",
                      value ? std::optional<QByteArray>(value) : std::nullopt);
        TRuntimeFolder::SetFallbackBase(base.path());
        const QString path = TRuntimeFolder::Path();
        TRuntimeFolder::SetFallbackBase(QString());
        EXPECT_EQ(path, base.filePath(QStringLiteral("orvanta-%1").arg(::geteuid())));
        EXPECT_EQ(ModeOf(path) & 0777, 0700u);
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
        TempDir dir;
        ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        const QString path = dir.filePath("orvanta");
        c.prepare(path, dir);
        const mode_t before = ModeOf(path);
        try {
            TRuntimeFolder::SubFolder("locks");
            ADD_FAILURE() << "no error";
        } catch (const ERuntimeFolderError &e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
            EXPECT_TRUE(e.Message().contains(c.check)) << e.what();
        }
        EXPECT_EQ(ModeOf(path), before);
        EXPECT_FALSE(QFileInfo::exists(path + "/locks"));
    }
}

} // namespace
