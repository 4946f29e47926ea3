/*
 * Finds, loads and releases a shared library in the program folder, hands out its entry points and
 * packs texts for it as length-prefixed bytes. A library need not be loaded up front, because
 * GetEntry loads it on first demand. Load failures and missing entries are raised whether or not
 * SilentLog gives a log to note them in. Entry pointers must not be used after FreeLibrary.
 */
#include "services/BaseDLL.h"

#include "framework/FileCL.h"
#include "framework/FileLog.h"

#include "platform/core/Conversions.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

TBaseDLL::TBaseDLL(const QString &ALibraryName, bool ALoad) : FLibraryName(ALibraryName)
{
    // A missing file leaves the object unloaded without an exception; a file that fails to load
    // raises out of the constructor.
    if (ALoad)
        LoadLibrary();
}

TBaseDLL::~TBaseDLL()
{
    FreeLibrary();
}

QString TBaseDLL::FileNameOf(const QString &ALibraryName)
{
    return TFileCL::AppPath() + u'/' + TDynamicLibrary::LinuxLibraryName(ALibraryName);
}

bool TBaseDLL::LibraryExistsOf(const QString &ALibraryName)
{
    const QString fileName = FileNameOf(ALibraryName);
    // A directory of that name does not count as the library.
    const bool result = QFileInfo(fileName).isFile();
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letInfo, QStringLiteral("TBaseDLL.IsEnabled"), QStringLiteral("FileName;Result"),
                 {fileName, result}, TParamPrintStyle::ppsBasic);
    return result;
}

bool TBaseDLL::LoadLibrary()
{
    // Each call repeats the file test and its log entry, even for a loaded library; GetEntry
    // avoids that by asking IsLoaded first.
    if (!LibraryExists())
        return false;
    if (!IsLoaded()) {
        const QString fileName = GetFileName();
        if (!FLibrary.Load(fileName)) {
            const QString error = FLibrary.ErrorText();
            if (auto log = SilentLog())
                log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".LoadLibrary"),
                         QStringLiteral("FileName;UNCFile;Exception"), {fileName, FLibrary.FileName(), error},
                         TParamPrintStyle::ppsBasic);
            throw Exception(Format(QStringLiteral("%s cannot be loaded: %s"), {fileName, error}));
        }
    }
    return IsLoaded();
}

bool TBaseDLL::FreeLibrary()
{
    return FLibrary.Unload();
}

void *TBaseDLL::GetEntry(const QString &AProcName)
{
    if (!IsLoaded())
        LoadLibrary();
    // LoadLibrary answers false without raising when the file is missing, so the state is tested
    // again here.
    if (!IsLoaded())
        throw Exception(Format(QStringLiteral("%s isn't loaded."), {GetFileName()}));
    void *entry = FLibrary.Entry(AProcName);
    if (!entry) {
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".GetProcAddress ProcName does not exist"),
                     QStringLiteral("DllName;ProcName"), {GetFileName(), AProcName}, TParamPrintStyle::ppsBasic);
        throw Exception(Format(QStringLiteral("DllEntry %s for %s doesn't exists."), {AProcName, GetFileName()}));
    }
    return entry;
}

// GetEntry runs neither this hook nor AfterCall; the code that makes the library call has to.
void TBaseDLL::BeforeCall(const QString &)
{
}

void TBaseDLL::AfterCall()
{
}

namespace DeviceText {

void Put(const QString &AText, uint8_t *ABuffer, int ASize)
{
    std::memset(ABuffer, 0, static_cast<size_t>(ASize));
    const QByteArray bytes = StringToWindows1252(AText);
    // The length must fit both byte 0 and the space after it: 300 characters are cut to 20 in a
    // buffer of 21 bytes, and to 255 in one of 400. ASize must be at least 1.
    const int length = std::min<int>(static_cast<int>(bytes.size()), std::min(ASize - 1, 255));
    ABuffer[0] = static_cast<uint8_t>(length);
    std::memcpy(ABuffer + 1, bytes.constData(), static_cast<size_t>(length));
}

QString Get(const uint8_t *ABuffer, int ASize)
{
    const int length = std::min<int>(ABuffer[0], ASize - 1);
    return Windows1252ToString(QByteArray(reinterpret_cast<const char *>(ABuffer + 1), length));
}

} // namespace DeviceText
