#pragma once

// The OTA partners, channels, settings and aliases of two hotels on an embedded database, for
// the tests of the OTA business objects.

#include "framework/Context.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QStringList>

// Hotels 100 (hotel number 1, currency country 1 "DKK") and 200 (hotel number 2, currency
// country 3 "eur", deleted, whose currency the active country 2 "EUR" has too).
//
// Partners: 1 " Sabre " (Sabre Inc), 2 "CALV" (Calverin), 3 "ZZZ" (an unknown code),
// 4 "Planday", 5 "sabre", 6 "?".
//
// Channels (ChannelType; partner; hotels; rate levels):
//   1 "Sabre channel"    0     partner 1  hotels 100, 200  levels 10, 11
//   2 "Orvanta"          1     none       hotel 100        level 10
//   3 "Online"           2     none       hotel 200        -
//   4 "Company"          3     none       hotel 100        -
//   5 "Calverin channel" null  partner 2  no hotel         level 11
// Rate levels 10 "Standard" (room types 3, 7) and 11 "Weekend" (room type 7); products 50 and
// 52 send their rates (SendRateToCRS 1), 51 does not; 50 and 51 are of level 10, 52 of 11.
//
// CustomerOTA (hotel, partner, customer: hotel code; flags):
//   100, 1, 300: "H1"    reservations, inventory counts (SendRoomTypeAvailability null),
//                         InventoryAllocated, CentralizedAllotment, Overbooking
//   200, 1, 300: "H'2"   inventory counts with SendRoomTypeAvailability and
//                         InventoryPerCountType, profiles
//   100, 2, 301: "CAL1"  sync, availability, CentralizedAllotment, allotment availability
class OTAFixture : public TestDatabaseFixture
{
protected:
    OTAFixture()
        : TestDatabaseFixture({"OTARequestor", "CustomerOTA", "Customer", "Countries", "RateLevelChannel",
                               "RateLevelChannelRateLevelXTab", "RateLevelChannelCustomerXTab", "RateLevel",
                               "RateLevelRoomTypeXTab", "Products", "ProductExtended", "OTAAliases", "IdentityFields",
                               "RoomTypes", "CancellationCodes", "CustomerAllotmentsXTab"})
    {
        Run({
            "INSERT INTO Countries (CountryNumber, CountryName, CountryCode, CountryGroupNumber, CurrencyCode, "
            "CurrencyName, CurrencyProduct, MarkAsDeleted, SortNumber) VALUES "
            "(1, 'Denmark', 'DK', 1, 'DKK', 'Kroner', 100, 0, 1), "
            "(2, 'Germany', 'D', 1, 'EUR', 'Euro', 745.5, 0, 2), "
            "(3, 'Old Euro', 'OE', 1, 'eur', 'Old euro', 700, 1, 3), "
            "(4, 'Gone', 'GO', 1, 'GON', 'Gone money', 1, 1, 4)",
            "INSERT INTO Customer (CustomerNumber, HotelNumber, CurrencyNumber, CustomerTypeNumber, LastName, FirstName) "
            "VALUES (100, 1, 1, 7, 'Hotel One', ''), (200, 2, 3, 7, 'Hotel Two', ''), "
            "(300, 0, 1, 2, 'Booking Channel', 'Web'), (301, 0, 1, 3, 'Agency', '')",
            "INSERT INTO OTARequestor (RequestorID, ID, CompanyName) VALUES (1, ' Sabre ', 'Sabre Inc'), "
            "(2, 'CALV', 'Calverin'), (3, 'ZZZ', 'Unknown partner'), (4, 'Planday', 'Planday'), "
            "(5, 'sabre', 'Lower sabre'), (6, '?', 'Question')",
            "INSERT INTO RateLevel (RateLevelId, Name) VALUES (10, 'Standard'), (11, 'Weekend')",
            "INSERT INTO RateLevelRoomTypeXTab (FKRateLevelId, FKRoomTypeNumber) VALUES (10, 3), (10, 7), (11, 7)",
            "INSERT INTO RateLevelChannel (RateLevelChannelId, Name, FK_OTARequestorId, ChannelType) VALUES "
            "(1, ' Sabre channel ', 1, 0), (2, 'Orvanta', NULL, 1), (3, 'Online', NULL, 2), (4, 'Company', NULL, 3), "
            "(5, 'Calverin channel', 2, NULL)",
            "INSERT INTO RateLevelChannelRateLevelXTab (FKRateLevelChannelId, FKRateLevelId, SortNumber, StartDate, "
            "EndDate) VALUES (1, 10, 1, '2026-01-01', '2027-01-01'), (1, 11, 2, '2026-01-01', '2027-01-01'), "
            "(2, 10, 1, '2026-01-01', '2027-01-01'), (5, 11, 1, '2026-01-01', '2027-01-01')",
            "INSERT INTO RateLevelChannelCustomerXTab (FKRateLevelChannelId, FKCustomerNumber) VALUES "
            "(1, 100), (1, 200), (2, 100), (3, 200), (4, 100)",
            "INSERT INTO Products (ProductNumber, ProductName, Description, FKRateLevelId, DayProduct, FixedPrice, "
            "MarkAsDeleted, PriceOverWrite) VALUES (50, 'Room only', 'Sent', 10, 0, 0, 0, 0), "
            "(51, 'Breakfast', 'Not sent', 10, 0, 0, 0, 0), (52, 'Weekend', 'Sent', 11, 0, 0, 0, 0)",
            "INSERT INTO ProductExtended (FK_ProductNumber, SendRateToCRS, SendStatusToCRS, SendGTDToCRS) VALUES "
            "(50, 1, 1, 0), (51, 0, 0, 0), (52, 1, 0, 1)",
            "INSERT INTO CustomerOTA (CustomerNumber, RequestorID, CustomerID, HotelCode, AvailabilityType, "
            "AvailabilityID, FK_DefaultProductNumber, HotelResNotifSend, HotelInvCountNotifSend, "
            "SendRoomTypeAvailability, InventoryAllocated, CentralizedAllotment, InventoryPerCountType, Overbooking, "
            "ProfileModifyNotifSend, AllowSyncMessage, HotelAvailNotifSend, OTAFunctionKind) VALUES "
            "(100, 1, 300, 'H1', 0, -1, 50, 1, 1, NULL, 1, 1, 0, 1, 0, 0, 0, 1), "
            "(200, 1, 300, 'H''2', 0, -1, 52, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 3), "
            "(100, 2, 301, 'CAL1', 1, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2)",
        });
    }

    void Run(const QStringList &AStatements) const
    {
        for (const QString &statement : AStatements)
            m_database.Execute(statement);
    }

    // The statements the default state's connection sent since AFrom, with their parameters.
    static QStringList SentSince(qsizetype AFrom)
    {
        QStringList sent;
        const auto entries = TXState::GetDefaultState()->SQLConnection()->Trace().Entries();
        for (qsizetype i = AFrom; i < entries.size(); ++i)
            sent << entries[i].ToString();
        return sent;
    }
    static qsizetype SentCount() { return TXState::GetDefaultState()->SQLConnection()->Trace().Entries().size(); }
};
