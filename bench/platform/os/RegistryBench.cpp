#include "platform/core/IniFile.h"
#include "platform/os/Registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Reading one value through the registry store against the same read through the INI file
// class on the same file, in the same run. The file is a user's registry of a few terminals and
// databases: 24 keys of 12 values each.

namespace {

const QString Section = QStringLiteral("Software\\Orvanta\\HOTEL_DB");
const QString Name = QStringLiteral("CustomButton3FileName");

class RegistryFile
{
public:
    RegistryFile()
    {
        m_file = m_dir.filePath(QStringLiteral("registry.ini"));
        qputenv("ORVANTA_REGISTRY", QFile::encodeName(m_file));
        TRegistry reg;
        for (int key = 0; key < 24; ++key) {
            const QString path = key == 12 ? Section : QStringLiteral("Software\\Orvanta\\TERMINAL%1\\Program%2").arg(key).arg(key % 5);
            reg.OpenKey(QLatin1Char('\\') + path, true);
            for (int n = 1; n <= 4; ++n) {
                reg.WriteString(QStringLiteral("CustomButton%1Title").arg(n), QStringLiteral("Program %1 (F10)").arg(n));
                reg.WriteString(QStringLiteral("CustomButton%1FileName").arg(n), QStringLiteral("/opt/orvanta/bin/program%1").arg(n));
                reg.WriteString(QStringLiteral("CustomButton%1Parameters").arg(n), QStringLiteral("/Nopic /Terminal=FRONT%1").arg(n));
            }
        }
    }
    QString FileName() const { return m_file; }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

RegistryFile &File()
{
    static RegistryFile file;
    return file;
}

} // namespace

// A key opened once, then one value read (the file is read on each read).
static void BM_RegistryReadString(benchmark::State &state)
{
    File();
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + Section))
        state.SkipWithError("no key");
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.ReadString(Name));
}
BENCHMARK(BM_RegistryReadString);

// The same value through the INI file class: the file read and the value looked up.
static void BM_IniFileReadString(benchmark::State &state)
{
    const QString fileName = File().FileName();
    for (auto _ : state) {
        const TIniFile ini(fileName);
        benchmark::DoNotOptimize(ini.ReadString(Section, Name, QString()));
    }
}
BENCHMARK(BM_IniFileReadString);

// A whole look-up as a caller writes it: a registry object made, the key opened, one value read
// (the file is read twice: by the open and by the read).
static void BM_RegistryOpenKeyAndReadString(benchmark::State &state)
{
    File();
    for (auto _ : state) {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(QLatin1Char('\\') + Section))
            benchmark::DoNotOptimize(reg.ReadString(Name));
    }
}
BENCHMARK(BM_RegistryOpenKeyAndReadString);
