#pragma once

#include "platform/core/Exception.h"

#include <QString>

#include <cstdint>
#include <optional>

// A lock or slot file that cannot be opened, or an instance count below 1.
ORVANTA_DECLARE_EXCEPTION(ENamedLockError, Exception)

// How a lock or slot name becomes a file name in the runtime folder. Names are case-sensitive.
// ASCII letters, digits and "{}-_." stand for themselves; every other character is written as
// the percent-encoded bytes of its UTF-8 form ("Local\Kestrane" -> "Local%5CKestrane"), and so
// is a "." at the start, so that no name is "." or ".." or a hidden file. An encoded name
// longer than 180 bytes is shortened to its first 115 bytes (never cutting an escape), "~" and
// the 64 hexadecimal digits of the SHA-256 of the name's UTF-8 form; "~" is always encoded
// otherwise, so a shortened name never equals the encoding of another name.
QString EncodeLockName(const QString &name);

// A process-wide named lock: the single-instance mutex. It is flock(LOCK_EX | LOCK_NB) on
// "locks/<encoded name>" in the runtime folder, held until Release, the object's end or the end
// of the process (the kernel drops a dead holder's lock). Two objects of one name conflict also
// within one process. An empty name is a private lock that nobody else sees: it is always
// granted. The descriptor is opened close-on-exec, so a program started by the holder never
// keeps the lock. An object is used by one thread at a time.
class TNamedLock
{
public:
    explicit TNamedLock(const QString &name);
    ~TNamedLock();
    TNamedLock(const TNamedLock &) = delete;
    TNamedLock &operator=(const TNamedLock &) = delete;

    QString Name() const { return m_name; }

    // True when the lock is taken (or already held by this object); false while another
    // holder has it. Raises ENamedLockError when the lock file cannot be opened, and
    // ERuntimeFolderError when the runtime folder is refused.
    bool TryAcquire();
    // Gives the lock back; nothing when it is not held.
    void Release();
    bool IsHeld() const { return m_held; }

private:
    QString m_name;
    int m_fd = -1;
    bool m_held = false;
};

// A named counter of N instance slots: the instance-limiting semaphore. Slot k of name X is
// "slots/<encoded X>.<k>" in the runtime folder, held with flock(LOCK_EX | LOCK_NB); the kernel
// frees a dead holder's slot, and the descriptor is close-on-exec, so a program started by the
// holder never keeps the slot. Two objects of one name compete also within one process.
//
// An empty name gives private slots of this object alone, which no other process (and no other
// object) sees, as an unnamed semaphore: Acquire always takes slot 0, and such a program never
// counts as running.
//
// An object holds at most one slot at a time and is used by one thread at a time.
class TInstanceSlots
{
public:
    // The wait between two tries while all slots are taken, in milliseconds of the installed
    // clock.
    static constexpr int64_t PollInterval = 10;

    // A count below 1 is refused with ENamedLockError, as a semaphore refuses a maximum of 0.
    TInstanceSlots(const QString &name, int count);
    ~TInstanceSlots();
    TInstanceSlots(const TInstanceSlots &) = delete;
    TInstanceSlots &operator=(const TInstanceSlots &) = delete;

    QString Name() const { return m_name; }
    int Count() const { return m_count; }

    // Tries the slots from 0 to Count - 1 until one is free, polling through the installed
    // clock until TimeoutMs have passed (0: one round of tries). Answers the slot taken, or
    // none when every slot stayed taken. When this object holds a slot already, answers that
    // one. Raises ENamedLockError when a slot file cannot be opened, and ERuntimeFolderError
    // when the runtime folder is refused.
    std::optional<int> Acquire(int64_t timeoutMs);
    // Gives the held slot back; nothing when none is held.
    void Release();
    // The slot held, or none.
    std::optional<int> HeldSlot() const { return m_slot; }

private:
    bool TryTake(int slot);

    QString m_name;
    int m_count;
    std::optional<int> m_slot;
    int m_fd = -1;
};
