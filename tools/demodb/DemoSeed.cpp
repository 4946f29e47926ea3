/*
 * Fills a demo database in four stages with a fixed order: reference rows, settings, login cards,
 * projects. The reference rows are direct INSERT statements with fixed keys on one writeable
 * state; the later stages go through the settings facade and the business classes. The fixed keys
 * tie the tables together, so user 1 or cash box 2 is the same row wherever it is named. The first
 * stage is committed before the second starts, and an exception in a later stage leaves the
 * earlier ones in the database. Cards and projects are written under a temporary login, which is
 * taken back on success and on failure.
 */
#include "tools/demodb/DemoSeed.h"

#include "business/CardTypeFX.h"
#include "business/CardTypeXTabFX.h"
#include "business/CashBoxFX.h"
#include "business/HotelSetupTX.h"
#include "business/LoginCardMX.h"
#include "business/LoginState.h"
#include "business/PersonelAccessFX.h"
#include "business/PersonnelTL.h"
#include "business/ProjectCodesFX.h"

#include "framework/BaseX.h"
#include "framework/StringCL.h"
#include "framework/SystemKL.h"
#include "framework/SystemTL.h"

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"
#include "platform/sql/SqlDriver.h"
#include "schema/tables/CardTypeDef.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Blobs are passed as bytes (QByteArray); every other value as its own type.
using TColumns = std::vector<std::pair<QString, Variant>>;

// One parameterised insert a row, on the seed's writeable state.
class TRowWriter
{
public:
    explicit TRowWriter(TXState AState) : FState(AState) {}

    // Builds the statement from the column list: Number and SystemDate for the table System give
    // "INSERT INTO System (Number, SystemDate) VALUES (:p0, :p1)". Table and column names go into
    // the text as they are, so they must be fixed names from this code; the values are bound and
    // never become part of the text. AColumns needs at least one column.
    void Insert(const QString &ATable, const TColumns &AColumns)
    {
        QStringList names;
        QStringList parameters;
        for (qsizetype i = 0; i < qsizetype(AColumns.size()); ++i) {
            names << AColumns[i].first;
            parameters << QStringLiteral(":p%1").arg(i);
        }
        // The three texts are filled in by one call of arg, which replaces all places in a single
        // pass, so a percent sign inside a name would not be taken for a place.
        auto statement = FState->SQLConnection()->Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                               .arg(ATable, names.join(QStringLiteral(", ")),
                                                                    parameters.join(QStringLiteral(", "))));
        for (qsizetype i = 0; i < qsizetype(AColumns.size()); ++i) {
            const Variant &value = AColumns[i].second;
            // The parameter is bound without the colon it has in the statement text. A varString
            // value is taken as bytes and marked as a blob, as the log file and the screenshot
            // need; for other values ftUnknown names no particular field type.
            statement->Bind(QStringLiteral("p%1").arg(i), value,
                            value.VarType() == varString ? TFieldType::ftBlob : TFieldType::ftUnknown);
        }
        statement->Execute();
    }

private:
    // The writer neither commits nor drops the state. Whoever got the state does that, after the
    // writer has gone out of scope.
    TXState FState;
};

// A department of the demo, every login flag written.
struct TDemoDepartment
{
    // Written as PK_Department and also as the SortNumber. The department lists of the users hold
    // this key, not the letter in Number.
    int Key;
    int HotelNumber;
    // Unique only within a hotel: "A" is the reception of hotel 1 (key 1) and of hotel 2 (key 8).
    const char *Number;
    const char *Name;
    bool UseQuickLogin = false;
    bool QuickUserChange = false;
    bool PinpadLogin = false;
    bool QuickUserChangeKestrane = false;
    bool Autocharge = false;
    bool Deleted = false;
};

// The flags are given by position and trailing ones left out are false. Row 7 needs five times
// false before its true reaches Deleted, so a flag inserted in the middle of the struct shifts the
// meaning of the rows here. Key 1 must stay a department of hotel 1, because the cash boxes and
// the last login of the seed's terminal name it.
const TDemoDepartment Departments[] = {
    {1, 1, "A", "Reception"},
    {2, 1, "B", "Restaurant", true, true},
    {3, 1, "C", "Bar", false, true},
    {4, 1, "D", "Shop", false, false, true},
    {5, 1, "E", "Conference", false, false, false, true},
    {6, 1, "F", "Automatic charging", false, false, false, false, true},
    {7, 1, "G", "Old spa", false, false, false, false, false, true},
    {8, 2, "A", "Reception hotel 2"},
};

