#pragma once

#include "tools/demodb/DemoData.h"

#include "platform/core/DateTime.h"

#include <QString>

// The rows of the demo database, written into the database that the state pool opens (its
// connection file), whose tables exist and are empty. Settings go through the settings facade
// (the settings service must be installed; nobody is logged in, so they are not logged);
// card kinds and login cards go through the card operations and projects through the project
// object, as the system user (a login state that answers it is installed meanwhile);
// reference rows are parameterised inserts with the fixed keys below, every flag a login
// selection filters on written explicitly. Passwords and PINs come from the demo data file and
// are stored as their hashes only.
//
// The hotel system date is the creation time's date; rows dated relative to the creation (the
// open time registration) take the creation time. The terminal is the seed's own terminal (the
// tool passes this machine's, tests a fixed name).
//
// Fixed keys (docs/demo-database.md lists the users with what each one shows):
// - hotels: customer 1001 (hotel number 1) and 1002 (hotel number 2);
// - departments: 1 plain password login, 2 quick login and quick user change, 3 quick user
//   change, 4 pin-pad login, 5 quick user change on the launcher's tiles, 6 automatic charging
//   (the system login's department), 7 deleted, all of hotel 1; 8 of hotel 2;
// - staff: the user numbers of DemoUsers below;
// - terminals: 1 the seed's terminal, 2 a terminal with a night audit running;
// - cash boxes: 1 "System", 2 the seed's terminal's box, 3 the first user's box;
// - login cards: of every user with a card in the demo data file; the link of user 2's card
//   is removed.
class TDemoSeed
{
public:
    // Raised by every later change of the rows: the tool rebuilds a database of an older one.
    static constexpr int Version = 6;

    // The name of the second terminal (the one with the night audit running).
    static inline const QString NightAuditTerminal = QStringLiteral("DEMO-NIGHTAUDIT");
    // The country that hsCountryCode names.
    static constexpr int CountryNumber = 45;
    // The hotels' customer numbers.
    static constexpr int Hotel1 = 1001;
    static constexpr int Hotel2 = 1002;

    // Writes the rows. ACreationTime gives the system date; ATerminal names the first terminal.
    static void Seed(TDateTime ACreationTime, const QString &ATerminal, const TDemoData &AData);
    // Frees the shared instances the seed's operations made, and those that read the seed's
    // rows (card kinds and their links, projects, cash boxes, staff, departments,
    // terminals), so that none outlives the states it reads.
    static void ReleaseShared();
};
