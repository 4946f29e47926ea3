#pragma once

#include "business/BusinessObject.h"
#include "business/CustomerTL.h"
#include "business/base/BaseCustomerFX.h"

#include "framework/ReportTL.h"
#include "framework/SystemKL.h"
#include "framework/UnitController.h"

#include "platform/core/Color.h"
#include "platform/core/DateTime.h"
#include "platform/core/Set.h"
#include "platform/data/ClientDataSet.h"

#include <QString>

#include <cstdint>

class TStrings;
class TStringList;

// The result codes of the folio checks (declared with the folio constants); this unit names
// only rcfPaymentLedgerDebtorAccount.
enum class TResultCodeFolio : uint8_t;
using TResultCodeFolioSet = Set<TResultCodeFolio>;

// The order of a list of hotels.
enum class THotelSortOrder : uint8_t
{
    hsoNumber,
    hsoName,
};

// How CustomerColor reads its number: as a hotel number or as a customer number.
enum class TCustomerColorNumber : uint8_t
{
    ccnHotelNumber,
    ccnCustomerNumber,
};

// The phone numbers of a reservation guest's address.
struct TCustomerPhoneNumbers
{
    QString Phone;
    QString Cell;
    QString CountryCode;
};

// What a customer maintenance procedure reports.
struct TDeleteInfo
{
    int32_t Deleted = 0;
    int32_t TotalRowsAffected = 0;
    TDateTime TimeSpent;
};

// The criteria of the customer search (SelectSearchResult). An empty text is no criterion.
struct TCustomerSearchCriteria
{
    // 0: every criterion must hold; 1: any of the text criteria may hold.
    uint8_t MatchMode = 0;
    // One type to search, or ctDummy / ctNotDefined for every type.
    TChosenType CustomerType = TChosenType::ctNotDefined;
    bool IncludeDeleted = false;
    bool ShowNotes = false;
    bool ShowLinkedCompany = false;
    bool ShowSalesman = false;
    bool IncludeAnonymized = false;
    bool ExcludeSalesChannels = false;
    bool ExactCustomerNumber = false;
    // A further SQL condition of the calling program, added to the statement as it is: never
    // a text a user typed.
    QString Criteria;
    QString LastName;
    QString Name;
    QString FirstName;
    QString Phone;
    QString Mobile;
    QString CustomerNumber;
    QString MemberCard;
    QString CompanyNumber;
    QString IATANumber;
    QString EAN;
    QString DebtorAccount;
    QString MailAddress;
    // The number of a room the customer owns.
    QString RoomNumber;
    // The types the Name text applies to.
    TChosenTypeSet NameTypes;
    // The types the LastName and FirstName texts apply to.
    TChosenTypeSet PersonTypes;
};

// A list of hotels to tick: HotelNumber, CustomerNumber, Name (the size of Customer.LASTNAME)
// and Checked (0 or 1), in memory only.
class TCheckedHotelsClientDataset : public TClientDataSet
{
    ORVANTA_CLASS(TCheckedHotelsClientDataset)
public:
    // Defines the four fields and creates the data set (open and empty).
    explicit TCheckedHotelsClientDataset(TComponent *AOwner = nullptr);
};

