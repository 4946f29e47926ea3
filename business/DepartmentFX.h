#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseDepartmentsFX.h"

#include "framework/FolioTypes.h"

#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>

// The departments of the hotels (table Departments): the units staff log in to, whose flags
// switch features for everybody logged in there. A department number is one character of the
// alphabet DepartmentStr and names a department only together with its hotel; a department
// without a hotel belongs to every hotel.
//
// The properties read the current row of the open result; a column the selection did not
// fetch reads as the default given. Main thread only.
class TDepartmentFX : public TBaseDepartmentsFX
{
    ORVANTA_CLASS(TDepartmentFX)
public:
    // On AState, or on the default state when none is given; no second cursor yet and an
    // empty All.
    explicit TDepartmentFX(TComponent *AOwner = nullptr, TXState AState = {});
    // Frees the second cursor before the query.
    ~TDepartmentFX() override;

    // --- class functions ----------------------------------------------------------------------
    // The departments not deleted, opened once ("TDepartmentFX_Shared").
    static TDepartmentFX *Shared();
    // Every department ("TDepartmentFX_SharedInclDisabled").
    static TDepartmentFX *SharedInclDisabled();
    // "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ".
    static QString DepartmentStr();
    // The alphabet characters at the positions of the comma-separated list; empty items and
    // positions outside 1 to 35 are skipped.
    static QString DepartmentStrList(const QString &APK_Departments);
    // In Shared: the department of that number and hotel (a negative hotel: the first of
    // that number); 0 when none.
    static int32_t DepartmentNumberToPK_Department(const QString &ADepartmentNumber, int32_t AHotelNumber);
    // In Shared: the number of that key (and hotel, when it is 0 or more); empty when none.
    static QString PK_DepartmentToDepartmentNumber(int32_t APK_Department, int32_t AHotelNumber);
    // True when the department is the hotel's or has no hotel.
    static bool IsDepartmentInHotel(const QString &ADepartmentNumber, int32_t AHotelNumber);
    // The keys of the department characters, joined with ","; an empty item for a character
    // without a department.
    static QString PKDepartmentStrList(const QString &ADepartments);
    // The same per hotel of the comma-separated list (outer) and character (inner).
    static QString PKDepartmentStrList(const QString &ADepartments, const QString &AHotelCSV);
    // The first active auto-charge department of the hotel (-1: of any hotel, and AHotelNumber
    // is set to its hotel); -1 when none.
    static int32_t GetDefaultAutoChargeDepartment(int32_t &AHotelNumber);
    // One character; in AValidDepartments when that is not empty, else in the alphabet.
    static bool Validate(const QString &AValue, const QString &AValidDepartments);
    // Both upper-cased; -1 for an empty text, else the status of the last character (0 kept,
    // 1 not valid, 2 not in the valid list); Departments keeps the valid characters.
    static int32_t ValidateStr(QString &Departments, const QString &AValidDepartments);

    // --- named selections (take effect at the next Open) ---------------------------------------
    void SelectOnlyActive();
    void SelectLoginDepartments();
    void SelectForHotel(const QString &AHotelNumberCSV);
    // With the hotel's name and customer number, and a Boolean column Checked (false). A list
    // (also "-1") orders by hotel and department number, no list by department number; "-1"
    // and "" take every hotel.
    void SelectWithHotels(const QString &AHotelNumberList, bool AOnlyActive);
    // SelectWithHotels, only departments an ordinary user (type 1) belongs to.
    void Select4Kestrane(const QString &AhotelNumberList, bool AOnlyActive);
    void SelectWithChecked(const QString &AHotelCSV);
    void SelectEdit();
    void SelectLast();
    void SelectUserRelated(int32_t AUserNumber);
    void SelectWithUserIdNumber(int32_t APK_UserIdNumber);
    void SelectWithWareDepartments(int32_t AWareNumber);
    void OrderByDepartmentNumber(bool Value);
    void ClearWhereSQL();

    // --- on the open result -----------------------------------------------------------------
    // In the query itself, without regard to case.
    bool FindName(const QString &Value);
    // In the client data set.
    bool FindDepartmentNumber(QChar Value);
    bool FindPKDepartmentNumber(int32_t Value);
    // False when the client data set does not exist or is closed.
    bool FindByHotel(int32_t AHotelNumber, int32_t APkDepartment);
    // Opens with the number as criterion; the key of the first row; closes again.
    bool GetPK_Department(QChar ADepartmentNumber, int32_t &APK_Department);
    // In Shared; character 0 when none.
    static QChar DepartmentNumberById(int32_t ADepartmentId);
    // Null when the active data set is closed or has no such row.
    Variant GetFieldValue(int32_t ADepartmentId, const QString &AFieldName);
    // The department numbers of every row.
    QString GetDepartmentList();
    bool GetDefaultPayment(int32_t &ADefaultPayment);
    bool GetDefaultPaymentById(int32_t ADepartmentId, int32_t &ADefaultPayment);
    bool QuickLogin(bool IsTablet);
    bool QuickUserChange(bool IsTablet);
    bool QuickUserChangeKestrane(bool IsTablet);

    // --- numbering ------------------------------------------------------------------------------
    // The number after the hotel's highest (in the client data set's order); "1" for a hotel
    // without departments, character 0 after "Z", "0" after a character outside the alphabet.
    QChar GetNextValid(int32_t LastHotelNumber);
    // The rows of the second cursor whose column equals the value (the filter stays set).
    int32_t MatchCount(const QString &FieldName, int32_t KeyValue);
    // Numbers the departments of each hotel of the data set 1, 2, 3 ... in SortNumber,
    // pending in the client data set.
    void RefreshOrder(TDataSet &SharedHotelsDataset);

    // --- properties -----------------------------------------------------------------------------
    // The department numbers of every row, upper-cased, computed once.
    QString All();
    int32_t BarPaymentWidth();
    bool BarWareColorBg();
    int32_t BarWareWidth();
    TFolioTypeSet BillPrintCorrOnlyTypeSet();
    // The second cursor over the client data set's rows.
    TClientDataSet *Clone();
    QChar DepartmentNumber();
    void SetDepartmentNumber(QChar Value);
    bool EnterGuestCountAtCheckin();
    bool ForceUponOperator();
    // The hotels every open is restricted to (comma-separated integers); empty for all.
    const QString &HotelNumbers() const { return FHotelNumbers; }
    void SetHotelNumbers(const QString &Value) { FHotelNumbers = Value; }
    bool LoginByPin();
    bool OneClickPosting();
    int32_t TransferWareID();

protected:
    // At an open, restricts to HotelNumbers: the line replaces the one of the previous open.
    void SetActive(bool Value) override;

private:
    TField *FindColumn(const QString &AFieldName);

    std::unique_ptr<TClientDataSet> FClone;
    QString FAll;
    QString FHotelNumbers;
    // The condition line the last open added for HotelNumbers.
    QString FHotelNumbersLine;
};
