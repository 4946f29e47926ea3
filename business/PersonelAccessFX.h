#pragma once

#include "business/BusinessObject.h"
#include "business/CustomerTL.h"
#include "business/base/BasePersonelAccessFX.h"
#include "business/base/BasePersonelDepartmentsXtabFX.h"

#include "framework/SystemKL.h"

#include <QString>

#include <cstdint>

// A user's access level to a function of a program part, as stored in PersonelAccess.Access.
enum class TAccessLevel { alReadOnly, alReadWrite, alNoAccess };

// The launcher's own functions: the function numbers of the program part ppKestrane.
enum class TKestraneAreaFunctions {
    afExecBooking,
    afExecCashier,
    afExecMarketing,
    afExecManagement,
    afExecHotelSetUp,
    afExecReports,
    afExecNightAudit,
    afExecNewVersion,
    afExecDummy,
};

// A staff member's rights (table PersonelAccess): one row per user, program part (AreaNumber,
// a TProgramPart ordinal) and function of that part (AreaFunctionNumber), with its access
// level. A user without a row for a function, or with a null Access, has read-write access:
// a right is only restricted by a stored row, as the suite's other programs read the table.
//
// The login service loads the rights of the user who logs in into the shared instance
// (Shared, LoadAccessForUser) and asks it (HasAccess).
class TPersonelAccessFX : public TBasePersonelAccessFX
{
    ORVANTA_CLASS(TPersonelAccessFX)
public:
    // The name of the shared instance under the nexus.
    static inline const QString SharedName = QStringLiteral("TPersonelAccessFX_Shared");

    // On AState, or on the default state when none is given; holds no user's rights (-1).
    explicit TPersonelAccessFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The nexus-owned shared instance "TPersonelAccessFX_Shared", created on first use and
    // not opened. Callers never free it.
    static TPersonelAccessFX *Shared();

    // The user whose rights the instance holds (-1: none loaded).
    int32_t UserIDNumber() const { return FUserIDNumber; }

    // Loads every rights row of the user into the client data set, on the current default
    // state. Loading the user it holds already, while its client is open, only moves to the
    // first row.
    void LoadAccessForUser(int32_t AUserIDNumber);
    // The user's access to the function of the program part: the row's Access, read-write
    // when there is no row or Access is null. Raises Exception "TPersonelAccessFX.HasAccess:
    // No Access data is loaded for UserIDNumber; <user>!\r\nDataset is closed!" while the
    // client is closed.
    TAccessLevel HasAccess(int32_t AAreaFunctionNumber, TProgramPart AAreaNumber);
    // The same for the program part of a launcher area (KestraneAreaToProgramPart).
    TAccessLevel HasAccess(int32_t AAreaFunctionNumber, TKestraneAreaFunctions AAreaNumber);

    // The program part whose rights a launcher area asks: afExecNewVersion ppWebUpdate,
    // afExecDummy ppAll, the others their program.
    static TProgramPart KestraneAreaToProgramPart(TKestraneAreaFunctions AArea);
    // The launcher area of a program part; afExecDummy for a part without one.
    static TKestraneAreaFunctions ProgramPartToKestraneArea(TProgramPart AArea);

    // The right of the user loaded into the shared instance to the customer form of a kind
    // of customer: HasAccess in ppMarketing of function ctContactPerson 1, ctCompany 2,
    // ctCompanyCorp 3, ctAgency 4, ctAgencyCorp 5, ctAgent 6, ctSalesChannel 7, any other
    // kind 0 (the guest). Raises HasAccess' error when no user's rights are loaded.
    static TAccessLevel CheckAccessCustomerForm(TChosenType aGuestType);

    // The caption of a function of a program part; empty for a part without captions or a
    // number beyond its table.
    static QString GetAreaFunctionName(int32_t AAreaFunctionNumber, TProgramPart AAreaNumber);

    // Replaces the rights of user AId, in AState, by a copy of the rights of one active hotel
    // user (user type 7) linked to a department of the hotel whose customer number is
    // AHotelId. Without such a user the user is left without rows: full access. False, and
    // nothing done, when AId or AHotelId is 0 or less. Committing is the caller's task.
    static bool CopyDefault(TXState AState, int32_t AId, int32_t AHotelId);

    // The highest function number of the user's rights in the program part (MaxAreaNumber).
    void SelectMaxAreaFunctionNumber(int32_t AAreaNumber, int32_t AUserID);

private:
    int32_t FUserIDNumber = -1;
};

// The departments a staff member belongs to (table PersonelDepartmentsXtab), which decide
// the departments and hotels the user may log in to. Add and Remove need a writeable state
// from TXState::Get; the caller commits.
class TPersonelDepartmentsXtabFX : public TBasePersonelDepartmentsXtabFX
{
    ORVANTA_CLASS(TPersonelDepartmentsXtabFX)
public:
    explicit TPersonelDepartmentsXtabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Whether the link exists, read in AState.
    static bool Exists(TXState AState, int32_t AUserIDNumber, int32_t APK_Department);
    // Links the user to the department; nothing when the link exists.
    static void Add(TXState AState, int32_t AUserIDNumber, int32_t APK_Department);
    // Deletes the link; a missing link deletes nothing.
    static void Remove(TXState AState, int32_t AUserIDNumber, int32_t APK_Department);
    // Whether the link exists, read on the default state.
    static bool DepartmentBelongsToUser(int32_t APK_DepartmentNumber, int32_t APK_UserIDNumber);
    // The DepartmentNumber of every department of the user that is not deleted, joined
    // without separator, in the server's order; false (and empty) when there is none.
    static bool GetDepartmentNumbers(int32_t AUserIDNumber, QString &DepartmentNumbers);
    // The hotel numbers of the user's departments, joined with ","; with IsQuorvaneMaster
    // (the service login) those of every staff member. Empty when there are none.
    static QString GetHotelNumbersFromUserIDNumber(int32_t AUserIDNumber, bool IsQuorvaneMaster);
};
