#pragma once

#include "services/UISettingFX.h"

#include "framework/BaseMX.h"
#include "framework/UnitController.h"

#include "platform/core/Variant.h"

#include <QString>

#include <cstdint>

class QIODevice;

// The service of the layout settings: stores a settings file for a user, loads one, and
// copies or deletes the settings of one user for others. Its data set is one TUISettingFX on
// the service's state, made when first needed. Main thread only.
class TUISettingMX : public TBaseMX
{
    ORVANTA_CLASS(TUISettingMX)
public:
    explicit TUISettingMX(TComponent *AOwner = nullptr);
    ~TUISettingMX() override;

    // Opens the rows of AName and AUserIdNumber on AState, inserts one (Name, UserIdNumber)
    // when there is none and else edits the one found, sets Setting (the text as UTF-8) and
    // Type, and applies the change. True; failures raise. Committing is the caller's.
    static bool SaveSetting(TXState AState, const QString &AName, int32_t AUserIdNumber, const Variant &ASetting,
                            TUISettingType AType);
    // When the file exists: its whole text stored by SaveSetting; otherwise nothing.
    static void SaveIniFile(TXState AState, const QString &AFileName, const QString &ASettingName,
                            int32_t AUserIdNumber, TUISettingType AType);
    // The row of the user, name and type on the default state written to AFileName
    // (replacing it), or to AStream (then rewound to its start). False when there is no
    // such row.
    static bool LoadIniFile(const QString &AFileName, const QString &ASettingName, int32_t AUserIdNumber,
                            TUISettingType AType);
    static bool LoadIniFile(const QString &ASettingName, int32_t AUserIdNumber, QIODevice &AStream,
                            TUISettingType AType);
    // The unit's one shared TUISettingFX (made on first use on the default state, freed by
    // the unit's controller), closed, filtered by Type and opened again.
    static TUISettingFX *LoadSettingByType(TUISettingType AType);

    // False when AUserIdSource is 0 or less or the destination list is empty. With kinds:
    // the destination users' rows are selected; for each kind in order the kind's rows of
    // the destinations are deleted and the source's row of the kind (type 1) is appended
    // for each of them; the changes wait for ApplyData; true. With the empty set every row
    // of the source (other forms' settings too) is copied at once on the server by
    // TUISettingFX::CopyDSLAll, and the answer is false. No rights are checked here.
    bool CopySetting(TUISettingKindSet AUiSettingKindSet, int32_t AUserIdSource, const QString &AUserIdCSVDest);
    // False when the set is empty or AUserIdSource is 0 or less; else the source's rows of
    // each kind are deleted (waiting for ApplyData); true.
    bool DeleteSetting(TUISettingKindSet AUiSettingKindSet, int32_t AUserIdSource);

    // Applies the pending changes of the data set; false when there is none.
    bool ApplyData() override;
    // Opens the data set (made when needed) and, unless its client is filtered already,
    // filters it to the rows whose Name is not 'System'. True.
    bool RefreshData() override;
    void DiscardData() override {}
    void ValidateRowData(TDataSet *) override {}
    bool ValidateData() override { return true; }

    // The data set; null until it is needed.
    TUISettingFX *Data() const { return FUISettingFX; }

protected:
    // Both are the client of the data set (null when there is none).
    TClientDataSet *GetMasterDataset() override;
    TClientDataSet *GetDetailDataset() override { return GetMasterDataset(); }

private:
    // Makes the data set on the service's state when there is none; AFresh makes a new one.
    TUISettingFX *EnsureData(bool AFresh = false);

    TUISettingFX *FUISettingFX = nullptr;
};

namespace UISettingMX {

// Empties the unit's shared data set at start and frees it at shutdown.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace UISettingMX