// A staff member of the demo. The code "*" is the demo's MasterUserName (the system user).
struct TDemoUser
{
    // The key that the access right, the cash box, the time registration and the card functions
    // use through the constants below.
    int Id;
    // Also the name under which the password, PIN and card are looked up in the demo data, so a
    // new user needs an entry there with a password or the seed raises.
    const char *Code;
    const char *FirstName;
    const char *LastName;
    TUserType Type;
    // Keys of Departments. BERT's {1, 8} makes him a member of a reception in each hotel.
    std::vector<int> Departments;
    int PasswordAgeDays = 0;     // the password was set this many days before the system date
    int PasswordExpireAfter = 0; // 0: the setting's period
    bool Active = true;
    bool Deleted = false;
};

// The list is built on the first call and kept until the program ends, so the returned reference
// stays valid. The password ages are chosen around the 30 days that SeedSettings stores as the
// default period: BERT has 28, CARL exactly 30, DORA 31. EMIL has a period of his own, 10 days
// with an age of 11. Changing the setting or an age changes which of these cases the demo shows.
const std::vector<TDemoUser> &Users()
{
    static const std::vector<TDemoUser> users = {
        {1, "ANNA", "Anna", "Berg", TUserType::utOrdinary, {1, 4}},
        {2, "BERT", "Bert", "Holm", TUserType::utOrdinary, {1, 8}, 28},
        {3, "CARL", "Carl", "Lund", TUserType::utOrdinary, {1}, 30},
        {4, "DORA", "Dora", "Vik", TUserType::utOrdinary, {1}, 31},
        {5, "EMIL", "Emil", "Dahl", TUserType::utOrdinary, {1}, 11, 10},
        {6, "FRIDA", "Frida", "Strand", TUserType::utOrdinary, {1}, 28, -1},
        {7, "GUS", "Gus", "Falk", TUserType::utOrdinary, {1}},
        {8, "HANS", "Hans", "Moe", TUserType::utOrdinary, {4}},
        {9, "IDA", "Ida", "Moe", TUserType::utOrdinary, {4}},
        {10, "JENS", "Jens", "Kro", TUserType::utOrdinary, {2}},
        {11, "KARI", "Kari", "Bakke", TUserType::utOrdinary, {3}},
        {12, "LARS", "Lars", "Ek", TUserType::utOrdinary, {5}},
        {13, "MAJA", "Maja", "Sand", TUserType::utOrdinary, {1}, 0, 0, false},
        {14, "NILS", "Nils", "Ås", TUserType::utOrdinary, {1}, 0, 0, true, true},
        {15, "OLGA", "Olga", "Nes", TUserType::utOrdinary, {8}},
        {16, "*", "System", "User", TUserType::utSystem, {6}},
        {17, "AUTODAY", "Automatic", "Day", TUserType::utAutoDay, {6}},
        {18, "AUTONIGHT", "Automatic", "Night", TUserType::utAutoNight, {6}},
        {19, "HOTEL1", "Hotel", "Template", TUserType::utHotel, {6}},
    };
    return users;
}

// These constants repeat keys from the tables in this file and must change with them. User 1 must
// also stay ANNA Berg, since the last login and the error reports spell out her code and name.
constexpr int FirstUser = 1;
// This user must have a card in the demo data: SeedCards assigns it, looks it up again and then
// deletes it, and raises when there is none.
constexpr int RemovedCardUser = 2;
// Must be the Id of the utSystem row in Users, because the temporary login reports this number as
// the user who writes the cards and projects.
constexpr int SystemUser = 16;
constexpr int RightsUser = 7;
constexpr int SeedTerminal = 1;
// The keys of the three cash boxes. They are never 0, as the terminal rows use 0 for "no cash
// box".
constexpr int CashBoxSystem = 1;
constexpr int CashBoxTerminal = 2;
constexpr int CashBoxFirstUser = 3;

// The literals are read as UTF-8, which matters for names such as "Ås".
QString Text(const char *AText)
{
    return QString::fromUtf8(AText);
}

// A small JPEG picture that stands for a screenshot.
QByteArray Screenshot()
{
    // A format without transparency, which JPEG could not store.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x5c, 0x8a));
    QPainter painter(&image);
    painter.fillRect(8, 8, 48, 10, Qt::white);
    painter.fillRect(8, 24, 30, 16, QColor(0xd0, 0xd0, 0xd0));
    // Painting is ended before the image is saved, so no painter is still active on it when its
    // pixels are read.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no JPEG writer at hand. The exception then leaves
    // SeedReferenceRows, and Seed drops the state without committing a single reference row.
    if (!image.save(&buffer, "JPG", 80))
        throw Exception(QStringLiteral("TDemoSeed.Seed: The screenshot of the error log could not be written as JPEG."));
    return bytes;
}

