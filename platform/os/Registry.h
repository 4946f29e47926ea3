#pragma once

#include "platform/core/Exception.h"

#include <QString>

class TMemIniFile;

#include <array>
#include <cstdint>
#include <memory>

ORVANTA_DECLARE_EXCEPTION(ERegistryException, Exception)

// A registry root key. Only the current user's hive exists here: the programs read nothing from
// the machine's.
using HKEY = uintptr_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

// The current user's registry, kept in one INI file: "$XDG_CONFIG_HOME/Orvanta/registry.ini"
// ("~/.config" when XDG_CONFIG_HOME is not an absolute path); the environment variable
// ORVANTA_REGISTRY names another file. The file name is taken when the object is made.
//
// Keys and values:
// - A key path's parts are separated by "\" or "/"; empty parts are skipped. A path that starts
//   with a separator starts at the root; any other path is relative to the open key.
// - Keys and value names compare without regard to case; the spelling written first is kept.
// - Each key is a section named by its path from the root with "\" between the parts
//   ("[Software\Orvanta\Db]"). A key exists when its section does, also without values, or
//   when a key below it does. The root always exists.
// - The default value of a key is the value with the empty name, stored under the name "@"
//   (so no value may be called "@").
// - Every value is text. WriteInteger writes decimal text; ReadInteger reads decimal text only.
//   A value with blanks at either end, or enclosed in quotes, is stored within double quotes so
//   that it reads back unchanged.
// - A key or value that would change other entries of the file, or would not read back as
//   written, is refused with ERegistryException and nothing is written: a line break anywhere,
//   "]" in a key, a key path with blanks at either end, a value name with "=", with blanks at
//   either end, starting with ";" or "[", or called "@".
//
// Several processes use the file at once. A read sees the file as it was last replaced
// (another program's writes are seen at once; the parsed copy is kept only while the file is
// unchanged). A write takes flock on the lock file
// beside it ("registry.ini.lock"), reads the file again, changes it, replaces it atomically and
// releases the lock, so two processes that write different values never lose one. The file is
// created with mode 0600, its folder with mode 0700 when missing. Every descriptor is
// close-on-exec.
//
// An object is used by one thread at a time; objects of several threads or processes may share
// the file.
class TRegistry
{
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // The registry file: ORVANTA_REGISTRY when set, else the file under XDG_CONFIG_HOME.
    static QString DefaultFileName();
    QString FileName() const { return m_fileName; }

    HKEY RootKey() const { return HKEY_CURRENT_USER; }
    // Only HKEY_CURRENT_USER is accepted (the open key is closed); any other root raises
    // ERegistryException.
    void SetRootKey(HKEY key);

    // Opens Key (relative to the open key unless it starts with a separator); with CanCreate the
    // key is created when missing. False when it does not exist and may not be created; the
    // open key is then unchanged. Raises ERegistryException for a key that may not be created
    // (see above).
    bool OpenKey(const QString &key, bool canCreate);
    // Opens an existing key for reading; writes then raise.
    bool OpenKeyReadOnly(const QString &key);
    // Closes the open key: values can neither be read nor written until a key is opened.
    void CloseKey();
    // The open key's path from the root without a leading separator, as the caller spelled it;
    // empty when none is open.
    QString CurrentPath() const { return m_currentPath; }

    // Whether Key (relative to the open key unless it starts with a separator) exists.
    bool KeyExists(const QString &key) const;
    // Whether the open key has the value Name ("" is the default value).
    bool ValueExists(const QString &name) const;

    // The value Name of the open key; "" when it (or the open key) is missing.
    QString ReadString(const QString &name) const;
    // The value Name as decimal text; ERegistryException "Invalid data type for '%s'" (the
    // name) when it is missing, not decimal or out of range.
    int ReadInteger(const QString &name) const;
    // Sets the value Name of the open key. ERegistryException "Failed to set data for '%s'" when
    // no key is open for writing; ERegistryException for a name or value refused above.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    // Removes the value Name of the open key; false when there was none.
    bool DeleteValue(const QString &name);

private:
    // The section of Key: its parts joined with "\", the caller's spelling; Absolute tells
    // whether the path started at the root.
    QString ResolveKey(const QString &key) const;
    QString CheckedIdent(const QString &name) const;
    bool SectionExists(const QString &section) const;
    // The file as it was last replaced. The parsed copy is kept while the file's identity
    // (device, inode, size and modification time) stays the same: a write replaces the file,
    // so any write of this or another process gives a new identity and the next read parses
    // the file again.
    const TMemIniFile &Snapshot() const;
    // Runs Change on the file re-read under the write lock, then writes it when Change
    // answers true; the lock is released after.
    template <typename Change>
    bool LockedChange(Change &&change);

    QString m_fileName;
    mutable std::unique_ptr<TMemIniFile> m_snapshot;
    mutable std::array<int64_t, 5> m_snapshotIdentity{};
    QString m_currentPath;
    bool m_keyOpen = false;
    bool m_readOnly = false;
};
