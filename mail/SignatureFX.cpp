/*
 * Writes and reads mail signatures through the business object's edit modes and its SELECT text.
 * The static methods each work on a temporary instance in the caller's AState: they choose the
 * mode, set the properties and run the statement with ExecSQL. The Select methods only build the
 * SQL of this object, all through SelectUserSignatures; opening it is left to the caller.
 */
#include "mail/SignatureFX.h"

#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"

TSignatureFX::TSignatureFX(TComponent *AOwner, TXState AState) : TBaseSignatureFX(AOwner, AState, StaticClassName())
{
}

int32_t TSignatureFX::AddSignature(TXState AState, int32_t AFormat, int32_t AType, const QString &ATitle,
                                   const QString &AValue)
{
    TTemporaryInstance<TSignatureFX> insert(AState);
    // The insert mode is entered before the properties are set, and the identity is asked for only
    // after ExecSQL has run the insert.
    insert->Insert();
    insert->Properties()->SetSignature(AValue);
    insert->Properties()->SetSignatureTextType(AFormat);
    insert->Properties()->SetSignatureType(AType);
    insert->Properties()->SetSignatureTitle(ATitle);
    insert->ExecSQL(false, true);
    int32_t id = 0;
    insert->GetIdentity(id, false);
    return id;
}

int32_t TSignatureFX::CopySignature(TXState AState, int32_t ASignatureID)
{
    TTemporaryInstance<TSignatureFX> source(AState);
    source->Properties()->SetSignatureID(ASignatureID);
    source->Open();
    // An ID without a row must stop here, or the copy would be made from the properties of no
    // record.
    if (source->ActiveDataset()->IsEmpty())
        throw EOrvantaException(QStringLiteral("Signature: there is no signature with ID %1.").arg(ASignatureID));
    // Longer than the column, the insert would fail.
    const QString title = (QStringLiteral("Copy of ") + source->Properties()->SignatureTitle()).left(TitleLength);
    // The prefix takes 8 of the 100 characters, so a title longer than 92 loses its end: one of 95
    // loses its last 3. This method adds no PersonnelSignatureXtab row for the copy, and the
    // Select methods find only linked signatures.
    return AddSignature(AState, source->Properties()->SignatureTextType(), source->Properties()->SignatureType(),
                        title, source->Properties()->Signature());
}

void TSignatureFX::UpdateSignature(TXState AState, int32_t ASignatureID, const QString &AValue)
{
    TTemporaryInstance<TSignatureFX> update(AState);
    // The ID is set before Edit and the new text after it: the first says which row is meant, the
    // second what changes.
    update->Properties()->SetSignatureID(ASignatureID);
    update->Edit();
    update->Properties()->SetSignature(AValue);
    update->ExecSQL(false, true);
}

void TSignatureFX::UpdateSignature(TXState AState, int32_t ASignatureID, int32_t AType, const QString &ATitle,
                                   const QString &AValue)
{
    // The format is left unset on purpose of the contract: a caller that changes the body format
    // has to do so elsewhere.
    TTemporaryInstance<TSignatureFX> update(AState);
    update->Properties()->SetSignatureID(ASignatureID);
    update->Edit();
    update->Properties()->SetSignature(AValue);
    update->Properties()->SetSignatureType(AType);
    update->Properties()->SetSignatureTitle(ATitle);
    update->ExecSQL(false, true);
}

void TSignatureFX::RemoveSignature(TXState AState, int32_t ASignatureID)
{
    TTemporaryInstance<TSignatureFX> remove(AState);
    remove->Properties()->SetSignatureID(ASignatureID);
    remove->Delete();
    remove->ExecSQL(false, true);
}

void TSignatureFX::SelectForSignatureList(int32_t AUserIDNumber, int32_t ASignatureType)
{
    // Despite its name, ASignatureType goes in as AFormat and so filters SignatureTextType, not
    // SignatureType.
    SelectForUserSignatures(QStringLiteral("Signature.*"), AUserIDNumber, ASignatureType);
}

void TSignatureFX::SelectForUserSignatures(const QString &AColumns, int32_t AUserIDNumber, int32_t AFormat,
                                           std::optional<int32_t> AMailType)
{
    SelectUserSignatures(QStringLiteral("SelectForUserSignatures"), QStringLiteral("SELECT ") + AColumns,
                         AUserIDNumber, AFormat, AMailType);
}

void TSignatureFX::SelectForFirstSignature(const QString &AColumns, int32_t AUserIDNumber, int32_t AFormat)
{
    SelectUserSignatures(QStringLiteral("SelectForFirstSignature"), QStringLiteral("SELECT TOP 1 ") + AColumns,
                         AUserIDNumber, AFormat, std::nullopt);
    // The clause has to come last, after the WHERE lines. TOP 1 without it could return any of the
    // rows; between two signatures of the same type the choice stays open.
    SelectSQL().Add(QStringLiteral("ORDER BY Signature.SignatureType ASC"));
}

void TSignatureFX::SelectUserSignatures(const QString &AProcName, const QString &ASelect, int32_t AUserIDNumber,
                                        int32_t AFormat, std::optional<int32_t> AMailType)
{
    // Drops the SQL of an earlier Select call, so one object can be used for several selects in
    // turn.
    ClearSQL(false);
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Add(*this, AProcName, ASelect);
    sql.Add(QStringLiteral("FROM Signature (NOLOCK)"));
    // The inner join leaves out signatures without a link to the user. NOLOCK reads without
    // waiting for writers, so rows not yet committed can show up.
    sql.Add(QStringLiteral(
        "INNER JOIN PersonnelSignatureXtab (NOLOCK) ON PersonnelSignatureXtab.FK_SignatureID = Signature.SignatureID"));
    sql.Add(QStringLiteral("WHERE PersonnelSignatureXtab.FK_UserIDNumber = ") + QString::number(AUserIDNumber));
    sql.Add(QStringLiteral("AND Signature.SignatureTextType = ") + QString::number(AFormat));
    // Type 0 is a filter like any other; only an absent value leaves the mail type open.
    if (AMailType)
        sql.Add(QStringLiteral("AND Signature.SignatureType = ") + QString::number(*AMailType));
    sql.EndUpdate();
}