// An exception report in the line form of the exception report.
QString LineReport(const QString &AUser, const QString &AName, const QString &ATerminal, TDateTime ASystemDate,
                   bool ASilently, TDateTime AWhen, const QString &AModule, const QString &AMessage)
{
    const QString rule = QString(76, u'-');
    // The labels are padded so that the colons line up within each block. In the date patterns mm
    // is the month and nn the minutes, so an error logged at seven in the morning ends its date
    // line with "07:00:00.000".
    QStringList lines = {
        QStringLiteral("Orvanta information:"),
        rule,
        QStringLiteral("  0.0 Hotelname          : Demo Hotel North"),
        QStringLiteral("  0.1 UserIDCode         : ") + AUser,
        QStringLiteral("  0.2 Name               : ") + AName,
        QStringLiteral("  0.3 Terminal name      : ") + ATerminal,
        QStringLiteral("  0.4 System date        : ") + FormatDateTime(QStringLiteral("dddd, d. mmmm yyyy"), ASystemDate),
        QStringLiteral("  0.5 Silently           : ") + (ASilently ? QStringLiteral("TRUE") : QStringLiteral("False")),
        QString(),
        QStringLiteral("Exception:"),
        rule,
        QStringLiteral("  2.1 Date          : ") + FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), AWhen),
        QStringLiteral("  2.2 Address       : "),
        QStringLiteral("  2.3 Module Name   : ") + AModule,
        QStringLiteral("  2.5 Type          : Exception"),
        QStringLiteral("  2.6 Message       : ") + AMessage,
    };
    // The lines are joined by CR LF with none after the last, so the report ends with the message
    // itself.
    return lines.join(QStringLiteral("\r\n"));
}

// An older report in the HTML form, with the labels of that form.
QString HtmlReport(const QString &AUser, TDateTime ASystemDate, const QString &AMessage)
{
    // One call of arg fills the three places in a single pass, so a "%2" inside the message stays
    // text. The program name and the silent mode are fixed in this form and do not come from the
    // error's row.
    return QStringLiteral("<HTML><BODY><TABLE>"
                          "<TR><TD>Name :</TD></TR><TR><TD>%1</TD></TR>"
                          "<TR><TD>0.5 System date</TD></TR><TR><TD>%2</TD></TR>"
                          "<TR><TD>1.2 Name/Description</TD></TR><TR><TD>Kestrane.exe</TD></TR>"
                          "<TR><TD>2.5 Message</TD></TR><TR><TD>%3</TD></TR>"
                          "<TR><TD>Silent mode :</TD></TR><TR><TD>FALSE</TD></TR>"
                          "</TABLE></BODY></HTML>")
        .arg(AUser, FormatDateTime(QStringLiteral("dd-mm-yyyy"), ASystemDate), AMessage);
}

