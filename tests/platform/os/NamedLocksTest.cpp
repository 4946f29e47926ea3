/*
 * Checks named locks and numbered instance slots that exclude each other between processes as well
 * as within one. Helper processes take a lock or slot and report it on a line, which the test
 * reads before it goes on, so the order of events is fixed without sleeping. The test then
 * competes for the same name while the helper holds it, releases it or is killed. The last test
 * covers how lock names become file names.
 */
#include "platform/os/NamedLocks.h"

#include "platform/core/Clock.h"

#include "LockHelperProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every test gets a runtime folder of its own, which the helper processes inherit.
class NamedLocksTest : public ::testing::Test
{
protected:
    // The order of these two members matters: members are initialised in the order they are
    // declared, and m_xdg takes its path from m_dir.
    TempDir m_dir;
    ScopedEnv m_xdg{"XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path())};
};

class InstanceSlotsCount : public NamedLocksTest, public ::testing::WithParamInterface<int>
{
};

// Every slot held by another process: Acquire polls the installed clock and gives none after
// exactly the time-out; a slot that its holder gives back is then taken.
TEST_P(InstanceSlotsCount, AllSlotsHeldElsewhereTimesOutThenTakesTheFreedSlot)
{
    const int count = GetParam();
    const QString name = QStringLiteral("Local\\Reception");
    std::vector<std::unique_ptr<LockHelperProcess>> holders;
    QSet<QString> reported;
    for (int i = 0; i < count; ++i) {
        holders.push_back(std::make_unique<LockHelperProcess>(
            QStringList{QStringLiteral("slot"), name, QString::number(count)}));
        // Waiting for the report here means that each holder has its slot before the next one
        // starts, so the last holder ends up with the highest slot.
        reported.insert(holders.back()->Line());
    }
    QSet<QString> expected;
    for (int i = 0; i < count; ++i)
        expected.insert(QStringLiteral("slot %1").arg(i));
    // Two holders with the same slot would make the reported set smaller, so equality also proves
    // that the slots are distinct.
    ASSERT_EQ(reported, expected);

    TManualClock clock;
    // With the manual clock installed, the 250 milliseconds of the time-out pass on that clock and
    // can be checked exactly.
    TScopedClock installed(clock);
    TInstanceSlots instances(name, count);
    const int64_t start = clock.TickCount();
    EXPECT_EQ(instances.Acquire(250), std::nullopt);
    EXPECT_EQ(clock.TickCount() - start, 250);
    EXPECT_EQ(clock.SleptMilliseconds(), 250);
    EXPECT_EQ(instances.HeldSlot(), std::nullopt);

    holders.back()->Release();
    // The last holder had slot count - 1, the only one now free: slot 0 for a count of 1, slot 1
    // for a count of 2.
    EXPECT_EQ(instances.Acquire(250), count - 1);
    EXPECT_EQ(clock.TickCount() - start, 250); // taken without waiting
    EXPECT_EQ(instances.HeldSlot(), count - 1);

    // Given back, the slot is another process's to take.
    instances.Release();
    LockHelperProcess next({QStringLiteral("slot"), name, QString::number(count)});
    EXPECT_EQ(next.Line(), QStringLiteral("slot %1").arg(count - 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, InstanceSlotsCount, ::testing::Values(1, 2));

TEST_F(NamedLocksTest, HolderKilledWithSigkillFreesItsSlot)
{
    LockHelperProcess holder({QStringLiteral("slot"), QStringLiteral("Cashier"), QStringLiteral("1")});
    ASSERT_EQ(holder.Line(), QStringLiteral("slot 0"));
    TInstanceSlots instances(QStringLiteral("Cashier"), 1);
    EXPECT_EQ(instances.Acquire(0), std::nullopt);
    // Kill returns after the process has ended. The holder had no chance to release anything
    // itself, so the slot must come free through its end alone.
    holder.Kill();
    EXPECT_EQ(instances.Acquire(0), 0);
}

// The slot's descriptor is close-on-exec: a program the holder started does not inherit it, so
// the slot is free as soon as the holder is gone, while that program still runs.
TEST_F(NamedLocksTest, ProgramStartedByHolderDoesNotKeepTheSlot)
{
    LockHelperProcess holder({QStringLiteral("slot-spawn"), QStringLiteral("Reports"), QStringLiteral("1")});
    // The report has four words; the second is the slot number and the fourth the process id of
    // the started program.
    const QStringList reported = holder.Line().split(u' ');
    ASSERT_EQ(reported.size(), 4);
    ASSERT_EQ(reported[1], QStringLiteral("0"));
    const pid_t child = reported[3].toInt();
    // This check has to come before any kill: toInt gives 0 for text that is no number, and kill
    // with 0 or a negative id signals a group of processes instead of one.
    ASSERT_GT(child, 0);
    const auto killChild = [child] { ::kill(child, SIGKILL); };
    // Ends the started program on every way out of the test, including the early return of a
    // failed ASSERT.
    struct Guard {
        std::function<void()> f;
        ~Guard() { f(); }
    } guard{killChild};

    holder.Kill();
    // Signal 0 is not delivered; it only asks whether the process exists.
    ASSERT_EQ(::kill(child, 0), 0) << "the started program should still run";
    TInstanceSlots instances(QStringLiteral("Reports"), 1);
    EXPECT_EQ(instances.Acquire(0), 0);
}

TEST_F(NamedLocksTest, EmptyNameGivesPrivateSlots)
{
    LockHelperProcess first({QStringLiteral("slot"), QString(), QStringLiteral("1")});
    LockHelperProcess second({QStringLiteral("slot"), QString(), QStringLiteral("1")});
    // Both helpers ask for the one slot of an empty name and both get it, since an empty name is
    // shared with nobody. The same holds for two objects within this process.
    EXPECT_EQ(first.Line(), QStringLiteral("slot 0"));
    EXPECT_EQ(second.Line(), QStringLiteral("slot 0"));

    TInstanceSlots a(QString(), 1);
    TInstanceSlots b(QString(), 1);
    EXPECT_EQ(a.Acquire(0), 0);
    EXPECT_EQ(b.Acquire(0), 0);
    // No slot file may appear in the shared folder under the empty name.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("orvanta/slots/.0")));
}

TEST_F(NamedLocksTest, NamedLockRefusedWhileHeldElsewhereAndGrantedAfterTheHolderDied)
{
    LockHelperProcess holder({QStringLiteral("lock"), QStringLiteral("Kestrane")});
    ASSERT_EQ(holder.Line(), QStringLiteral("locked"));
    TNamedLock lock(QStringLiteral("Kestrane"));
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.IsHeld());
    holder.Kill();
    EXPECT_TRUE(lock.TryAcquire());

    // Now this process holds it: another is refused until it is released.
    LockHelperProcess refused({QStringLiteral("lock"), QStringLiteral("Kestrane")});
    EXPECT_EQ(refused.Line(), QStringLiteral("refused"));
    lock.Release();
    LockHelperProcess granted({QStringLiteral("lock"), QStringLiteral("Kestrane")});
    EXPECT_EQ(granted.Line(), QStringLiteral("locked"));
}

TEST_F(NamedLocksTest, NamesAreCaseSensitiveAndConflictWithinOneProcess)
{
    TNamedLock upper(QStringLiteral("Kestrane"));
    TNamedLock lower(QStringLiteral("kestrane"));
    TNamedLock again(QStringLiteral("Kestrane"));
    EXPECT_TRUE(upper.TryAcquire());
    EXPECT_TRUE(lower.TryAcquire());
    // The lock belongs to the object, not to the process, so a second object with the same name is
    // refused here too.
    EXPECT_FALSE(again.TryAcquire());

    // Over-long names are shortened, and still tell two names apart.
    const QString longName(1000, u'x');
    TNamedLock longLock(longName);
    // The two names differ only in their last character, far behind the point where a long name is
    // cut.
    TNamedLock otherLong(longName + u'y');
    TNamedLock sameLong(longName);
    EXPECT_TRUE(longLock.TryAcquire());
    EXPECT_TRUE(otherLong.TryAcquire());
    EXPECT_FALSE(sameLong.TryAcquire());
}

TEST_F(NamedLocksTest, CountBelowOneIsRefused)
{
    // The constructor itself throws, for a shared name and for the private slots of an empty one
    // alike.
    for (int count : {0, -1}) {
        EXPECT_THROW(TInstanceSlots(QStringLiteral("Marketing"), count), ENamedLockError) << count;
        EXPECT_THROW(TInstanceSlots(QString(), count), ENamedLockError) << count;
    }
}

TEST(LockNames, AreEncodedIntoSafeFileNames)
{
    // Other characters become a percent sign and two upper-case hex digits for each UTF-8 byte, so
    // ü gives %C3%BC. The tilde is escaped because it separates the hash in shortened names. Dots
    // stay, except that a name of one or two dots gets its first one escaped, since those names
    // mean folders.
    const struct {
        QString name;
        QString encoded;
    } cases[] = {
        {QStringLiteral("Kestrane"), QStringLiteral("Kestrane")},
        {QStringLiteral("{6F1A}-x_y.z"), QStringLiteral("{6F1A}-x_y.z")},
        {QStringLiteral("Local\\Kestrane"), QStringLiteral("Local%5CKestrane")},
        {QStringLiteral("a/b c%~"), QStringLiteral("a%2Fb%20c%25%7E")},
        {QStringLiteral("."), QStringLiteral("%2E")},
        {QStringLiteral(".."), QStringLiteral("%2E.")},
        {QStringLiteral("Bücher"), QStringLiteral("B%C3%BCcher")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeLockName(c.name), c.encoded) << c.name.toStdString();

    // Long names: at most 180 characters, never an escape cut in two, told apart by the hash.
    for (int padding = 0; padding < 3; ++padding) {
        // Each slash takes three characters once encoded, so these names are far too long. A tilde
        // and a hash of 64 leave 115 characters for the prefix. With 112 letters one escape fits
        // exactly; with 113 or 114 the limit falls inside an escape.
        const QString name = QString(112 + padding, u'a') + QString(100, u'/');
        const QString encoded = EncodeLockName(name);
        EXPECT_LE(encoded.size(), 180);
        // A tilde in the name would have been escaped, so the first one found is the separator
        // before the hash.
        const qsizetype tilde = encoded.indexOf(u'~');
        ASSERT_GT(tilde, 0);
        EXPECT_EQ(encoded.size() - tilde - 1, 64);
        const QString prefix = encoded.left(tilde);
        EXPECT_TRUE(QString(name).replace(u'/', QStringLiteral("%2F")).startsWith(prefix)) << prefix.toStdString();
        // The extra letter lies behind the cut, so only the hash can tell the two names apart.
        EXPECT_NE(EncodeLockName(name + u'a'), encoded);
    }
}

} // namespace
