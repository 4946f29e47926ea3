#pragma once

#include "platform/core/Exception.h"

#include <QString>

ORVANTA_DECLARE_EXCEPTION(ERuntimeFolderError, Exception)

// The user's private runtime folder, where the named locks, the instance slots and the
// program-message sockets live: "$XDG_RUNTIME_DIR/orvanta" when XDG_RUNTIME_DIR is an
// absolute path, else "/tmp/orvanta-<uid>". It is one folder per user, so two logins of the
// same user on one machine (a desktop and a remote shell) share it.
//
// A folder is created with mode 0700 when missing, and then checked, so that a folder someone
// else made in between is caught: it is used only when it is a real folder (not a symbolic
// link), owned by the user, and neither group nor others have any access. Otherwise
// ERuntimeFolderError names the folder and the failed check, and nothing inside it is used or
// changed. The sub-folders follow the same rule.
class TRuntimeFolder
{
public:
    // The runtime folder, created and checked.
    static QString Path();
    // A sub-folder of the runtime folder ("locks", "slots", "msg"), created and checked.
    static QString SubFolder(const QString &name);

    // The base of the fallback when XDG_RUNTIME_DIR is not usable ("/tmp"); tests point it
    // elsewhere. An empty text restores "/tmp".
    static void SetFallbackBase(const QString &base);

    // Creates the folder with mode 0700 when missing, then checks it as above.
    static void EnsurePrivateFolder(const QString &path);
};