// Rows are written parents first: countries before hotels, departments before users, users before
// their rights and time registration, cash boxes before the terminals that name them. A new table
// belongs after the tables whose keys it uses. All rows share the writer's state, so an exception
// anywhere leaves none of them committed.
void SeedReferenceRows(TRowWriter &AWriter, TDateTime ACreationTime, const QString &ATerminal, const TDemoData &AData)
{
    // The creation time without its clock part. Password dates count back in days from it, and the
    // error log adds hours to midnight; only the time registration starts from the full creation
    // time.
    const TDateTime systemDate = DateOf(ACreationTime);

    // The hotel system date, as the system date reads it back ("yyyymmdd").
    AWriter.Insert(QStringLiteral("System"), {{QStringLiteral("Number"), 1},
                                              {QStringLiteral("SystemDate"), FormatDateTime(QStringLiteral("yyyymmdd"), systemDate)}});

    // Countries; hsCountryCode names the first.
    const struct {
        // The hotels and the country setting use TDemoSeed::CountryNumber, so a row with that
        // number has to remain in this list.
        int Number;
        const char *Name;
        const char *Code;
        const char *Iso2;
        const char *Currency;
    } countries[] = {
        {TDemoSeed::CountryNumber, "Denmark", "DK", "DK", "DKK"},
        {46, "Sweden", "SE", "SE", "SEK"},
        {47, "Norway", "NO", "NO", "NOK"},
        {49, "Germany", "DE", "DE", "EUR"},
        {44, "United Kingdom", "GB", "GB", "GBP"},
    };
    int sort = 0;
    // The short code fills Name, Code and CountryCode alike, while the full name goes into
    // CountryName. SortNumber follows the order of the array from 1: Denmark 1, Sweden 2.
    for (const auto &country : countries)
        AWriter.Insert(QStringLiteral("Countries"), {{QStringLiteral("CountryNumber"), country.Number},
                                                     {QStringLiteral("CountryGroupNumber"), 1},
                                                     {QStringLiteral("CountryName"), Text(country.Name)},
                                                     {QStringLiteral("Name"), Text(country.Code)},
                                                     {QStringLiteral("Code"), Text(country.Code)},
                                                     {QStringLiteral("CountryCode"), Text(country.Code)},
                                                     {QStringLiteral("ISO_3166_A2"), Text(country.Iso2)},
                                                     {QStringLiteral("CurrencyCode"), Text(country.Currency)},
                                                     {QStringLiteral("SortNumber"), ++sort},
                                                     {QStringLiteral("MarkAsDeleted"), false}});

    // The two hotels (customers of kind 7) with their default mail addresses.
    const struct {
        int Customer;
        int HotelNumber;
        const char *Name;
        const char *Phone;
        const char *Mail;
    } hotels[] = {
        {TDemoSeed::Hotel1, 1, "Demo Hotel North", "+45 70 00 00 01", "north@hotel.example.com"},
        {TDemoSeed::Hotel2, 2, "Demo Hotel South", "+45 70 00 00 02", "south@hotel.example.com"},
    };
    // Only hotel 1 is written as the local hotel. The mail addresses are the same ones
    // SeedSettings stores as hsEmailFrom for each hotel, so change them together.
    for (const auto &hotel : hotels) {
        AWriter.Insert(QStringLiteral("Customer"), {{QStringLiteral("CustomerNumber"), hotel.Customer},
                                                    {QStringLiteral("CustomerTypeNumber"), 7},
                                                    {QStringLiteral("HotelNumber"), hotel.HotelNumber},
                                                    {QStringLiteral("LASTNAME"), Text(hotel.Name)},
                                                    {QStringLiteral("PHONENUMBER"), Text(hotel.Phone)},
                                                    {QStringLiteral("CountryNumber"), TDemoSeed::CountryNumber},
                                                    {QStringLiteral("LocalHotel"), hotel.HotelNumber == 1},
                                                    {QStringLiteral("MARKASDELETED"), 0}});
        AWriter.Insert(QStringLiteral("MailAddresses"),
                       {{QStringLiteral("CustomerNumber"), hotel.Customer},
                        {QStringLiteral("MailAddress"), Text(hotel.Mail)},
                        {QStringLiteral("MailAddressType"), int(TMailAddressType::maDefaultMail)}});
    }

    // The marker the demo is recognised by; no catalogue setting has this key.
    AWriter.Insert(QStringLiteral("HotelSetup"), {{QStringLiteral("SearchKey"), QStringLiteral("DemoHotel")},
                                                  {QStringLiteral("KeyValue"), QStringLiteral("1")}});

    // The tablet flags, Internal and Technical have no field in TDemoDepartment; they are written
    // as false for each department instead of being left out of the row.
    for (const TDemoDepartment &department : Departments)
        AWriter.Insert(QStringLiteral("Departments"),
                       {{QStringLiteral("PK_Department"), department.Key},
                        {QStringLiteral("HotelNumber"), department.HotelNumber},
                        {QStringLiteral("DepartmentNumber"), Text(department.Number)},
                        {QStringLiteral("Name"), Text(department.Name)},
                        {QStringLiteral("SortNumber"), department.Key},
                        {QStringLiteral("UseQuickLogin"), department.UseQuickLogin},
                        {QStringLiteral("QuickUserChange"), department.QuickUserChange},
                        {QStringLiteral("PinpadLogin"), department.PinpadLogin},
                        {QStringLiteral("QuickUserChangeKestrane"), department.QuickUserChangeKestrane},
                        {QStringLiteral("QuickLoginTablet"), false},
                        {QStringLiteral("QuickUserChangeTablet"), false},
                        {QStringLiteral("QuickUserChangeKestraneTablet"), false},
                        {QStringLiteral("Autocharge"), department.Autocharge},
                        {QStringLiteral("Internal"), false},
                        {QStringLiteral("Technical"), false},
                        {QStringLiteral("MarkAsDeleted"), department.Deleted}});

    for (const TDemoUser &user : Users()) {
        // The placeholder "*" is replaced by the configured name in capitals without outer spaces:
        // " admin " would be stored as "ADMIN".
        const QString code = QString::fromUtf8(user.Code) == QStringLiteral("*") ? AData.MasterUserName.trimmed().toUpper()
                                                                                 : Text(user.Code);
        // The system user takes only the master password, with no PIN and no card; the others get
        // their entry by user code.
        const TDemoCredentials credentials = user.Type == TUserType::utSystem
                                                 ? TDemoCredentials{AData.MasterPassword, {}, {}}
                                                 : AData.User(code);
        // An empty password counts as a missing one. The check comes before the row is written,
        // and the exception also discards the users already inserted, since nothing has been
        // committed yet.
        if (credentials.Password.isEmpty())
            throw Exception(QStringLiteral("TDemoSeed.Seed: The demo data file has no password for %1.").arg(code));
        // Only the first user registers time, which fits the open registration written for the
        // same user further down. Others get no working hours.
        const bool timeRegistration = user.Id == FirstUser;
        // Password and PIN are stored as hashes only, and a user without a PIN gets null instead
        // of the hash of an empty text. An age of 31 sets DateOfPassword 31 days before the system
        // date. A deleted user is dated one day before it, and users of other types than
        // utOrdinary have no group.
        AWriter.Insert(QStringLiteral("Personel"),
                       {{QStringLiteral("UserIDNumber"), user.Id},
                        {QStringLiteral("UserIDCode"), code},
                        {QStringLiteral("FirstName"), Text(user.FirstName)},
                        {QStringLiteral("LastName"), Text(user.LastName)},
                        {QStringLiteral("UserTypeNumber"), int(user.Type)},
                        {QStringLiteral("UserGroup"),
                         user.Type == TUserType::utOrdinary ? Variant(int(TUserGroup::ugUser)) : Null()},
                        {QStringLiteral("PasswordHash"), TString::MakePasswordHash(credentials.Password)},
                        {QStringLiteral("PinCodeHash"),
                         credentials.Pin.isEmpty() ? Null() : Variant(TString::MakePasswordHash(credentials.Pin))},
                        {QStringLiteral("DateOfPassword"), IncDay(systemDate, -user.PasswordAgeDays)},
                        {QStringLiteral("PasswordExpireAfter"), user.PasswordExpireAfter},
                        {QStringLiteral("ActivePerson"), user.Active ? 1 : 0},
                        {QStringLiteral("MarkAsDeleted"), user.Deleted ? 1 : 0},
                        {QStringLiteral("DeletedDate"), user.Deleted ? Variant(IncDay(systemDate, -1)) : Null()},
                        {QStringLiteral("EnableTimeRegistration"), timeRegistration},
                        {QStringLiteral("WorkDayStart"), timeRegistration ? Variant(QStringLiteral("08:00")) : Null()},
                        {QStringLiteral("WorkDayEnd"), timeRegistration ? Variant(QStringLiteral("16:00")) : Null()},
                        {QStringLiteral("NoBackgroundImage"), false},
                        {QStringLiteral("StaffAnonymized"), false},
                        {QStringLiteral("ForceAnonymization"), false}});
        // One link row for each department, after the user's own row: BERT gets two, for
        // departments 1 and 8.
        for (int department : user.Departments)
            AWriter.Insert(QStringLiteral("PersonelDepartmentsXtab"),
                           {{QStringLiteral("UserIDNumber"), user.Id}, {QStringLiteral("FK_Department"), department}});
    }

    // The cashier refused to one user: area ppKestrane, function afExecCashier, no access.
    AWriter.Insert(QStringLiteral("PersonelAccess"),
                   {{QStringLiteral("UserIdNumber"), RightsUser},
                    {QStringLiteral("AreaNumber"), int(TProgramPart::ppKestrane)},
                    {QStringLiteral("AreaFunctionNumber"), int(TKestraneAreaFunctions::afExecCashier)},
                    {QStringLiteral("Access"), int(TAccessLevel::alNoAccess)}});

    // The first user's open time registration, begun nine hours before the creation.
    const TDateTime begun = IncHour(ACreationTime, -9);
    // The registration is open because both logout columns are null. LoginDate keeps the full
    // moment and LoginTime repeats its clock part. A database created at 06:00 has a login at
    // 21:00 on the day before, one created at 10:00 has it at 01:00 on the same day.
    AWriter.Insert(QStringLiteral("TimeRegistration"), {{QStringLiteral("SessionId"), 1},
                                                        {QStringLiteral("UserIdNumber"), FirstUser},
                                                        {QStringLiteral("LoginDate"), begun},
                                                        {QStringLiteral("LoginTime"), FormatDateTime(QStringLiteral("hh:nn"), begun)},
                                                        {QStringLiteral("LogoutDate"), Null()},
                                                        {QStringLiteral("LogoutTime"), Null()}});

    // Cash boxes: "System" without a marking; the seed's terminal's box; the first user's box.
    const struct {
        int Key;
        const char *Name;
        const char *Marking;
        // Decides two columns at once: with true the box belongs to Hotel1 and department 1, with
        // false both are null.
        bool InHotel;
    } boxes[] = {
        {CashBoxSystem, "System", nullptr, false},
        {CashBoxTerminal, "Front desk", "DEMO-0001", true},
        {CashBoxFirstUser, "Anna's box", nullptr, true},
    };
    // A box without a marking gets null, not an empty text. The test on the pointer has to come
    // before Text is called for it.
    for (const auto &box : boxes)
        AWriter.Insert(QStringLiteral("CashBox"),
                       {{QStringLiteral("PK_CashBox"), box.Key},
                        {QStringLiteral("Name"), Text(box.Name)},
                        {QStringLiteral("CashRegisterMarking"), box.Marking ? Variant(Text(box.Marking)) : Null()},
                        {QStringLiteral("FK_CustomerHotel"), box.InHotel ? Variant(TDemoSeed::Hotel1) : Null()},
                        {QStringLiteral("FK_Department"), box.InHotel ? Variant(1) : Null()},
                        {QStringLiteral("Externals"), false},
                        {QStringLiteral("MarkAsDeleted"), Null()}});

    // Terminals: the seed's, with the first user's last login; one with a night audit running.
    const QString lastLogin = QStringLiteral("LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=ANNA");
    // The last login text above names hotel 1, department 1 and ANNA; these must exist as rows,
    // and ANNA must be a member of that department, for the login to be a possible one.
    const struct {
        int Key;
        QString Name;
        QString LastLogin;
        bool NightAuditRunning;
        // A key from the boxes above, or 0 for a terminal without one, which is written as null.
        int CashBox;
    } terminals[] = {
        {SeedTerminal, ATerminal, lastLogin, false, CashBoxTerminal},
        {2, TDemoSeed::NightAuditTerminal, QString(), true, 0},
    };
    for (const auto &terminal : terminals)
        AWriter.Insert(QStringLiteral("Terminals"),
                       {{QStringLiteral("TerminalNumber"), terminal.Key},
                        {QStringLiteral("Name"), terminal.Name},
                        {QStringLiteral("LastLoginInfo"), terminal.LastLogin.isEmpty() ? Null() : Variant(terminal.LastLogin)},
                        {QStringLiteral("NightAuditRunning"), terminal.NightAuditRunning},
                        {QStringLiteral("FK_CashBox"), terminal.CashBox ? Variant(terminal.CashBox) : Null()},
                        {QStringLiteral("TerminateAll"), false},
                        {QStringLiteral("TerminateOnce"), false},
                        {QStringLiteral("Connected"), false},
                        {QStringLiteral("IsTablet"), false}});
    // The seed's terminal is tied to its box twice, by FK_CashBox in its own row and by this link
    // row. Both must name the same box.
    AWriter.Insert(QStringLiteral("CashBoxTerminalXTab"),
                   {{QStringLiteral("FkCashBox"), CashBoxTerminal}, {QStringLiteral("FkTerminal"), SeedTerminal}});
    // Anna's box is linked to the person instead, and no terminal row names it.
    AWriter.Insert(QStringLiteral("CashBoxPersonelXTab"),
                   {{QStringLiteral("FK_CashBox"), CashBoxFirstUser}, {QStringLiteral("FK_Personel"), FirstUser}});

    // The error log: the three mail states, on the system date and the day before, one with a
    // screenshot, five reports in the line form and an older one in the HTML form.
    const TDateTime yesterday = IncDay(systemDate, -1);
    const struct {
        TDateTime When;
        // Besides being stored, the state decides the "Silently" line of a report in the line
        // form: 0 gives TRUE, other values False.
        int State;
        bool Screenshot;
        bool Html;
        // Used by the line form only, so the row with the HTML report leaves it empty.
        const char *Module;
        const char *Message;
    } errors[] = {
        {IncHour(yesterday, 9), 0, false, false, "Kestrane", "Access violation at address 00000000. Read of address 00000000."},
        {IncHour(yesterday, 14), 2, false, false, "Cashier", "Lock request time out period exceeded."},
        {IncHour(yesterday, 16), 1, false, true, "", "The printer is not ready."},
        {IncHour(systemDate, 7), 1, true, false, "Kestrane", "Cannot focus a disabled or invisible window."},
        {IncHour(systemDate, 8), 0, false, false, "Reception", "List index out of bounds (5)."},
        {IncHour(systemDate, 9), 2, false, false, "Kestrane", "General network error. Check your network documentation."},
    };
    // Raised before each use, so the log numbers run from 1 to 6 in the order of the array, which
    // is also the order in time.
    int number = 0;
    for (const auto &error : errors) {
        // The line form takes its system date from the error's own time, so the report of an error
        // from the day before shows that day.
        const QString report = error.Html ? HtmlReport(QStringLiteral("Bert Holm"), systemDate, Text(error.Message))
                                          : LineReport(QStringLiteral("ANNA"), QStringLiteral("Anna Berg"), ATerminal,
                                                       DateOf(error.When), error.State == 0, error.When,
                                                       Text(error.Module), Text(error.Message));
        // The same report is stored twice, as text in Note and as UTF-8 bytes in LogFile, which
        // the writer binds as a blob. The picture is drawn only for the row that asks for one; the
        // others have null.
        AWriter.Insert(QStringLiteral("ErrorLog"), {{QStringLiteral("ErrorLogNumber"), ++number},
                                                    {QStringLiteral("Date"), error.When},
                                                    {QStringLiteral("State"), error.State},
                                                    {QStringLiteral("Note"), report},
                                                    {QStringLiteral("LogFile"), report.toUtf8()},
                                                    {QStringLiteral("ScreenDump"), error.Screenshot ? Variant(Screenshot()) : Null()}});
    }
}

