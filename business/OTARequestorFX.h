#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseOTARequestorFX.h"

#include "framework/OTATL.h"

#include <QString>

#include <cstdint>

// The OTA partners (table OTARequestor): the systems that send requests to the hotels or
// receive their updates, each identified in the messages by its requestor code (column ID).
//
// A new row of the client data set gets its key RequestorID from the number series
// idtOTARequestor (created on first use). The class functions run on a temporary instance on
// the default state. Main thread only.
class TOTARequestorFX : public TBaseOTARequestorFX
{
    ORVANTA_CLASS(TOTARequestorFX)
public:
    // On AState, or on the default state when none is given.
    explicit TOTARequestorFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- class functions ----------------------------------------------------------------------
    // The RequestorID of the partner whose ID equals ARequestorCode (a criterion, compared as
    // the database compares text); -1 when none.
    static int32_t IDByCode(const QString &ARequestorCode);
    // The partner value of the partner's ID, trimmed and compared exactly (with case) with the
    // codes of OTARequestorCodes from ornUnknown upwards; ornUnknown when none matches or the
    // partner does not exist.
    static TOTARequestorName GetOTARequestorName(int32_t ARequestorID);

    // --- named selections (take effect at the next Open) --------------------------------------
    // RequestorID, HotelNumber, CustomerNumber, ID and CompanyName: one row per hotel and
    // partner with a CustomerOTA row. Clears the statement and the sort order first.
    void SelectRequestorKeys();

protected:
    // A new row (code 20) gets its RequestorID from the series idtOTARequestor.
    void ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data) override;
};
