/*
 * Finds OTA partners by code or by key, and builds the list that links partners to hotels. The
 * static functions each query through a temporary instance and answer with a fixed value when no
 * row is found, while SelectRequestorKeys only sets up the statement of its own instance.
 */
#include "business/OTARequestorFX.h"

#include "business/IdentityFX.h"

#include "framework/SystemKL.h"

TOTARequestorFX::TOTARequestorFX(TComponent *AOwner, TXState AState)
    : TBaseOTARequestorFX(AOwner, AState, StaticClassName())
{
}

void TOTARequestorFX::ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data)
{
    TBaseOTARequestorFX::ClientUpdate(Sender, Msg, Data);
    if (Msg != 20)
        return;
    Properties()->SetRequestorID(TIdentityFX::GetNextAutoCreate(TIdentityType::idtOTARequestor, -1, TXState()));
}

int32_t TOTARequestorFX::IDByCode(const QString &ARequestorCode)
{
    TTemporaryInstance<TOTARequestorFX> query;
    query->Properties()->SetID(ARequestorCode);
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return -1;
    return query->Properties()->RequestorID();
}

TOTARequestorName TOTARequestorFX::GetOTARequestorName(int32_t ARequestorID)
{
    TTemporaryInstance<TOTARequestorFX> query;
    query->Properties()->SetRequestorID(ARequestorID);
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return TOTARequestorName::ornUnknown;
    // Blanks around the stored ID would defeat the exact comparison below.
    const QString id = query->Properties()->ID().trimmed();
    // The bounds are both included and the ordinals rise, so if two names shared a code, the lower
    // one would be returned.
    for (int ordinal = OTARequestorNameLow; ordinal <= OTARequestorNameHigh; ++ordinal) {
        const auto name = static_cast<TOTARequestorName>(ordinal);
        if (id == QString::fromUtf16(OTARequestorCode(name)))
            return name;
    }
    return TOTARequestorName::ornUnknown;
}

void TOTARequestorFX::SelectRequestorKeys()
{
    ClearSQL(true);
    SelectSQL().Add(*this, QStringLiteral("SelectRequestorKeys"),
                    QStringLiteral("SELECT O.RequestorID, C.HotelNumber, C.CustomerNumber, O.ID, O.CompanyName "));
    SelectSQL().Add(QStringLiteral("FROM OTARequestor O "));
    // The inner joins leave out partners without a hotel, and a partner linked to three hotels
    // gives three rows, so RequestorID is not unique in the result.
    SelectSQL().Add(QStringLiteral("INNER JOIN CustomerOTA CO WITH (NOLOCK) ON CO.RequestorID = O.RequestorID "));
    SelectSQL().Add(QStringLiteral("INNER JOIN Customer C WITH (NOLOCK) ON C.CustomerNumber = CO.CustomerNumber "));
}