// The settings where the demo differs from the defaults, through the settings facade.
void SeedSettings()
{
    // Turns a refused setting into an exception that names the setting by its enum number, so the
    // seed does not go on with a default in its place. ACustomer is 0 except for the sender
    // addresses, which are stored for each hotel under its customer number.
    const auto set = [](TSetting ASetting, const QString &AValue, int ACustomer = 0) {
        if (!THotelSetupTX::SetSetting(ASetting, AValue, ACustomer))
            throw Exception(QStringLiteral("TDemoSeed.Seed: The setting %1 was not stored.").arg(int(ASetting)));
    };
    const auto number = [](int AValue) { return QString::number(AValue); };
    set(TSetting::hsCentralBookingType, number(int(TCentralOfficeType::cotMPMS)));
    set(TSetting::hsLoginCardEnabled, QStringLiteral("1"));
    set(TSetting::hsDefaultPasswordExpireAfter, number(30));
    set(TSetting::hsMinimumPasswordLength, number(6));
    set(TSetting::hsCountryCode, number(TDemoSeed::CountryNumber));
    set(TSetting::hsDatabaseVersionNumber, QStringLiteral("Demo %1").arg(TDemoSeed::Version));
    set(TSetting::hsEMail, QStringLiteral("reservations@hotel.example.com"));
    set(TSetting::hsHost, QStringLiteral("localhost"));
    set(TSetting::hsUserId, QString());
    set(TSetting::hsPassword, QString());
    set(TSetting::hsEmailFrom, QStringLiteral("north@hotel.example.com"), TDemoSeed::Hotel1);
    set(TSetting::hsEmailFrom, QStringLiteral("south@hotel.example.com"), TDemoSeed::Hotel2);
    set(TSetting::hsMaximizeKestranePostTerminate, QStringLiteral("1"));
}

