#pragma once

#include "platform/core/Exception.h"

#include <QString>

ORVANTA_DECLARE_EXCEPTION(ERuntimeFolderError, Exception)

// The user's private runtime folder, where the named locks, the instance slots, the
// program-message sockets and the login hand-over live. It is one folder per user, so two
// logins of the same user on one machine (a desktop and a remote shell) share it; every
// program of the user finds the same folder by the same rules:
// - "$XDG_RUNTIME_DIR/orvanta" when XDG_RUNTIME_DIR is an absolute path;
// - else "/run/user/<uid>/orvanta" when the system made "/run/user/<uid>" for the user (a
//   folder of root's where nobody else can create anything);
// - else "orvanta-run-<host>" in the user's cache folder ($XDG_CACHE_HOME, else
//   "$HOME/.cache"), when the cache folder is the user's own and closed to group and others
//   (so nobody else can create the folder first) and the folder holds a local socket and a
//   file lock (a home folder on a network share may refuse either). The host's name keeps two
//   machines that share a home apart.
// Never a fixed name in a folder everybody may write (another user could make it first).
//
// A folder is created with mode 0700 when missing, and then checked, so that a folder someone
// else made in between is caught: it is used only when it is a real folder (not a symbolic
// link), owned by the user, and neither group nor others have any access. Otherwise
// ERuntimeFolderError names the folder, its owner and the failed check, and nothing inside it
// is used or changed. The sub-folders follow the same rule.
class TRuntimeFolder
{
public:
    // The runtime folder, created and checked.
    static QString Path();
    // A sub-folder of the runtime folder ("locks", "slots", "msg"), created and checked.
    static QString SubFolder(const QString &name);

    // The folder under which the system makes each user's runtime folder ("/run/user"); tests
    // point it elsewhere. An empty text restores "/run/user".
    static void SetFallbackBase(const QString &base);

    // Creates the folder with mode 0700 when missing, then checks it as above.
    static void EnsurePrivateFolder(const QString &path);
};
