#pragma once

// A fake desktop mail client for the tests of the mail sender's desktop road: an "xdg-email"
// first on the search path for the fake's lifetime.

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QFile>
#include <QString>
#include <QStringList>

// An xdg-email that writes its arguments (each ended by a NUL) to "args" in its folder, counts
// its calls in "calls", and ends with the status in "status" (0 without it).
class FakeDesktopClient
{
public:
    FakeDesktopClient()
        : m_path("PATH", (m_dir.path() + u':' + qEnvironmentVariable("PATH")).toUtf8())
    {
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "dir='%1'\n"
                                              "printf '%s\\0' \"$@\" > \"$dir/args\"\n"
                                              "echo call >> \"$dir/calls\"\n"
                                              "[ -f \"$dir/status\" ] && exit $(cat \"$dir/status\")\n"
                                              "exit 0\n")
                                   .arg(m_dir.path());
        const QString file = m_dir.writeFile("xdg-email", script.toUtf8());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void SetStatus(int AStatus) const { m_dir.writeFile("status", QByteArray::number(AStatus)); }
    int Calls() const
    {
        QFile file(m_dir.filePath("calls"));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QStringList Arguments() const
    {
        QFile file(m_dir.filePath("args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments;
        for (const QByteArray &argument : file.readAll().split('\0'))
            arguments << QString::fromUtf8(argument);
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

private:
    TempDir m_dir;
    ScopedEnv m_path;
};