// The login the card operations see while the seed writes the cards: the system user.
class TSeedLogin final : public ILoginState
{
public:
    // Says logged in without any real login having taken place, so it must be installed only while
    // the seed runs its card and project stages.
    TLoginState LoginState() const override { return TLoginState::lsLoggedIn; }
    // The number of a row in Personel that the first stage has already committed.
    int32_t UserIDNumber() override { return SystemUser; }
};

// Runs AWork in a writeable state of its own, committed when it returns.
void InState(const QString &AName, const std::function<void(TXState)> &AWork)
{
    // Callers may use the same name again, as SeedCards does three times, because each state is
    // dropped before the next one is taken.
    TXState state = TXState::Get(AName);
    try {
        AWork(state);
    } catch (...) {
        // On an exception the state is dropped without a commit and the original exception goes on
        // to the caller.
        TXState::Drop(state, false);
        throw;
    }
    // Stands outside the try block, so an exception from the commit does not lead to a second drop
    // of the same state.
    TXState::Drop(state, true);
}

// The card kinds with login cards enabled; the login cards of the demo data file; the link of
// one card removed. Written by the card operations, as the system user.
void SeedCards(const TDemoData &AData)
{
    // The work is split over three states because each step reads what the one before has
    // committed. The missing kinds are added before the client is opened, so that the login kind
    // is among the rows Locate searches.
    InState(QStringLiteral("TDemoSeed.Cards"), [&](TXState AState) {
        TCardTypeFX::AddMissingTypes(AState);
        TCardTypeFX kinds(nullptr, AState);
        kinds.Client()->Open();
        if (!kinds.Client()->Locate(TCardTypeDef::Type_(), Variant(static_cast<int32_t>(TCardType::ctLogin))))
            throw Exception(QStringLiteral("TDemoSeed.Seed: The login card kind was not added."));
        // Properties works on the row Locate has moved to. Post only puts the change into the
        // client's own data; ApplyUpdates writes it to the database.
        kinds.Client()->Edit();
        kinds.Properties()->SetEnabled(true);
        kinds.Client()->Post();
        // The result is the number of rows that failed. Anything but 0 raises inside the state, so
        // the added kinds are not committed either.
        if (kinds.Client()->ApplyUpdates(0) != 0)
            throw Exception(QStringLiteral("TDemoSeed.Seed: The login card kind could not be enabled."));
    });
    // The card operations read the kinds on the default state: they are committed first.
    InState(QStringLiteral("TDemoSeed.Cards"), [&](TXState AState) {
        // Users without a card in the demo data are passed over. All cards are assigned in one
        // state, so a failure with one of them leaves none assigned.
        for (const TDemoUser &user : Users()) {
            const QString card = AData.User(Text(user.Code)).Card;
            if (!card.isEmpty())
                TLoginCardMX::AssignCard(AState, card, user.Id);
        }
    });
    // Receives the card number from CardExists, which DeleteCard then needs. The lookup is given
    // no state, so it comes after the cards have been committed.
    int32_t card = 0;
    if (!TLoginCardMX::CardExists(RemovedCardUser, card))
        throw Exception(QStringLiteral("TDemoSeed.Seed: The demo data file has no card for user %1.").arg(RemovedCardUser));
    // Assigning first and deleting afterwards goes through the same operations as real use,
    // instead of simply leaving the card out.
    InState(QStringLiteral("TDemoSeed.Cards"), [&](TXState AState) { TLoginCardMX::DeleteCard(AState, RemovedCardUser, card); });
}

