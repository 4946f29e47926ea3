// Feeds arbitrary bytes to the INI reader: it must never crash, its text must read back to
// itself, and every key it reports must be writable and read back unless its name is refused
// with EIniFileException.
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TMemIniFile ini;
    ini.SetText(DecodeTextFile(bytes));

    const QString text = ini.Text();
    TMemIniFile again;
    again.SetText(text);
    Check(again.Text() == text);

    TStringList sections;
    ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
        const QString section = sections[s];
        TStringList keys;
        ini.ReadSection(section, keys);
        TStringList values;
        ini.ReadSectionValues(section, values);
        Check(values.Count() == keys.Count());
        Check(ini.SectionExists(section) == (keys.Count() > 0));
        for (int k = 0; k < keys.Count(); ++k) {
            Check(ini.ValueExists(section, keys[k]));
            ini.ReadInteger(section, keys[k], 0);
            ini.ReadFloat(section, keys[k], 0);
            try {
                ini.WriteString(section, keys[k], QStringLiteral("\"quoted value\""));
                Check(ini.ReadString(section, keys[k], QString()) == QStringLiteral("quoted value"));
            } catch (const EIniFileException &) {
                // a name the writer refuses (it would change other entries)
            }
        }
        ini.EraseSection(section);
        Check(!ini.SectionExists(section));
    }
    return 0;
}
