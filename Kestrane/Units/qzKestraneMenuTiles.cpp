/*
 * Works out the menu tiles' colours and builds the registry names and contact text that go with
 * them. The colouring is one pass in code order that shares a single palette position with the
 * custom tiles, so a change to one tile can shift the colours of those after it. The text helpers
 * keep no state.
 */
#include "Kestrane/Units/qzKestraneMenuTiles.h"

#include "Kestrane/Units/qzKestraneAPI.h"
#include "framework/DeploymentSettings.h"

namespace {

struct TColorPair
{
    TColor Begin;
    TColor End;
};

// By program item code, 6 to 13.
constexpr std::array<TColor, 8> ProgramColors = {0x00D77800, 0x007900C0, 0x00C246B1, 0x005648E7,
                                                 0x0000B9FF, 0x0052B44E, 0x00D88B8E, 0x00018CFF};

constexpr std::array<TColorPair, 8> AuxiliaryPalette = {{{0x00C6B802, 0x00C6B802},
                                                         {0x00EC7226, 0x00EF8D2E},
                                                         {0x00C73F79, 0x00C73F79},
                                                         {0x00CC9124, 0x00CC9124},
                                                         {0x003D19AC, 0x003D19AC},
                                                         {0x002647D2, 0x002E57DC},
                                                         {0x00008A00, 0x0000A600},
                                                         {0x00B24A09, 0x00C45B0A}}};

TKestraneTileColor ColorOf(TColor ABegin, TColor AEnd)
{
    // Equal ends are stored as clDefault, so a pair such as 0x00C73F79 twice gives only a begin
    // colour.
    return {ABegin, AEnd == ABegin ? clDefault : AEnd};
}

} // namespace

TKestraneMenuColors KestraneMenuTileColors(
    const std::array<std::optional<TColor>, KestraneMenuItemCount> &ADesignBegin)
{
    TKestraneMenuColors result;
    size_t palette = 0;
    // Hands out the current pair and steps on; after index 7, (7 + 1) % 8 leads back to 0.
    auto nextPair = [&palette]() {
        const TColorPair pair = AuxiliaryPalette[palette];
        palette = (palette + 1) % AuxiliaryPalette.size();
        return ColorOf(pair.Begin, pair.End);
    };
    for (int code = 0; code < KestraneMenuItemCount; ++code) {
        const std::optional<TColor> &design = ADesignBegin[size_t(code)];
        if (!design)
            continue;
        if (*design != clDefault)
            result.Items[size_t(code)] = TKestraneTileColor{*design, clDefault};
        else if (code >= kmiBooking && code <= kmiNewVersion) {
            // The table starts at kmiBooking, so code 6 reads entry 0 and code 13 entry 7.
            const TColor color = ProgramColors[size_t(code - kmiBooking)];
            result.Items[size_t(code)] = ColorOf(color, color);
        } else
            result.Items[size_t(code)] = nextPair();
    }
    // Carries on where the loop above stopped: if three tiles took pairs, the custom tiles get
    // entries 3 to 6.
    for (TKestraneTileColor &custom : result.Custom)
        custom = nextPair();
    return result;
}

QString KestraneCustomTileKey(const QString &ADatabaseName)
{
    return QStringLiteral("\\SOFTWARE\\Orvanta\\") + ADatabaseName;
}

QString KestraneCustomTileValueName(int AIndex, TKestraneCustomTileValue AValue)
{
    // Indexed by the enum's value, so the order must follow TKestraneCustomTileValue. Index 0 with
    // ctvFileName gives "CustomButton1FileName".
    static constexpr const char *Suffixes[] = {"Title", "FileName", "Parameters"};
    return QStringLiteral("CustomButton%1%2").arg(AIndex + 1).arg(QLatin1String(Suffixes[int(AValue)]));
}

QString KestraneContactText(uint8_t ARegion)
{
    const QString setting = QString::fromUtf16(ARegion == 2 ? ContactHotlineRegion2Setting : ContactHotlineSetting);
    return QStringLiteral("After hours hotline:     ") + TDeploymentSettings::Find(setting).value_or(QString());
}