// Two projects with colours, their keys from the project series.
void SeedProjects(TDateTime ASystemDate)
{
    // Both projects are collected in the client and written by one ApplyUpdates, so either both
    // are stored or neither.
    InState(QStringLiteral("TDemoSeed.Projects"), [&](TXState AState) {
        TProjectCodesFX projects(nullptr, AState);
        projects.Client()->Open();
        const struct {
            const char *Number;
            const char *Name;
            int32_t Color;
        } rows[] = {{"P100", "Spring conference", 0x0000C0FF}, {"P200", "Wedding fair", 0x00FF8040}};
        for (const auto &row : rows) {
            // The setters fill the row just appended and must stand between Append and Post.
            projects.Client()->Append();
            projects.Properties()->SetNumber(Text(row.Number));
            projects.Properties()->SetName(Text(row.Name));
            projects.Properties()->SetColor(row.Color);
            // The projects end 365 days after the system date, so they are still current when the
            // demo is used some months later.
            projects.Properties()->SetToDate(IncDay(ASystemDate, 365));
            projects.Client()->Post();
        }
        // As with the card kinds, any failed row raises inside the state, which is then dropped
        // without a commit.
        if (projects.Client()->ApplyUpdates(0) != 0)
            throw Exception(QStringLiteral("TDemoSeed.Seed: The projects could not be written."));
    });
}

} // namespace

