#pragma once

#include "platform/core/Set.h"

#include <QString>

#include <cstdint>

// Types shared across the suite that carry no behaviour of their own.

// The version of a program file or of the database server: major, minor, release and
// build, with the two texts a program's version note carries.
struct TVersionNumber
{
    uint16_t V1 = 0;
    uint16_t V2 = 0;
    uint16_t V3 = 0;
    uint16_t V4 = 0;
    QString Comments;
    QString SubVersionRevision;

    friend bool operator==(const TVersionNumber &, const TVersionNumber &) = default;
};

// The kinds of programmable database objects that schema maintenance lists.
enum class TDbObjectType { otFunction, otView, otProcedure, otTrigger };
using TDbObjectTypeSet = Set<TDbObjectType>;

// How the installation books centrally (the hotel setting hsCentralBookingType). Only
// cotMPMS, several hotels in one database, changes what the hotel facts answer.
enum class TCentralOfficeType : uint8_t
{
    cotNone,
    cotChainQuery,
    cotChainDirect,
    cotCentralNoLink,
    cotCentralDirect,
    cotInternetCentral,
    cotInternetDirect,
    cotMPMS,
};

// The kinds of request one program of the suite sends another (the first byte of the request
// record). The ordinals travel between programs: never reorder.
enum class TCommunicationAction : uint8_t
{
    caPostStay,
    caPostProvision,
    caOpenReservation,
    caNewReservation,
    caRefreshTablePlan,
    caOpenFolio,
    caReportRoomsPrice,
    caReportRooms,
    caReportLabels,
    caReportNameTags,
    caReportRegistrationCard,
    caReportFirmDay,
    caOpenFolioInvoice,
    caReportArrival,
    caReportInhouse,
    caReportDeparture,
    caReportGroup,
    caReportBookingStatus,
    caReportOccupancy,
    caReportWareplan,
    caReportHall,
    caReportCleaningList,
    caManagementProducts,
    caReportCourseReport,
    caReportWareplanMainCourseRefSearch,
    caOrvantaEmail,
    caManagementChannels,
    caManagementChannel,
};

inline constexpr int CommunicationActionCount = static_cast<int>(TCommunicationAction::caManagementChannel) + 1;
static_assert(CommunicationActionCount == 28 && sizeof(TCommunicationAction) == 1);
