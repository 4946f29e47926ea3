#pragma once

#include "framework/BaseX.h"
#include "framework/BaseMX.h"
#include "mail/MailTL.h"

#include <QString>

#include <cstdint>
#include <memory>

class TClientDataSet;

// Which signatures a staff member may use, per body format (the values of hsMAPIFormat) and
// mail type. The operations that take a state leave the commit to the caller; the two that
// work for all users take a state of their own and commit at their end (rolled back when an
// exception leaves them). Main thread.
class TPersonnelSignatureMX : public TBaseMX
{
    ORVANTA_CLASS(TPersonnelSignatureMX)
public:
    using TBaseMX::TBaseMX;

    // A new signature linked to the user.
    static void AddSignature(TXState AState, int32_t AUserIDNumber, int32_t AFormat, int32_t AType,
                             const QString &ATitle, const QString &AValue);
    // ASignatureID 0 or less: as AddSignature; otherwise updates text, type and title of that
    // signature, whose format stays.
    static void SetSignature(TXState AState, int32_t ASignatureID, int32_t AUserIDNumber, int32_t AFormat,
                             int32_t AType, const QString &ATitle, const QString &AValue);
    // Removes the user's link, and the signature when no user is linked to it any more.
    static void DeleteSignature(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID);
    // Removes every link of the signature and the signature.
    static void DeleteSignatureFromAllUsers(TXState AState, int32_t ASignatureID);
    // True when no user is linked to the signature.
    static bool CanDeleteSignature(int32_t ASignatureID);
    static bool SignatureHasMultipleUsers(TXState AState, int32_t ASignatureID);
    // Links the signature to every staff member of user type 1 not linked yet.
    static void AssignSignatureToAllUsers(int32_t ASignatureID);
    // Gives every staff member of user type 1 other than AUserIDNumber a copy of the
    // signature of their own, titled "Copy of " and the title.
    static void CopySignatureToAllUserIndividually(int32_t ASignatureID, int32_t AUserIDNumber);

    // The text of the user's first signature in the format ("" when there is none), read in
    // AState or the default state.
    static QString GetSignature(TXState AState, int32_t AUserIDNumber, int32_t AFormat);
    static QString GetSignature(int32_t AUserIDNumber, int32_t AFormat);
    // The user's signature in the format for the mail type; when that is empty, the first of
    // the user's signatures in the format by ascending mail type.
    static QString GetSignature(int32_t AUserIDNumber, int32_t AFormat, TMailType AMailType);
    // The id of that signature, with the same fall-back when the id is 0 or less; 0 when the
    // user has none.
    static int32_t GetSignatureID(int32_t AUserIDNumber, int32_t AFormat, TMailType AMailType);
    static QString GetSignatureWithID(int32_t ASignatureID);
    // The user has more than one signature in the format.
    static bool HasMultipleSignatures(int32_t AUserIDNumber, int32_t AFormat);
    // A new data set, owned by the caller, with the fields SignatureID, SignatureType and
    // SignatureTitle (a string of 255) and one row per signature of the user in the format.
    static std::unique_ptr<TClientDataSet> GetSignaturesDataset(int32_t AUserIDNumber, int32_t AFormat);
};
