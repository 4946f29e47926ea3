#pragma once

#include "platform/core/Object.h"
#include "platform/os/DynamicLibrary.h"

#include <QString>

#include <cstdint>

// The base of the wrappers of device libraries loaded at run time. A wrapper names its library
// by the file name the suite knows it under ("Name.dll"); the file loaded is the Linux library
// of that name ("libName.so") in the program folder, and nowhere else.
class TBaseDLL : public TObject
{
    ORVANTA_CLASS(TBaseDLL)
public:
    // Loads the library at once when ALoad is true (Create).
    TBaseDLL(const QString &ALibraryName, bool ALoad);
    // Frees the library.
    ~TBaseDLL() override;
    TBaseDLL(const TBaseDLL &) = delete;
    TBaseDLL &operator=(const TBaseDLL &) = delete;

    // The library's file name as the suite knows it.
    QString LibraryName() const { return FLibraryName; }
    // The library's path in the program folder.
    QString GetFileName() const { return FileNameOf(FLibraryName); }
    static QString FileNameOf(const QString &ALibraryName);
    // Whether the library's file exists; logs "TBaseDLL.IsEnabled" with "FileName;Result".
    bool LibraryExists() const { return LibraryExistsOf(FLibraryName); }
    static bool LibraryExistsOf(const QString &ALibraryName);

    bool IsLoaded() const { return FLibrary.IsLoaded(); }
    // False when the file does not exist (nothing happens). Else loads it unless it is loaded;
    // a load failure logs "<class>.LoadLibrary" (an error) with "FileName;UNCFile;Exception" and
    // raises "<file> cannot be loaded: <the loader's text>". Answers IsLoaded.
    bool LoadLibrary();
    // True when nothing is loaded; else frees the library (the handle is forgotten also on
    // failure) and answers whether freeing succeeded.
    bool FreeLibrary();
    // The entry of that name, loading the library first when needed. A missing entry logs
    // "<class>.GetProcAddress ProcName does not exist" (an error) with "DllName;ProcName" and
    // raises "DllEntry <name> for <file> doesn't exists."; a library that is not loaded raises
    // "<file> isn't loaded.".
    void *GetEntry(const QString &AProcName);

    // Run before and after every library call; empty here.
    virtual void BeforeCall(const QString &AProcName);
    virtual void AfterCall();

private:
    QString FLibraryName;
    TDynamicLibrary FLibrary;
};

// The texts passed to and read from device libraries: a buffer of ASize bytes, byte 0 the
// length, then the characters in Windows-1252.
namespace DeviceText {

// Writes AText cut at ASize - 1 characters (a character outside Windows-1252 becomes "?"); the
// rest of the buffer is zeroed.
void Put(const QString &AText, uint8_t *ABuffer, int ASize);
template <int N>
void Put(const QString &AText, uint8_t (&ABuffer)[N])
{
    Put(AText, ABuffer, N);
}
// The text of a buffer; a length beyond the buffer is read up to its end.
QString Get(const uint8_t *ABuffer, int ASize);
template <int N>
QString Get(const uint8_t (&ABuffer)[N])
{
    return Get(ABuffer, N);
}

} // namespace DeviceText
