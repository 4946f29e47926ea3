/*
 * Fills the global caption tables of report automation: kinds of automation, report names, output
 * kinds, file formats, triggers and periods, plus one table holding a procedure name. The tables
 * are plain fixed-size arrays without keys, so an entry is identified by its index alone. Their
 * strings start out empty; Initialization hands each table its texts, and Finalization passes the
 * same tables to EmptyEntries. Code that reads a table therefore has to run between those two
 * calls. Captions go through LoadResources together with a translation context, while the
 * procedure name goes through SetLiterals without one.
 */
#include "business/ReportAutomationKL.h"

#include "business/ConstantArrays.h"

// The tables stand outside the namespace below, so they are global names with external linkage.
// Until Initialization has run, each element is a default-constructed, empty QString, so a static
// initializer in another source file must not count on finding texts here.
std::array<QString, 2> ReportAutomationTypeCaptions;
// Holds an identifier, not a caption: it is filled without a translation context and so has the
// same value in each user language.
std::array<QString, 1> RecurPatternProcedureName;
// The size is part of the array's type. A new report name needs 102 here and in any other
// declaration of the table, and the list in Initialization has to grow with it. Valid indexes are
// 0 to 100, and operator[] of std::array does not check them.
std::array<QString, 101> ReportAutomationReportNames;
std::array<QString, 5> ReportAutomationOutputKinds;
std::array<QString, 8> ReportAutomationFileFormats;
std::array<QString, 5> ReportAutomationTriggers;
// Valid indexes are 0 to 46, with "All" first and "Custom" last.
std::array<QString, 47> ReportAutomationPeriods;

