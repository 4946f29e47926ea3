#pragma once

#include "business/BusinessObject.h"
#include "business/HotelSetupTL.h"
#include "business/base/BaseHotelSetupFX.h"

#include "framework/UnitController.h"

#include "platform/core/DateTime.h"

#include <QString>

class TClientDataSet;

// The installation-wide hotel settings (table HotelSetup): one row per setting that was ever
// written, found by its search key (SearchKey, compared without regard to case), with the
// value in KeyValue. The settings service keeps one open instance of all rows as its
// in-memory copy ("THotelSetupMX_FX") and writes through it; the editor shows the rows of
// SelectForHotelSetupReport with the page of each setting.
//
// Creating any instance forgets the cached hotel system date, so that the next read of the
// system date fetches it again.
class THotelSetupFX : public TBaseHotelSetupFX
{
    ORVANTA_CLASS(THotelSetupFX)
public:
    // The name of the text column of 25 characters that every instance's client data set
    // carries beside the table's columns: the caption of the setting's page.
    static inline const QString PageNameField = QStringLiteral("PageName");
    // The Boolean column of SelectForHotelSetupReport: the setting may have per-hotel values.
    static inline const QString PerHotelField = QStringLiteral("PerHotel");
    // The names of the shared lock query and the shared stored procedure under the nexus.
    static inline const QString LockName = QStringLiteral("THotelSetupFX_Lock");
    static inline const QString ServiceName = QStringLiteral("THotelSetupFX_Service");

    // On AState, or on the default state when none is given. Forgets the cached system date,
    // adds smAuto to the select mode (the client gets the table's columns as fields) and
    // gives the client data set the column PageName.
    explicit THotelSetupFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Does nothing: the settings are read whole.
    void LimitedSelect();

    // The value of the setting in this object's client data set: the KeyValue of the row with
    // the setting's search key (without regard to case), else the setting's default (also
    // for a row whose KeyValue is null). The current row counts when it is that row;
    // otherwise the client gets the index "bySearchKey" on SearchKey (unique and
    // case-insensitive, or case-insensitive only when the rows are not unique) unless it has
    // an index already, and the key is located. Raises Exception
    // "<class>.Setting: Error getting setting '<key>'\rHotelSetup-component is not active!"
    // while the client is closed, and "<class>.Setting: Error by locating searchkey
    // '<key>'\r<message>" when locating fails.
    QString Setting(TSetting ASetting);
    // Writes the installation-wide row of the setting in AState and mirrors it in the client
    // data set: the row with that search key is updated in the database (KeyValue, LabelName,
    // TextValue); when the client has no such row it is read again, and when the database
    // has none either a row is inserted (its new HotelSetUpNumber fetched) and appended to
    // the client. The client row then carries the values written (posted, not applied).
    // The value of a secret setting reaches the driver as a secret parameter (the statement
    // trace and error texts show the mask). Raises Exception "<class>.SetSetting: Error
    // writing setting '<key>'\rHotelSetup-component is not active!" while the client is
    // closed. Committing is the caller's task.
    void SetSetting(TSetting ASetting, const QString &AKeyValue, const QString &LabelName,
                    const QString &TextValue, TXState AState);

    // The KeyValue of the setting's HotelSetup row, read fresh on the default state; empty
    // when there is none.
    static QString GetSetting(TSetting ASetting);
    // With Active false: true, and nothing else. Otherwise the setting's HotelSetup row is
    // read with a row lock in State, through the shared query "THotelSetupFX_Lock" of the
    // nexus: the answer is whether the row lock was granted (TExtQuery::Open with the
    // row-lock hint), which the state holds until its transaction ends. The shared query is
    // bound to State only during the call: afterwards it is closed and bound to no state,
    // so it never reaches a state that went back to the pool or was freed.
    static bool Lock(TXState State, bool Active, TSetting ASetting);
    // Tells the database that a service runs (AValue true) or stopped: the procedure
    // RegisterServiceRunning with Value := AValue, ServiceId := the ordinal of ASetting as
    // decimal text and SearchKey := the search key of hsWebupdateServiceSubscriber, run in
    // AState through the shared stored procedure "THotelSetupFX_Service" of the nexus (bound
    // to AState only during the call).
    static void RegisterServiceRunning(TXState AState, bool AValue, TSetting ASetting);
    // Forgets the cached hotel system date.
    static void ReloadSystemDate();

    // The editor's select: every column of HotelSetup and PerHotel (false), the rows whose
    // search key, label or text contains the parameter SearchKey (every row for an empty
    // one); with AOnlyPublic only rows with a label and user group 2, 3 or 4. Adds smParam
    // and smAuto to the select mode and PerHotel to the table definition, then prepares the
    // statement.
    void SelectForHotelSetupReport(bool AOnlyPublic);
    // The server's current date and time ("SELECT getdate()"); the select mode becomes
    // smCustom (the answer is no row of the table). Read it from the query's own fields.
    void SelectSystemDateTime();

    // The editor's search: AMaster (with the columns of SelectForHotelSetupReport and PageName)
    // is emptied and gets, posted, one row per HotelSetup row whose search key, label or text
    // contains AString (HotelSetUpNumber, SearchKey, KeyValue, LabelName, TextValue, UserGroup
    // and the caption of its page). With ASearchKey it also gets the built-in defaults of
    // the settings without a HotelSetup row whose search key contains AString
    // (THotelSetup_DefaultValuesFX::SelectPrepared): HotelSetUpNumber Number + 9000, the
    // search key, empty KeyValue, LabelName and TextValue, the page caption, UserGroup -1.
    static void Search(TClientDataSet &AMaster, const QString &AString, bool ASearchKey);

    // Fills PageName (the caption of the page of each row's search key) and PerHotel of
    // every row of an open data set, and deletes the rows whose page is in ADeleteTab; the
    // data set is then ordered by PageName. Controls are disabled meanwhile. A closed data
    // set is left as it is. Changes are posted, not applied.
    static void UpdatePageName(TClientDataSet *AHotelSetupDateSet, TTabPageNameSet ADeleteTab);
    // The page of the setting named "hs" + ASearchkey (without regard to case); tpnNotShown
    // when no setting has that name (so also for a search key of its own, "EMail_Host").
    static TTabPageName GetPageName(const QString &ASearchkey);
    // The per-hotel flag of the setting named "hs" + ASearchkey; false when there is none.
    static bool GetPerHotel(const QString &ASearchkey);

    // --- the cached hotel system date (read and filled by the settings service) ------------
    // 0 when nothing is cached.
    static TDateTime CachedSystemDate();
    static void SetCachedSystemDate(TDateTime AValue);
};

namespace HotelSetupFX {

// Initialization and Finalization forget the cached system date.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace HotelSetupFX