// Every party the hotel deals with (table Customer), and the hotels of the installation.
//
// A hotel is a customer of type 7 (ctSalesChannel) with a hotel number above 0, or the local
// hotel (LocalHotel), that is not marked as deleted (MarkAsDeleted null or 0). The hotel
// lookups read the process-wide list SharedHotels in memory; it is read from the database
// once, and again after ResetSharedHotels. Callers never keep a shared list's pointer from one
// call to the next: ResetSharedHotels frees the list, and SharedHotelsLogin is built again for
// another user.
//
// Class functions run on a temporary instance on the default state unless they take a state.
// Main thread only.
class TCustomerFX : public TBaseCustomerFX
{
    ORVANTA_CLASS(TCustomerFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCustomerFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- the hotel rule and the hotel selections (take effect at the next Open) ------------
    // The hotels: type 7, a hotel number above 0 or the local hotel, not deleted.
    void SelectHotelsOnly();
    // Number, hotel number and name of every row with a hotel number or the local hotel flag
    // that is not deleted, of any customer type.
    void SelectHotelBasics();
    // Every Customer column of the hotels, with the hotel's own product and allotment numbers.
    void SelectHotelsExtended();
    void SelectHotelsByLocation(int32_t ALocationID);
    // The hotels of the locations of the comma-separated list (each item an integer).
    void SelectHotelsByLocationCSV(const QString &ALocationIdCSV);
    // HotelNumber, CustomerNumber, Name and Checked (1 for the hotels of the comma-separated
    // AHotelList) of the hotels the user is linked to (every hotel for a user below 0).
    void SelectWithHotelsChecked(const QString &AHotelList, int32_t AUserIdNumber, THotelSortOrder ASortOrder);
    // The same for every hotel, ordered by hotel number.
    void SelectWithHotelsCheckedSortedByName(const QString &AHotelList);
    // Only the hotels the user is linked to; nothing for a user below 0.
    void SelectWithPersonelHotel(int32_t AUserIdNumber);
    void SelectForSharedHotels();
    void SelectHotelNumberExists(int32_t aHotelNumber);
    void OrderByHotelNumber();
    void OrderByLastName();
    void OrderByFlagD();

    // --- shared hotel lists (never freed by callers) --------------------------------------
    // Every hotel, ordered as hsSortHotelList says (0 by number, 1 by name, else as the
    // database gives them); stays as loaded until ResetSharedHotels.
    static TCustomerFX *SharedHotels();
    // The hotels the signed-in user is linked to. Built for the user signed in now: when
    // another user (or nobody) is signed in than the one it was built for, it is built again.
    // With nobody signed in, the login's critical read offers the sign-in and raises when
    // still nobody is signed in.
    static TCustomerFX *SharedHotelsLogin();
    // Frees SharedHotels (not the login list); the next call reads the table again.
    static void ResetSharedHotels();
    // Takes every hotel out of the hotel rule in AState: HotelNumber null, and LocalHotel
    // null on the local hotel. Committing is the caller's.
    static void ResetAllHotels(TXState aState);
    // True when the user sees every hotel and there is more than one.
    static bool ShowAllInHotelList();
    // With ShowAllInHotelList and the client data set open, a row "<All>" with CustomerNumber
    // -1 posted to this instance's client data set (never applied).
    void InsertAllItem();

    // --- hotel lookups (in SharedHotels unless said otherwise) ----------------------------
    static bool GetCustomerNumberFromHotelNumber(int32_t aHotelNumber, int32_t &CustomerNumber);
    static bool GetHotelNumberFromCustomerNumber(int32_t ACustomerHotelNumber, int32_t &HotelNumber);
    static bool GetDIBSHotelIDFromHotelNumber(int32_t aHotelNumber, int32_t &ADIBSHotelID);
    static bool GetLocalGiftTokenNumberFromHotelNumber(int32_t aHotelNumber, int32_t &LocalGiftTokenNumber);
    static QString GetHotelNameFromHotelNumber(int32_t aHotelNumber);
    // The company registration number of the hotel customer, trimmed.
    QString LookupHotelOrgNoByCustomerNumber(int32_t AHcn);
    // The customer numbers of the hotel numbers of the comma-separated list, joined with ","
    // in input order; numbers of no hotel are skipped. An item that is no integer raises the
    // conversion error.
    static QString GetCustomerNumbersFromHotelNumbers(const QString &AHotelNumbers);
    static QString GetHotelNumbersFromCustomerNumbers(const QString &ACustomerHotelNumberCSV);
    // On this instance's client data set; -1 when absent or null.
    int32_t HotelNumberByCustomerNumber(int32_t AHotelCustomerNumber);
    // On this instance's client data set; false when it is closed.
    bool LocateHotel(int32_t aHotelNumber);
    // On this instance's active data set; false when it is closed.
    bool LocateById(int32_t AValue);
    bool LocateByHotelCustomerNumber(int32_t AHotelCustomerNumber);
    // Any customer type, deleted rows included.
    static bool HotelNumberExists(int32_t aHotelNumber);
    // The hotel number of the type-7 customer of that last name; 0 when none.
    static int32_t GetHotelNumberFromLastName(const QString &aLastName);
    // FIRSTNAME immediately followed by LASTNAME of the local hotel, trimmed.
    static QString GetLocalHotelName();
    // True for type 7 while no local hotel that is not deleted exists.
    static bool AllowLocalHotelSetting(TChosenType aCustomerType);
    // True when reservations from the hotel system date on, in a status up to 5, keep the
    // hotel.
    static bool BlockDeletion(int32_t aHotelNumber);
    static bool AllowChangeOfStatus(int32_t aNumber, bool IsMasterLogin);
    static bool IsBrenholmSweden();
    // The location of the hotel, regions (location type 4) left out.
    void SelectStayLocationNumber(int32_t AHotelNumber);
    static int32_t GetStayLocationNumber(int32_t AHotelNumber);
    // "FIRSTNAME, LASTNAME" of every hotel with its hotel number as the item's object.
    static void HotelsOnlyAsStrings(TStrings &HotelList);
    // The hotels of SharedHotels (AShowAllHotels) or SharedHotelsLogin, those of the
    // comma-separated AHotelList checked; owned by AOwner.
    static TClientDataSet *CreateCheckedHotelDataset(TComponent *AOwner, const QString &AHotelList,
                                                     bool AShowAllHotels);

    // --- search ------------------------------------------------------------------------------
    // The search texts are written escaped (TString::FormatCriteria), the customer and room
    // numbers only as integers; AVisibleFields is not read.
    void SelectSearchResult(const TCustomerSearchCriteria &ACriteria, const QString &AVisibleFields);
    // The call of the search procedure; it runs on this instance's state (aState is not used),
    // and aCardString and aMemberCardEncrypted reach the driver as secret values.
    void Search(TXState aState, uint8_t aIncludeDeleted, uint8_t aIncludeLinkRecords, uint8_t aExcludeSalesChannels,
                uint8_t aSwitchNameOrder, uint8_t aCustomerType, int32_t aRoomNumber, int32_t aCustomerNumber,
                const QString &aFirstName, const QString &aLastName, const QString &aPhone, const QString &aMobile,
                const QString &aMemberCard, const QString &aMemberCardEncrypted, const QString &aIATANumber,
                const QString &aCompanyNumber, const QString &aDebtorAccount, const QString &aMailAddress,
                const QString &aEAN, const QString &aCardString, const QString &aCriteria);

    // --- links -------------------------------------------------------------------------------
    void SelectLink(int32_t aCustomerNumber, TCustomerLinkType aLinkType);
    void SelectLink();
    void SelectUpLinks(int32_t aCustomerNumber);
    void SelectLinks(int32_t aCustomerNumber, TCustomerLinkType aLinkType);
    void SelectLinkTypes(TCustomerLinkType aLinkType);
    void SelectLinkedCustomers(int32_t aCustomerNumber);
    // Callers pass at least one link type; a cycle of links fails with the server's error 530.
    void SelectLinkRecursive(int32_t aCustomerNumber, TCustomerLinkTypes aLinkTypes, bool AIncludeCustomer);
    void SelectCustomersLinkedToMe(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet, TChosenType aCustType);
    void SelectCustomersLinkedToByMe(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet, TChosenType aCustType);
    void SelectMyContactPersons(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet, TCustomerSelectOptionSet aOptions);
    void SelectMyCompanies(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet, TCustomerSelectOptionSet aOptions);
    void SelectCustomersWhereIAmContactPerson(int32_t aCustNo, TCustomerFieldTypeSet aFieldSet);
    static int32_t LinkNumber(int32_t aCustomerNumber);

    // --- contact persons of the corporate customer --------------------------------------------
    void SelectAllContactPersons();
    void SelectContactPersonsTarnveld();
    // The number is drawn from the customer series outside the caller's transaction; aDeleted
    // "True" (any case) writes the row deleted. Writes in this instance's state.
    void TarnveldInsert(const QString &aExternalID, const QString &aFirstName, const QString &aMiddlename,
                        const QString &aLastName, const QString &aPhoneNumber, const QString &aPOS,
                        const QString &aDeleted, bool aUseDefaultPOS);
    // Every row of the ExternalID; an empty or blank ExternalID raises and writes nothing.
    void TarnveldUpdate(const QString &aExternalID, const QString &aFirstName, const QString &aMiddlename,
                        const QString &aLastName, const QString &aPhoneNumber, const QString &aPOS,
                        const QString &aDeleted, bool aUseDefaultPOS);

    // --- GDPR ----------------------------------------------------------------------------------
    void SelectForGDPRReport(TDateTime AFromDate, TDateTime AToDate, int32_t AMaxNumberOfRecords,
                             TReportSortMode AReportSortMode);
    void SelectGDPRCountReport(const QString &AHotelCustomerNumberCSV);
    // A null flag counts as not blocked; locked customers are never changed. Committing is the
    // caller's.
    static void AlterGDPRMailBlocked(TXState aState, int32_t aCustomerNumber, bool AValue);
    static bool IsAnonymized(int32_t aCustomerNumber);

    // --- member cards and numbers ------------------------------------------------------------
    static QString GetMemberCard(TXState aState, int32_t aCustomerNumber);
    // The other customers holding either card ("Customer 1235, Anna Berg"); an empty or blank
    // card is no card. Null when there is none. The caller frees it.
    static TStringList *GetMemberCardSiblings(int32_t aID, const QString &aValue1, const QString &aValue2);
    static int32_t GetCustomerNumberFromMemberCardNumber(const QString &aNumber, TChosenType aCustomerType);
    static int32_t GetMaxCustomerNumber(TXState AState);

    // --- chain loyalty table -------------------------------------------------------------------
    void SelectCalverin(int32_t aCustomerNumber);
    void SelectCalverin(int32_t aReferenceNumber, int32_t aGuestNumber);
    void SelectCustomerByCalverin(int32_t AZWRID);
    static int32_t GetCustomerNumberFromCalverin(int32_t AZWRID);

    // --- per-customer lookups ------------------------------------------------------------------
    static QString GetLastName(int32_t aCustomerNumber);
    static bool GetCustomerFullName(int32_t aCustomerNumber, QString &AFullName, bool AExtended);
    static QString GetCustomerRoomOwnerInfo(int32_t aCustomerNumber);
    static QString GetLanguage(int32_t aCustomerNumber, int32_t &thisCountryNumber);
    static int32_t GetCustomerGuestTypeNumber(TXState aState, int32_t aCustomerNumber);
    static int32_t GetCustomerSplitBill(int32_t aCustomerNumber);
    static int32_t GetCustomerSplitBill(TXState aState, int32_t aCustomerNumber);
    static TChosenType GetCustomerTypeNumber(int32_t aCustomerNumber);
    static TChosenType GetChosenType(int32_t aNumber);
    static int32_t GetCustomerPurposeCodeNumber(TXState aState, int32_t aCustomerNumber);
    static QString GetDebitorAccount(int32_t ACustomerNumber);
    static bool Exists(int32_t aCustomerNumber);
    static bool IsCustomerMarkedAsDeleted(int32_t aCustomerNumber);
    static bool InvoiceFeeOn(int32_t aCustomerNumber);
    static int32_t GetInvoiceAutoSettingID(int32_t aCustomerNumber);
    static QString GetKeyCode(int32_t aCustomerNumber);
    static void GetSegmentAndPOS(int32_t aCustomerNumber, int32_t &ASegment, int32_t &aPOS);
    static QString GetFlagD(TXState aState, int32_t aCustomerNumber);
    static int32_t GetCompanyLinkNumber(int32_t aCustomerNumber);
    static bool GetPDFConversion(int32_t aNumber);
    static bool GetNotWanted(int32_t aCustomerNumber);
    static void LinkInfo(int32_t aCustomerNumber, QString &IATA, QString &Phone);
    static int32_t GetCustomerNumberFromCVRNumber(const QString &ACVRNumber, TChosenType aCustomerType);
    static int32_t GetCustomerNumberFromPhoneNumber(const QString &aPhoneNumber, TChosenType aCustomerType);
    static int32_t GetCustomerNumberFromExternalID(const QString &aExternalID);
    static int32_t GetCustomerNumberFromFlagD(TXState aState, const QString &aFlagD);
    static TColor CustomerColor(int32_t aNumber, TCustomerColorNumber aCustomerColorNumber);
    static int32_t GetBonusPaymentNumber(int32_t aCustomerNumber, int32_t aHotelNumber);
    static bool CustomerHasSignatureFile(int32_t aCustomerNumber);
    static int32_t CustomersByPersonelCount(const QString &APersonelNumbers, bool ANegate);
    static bool NotAllCheckedOut(TXState aState, int32_t aCustomerNumber);
    static QString GetCustomerOnAllotment(int32_t aAllotmentNumber, int32_t aHotelNumber);
    static TCustomerPhoneNumbers GetReservationAddressPhoneNumber(int32_t ReferenceNumber, int32_t GuestNumber);
    static QString GetCellOrLandlinePhoneNumber(int32_t ReferenceNumber, int32_t GuestNumber);

    // --- flag updates (committing is the caller's) -----------------------------------------
    static void AlterStatus(TXState aState, int32_t aCustomerNumber, int32_t AValue);
    static void AlterAddressHidden(TXState aState, int32_t aCustomerNumber, bool AValue);
    static void AlterNoMandatoryEmail(TXState aState, int32_t aCustomerNumber, bool AValue);

    // --- on the open result ------------------------------------------------------------------
    QString GetFullName(int32_t ASwitchFirstLastAttentionName);
    QString GetAllAsCSV(const QString &AFieldName);
    bool CanPostLedger(bool CheckDeptorAccount);
    bool CanPostLedger(TResultCodeFolioSet &ResultCodeSet, bool CheckDeptorAccount);

    // --- selections ------------------------------------------------------------------------
    void SelectAllActive();
    void SelectByCustomerType(TChosenType aCustomerType);
    void SelectPrepared();
    void SelectWithCountry();
    void SelectWithGeographic();
    void SelectGeographics(const QString &Geographics);
    void SelectForFollowupBox(int32_t aFollowupNumber, int32_t aCustomerNumber);
    void SelectForCustomerReport();
    void SelectOwnerCustomer(const QString &ARoomNumbers, int32_t aHotelNumber);
    void SelectCustomersByPersonelCount(const QString &APersonelNumbers, bool ANegate);
    void SelectBonusPayment();

    // --- maintenance procedures ----------------------------------------------------------------
    static TDeleteInfo DeleteOldCustomers(TXState aState, TProgramPart DeletedBy);
    static TDeleteInfo DeleteInvalidCustomers(TXState aState);
    static void CopyAllotments(TXState aState, int32_t aBaseCustomer, int32_t aTargetCustomer, int32_t aHotelNumber);
    static void CopyAttachments(TXState aState, int32_t aBaseCustomer, int32_t aTargetCustomer);

private:
    // The link selection behind the contact-person and customer-link selections; an empty field
    // set raises before anything is sent.
    void SelectCustomerLinks(int32_t ACustNo, TCustomerLinkType ALinkType, bool AReverse,
                             TCustomerFieldTypeSet AFieldSet, TChosenType ACustType,
                             TCustomerSelectOptionSet AOptions);
    // Makes ALines the statement as it stands: the statement is built first, so that opening
    // or executing runs these lines and nothing is added to them.
    void WriteOwnStatement(const QStringList &ALines);
};

namespace CustomerFX {

// Installs the hotel list of the settings walks (over SharedHotels) at start, uninstalls it at
// the end.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace CustomerFX