// Frees the shared components so that later use does not meet data they loaded from an earlier
// database. No pointer or reference to one of them may be used afterwards. Seed does not call
// this; it is up to its caller.
void TDemoSeed::ReleaseShared()
{
    CardTypeFX::FShared.reset();
    CardTypeXTabFX::FShared.reset();
    ProjectCodesFX::FSharedProjectCode.reset();
    CashBoxFX::FShared.reset();
    // These three are reached by component name, so the texts must match the names the components
    // carry. Where the lookup gives null, delete does nothing.
    for (const char *name : {"TPersonnelFX_Shared", "TDepartmentFX_Shared", "TTerminalFX_Shared"})
        delete GetNexus()->FindComponent(QString::fromLatin1(name));
}

// Expects tables that do not yet hold these rows, since the keys are fixed and a second run would
// insert the same ones again. An exception leaves through each stage unchanged; only the stage it
// happened in is rolled back, so the caller should discard the database after a failure.
void TDemoSeed::Seed(TDateTime ACreationTime, const QString &ATerminal, const TDemoData &AData)
{
    TXState state = TXState::Get(QStringLiteral("TDemoSeed.Seed"));
    try {
        TRowWriter writer(state);
        SeedReferenceRows(writer, ACreationTime, ATerminal, AData);
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
    // The commit has to come before the settings, which are given no state of the seed and so
    // could not rely on rows still pending in this one.
    TXState::Drop(state, true);
    // Nobody is logged in while the settings are written, so they are not logged.
    SeedSettings();
    // Kept to be put back later; the object it points to stays with its owner.
    ILoginState *previous = &GetLoginState();
    TSeedLogin login;
    // From here the global login points to a local object. It must be replaced before this
    // function ends, by return or by exception, or it would point to an object that no longer
    // exists.
    SetLoginState(&login);
    try {
        SeedCards(AData);
        // The same whole date the reference rows use as the system date, so the projects' end
        // dates agree with it.
        SeedProjects(DateOf(ACreationTime));
    } catch (...) {
        SetLoginState(previous);
        throw;
    }
    SetLoginState(previous);
}
