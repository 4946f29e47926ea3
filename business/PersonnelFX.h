#pragma once

#include "business/BusinessObject.h"
#include "business/PersonnelTL.h"
#include "business/base/BasePersonelFX.h"

#include "framework/SystemTL.h"

#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>

// The staff (table Personel): the selects of the login and of the launcher's user lists, the
// check of the suite maker's service login, staff look-ups and a few maintenance writes.
//
// A staff member is active when ActivePerson is 1 or null, present when MarkAsDeleted is 0 or
// null; the login lists show only active, present staff. The selects that read
// "Personel.*, Departments.*" give both tables' MarkAsDeleted; the first keeps its name and is
// Personel's (Properties() reads it), the second is named "MarkAsDeleted_1".
//
// The secret columns (PasswordHash, PinCodeHash, EmailPassword, EmailOffice365LoginPassword)
// are masked by the data layer in traces and error texts; the look-ups hand them to their
// callers only.
class TPersonnelFX : public TBasePersonelFX
{
    ORVANTA_CLASS(TPersonnelFX)
public:
    // On AState, or on the default state when none is given.
    explicit TPersonnelFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- the service login ------------------------------------------------------------------
    // The name matches the configured MasterUserName without regard to case, the password
    // MasterPassword through TString::IsSamePassword (plain or hash). Both: mlsFullMatch; the
    // name alone: mlsUserNameMatch; otherwise (a password with another name too) mlsNoMatch.
    // Without a configured service login (TMasterLogin::Find) always mlsNoMatch. No table is
    // read.
    static TMasterLoginState MasterLoginCheck(const QString &AUserName, const QString &APassword);
    static bool IsMasterLogin(const QString &AUserName, const QString &APassword);

    // --- shared instances (owned by the nexus, opened once, never refreshed) -----------------
    // Every staff member ("TPersonnelFX_Shared").
    static TPersonnelFX *Shared();
    // The active, present staff without the automatic day and night users, ordered by first
    // and last name ("TPersonnelFX_SharedActive").
    static TPersonnelFX *SharedActive();

    // --- look-ups in Shared --------------------------------------------------------------------
    // The first staff member of the kind; -1 when none.
    static int32_t UserIdNumberByType(TUserType AUserType);
    // The staff member whose login code is Value without regard to case; 0 when none.
    static int32_t UserIdByCode(const QString &Value);
    // The login code of the staff member; empty when none.
    static QString UserIDCodeNumber(int32_t UserIDNumber);

    // --- look-ups on the default state ---------------------------------------------------------
    // True and the staff member's kind when the number exists; AUserType untouched otherwise.
    static bool ExistsUserIDNumber(int32_t AUserIDNumber, TUserType &AUserType);
    // The hotel user (kind 7) of the hotel, active and present, in a department not deleted
    // whose hotel is AHotelNumber (no hotel counts as -1); -1 when none. AUserIDNumber does
    // not restrict it.
    static int32_t GetDefaultUISettingUserId(int32_t AUserIDNumber, int32_t AHotelNumber);
    // First name, one blank, last name of the first staff member found; a single blank when
    // none is found.
    static QString GetPersonnelFullname(int32_t AHallID);
    static QString GetPersonnelFullnameFromConferenceTypeNumber(int32_t AConferenceTypeNumber);
    static QString GetPersonnelFullNameFromLogin(int32_t AUserIDNumber);
    // The staff member's own mail account; empty (false) for a number that does not exist.
    static QString GetPersonnelHotelEmailAddress(int32_t AUserIDNumber);
    static QString GetPersonnelHotelEmailPassword(int32_t AUserIDNumber);
    static QString GetPersonnelEmailOffice365Loginusername(int32_t AUserIDNumber);
    static QString GetPersonnelEmailOffice365LoginPassword(int32_t AUserIDNumber);
    static bool GetNoBackgroundImage(int32_t AUserIDNumber);
    // False only when every staff member with the address (hotel or private) is inactive or
    // deleted; true for an address nobody has.
    static bool GetPersonelActiveByMail(const QString &AMailAddress);

    // --- writes in a writeable state (the caller commits) ----------------------------------------
    static void SetLanguageID(TXState AState, int32_t AUserIDNumber, int32_t ALanguageID);
    static void SetLastWareGroupUsed(TXState AState, int32_t AUserIDNumber, int32_t AWareGroupNumber);
    // A new ordinary user "NewUser<AId>" (group ugUser, active, empty password hash and names,
    // employment date and birth date ASystemDate as "yyyymmdd"); the zip code only when above
    // 0. False, and nothing written, when AId is 0 or less.
    static bool CreateNew(TXState AState, int32_t AId, int32_t AZipCodeId, int32_t APasswordExpireAfter,
                          TDateTime ASystemDate);

