#pragma once

// The shared enumerations of the reports.

// Which reservations of the owner a report covers.
enum class TReportOwnerReservation { rorExcluded, rorOnly, rorIncluded };

// The order of a report's rows.
enum class TReportSortMode { rsmNone, rsmReferenceNumber, rsmCustomerNumber, rsmDateStamp };
