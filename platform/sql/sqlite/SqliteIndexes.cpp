/*
 * Builds the SQLite indexes that serve foreign key lookups and searches. Two static tables are
 * turned once into one list of table, columns, index name and key, which the other functions
 * filter or walk. One function adds the listed indexes of a single table in a given schema, and
 * another reads a CREATE TABLE statement and yields the schema and table name that fit that call.
 * A third compares the main and attached databases with the list and fills the gaps inside one
 * transaction. The single-table function opens no transaction itself, so a caller that wants all
 * or nothing must supply one.
 */
#include "platform/sql/sqlite/SqliteIndexes.h"

#include "platform/sql/bridge/Translation.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The foreign keys and lookups of the schema object: the columns of each side of a lookup or
// relation entry, per table, where they are not the start of the table's primary key and no
// longer list of the same table starts with them. The schema object's test compares this
// list with the schema object.
const struct
{
    // This spelling goes into the index name, while comparisons with the database's own table
    // names ignore case. The entries of a table need not stand together, because Of() scans the
    // whole list.
    const char *table;
    // Column names are separated by a comma without blanks, since MakeList() splits on the comma
    // alone and a blank would become part of the name. Their order is the key order:
    // "ReferenceNumber,GuestNumber" serves a lookup by ReferenceNumber alone or by both columns,
    // but gives no direct seek by GuestNumber alone.
    const char *columns;
} ForeignKeys[] = {
    {"AccountDaily", "FK_DepartmentNumber"},
    {"AccountGiftTokenTypeXTab", "FK_GiftTokenTypeId"},
    {"Accounts", "FkAccountVatGroup"},
    {"DebtorAccounting", "FK_AccountNumberBalance"},
    {"DebtorAccounting", "FK_AccountNumberPayment"},
    {"DebtorAccounting", "FK_Invoice"},
    {"DebtorAccounting", "FK_UserIdNumber"},
    {"DebtorAccounting", "FK_WareNumber"},
    {"MISHistory", "FK_AccountNumber"},
    {"MISHistory", "FK_HotelCustomerNumber"},
    {"MISHistory", "FK_DepartmentNumber"},
    {"MISHistory", "FK_GuestTypeNumber"},
    {"MISHistory", "FK_StaffId"},
    {"MISHistory", "FK_PointOfSaleNumber"},
    {"MISHistory", "FK_ProdutNumber"},
    {"MISHistory", "FK_PurposeCodeNumber"},
    {"MISHistory", "FK_ReferenceNumber"},
    {"MISHistory", "FK_SegmentNumber"},
    {"MISHistory", "FK_WareNumber"},
    {"Ware", "BalanceAccountNumber"},
    {"Ware", "ResultAccountNumber"},
    {"Ware", "CustomerNumber"},
    {"Ware", "FK_GovermentWareTypeId"},
    {"Ware", "OutputKindFk"},
    {"Ware", "FK_WareCategoryId"},
    {"Ware", "WareGroupNumber"},
    {"Ware", "WareLinkNumber"},
    {"Address", "FK_CountryNumber"},
    {"Rooms", "FK_AddressId"},
    {"Rooms", "CleaningStation"},
    {"Rooms", "FK_KeySystemID"},
    {"Rooms", "RoomTypeNumber"},
    {"Rooms", "Sector"},
    {"AddressMail", "FkAddress"},
    {"AllotmentHotelXTAB", "HotelCustomerNumber"},
    {"AllotmentPaymentXTAB", "FK_Warenumber"},
    {"Allotments", "FK_ProductNumber"},
    {"Allotments", "FK_ProjectCode"},
    {"Location", "FKAllotmentNumber"},
    {"ProductExtended", "FK_AllotmentNumber"},
    {"ProductExtended", "RateLevelDefaultFKRestrictionId"},
    {"ReservationMain", "AllotmentNumber"},
    {"ReservationMain", "FK_ProjectCode"},
    {"ArrangementLineDepartmentXTab", "FK_DepartmentNumber"},
    {"ArrangementLines", "FK_CurrencyCountryNumber"},
    {"ArrangementLines", "WareNumber"},
    {"ArrangementReservationConferenceLineXtab", "ReservationConfLineNumber"},
    {"ArrangementRoomXtab", "PacketItemNumber"},
    {"ProductCertificate", "FK_CertificateAttachmentID"},
    {"ProductCertificate", "FK_TemplateProductXtabId"},
    {"Audit_Log_Data", "Audit_Log_Transaction_Id"},
    {"Audit_Log_TransactionAudit_Log_TransactionXTab", "FKAudit_Log_Transaction_Id2"},
    {"Customer", "Calverin"},
    {"Customer", "CountryNumber"},
    {"Customer", "CustomerGroupID"},
    {"Customer", "GuestTypeNumber"},
    {"Customer", "FK_InvoiceAutoSettingId"},
    {"Customer", "PointOfSaleNumber"},
    {"Customer", "PurposeCodeNumber"},
    {"Customer", "RegionID"},
    {"Customer", "SegmentNumber"},
    {"Customer", "SplitBillNumber"},
    {"Customer", "CustomerLanguage"},
    {"Customer", "PaymentTypeWareNumber"},
    {"Customer", "LedgerWareNumber"},
    {"Customer", "BonusPaymentNumber"},
    {"Customer", "YieldNumber"},
    {"ReservationAddress", "FK_Calverin"},
    {"ReservationAddress", "AllContactsLinkID"},
    {"ReservationAddress", "ContactpersonCustomerNumber"},
    {"ReservationAddress", "LINK"},
    {"ReservationAddress", "FK_RegionID"},
    {"ReservationAddress", "ReservationLanguage"},
    {"ReservationAddress", "PaymentTypeWareNumber"},
    {"WareBillSortTypesXTab", "FKBillSortOrder"},
    {"WareBillSortTypesXTab", "WareNumber"},
    {"WareGroupBillSortTypesXTab", "FKBillSortOrder"},
    {"WareGroupBillSortTypesXTab", "WaregroupNumber"},
    {"Folios", "BillTypeNumber"},
    {"Folios", "HotelCustomerNumber"},
    {"Folios", "ReservationAddressNumber"},
    {"Folios", "ReferenceNumber,GuestNumber"},
    {"Invoice", "FkBillLayout"},
    {"Invoice", "FkCustomerHotel"},
    {"Invoice", "FkStaff"},
    {"Invoice", "FkTemplate"},
    {"PrinterSetupXTab", "FkInvoiceLayout"},
    {"PrinterSetupXTab", "FkCountry"},
    {"PrinterSetupXTab", "PrinterNumber"},
    {"PrinterSetupXTab", "PrinterTypeNumber"},
    {"PrinterSetupXTab", "FkTemplate"},
    {"PrinterSetupXTab", "TerminalNumber"},
    {"PrinterSetupXTab", "FkWarePayment"},
    {"BonusPointsManual", "CustomerNumber"},
    {"BonusPointsManual", "HotelCustomerNumber"},
    {"Reservations", "FK_CampaignCode"},
    {"Reservations", "FK_CurrencyCountryNumber"},
    {"Reservations", "ReferenceNumber,GuestNumber"},
    {"Reservations", "FK_InvoiceAutoSettingId"},
    {"Reservations", "RequestorID"},
    {"Reservations", "ProductNumber"},
    {"Reservations", "PURPOSECODE"},
    {"Reservations", "TemplateNumber"},
    {"Reservations", "METHODOFPAYMENT"},
    {"CampaignCodesProducts", "FK_ProductNumber"},
    {"CustomerOTA", "FK_DefaultTurnawayCode"},
    {"CustomerOTA", "RequestorID"},
    {"CustomerOTA", "FK_DefaultProductNumber"},
    {"CustomerOTA", "FK_RoomTypeDifferential"},
    {"CustomerOTA", "FK_DefaultRoomType"},
    {"CustomerOTA", "FK_Payment"},
    {"CustomerOTA", "FK_PaymentInhouse"},
    {"CustomerOTA", "FK_DefaultExtra"},
    {"CancelPolicyItemProfileXtab", "FK_CancelPolicyProfileId"},
    {"ProductCancelPolicyProfileXTab", "FK_CancelPolicyProfileId"},
    {"ProductCancelPolicyProfileXTab", "FK_ProductNumber"},
    {"CustomerCardXTab", "FK_Card"},
    {"CustomerCardXTab", "LogNumberCreate"},
    {"CustomerCardXTab", "LogNumberDelete"},
    {"CardTypeTemplateXTab", "FK_CardType"},
    {"CardTypeXTab", "FK_CardType"},
    {"CashBox", "FK_CustomerHotel"},
    {"CashBoxGrandTotal", "FK_CashBoxId"},
    {"CashBoxReport", "FK_CashBoxId"},
    {"PersonnelLogInfo", "FK_CashBox"},
    {"PersonnelLogInfo", "FK_UserIdNumber"},
    {"CashBoxPersonelXTab", "FK_Personel"},
    {"CashBoxTerminalXTab", "FkTerminal"},
    {"ConferenceRoomsCategoryXtab", "FK_CategoryNumber"},
    {"ConferenceRoomsCategoryXtab", "FK_ConferenceRoomNumber"},
    {"ProductsCategoryXtab", "FK_CategoryNumber"},
    {"ProductsCategoryXtab", "FK_ProductNumber"},
    {"ConferenceRoomsCategoryGroupXtab", "FK_CategoryGroupNumber"},
    {"ConferenceRoomsCategoryGroupXtab", "FK_ConferenceRoomNumber"},
    {"ProductsCategoryGroupXtab", "FK_CategoryGroupNumber"},
    {"ProductsCategoryGroupXtab", "FK_ProductNumber"},
    {"CategoryGroupPersonnelXTab", "FK_UserIdNumber"},
    {"CategoryPosXTab", "FkPos"},
    {"ChainRoomTypes", "ProductRoomTypeNumber"},
    {"RoomTypes", "ChainRoomTypeNumber"},
    {"RoomTypes", "OnlineRoomTypeNumber"},
    {"RoomTypes", "UpgradeTypeNumber"},
    {"CleanStatusLog", "FK_UserIdNumber"},
    {"CleanStatusLog", "FK_RoomNumber"},
    {"Color", "FK_ColorRGBID"},
    {"ColorHotelXTAB", "FK_ColorID"},
    {"ConferenceRooms", "ConferenceRoomTypeNumber"},
    {"ConferenceroomsXTab", "ConferenceRoomNumber"},
    {"GTB_Table", "FK_ConferenceRoom"},
    {"GTB_Table", "FK_GTB_Image"},
    {"ReservationConferenceLine", "ConferenceRoomNumber"},
    {"ReservationConferenceLine", "ConferenceRoomSetupNumber"},
    {"ReservationConferenceLine", "BookedConferenceRoomTypeNumber"},
    {"ReservationConferenceLine", "FK_CurrencyCountryNumber"},
    {"ReservationConferenceLine", "ProductNoteNumber"},
    {"ReservationConferenceLine", "ProductNumber"},
    {"ReservationConferenceLine", "ReferenceNumber,GuestNo"},
    {"ConferenceroomSetup", "ConferenceRoomTableNumber"},
    {"ConferenceRoomSubTypeRoomsEXTab", "ConferenceRoomSubTypeNumber"},
    {"TableTypeDepXtab", "TableTypeNumber"},
    {"Countries", "CountryGroupNumber"},
    {"Geographic", "CountryNumber"},
    {"Regions", "Country"},
    {"ReservationRoomline", "FK_CurrencyCountryNumber"},
    {"ReservationRoomline", "ProductNumber"},
    {"ReservationRoomline", "RoomNumber"},
    {"ReservationRoomline", "BookedTypeNumber"},
    {"SpokenLanguage", "Parent"},
    {"Templates", "CountryNumber"},
    {"Templates", "LanguageNumber"},
    {"Templates", "FK_PaymentMethod"},
    {"Templates", "TemplateNumber,TemplateNumber,TemplateNumber"},
    {"ZipCodes", "CountryNumber"},
    {"CreditCardTypeWareXTab", "WareNumber"},
    {"Currency", "FK_LogDeleted"},
    {"CustomerLinks", "CustomerNumber"},
    {"CustomerOTAAction", "FKCustomerId"},
    {"CustomerOTAAction", "FKCustomerNumber"},
    {"CustomerOTAAction", "FKRequestorId"},
    {"CustomerProductPassed", "FK_CustomerNumber"},
    {"CustomerProductPassed", "FK_ProductNumber"},
    {"CustomerVarious", "CustomerNumber"},
    {"DKStatSubmitLog", "FK_HotelCustomerNumber"},
    {"DKStatSubmitLog", "FK_UserIdNumber"},
    {"GDPRMail", "CustomerNumber"},
    {"GDPRMail", "ReferenceNumber,GuestNumber"},
    {"HotelColorXTab", "FKHotelCustomerNumber"},
    {"HotelManagerAdditional", "FK_HotelCustomerNumber"},
    {"KeySystemHotelXTAB", "HotelCustomerNumber"},
    {"MailAddresses", "CustomerNumber"},
    {"ReservationCustomerCodeXTAB", "CustomerNumber"},
    {"RoomTypeDifferential", "FKHotelCustomerNumber"},
    {"Transactions", "HotelCustomerNumber"},
    {"Transactions", "FK_DepartmentNumber"},
    {"Transactions", "FolioNumber"},
    {"Transactions", "UserIDNumber"},
    {"Transactions", "GlobalTransactionNumber"},
    {"Transactions", "FK_ArrangementLineNumber"},
    {"Transactions", "WareNumber"},
    {"CustomerAllotmentsXTab", "CustomerNumber,HotelNumber"},
    {"CustomerEANS", "EANType"},
    {"CustomerExternalRefXtab", "FK_ExternalRefId"},
    {"CustomerExternalRefXtab", "FK_UserId"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber6"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber3"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber2"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber1"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber8"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber5"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber4"},
    {"CustomerFieldsPerHotel", "DayProductNumber8"},
    {"CustomerFieldsPerHotel", "DayProductNumber7"},
    {"CustomerFieldsPerHotel", "DayProductNumber6"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber8"},
    {"CustomerFieldsPerHotel", "DayProductNumber1"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber8"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber7"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber7"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber6"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber5"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber4"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber3"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber2"},
    {"CustomerFieldsPerHotel", "NextOvernightProductNumber7"},
    {"CustomerFieldsPerHotel", "DayProductNumber2"},
    {"CustomerFieldsPerHotel", "DayProductNumber3"},
    {"CustomerFieldsPerHotel", "OvernightProductNumber1"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber6"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber5"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber4"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber3"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber2"},
    {"CustomerFieldsPerHotel", "NextDayProductNumber1"},
    {"CustomerFieldsPerHotel", "DayProductNumber5"},
    {"CustomerFieldsPerHotel", "DayProductNumber4"},
    {"CustomerGeographic", "GeographicNumber"},
    {"CustomerProductPassedProductCertificateXtab", "FK_ProductCertificateID"},
    {"CustomerXTABFollowUP", "FollowupNumber"},
    {"Departments", "DefaultPayment"},
    {"TopWareList", "FK_Department"},
    {"TopWareList", "WareNumber"},
    {"TopWareList", "FK_WareGroupNumber"},
    {"ExternalReference", "ParentID"},
    {"FacilityItem", "FK_FacilityGroupId"},
    {"FolioCardXTab", "FolioNumber"},
    {"FolioCardXTab", "LogNumberDelete"},
    {"FolioCardXTab", "LogNumberCreate"},
    {"FolioRestResTableChairsXTab", "FolioNumber"},
    {"FolioRestResTableChairsXTab", "RestaurantReservationNumber"},
    {"FolioRestResTableChairsXTab", "TableNumber,ChairNumber"},
    {"RestaurantTableChairs", "TableNumber,ChairNumber"},
    {"FoliosGroupNameXtab", "FKFolioNumber"},
    {"KitchenStatement", "FolioNumber"},
    {"FollowupCategoryGroupXTab", "FollowupNumber"},
    {"FollowupCategoryXTab", "FollowupNumber"},
    {"FollowupRoomsXtab", "FK_RoomNumber"},
    {"GDPRApprove", "FK_NewsletterId"},
    {"GDPRApproveCustomerXTab", "FK_GDPRApproveId"},
    {"GDPRApproveCustomerXTab", "FK_UserIdNumberApprove"},
    {"GDPRApproveCustomerXTab", "FK_UserIdNumberReject"},
    {"GiftTokenCardXtab", "FK_GiftTokenId"},
    {"GiftTokenGiftTokenTypeXTab", "FK_GiftTokenTypeId"},
    {"GiftTokenProlongLog", "FK_UserIdNumber"},
    {"GiftTokenType", "FK_TemplateNumber"},
    {"GiftTokenType", "FK_TemplateNumberPrint"},
    {"GiftTokenType", "FK_CardTemplate,FK_TemplateNumber,FK_TemplateNumberPrint"},
    {"Products", "FK_GovermentWareTypeId"},
    {"Products", "PensionTypeNumber"},
    {"Products", "FK_ProductsOwnerProduct"},
    {"Products", "ProductSubtypeNumber"},
    {"Products", "ProductTypeNumber"},
    {"Products", "FKRateLevelId"},
    {"GuaranteeCancelPolicy", "FK_ProductNumber"},
    {"HotelSetupLog", "HotelSetupNumber"},
    {"HotelSetupLog", "LogNumber"},
    {"HotelSetupValueXTab", "HotelSetupNumber"},
    {"HotelSetupValueXTab", "FK_ValueNumber"},
    {"ImageXTab", "FKImageId"},
    {"ReceiptFiscal", "FkInvoice"},
    {"InvoiceAutoSetting", "FK_RecurringPattern"},
    {"InvoiceTransactionXTab", "FkTransaction"},
    {"TransactionKitchenStatementXTab", "KitchenStatementNumber"},
    {"LocationCustomerXTab", "FKLocationID"},
    {"LockedCustomers", "FK_UserIdNumber"},
    {"LogOrvanta", "UserIdNumber"},
    {"PersonnelCardXTab", "LogNumberCreate"},
    {"PersonnelCardXTab", "LogNumberDelete"},
    {"PersonnelCardXTab", "UserIDNumber"},
    {"ReservationCardXTab", "LogNumberCreate"},
    {"ReservationCardXTab", "LogNumberDelete"},
    {"ReservationCardXTab", "ReferenceNumber,GuestNumber"},
    {"MenuWareXtab", "WareNumber"},
    {"NoteContents", "PageNumber"},
    {"OnlineBookTypeHallXTab", "OnlineBookTypeNumber"},
    {"OnlineBookTypeXTab", "OnlineBookTypeNumber"},
    {"OnlineBookTypeProductXTab", "ProductNumber"},
    {"OnlineBookTypeWareXTab", "WareNumber"},
    {"ReservationOnlinePaymentXtab", "FK_OnlinePaymentId"},
    {"ReservationOnlinePaymentXtab", "FK_ReferenceNumber,FK_GuestNumber"},
    {"OnlineRoomTypes", "RoomTypeNumber"},
    {"OnlineRoomTypesImagesXTab", "OnlineRoomTypeNumber"},
    {"OnlineRoomTypesTranslated", "OnlineRoomTypeNumber"},
    {"OrvantaExecuterLog", "FK_UserIDNumber"},
    {"OTAInvCountNotifLog", "FKRateLevelChannelId"},
    {"OTAInvCountNotifLog", "FKRoomTypeNumber"},
    {"OTAPostDelta", "FK_OTAPostMainId"},
    {"OTAAliases", "FK_RequestorID"},
    {"PacketItem_New", "PacketNumber"},
    {"PacketItem_New", "WareNumber"},
    {"ProductPricePacket", "FK_PacketNumber"},
    {"ProductPricePacket", "FK_ProductNumber"},
    {"PacketItem_NewDepartmentXTab", "PacketItemNumber"},
    {"PacketItem_NewRoomTypeXTab", "RoomTypeNumber"},
    {"PaperTraySetup", "PrinterNumber"},
    {"PersonalFollowUpXTab", "UserIDNumber"},
    {"PersonelDepartmentsXtab", "UserIDNumber"},
    {"PersonelHotelXTab", "FK_UserIdNumber"},
    {"PersonnelLogin", "FK_UserIdNumber"},
    {"PersonnelSignatureXtab", "FK_UserIDNumber"},
    {"RoomTypeDifferentialUpdateLog", "FK_UserIdNumber"},
    {"Titles", "UserIdNumber"},
    {"TransactionExternalRefXTab", "FK_UserId"},
    {"TransactionExternalRefXTab", "FK_TransactionNumber"},
    {"ProductTypes", "PointOfSaleNumber"},
    {"PosProductTypesXtab", "ProductTypeNumber"},
    {"PosProductTypesXtab", "YieldNumber,POS"},
    {"YieldPointOfSalesXtab", "YieldNumber,POS"},
    {"PrinterTypeTemplateXtab", "PrinterTypeNumber"},
    {"PrinterTypeTemplateXtab", "TemplateNumber"},
    {"ProductColorXTAB", "ProductNumber"},
    {"ProductDescription", "FK_ProductNumber"},
    {"ProductPOSXtab", "ProductNumber"},
    {"ProductPrice", "ProductNumber"},
    {"ProductPriceBase", "FK_ProductNumber"},
    {"ProductPriceItem", "FK_ProductPriceBaseId"},
    {"ProductProductChangeXtab", "FK_ProductNumber,FK_NewProductNumber,Weekday"},
    {"ProductRecurringPatternXtab", "FK_RecurringPatternID"},
    {"ProductsImagesXTab", "ProductNumber"},
    {"RoomTypeDifferentialItem", "FK_ProductNumber"},
    {"RoomTypeDifferentialItem", "FK_RoomTypeDifferentialId"},
    {"RoomTypeDifferentialItem", "FK_RoomTypeNumber"},
    {"TemplateProductXtab", "FK_ProductNumber"},
    {"TemplateProductXtab", "FK_PrintTemplateNumber"},
    {"TemplateProductXtab", "FK_CertNoTemplateNumber"},
    {"RateLevelChannelRateLevelXTab", "FKRateLevelId"},
    {"RateLevelRoomTypeXtab", "FKRateLevelId"},
    {"RateLevelRoomTypeXtab", "FKRoomTypeNumber"},
    {"RateLevelRoomTypeXTab_Hist", "FKRateLevelId"},
    {"RateLevelRoomTypeXTab_Hist", "FKRoomTypeNumber"},
    {"RateLevelChannelCustomerXTab", "FKRateLevelChannelId"},
    {"RateLevelInvRuleRateLevelChannelXtab", "FK_RateLevelInvRuleId"},
    {"RateLevelInvRuleRoomTypeXtab", "FK_RoomTypeNumber"},
    {"RateLevelRestrictionRateChannelXtab", "FKRateLevelRestrictionId"},
    {"RateLevelRoomTypeRestrictionXtab", "FKRateLevelRestrictionId"},
    {"RateLevelRoomTypeRestrictionXtab", "FKRateLevelRoomTypeXTabId"},
    {"RateLevelRoomTypeRestrictionXTab_Hist", "FKRateLevelRestrictionId"},
    {"RecurringPatternSpecified", "FK_RecurringPatternId"},
    {"RecurringRule", "FK_RecurringPatternId"},
    {"RecurringRule", "Id,Id"},
    {"WareLinkGroup", "FK_RecurringPatternId"},
    {"ReportAutomationLog", "FK_RecurringPatternSpecifiedId"},
    {"ReportAutomationLog", "FK_ReportAutomationId"},
    {"RecurringPatternWareCache", "WareNumber"},
    {"RecurringPatternWareXTab", "FK_WareNumber"},
    {"RecurringRuleRecurringRuleXTab", "FK_RecurringRuleId2"},
    {"ReportAutomation", "FK_ReportAutomationFTPSetting"},
    {"ReportAutomationCustomerXTab", "FK_ReportAutomationId"},
    {"ReservationAddressXTab", "ADDRESSNUMBER"},
    {"ReservationAddressXTab", "REFERENCENUMBER,GUESTNUMBER"},
    {"ReservationAttachmentXTab", "ReferenceNumber,GuestNumber"},
    {"ReservationCheckList", "ReferenceNumber"},
    {"ReservationMeetingXTab", "ReservationConfLineNumber"},
    {"ReservationMeetingXTab", "ReferenceNumber,GuestNumber"},
    {"ResvConfLineConfRmStatusXtab", "FK_ReservationConferenceLineNumber"},
    {"ReservationFollowUpXTab", "ReferenceNumber,GuestNumber"},
    {"ReservationNotes", "ReferenceNumber,GuestNumber"},
    {"ReservationRoomLineXTab", "LINENUMBER"},
    {"ReservationRoomLineXTab", "ReferenceNumber,GuestNumber"},
    {"ReservationSendLetter", "FK_ReferenceNumber,FK_GuestNumber"},
    {"ReservationSendLog", "FK_ReferenceNumber,FK_GuestNumber"},
    {"ReservationSendLog", "FK_TemplateNumber"},
    {"ReservationsExt", "FK_ReferenceNumber,FK_GuestNumber"},
    {"RoomAllocationProfileXTab", "RoomNumber"},
    {"RoomCleaningDate", "RoomNumber"},
    {"RoomMeterEXt", "FK_RoomNumber"},
    {"RoomRoomSubTypeXTab", "SubTypeNumber"},
    {"RoomsFacilityItemXTab", "FK_RoomNumber"},
    {"RoomXTab", "FK_RoomCollect"},
    {"RoomSubTypes", "SubtypeGroupNumber"},
    {"RoomTypeDifferentialPerDate", "FK_RoomTypeDifferentialId"},
    {"RoomTypeDifferentialPeriod", "FK_RoomTypeDifferentialId"},
    {"RoomTypeDifferentialProductsXTab", "FKRoomTypeDifferentialId"},
    {"RoomTypeDifferentialUpdateLogXTab", "FK_RTDifferentialUpdateLogId"},
    {"RoomTypeOverbooking", "FK_RoomTypeNumber"},
    {"RoomtypeRoomTypeXTAB", "SecondayRoomTypeNumber"},
    {"YieldRoomTypeXtab", "UpgradeRoomType"},
    {"YieldRoomTypeXtab", "YieldNumber"},
    {"RulesSetting", "FK_RuleId"},
    {"SeatingConferenceRoomTypesXtab", "FK_SeatingNumber"},
    {"SegmentPointOfSaleXTab", "SegmentNumber"},
    {"SegmentProductTypesXtab", "YieldNumber,Segment"},
    {"YieldSegmentXtab", "YieldNumber,Segment"},
    {"SMSImportFileContentLog", "FK_SMSImportFileLogId"},
    {"SMSImportFileContentLog", "FK_TransactionId"},
    {"SplitBillWaregroupXTab", "WaregroupNumber"},
    {"StockWareXTab", "StockNumber"},
    {"StockWareXTab", "WareNumber"},
    {"TurnOverGroups", "SummaryAccount"},
    {"TransactionDeleteNote", "FK_TransactionNumber"},
    {"TransactionOnlinePaymentXtab", "FK_TransactionNumber"},
    {"TransactionsRelation", "FK_TransactionNumber"},
    {"TransactionTransactionXtab", "FK_TransactionNumber1"},
    {"TransactionTransactionXtab", "FK_TransactionNumber2"},
    {"WareXTab", "FkWareRelation"},
    {"WareXTab", "FkWareMain"},
    {"WareAllotmentXTab", "FK_WareNumber"},
    {"WareCategoryDiscountXTab", "WareNumber"},
    {"WareDepartmentsXtab", "WareNumber"},
    {"WarePrinterXtab", "WareNumber"},
    {"WareGroupsDepartmentsXtab", "WareGroupNumber"},
    {"YieldColorXTAB", "YieldNumber"},
    {"YieldOnlineRoomTypesXTab", "YieldNumber"},
    {"YieldProductTypeXTab", "YieldNumber"},
};

// The columns the searches filter and order on, and the expressions they compare: the
// customer search compares the phone numbers without blanks and the member card in upper
// case, the login the staff's code in upper case.
const struct
{
    const char *table;
    // The name is written out because two entries can share a column and differ only in the
    // expression. CREATE INDEX IF NOT EXISTS compares names, not keys: when an expression changes
    // under the same name, a database that already has the index keeps the old key, and only a new
    // name brings the new one in. Two entries with the same name would leave the second uncreated
    // for the same reason.
    const char *name;
    // AddTo() looks for this column before it creates the index. It does not look inside the
    // expression, so an expression that named a second column would go unchecked.
    const char *column;
    // SQLite uses an index on an expression only where a query contains that same expression, so
    // the text here and the text in the searches have to change together.
    const char *expression; // the key, %1 standing for the quoted column; empty: the column itself
} SearchColumns[] = {
    {"Customer", "IX_Customer_LASTNAME", "LASTNAME", ""},
    {"Customer", "IX_Customer_FIRSTNAME", "FIRSTNAME", ""},
    {"Customer", "IX_Customer_PHONENUMBER", "PHONENUMBER", ""},
    {"Customer", "IX_Customer_CELLPHONENUMBER", "CELLPHONENUMBER", ""},
    {"Customer", "IX_Customer_PHONENUMBER_Digits", "PHONENUMBER", "replace(%1, ' ', '')"},
    {"Customer", "IX_Customer_CELLPHONENUMBER_Digits", "CELLPHONENUMBER", "replace(%1, ' ', '')"},
    {"Customer", "IX_Customer_MemberCardNumber", "MemberCardNumber", ""},
    {"Customer", "IX_Customer_MemberCardNumber_Upper", "MemberCardNumber", "upper(%1)"},
    {"Customer", "IX_Customer_COMPANYNUMBER", "COMPANYNUMBER", ""},
    {"MailAddresses", "IX_MailAddresses_MailAddress", "MailAddress", ""},
    {"CustomerEANS", "IX_CustomerEANS_EAN", "EAN", ""},
    {"Personel", "IX_Personel_UserIDCode", "UserIDCode", ""},
    {"Personel", "IX_Personel_UserIDCode_Upper", "UserIDCode", "upper(%1)"},
    {"Rooms", "IX_Rooms_CustomerNumber", "CustomerNumber", ""},
};

QString Literal(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Makes an SQL identifier by doubling each double quote: a"b becomes "a""b". Quoting also lets a
// name that is an SQL keyword or holds unusual characters stand in a statement. The parameter is
// taken by value because replace() changes the string in place.
QString Quoted(QString name)
{
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Puts the foreign keys first and the search columns after them, each in the order written above.
// AddMissing() works through the tables in this order. Duplicates are not filtered here.
std::vector<SqliteIndexes::Index> MakeList()
{
    std::vector<SqliteIndexes::Index> list;
    for (const auto &entry : ForeignKeys) {
        SqliteIndexes::Index index;
        index.table = QString::fromLatin1(entry.table);
        index.columns = QString::fromLatin1(entry.columns).split(u',');
        // {"Folios", "ReferenceNumber,GuestNumber"} gives IX_Folios_ReferenceNumber_GuestNumber.
        // As the name holds the table and all columns, a changed column list yields a new name, so
        // existing databases get the new index as well; the index under the old name stays, since
        // nothing here drops indexes.
        index.name = QStringLiteral("IX_") + index.table + u'_' + index.columns.join(u'_');
        // Each column is quoted on its own, giving "ReferenceNumber", "GuestNumber" as the key.
        // Quoting the joined text would turn it into one name that contains a comma.
        QStringList quoted;
        for (const QString &column : std::as_const(index.columns))
            quoted << Quoted(column);
        index.key = quoted.join(QStringLiteral(", "));
        list.push_back(index);
    }
    for (const auto &entry : SearchColumns) {
        SqliteIndexes::Index index;
        index.table = QString::fromLatin1(entry.table);
        index.name = QString::fromLatin1(entry.name);
        index.columns = QStringList{QString::fromLatin1(entry.column)};
        const QString column = Quoted(index.columns.front());
        // An expression has no collation of its own: it takes the one its comparisons use.
        index.key = *entry.expression ? QString::fromLatin1(entry.expression).arg(column) + QStringLiteral(" COLLATE ")
                                            + EmbeddedDatabase::CollationName
                                      : column;
        list.push_back(index);
    }
    return list;
}

// Copies the value, because SQLite's pointer is valid only until the next step or the finalize of
// the statement. The length comes from SQLite rather than from a terminating zero. An SQL NULL has
// a null pointer and length 0 and comes out as an empty string, so callers cannot tell the two
// apart.
QString Text(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// The rows of a query of text columns; false when it fails.
bool Rows(sqlite3 *db, const QString &sql, QList<QStringList> &rows)
{
    // Rows are appended and the list is not cleared first, so a caller that reuses a list empties
    // it beforehand. When a step fails midway, the rows read up to then stay in the list, and it
    // is the return value that says whether they are complete.
    sqlite3_stmt *statement = nullptr;
    // The UTF-8 buffer is a temporary that lives until the end of this call, which is long enough
    // because SQLite does not need the text afterwards. On an error SQLite sets the statement to
    // null, so there is nothing to finalize on this early return.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            row << Text(statement, c);
        rows << row;
    }
    // The statement is finalized after success and failure alike; left open, it could hold a read
    // lock and get in the way of a later COMMIT. The loop's own result code decides the return
    // value: SQLITE_DONE means that all rows were read, any other code that the query broke off.
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

// Returns SQLite's result code and drops result rows and the error message, so callers here decide
// by the code alone. It suits statements without results, such as CREATE INDEX, BEGIN and COMMIT.
int Exec(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

} // namespace

namespace SqliteIndexes {

const std::vector<Index> &All()
{
    // The list is built on the first call and kept until the program ends, so the returned
    // reference stays valid. C++ guarantees that concurrent first calls build it once; after that
    // it is only read.
    static const std::vector<Index> list = MakeList();
    return list;
}

// Returns copies in list order, and an empty vector for a table without entries. The comparison
// ignores case, so "rooms" finds the entries of "Rooms".
std::vector<Index> Of(QStringView table)
{
    std::vector<Index> indexes;
    for (const Index &index : All())
        if (index.table.compare(table, Qt::CaseInsensitive) == 0)
            indexes.push_back(index);
    return indexes;
}

// Creates the table's listed indexes one after another and stops at the first error, returning its
// SQLite code. Indexes made before the error remain unless the caller rolls back, as AddMissing()
// does. SQLITE_OK does not mean that all listed indexes exist, since those with an absent column
// are passed over.
int AddTo(sqlite3 *db, const QString &schema, const QString &table)
{
    const std::vector<Index> listed = Of(table);
    // Tables without entries are done here, before any query runs.
    if (listed.empty())
        return SQLITE_OK;
    QList<QStringList> rows;
    if (!Rows(db, QStringLiteral("SELECT name FROM pragma_table_info(%1, %2)").arg(Literal(table), Literal(schema)), rows))
        return sqlite3_errcode(db);
    // Names are stored in lower case and looked up in lower case below, because the database may
    // spell a column differently from the list.
    QSet<QString> columns;
    for (const QStringList &row : std::as_const(rows))
        columns.insert(row.front().toLower());
    for (const Index &index : listed) {
        // Every column of the key has to exist. Without this test, one absent column would fail
        // the statement and keep the remaining indexes from being created, or, where SQLite
        // accepts double-quoted text as a string, the absent name would be indexed as a constant.
        const bool complete = std::all_of(index.columns.begin(), index.columns.end(),
                                          [&](const QString &column) { return columns.contains(column.toLower()); });
        if (!complete)
            continue;
        // For table Rooms in main this gives CREATE INDEX IF NOT EXISTS "main"."IX_Rooms_Sector"
        // ON "Rooms" ("Sector"). The schema stands before the index name because SQLite allows
        // none after ON; it looks for the table in the index's schema. All four values are filled
        // in by one arg() call, so a percent sign followed by a digit inside a name is not taken
        // for a further placeholder.
        const int rc = Exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4)")
                                    .arg(Quoted(schema), Quoted(index.name), Quoted(table), index.key));
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Reads only the head of the statement, from left to right, with one position shared by the small
// readers below. An empty result means that the text creates no table of interest: another kind of
// statement, a temporary table or a name that cannot be read. CREATE TABLE IF NOT EXISTS
// main."Rooms" (... returns Rooms and sets the schema to main.
QString CreatedTable(QStringView sql, QString *schema)
{
    // The driver's own text: words and names separated by blanks, names quoted or plain.
    qsizetype at = 0;
    const auto blanks = [&] {
        while (at < sql.size() && sql[at].isSpace())
            ++at;
    };
    // Consumes the expected keyword in any case, or returns false with only the blanks before it
    // consumed. Near the end of the text mid() returns a shorter piece, which then fails the
    // comparison, so no separate length check is needed.
    const auto word = [&](QStringView expected) {
        blanks();
        if (sql.mid(at, expected.size()).compare(expected, Qt::CaseInsensitive) != 0)
            return false;
        // The keyword must end here: in CREATE TABLES the first five letters of the second word
        // match TABLE, but the S that follows rejects it.
        const qsizetype end = at + expected.size();
        if (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == u'_'))
            return false;
        at = end;
        return true;
    };
    // Reads one name and leaves the position just behind it. An empty string means that there is
    // no name at this place or that its closing quote is absent.
    const auto name = [&]() -> QString {
        blanks();
        if (at >= sql.size())
            return {};
        const QChar open = sql[at];
        if (open == u'"' || open == u'[' || open == u'`') {
            // A bracketed name closes with a different character than it opens with; double quotes
            // and backticks close with themselves.
            const QChar close = open == u'[' ? QChar(u']') : open;
            QString text;
            for (++at; at < sql.size(); ++at) {
                // A doubled closing quote stands for one such character in the name, so "a""b"
                // reads as a"b, and the second quote is skipped. Brackets have no such escape in
                // SQLite, so the first ] ends the name.
                if (sql[at] == close && at + 1 < sql.size() && sql[at + 1] == close && close != u']') {
                    text += close;
                    ++at;
                } else if (sql[at] == close) {
                    ++at;
                    return text;
                } else {
                    text += sql[at];
                }
            }
            return {};
        }
        // A plain name runs up to the first character that is not a letter, digit, underscore or
        // dollar sign. It therefore stops at the dot behind a schema or at the opening
        // parenthesis, and is empty when such a character comes first.
        const qsizetype begin = at;
        while (at < sql.size() && (sql[at].isLetterOrNumber() || sql[at] == u'_' || sql[at] == u'$'))
            ++at;
        return sql.mid(begin, at - begin).toString();
    };
    // CREATE must be followed directly by TABLE, so CREATE INDEX, CREATE VIEW and also CREATE TEMP
    // TABLE end here with an empty result.
    if (!word(u"CREATE") || !word(u"TABLE"))
        return {};
    // The IF NOT EXISTS test may consume one or two words before it fails. Going back to this
    // position keeps them for name(): in CREATE TABLE If (... the word If matches the keyword, NOT
    // does not, and If is then read as the table's name.
    const qsizetype afterTable = at;
    if (!(word(u"IF") && word(u"NOT") && word(u"EXISTS")))
        at = afterTable;
    QString first = name();
    if (first.isEmpty())
        return {};
    // Whether the first name was a schema or the table shows only at the next character. With a
    // dot it moves to owner and the table name is read after it; without one the table belongs to
    // main, where SQLite creates unqualified tables. Blanks around the dot are accepted.
    blanks();
    QString owner = QStringLiteral("main");
    if (at < sql.size() && sql[at] == u'.') {
        ++at;
        owner = first;
        first = name();
        if (first.isEmpty())
            return {};
    }
    // This catches temporary tables written as temp.name; the form with the TEMP keyword has
    // already been turned away above.
    if (owner.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        return {};
    // The schema is written only on success, so after an empty result the caller's string still
    // has its former value. Callers that don't need it may pass null.
    if (schema)
        *schema = owner;
    return first;
}

// Returns how many index names are new afterwards. It returns 0 both when nothing was absent and
// when a step before or during the transaction failed, so callers cannot tell these apart. It must
// run outside a transaction, because SQLite refuses a BEGIN inside another one and the function
// then returns 0 without adding anything.
int AddMissing(sqlite3 *db)
{
    // The tables and indexes of the main file and of the attached ones, by schema.
    QList<QStringList> databases;
    if (!Rows(db, QStringLiteral("SELECT name FROM pragma_database_list WHERE name <> 'temp'"), databases))
        return 0;
    // Each table name has one schema. When two databases contain the same table, the insert for
    // the later one replaces the earlier, and only that later table is compared and indexed.
    QHash<QString, QString> tables; // table (lower case) -> schema
    // The schema is part of the entry because index names are unique only within one database: the
    // same index may exist in main and be absent from an attached file.
    QSet<QString> indexes;          // schema.index (lower case)
    for (const QStringList &database : std::as_const(databases)) {
        QList<QStringList> rows;
        if (!Rows(db, QStringLiteral("SELECT type, name FROM %1.sqlite_master WHERE type IN ('table', 'index')")
                          .arg(Quoted(database.front())),
                  rows))
            return 0;
        for (const QStringList &row : std::as_const(rows)) {
            if (row[0] == u"table")
                tables.insert(row[1].toLower(), database.front());
            else
                indexes.insert((database.front() + u'.' + row[1]).toLower());
        }
    }
    QStringList missing; // the tables with a missing index, in the list's order
    // A listed table that no database contains is passed over. AddTo() handles all indexes of a
    // table at once, so a table with several absent indexes is noted once. A table that lacks an
    // indexed column is noted again on each run, as its index never comes into being; AddTo()
    // passes over it and the count stays unaffected.
    for (const Index &index : All()) {
        const auto table = tables.constFind(index.table.toLower());
        if (table != tables.constEnd() && !indexes.contains((table.value() + u'.' + index.name).toLower())
            && !missing.contains(index.table))
            missing << index.table;
    }
    // A complete database is left after reading only, without taking the write lock.
    if (missing.isEmpty())
        return 0;
    // IMMEDIATE takes the write lock at once, so a database locked by another connection shows
    // here and not halfway through the work. The comparison above ran before the lock; should
    // another connection have added an index in between, IF NOT EXISTS lets AddTo() pass over it.
    if (Exec(db, QStringLiteral("BEGIN IMMEDIATE")) != SQLITE_OK)
        return 0;
    for (const QString &table : std::as_const(missing)) {
        // One failing index undoes those of all tables in this run, so the next run starts from
        // the same state.
        if (AddTo(db, tables.value(table.toLower()), table) != SQLITE_OK) {
            Exec(db, QStringLiteral("ROLLBACK"));
            return 0;
        }
    }
    // A COMMIT that fails, for instance because another connection is still reading, can leave the
    // transaction open. The rollback ends it, so the connection is not left inside a transaction
    // with the lock held.
    if (Exec(db, QStringLiteral("COMMIT")) != SQLITE_OK) {
        Exec(db, QStringLiteral("ROLLBACK"));
        return 0;
    }
    // The catalogue is read again because AddTo() does not report how many indexes it made or
    // passed over. If main had IX_Rooms_Sector before and now also has IX_Rooms_FK_AddressId, only
    // the second is absent from the earlier set and the count is 1.
    QList<QStringList> after;
    int created = 0;
    for (const QStringList &database : std::as_const(databases)) {
        // Rows() appends, so without this the names of the previous database would be counted
        // again under the next schema. A database whose query fails adds nothing to the count,
        // though its indexes are already committed.
        after.clear();
        if (Rows(db, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'index'").arg(Quoted(database.front())), after))
            for (const QStringList &row : std::as_const(after))
                created += indexes.contains((database.front() + u'.' + row.front()).toLower()) ? 0 : 1;
    }
    return created;
}

} // namespace SqliteIndexes