    // --- login selects (take effect at the next Open) ---------------------------------------------
    // Every active, present user with each department not deleted (one row per user and
    // department; a user without departments gives one row without department and hotel).
    void SelectUserForLogin();
    // The user with the departments of the listed hotels (none listed: every hotel). Each item
    // of the list is taken as an integer (EConvertError otherwise).
    void SelectUserForLogin(int32_t AUserIDNumber, const QString &AHotelNumberCSV);
    // The user with the departments of the hotel (always restricted, also for hotel 0).
    void SelectUserForLogin(int32_t AUserIDNumber, int32_t AHotelNumber);
    // The user whose login code is AUserName without regard to case (written as a literal
    // with its quotes doubled), with the departments of the hotel when AHotelNumber is 0 or
    // more.
    void SelectUserForLogin(const QString &AUserName, int32_t AHotelNumber);
    // The active, present users of departments not deleted; the hotel restricted only under
    // the central-booking type of several hotels in one database; the kinds of a non-empty
    // set only.
    void SelectPersonelForLogin(int32_t AHotelNumber, TCentralOfficeType ACentralBookingType,
                                const TPersonelTypeSet &APersonelTypeSet);

    // --- staff lists ---------------------------------------------------------------------------------
    // The staff of the department with that key.
    void SelectPersonelByDepartment(int32_t ADepartmentNumber);
    // The staff of the department whose key is written, before each open, as the integer of
    // column "PK_Department" on the closed query; the statement is built at once.
    void SelectPersonelByDepartment();
    // The staff of the listed departments (all when the list is empty). With UpgradeOnly a
    // select of this form built before is only narrowed by the list.
    void SelectPersonelByDepartment(const QString &ADepartmentListCSV, bool UpgradeOnly);
    // The staff of the hotel's departments; column values written are then no conditions.
    void SelectPersonelByHotel(int32_t AHotelNumber);
    void SelectPersonelByPKDepartmentStr(const QString &APKDepartmentStr, const TPersonelTypeSet &AUserTypeSet,
                                         bool AOnlyActive);
    void SelectPersonelByCategoryGroup(const QString &ACategoryGroupCSV);
    void SelectPersonelForMIS();
    // The staff member with Title1 (the title for the letter's country) and Title2 (for the
    // hotel's country, the setting hsCountryCode).
    void SelectUserForLetter(int32_t aLogin, int32_t aCountry);
    void SelectDefaultUISettingUserId(int32_t AUserIDNumber, int32_t AHotelNumber);
    // The staff search: ordinary and hotel users of the listed hotels and every automatic
    // user (a list given), or users of kinds 1, 7 and 10; each non-empty value a LIKE
    // criterion (TString::FormatCriteria), joined by OR under bfOR, else by AND (the two
    // e-mail columns of one value by OR under bfAND); only active, present staff unless
    // AShowInactive.
    void SelectForSearch(const QString &AHotels, bool AShowInactive, TBooleanFunction ABooleanFunction,
                         const QString &AFirstName, const QString &ALastName, const QString &AUserID,
                         const QString &AEmail, const QString &ADepartment);
    // UserIdCode, FirstName and LastName show the configured report-automation names for the
    // automatic day and night users, and the login code for everybody else; then every column.
    void SelectForReportAutomationSetup(const TPersonelTypeSet &APersonelTypeSet);
    void SelectForMailGroupSetup();

    // --- additions to any select of Personel -----------------------------------------------------------
    void SelectOnlyActive(bool AOrderBy);
    void SelectOnlyActiveForUserChange();
    void ExcludeAutoDayNight();
    void SelectTreaters();
    void SelectByPersonelTypeSet(const TPersonelTypeSet &APersonelTypeSet);

    // --- on the open result ------------------------------------------------------------------------------
    // Moves the client to the staff member; false when the client is closed or they are not there.
    bool GetByPk(int32_t AValue);
    // The kind of the staff member in the open client (the code matched exactly, case
    // included); utNotDefined when the client is closed or the member absent.
    TUserType GetUserTypeNumber(const QString &AUserIDCode);
    TUserType GetUserTypeNumber(int32_t AUserIDNumber);
    // The numbers of every automatic day and night user joined with ","; empty when none.
    QString GetAutousers();
};
