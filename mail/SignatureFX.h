#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseSignatureFX.h"

#include <QString>

#include <cstdint>
#include <optional>

// The mail signatures (table Signature): a text in a body format (the values of hsMAPIFormat)
// for a mail type (the ordinal of TMailType), with a title shown in lists. Users reach them
// through PersonnelSignatureXtab.
class TSignatureFX : public TBaseSignatureFX
{
    ORVANTA_CLASS(TSignatureFX)
public:
    // The size of SignatureTitle.
    static constexpr int TitleLength = 100;

    explicit TSignatureFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Inserts a signature in AState and answers its new id.
    static int32_t AddSignature(TXState AState, int32_t AFormat, int32_t AType, const QString &ATitle,
                                const QString &AValue);
    // Inserts a copy of the signature ASignatureID (text, format and type) titled "Copy of "
    // and its title, cut to the column's size, and answers the copy's id. Raises when there is
    // no such signature.
    static int32_t CopySignature(TXState AState, int32_t ASignatureID);
    // Replaces the text of the signature ASignatureID.
    static void UpdateSignature(TXState AState, int32_t ASignatureID, const QString &AValue);
    // Replaces text, type and title of the signature ASignatureID; its format stays.
    static void UpdateSignature(TXState AState, int32_t ASignatureID, int32_t AType, const QString &ATitle,
                                const QString &AValue);
    static void RemoveSignature(TXState AState, int32_t ASignatureID);

    // Every column of the signatures linked to AUserIDNumber whose SignatureTextType is
    // ASignatureType (a body format).
    void SelectForSignatureList(int32_t AUserIDNumber, int32_t ASignatureType);
    // AColumns of the signatures linked to AUserIDNumber in the body format AFormat, of the
    // mail type AMailType when one is given.
    void SelectForUserSignatures(const QString &AColumns, int32_t AUserIDNumber, int32_t AFormat,
                                 std::optional<int32_t> AMailType = std::nullopt);
    // The first of AColumns of the user's signatures in the format, by ascending mail type.
    void SelectForFirstSignature(const QString &AColumns, int32_t AUserIDNumber, int32_t AFormat);

private:
    void SelectUserSignatures(const QString &AProcName, const QString &ASelect, int32_t AUserIDNumber,
                              int32_t AFormat, std::optional<int32_t> AMailType);
};