namespace ReportAutomationKL {

namespace {

// Has to be spelled exactly like the first argument of the QT_TRANSLATE_NOOP entries below. The
// macro needs a literal there, because Qt's lupdate tool reads it from the source text, so the
// constant cannot be used in its place. If the two differ, translations are collected under one
// context and looked up under another.
constexpr const char *Context = "ReportAutomationKL";

} // namespace

// Fills the seven tables one after another; no table depends on another, so their order is free.
// Inside a list the order is fixed, since an entry's position is its index. QT_TRANSLATE_NOOP
// translates nothing itself: it yields the plain source text and marks it for lupdate. That
// English text is also the translation key, so changing even one letter of a literal detaches it
// from its existing translations until the translation files are updated too.
void TUnitController::Initialization()
{
    // Index 0 is "Digital Report" and 1 is "Digital Export". There is no "Unknown" entry here, so
    // a value of 0 already reads as a real kind.
    LoadResources(ReportAutomationTypeCaptions, Context, {
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Digital Report"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Digital Export"),
    });
    // The literal is UTF-16 (u"...") and carries no QT_TRANSLATE_NOOP, so lupdate does not offer
    // it to translators. It should stay that way, because a translated procedure name would no
    // longer match the procedure.
    SetLiterals(RecurPatternProcedureName, {
        u"CreateRecurPattern",
    });
    // The 101 entries are neither sorted nor grouped: "Housekeeping - Rooms detail" is index 8,
    // for example, but "Housekeeping - Rooms" is index 28. Inserting or sorting shifts the
    // captions of the reports behind that point, so a new report belongs after "Arrival - Group",
    // index 100. Some captions differ only slightly, such as "Arrival halls spec" (14) and
    // "Arrival Hall" (97), and are separate entries.
    LoadResources(ReportAutomationReportNames, Context, {
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Debtor"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Owner balance"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Customer segment"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Price your room"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Accounts"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Allotment"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "SMS"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Turnaway"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Housekeeping - Rooms detail"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Total rooms"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arrival rooms spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Inhouse rooms spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Departure rooms spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "New / Changed / Cancelled"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arrival halls spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Inhouse halls spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Departure halls spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Departure Early Payout"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Itinerary"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Bill sum"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arr. Waregrp/Time"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arr. Arr/time"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arr. Res/firm/time"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arr. Firm/day"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Housekeeping - Status-Room"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Housekeeping - Simple"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "CRS Error log"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "CRS No confirmation"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Housekeeping - Rooms"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Reg. Card"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Room Service"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Occupancy"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Gift Certificate"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Hotel Manager"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Budget"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Status Change"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Stat Pro - Turnover"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Deposit"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Groups"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Namelist"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Shared"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Private"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Reservation"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Customer"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Schedule"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - Maintenance"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Todo - All"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Statistic - Stat"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Occupancy - Hall"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Revenue"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Sold rooms"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Settlement"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Turnover"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Transactions"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Orderbook Company"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Orderbook Contact"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arrival - Table spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Inhouse - Table spec"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Delete note"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arr. Wareplan"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Stock Export"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Guest Review Pro"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Turnover per hour"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Turnover per Time Interval"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "MIS per day"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "MIS"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "X/Z"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "HQ Plus"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "YP PO Bookings"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "DK Stat. auto"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Customer data"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "MIS Reports"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Product turnover"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Meeting manager"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Orderbook Sale"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Key figure"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Booking status"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Occupancy percent"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Maintenace log"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Leads"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Loyalty Insight"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "MiWell"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Ware stat"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "CXL Value"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "MIS Month"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Lead Time"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Hall/Arrangement overview"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arrangement list"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Cleaning Assistant"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "PaymentAuthorize"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "F&B Plan"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Bill Journal"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Week plan"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "MiWell ver. 2"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "OTA Insight"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "ArrInhDep"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Hall availability"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arrival Hall"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Inhouse Hall"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Dep. hall"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Arrival - Group"),
    });
    // Index 0 is "Unknown", so a zero value does not pass for a real output; the usable kinds run
    // from 1 (Print) to 4 (FTP).
    LoadResources(ReportAutomationOutputKinds, Context, {
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Unknown"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Print"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Mail"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "File"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "FTP"),
    });
    // As with the output kinds, index 0 is "Unknown" and the formats run from 1 (HTML) to 7 (Xlsx
    // Data File). "Excel" (4) and "Xlsx Data File" (7) are distinct entries. Both "Unknown"
    // captions share context and source text, so they also share one translation.
    LoadResources(ReportAutomationFileFormats, Context, {
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Unknown"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "HTML"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "PDF"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "RFT"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Excel"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Text"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "XML"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Xlsx Data File"),
    });
    // Without an "Unknown" entry, index 0 is a real trigger, "Pattern". The two night audit
    // triggers are neighbours: 1 is before it, 2 is after it.
    LoadResources(ReportAutomationTriggers, Context, {
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Pattern"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Before NightAudit"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "After NightAudit"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Fire warning"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Security"),
    });
    // Indexes 16 to 27 are the "Previous" day spans from 2 to 730 days, and 28 to 39 the "Next"
    // spans in the same order, so there a counterpart lies 12 further on: "Previous 7 days" is 21,
    // "Next 7 days" is 33. That rule ends at 39. The spans of 60, 8 and 14 days follow as
    // neighbouring pairs from 40 to 45, "Previous" first, so "Previous 60 days" is 40 and "Next 60
    // days" is 41. An index therefore cannot be computed from the number of days.
    LoadResources(ReportAutomationPeriods, Context, {
        QT_TRANSLATE_NOOP("ReportAutomationKL", "All"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Today"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Yesterday"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Tomorrow"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "This Week"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Last Week"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next Week"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "This month"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Last month"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next month"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "This year"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Last year"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next year"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "This quater"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Last quater"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next quater"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 2 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 3 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 4 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 5 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 6 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 7 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 30 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 40 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 90 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 180 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 365 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 730 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 2 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 3 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 4 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 5 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 6 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 7 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 30 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 40 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 90 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 180 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 365 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 730 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 60 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 60 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 8 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 8 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Previous 14 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Next 14 days"),
        QT_TRANSLATE_NOOP("ReportAutomationKL", "Custom"),
    });
}

// Counterpart of Initialization, naming the same seven tables in the same order. A table added
// there needs its line here as well. The arrays themselves live on until static destruction, so a
// late reader still finds valid elements but must not expect the captions in them.
void TUnitController::Finalization()
{
    EmptyEntries(ReportAutomationTypeCaptions);
    EmptyEntries(RecurPatternProcedureName);
    EmptyEntries(ReportAutomationReportNames);
    EmptyEntries(ReportAutomationOutputKinds);
    EmptyEntries(ReportAutomationFileFormats);
    EmptyEntries(ReportAutomationTriggers);
    EmptyEntries(ReportAutomationPeriods);
}

} // namespace ReportAutomationKL
