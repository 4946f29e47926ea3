#pragma once

#include <QString>

// A shared library loaded at run time. Libraries are loaded from the program folder only:
// Load takes a bare file name ("libName.so") or an absolute path whose folder is the program
// folder, so the loader's search path never decides which file runs. Before its code runs the
// file is checked as the deployment file is: it is opened without following a symbolic link,
// and the open file must be a regular file owned by root or the running user that neither
// group nor others may write; the program folder must not be writable by others unless it has
// the sticky bit (a folder its group may write is allowed). That very open file is loaded
// (dlopen of /proc/self/fd/N, RTLD_NOW | RTLD_LOCAL), so the name cannot be pointed elsewhere
// between check and load. The library stays loaded until Unload or the destructor. ErrorText
// holds the last failure: the file's path and the reason (a failed check, or the loader's own
// text, dlerror).
class TDynamicLibrary
{
public:
    TDynamicLibrary() = default;
    // Unloads the library.
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary &) = delete;
    TDynamicLibrary &operator=(const TDynamicLibrary &) = delete;

    // Loads the file; true when loaded (also when it already was). A file outside the program
    // folder is refused with the text "<path> is not in the program folder".
    bool Load(const QString &AFileName);
    bool IsLoaded() const { return FHandle != nullptr; }
    // The address of the exported entry, or nullptr when the library lacks it or is not
    // loaded (ErrorText tells which).
    void *Entry(const QString &AName);
    // True when nothing is loaded; else unloads, forgets the handle (also on failure) and
    // answers whether the loader succeeded.
    bool Unload();
    // The absolute path of the loaded file, or of the last attempt.
    QString FileName() const { return FFileName; }
    QString ErrorText() const { return FErrorText; }
    // The loader's handle (for dlinfo), nullptr when not loaded.
    void *Handle() const { return FHandle; }

    // The folder of the running program, without a trailing delimiter.
    static QString ProgramFolder();
    // The absolute path in the program folder of a bare file name.
    static QString ProgramFolderPath(const QString &AFileName);
    // The Linux file name of a library that Windows names "Name.dll": "libName.so". The
    // extension is matched in any letter case; a name without it gets the prefix and the
    // extension added; a name that already ends in ".so" is kept.
    static QString LinuxLibraryName(const QString &AWindowsName);

private:
    void *FHandle = nullptr;
    QString FFileName;
    QString FErrorText;
};
