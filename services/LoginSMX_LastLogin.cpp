// The last login of the terminal: stored in the terminal's row whenever somebody signs in, read
// back (with the registry as fall-back) to prefill the next login on that terminal.
#include "services/LoginSMX.h"

#include "business/TerminalFX.h"

#include "framework/DeploymentSettings.h"

#include "platform/core/Conversions.h"
#include "platform/core/StringList.h"
#include "platform/data/Field.h"
#include "platform/os/Registry.h"

namespace {

// These names serve both as keys in the stored text and as registry value names, so changing one
// makes values already saved under it unreadable.
const QString LastHotelNumber = QStringLiteral("LastHotelNumber");
const QString LastDepartment = QStringLiteral("LastDepartment");
const QString LastUserName = QStringLiteral("LastUserName");
const QString LastLoginInfoColumn = QStringLiteral("LastLoginInfo");

// Text that does not parse as an integer gives ADefault, so a damaged line costs only its own
// value.
int32_t IntegerOr(const QString &AText, int32_t ADefault)
{
    int value = 0;
    return TryStrToInt(AText, value) ? value : ADefault;
}

} // namespace

void TLoginSMX::StoreLastLogin()
{
    QString code;
    QString terminal;
    int32_t hotel = -1;
    int32_t department = -1;
    {
        // The login fields are copied in one locked block so they belong to the same login; the
        // lock is released before the database work below.
        std::lock_guard lock(FCriticalSection);
        if (!SignedIn() || !FRegLastLoginInfo)
            return;
        code = FLoginInfo->UserLogin();
        terminal = FLoginInfo->Terminal();
        hotel = FLoginInfo->HotelNumber();
        department = FLoginInfo->DepartmentId();
    }
    // The suite maker's service login is never stored.
    const std::optional<TMasterLogin> master = TMasterLogin::Find();
    // Trimming and ignoring case make " Service " match a master name of "service".
    if (master && QString::compare(code.trimmed(), master->UserName, Qt::CaseInsensitive) == 0)
        return;
    // Hotel 3, department 12 and user anna become the lines LastHotelNumber=3, LastDepartment=12
    // and LastUserName=anna, which PrefillFromLastLogin reads back by key.
    const QString lines = LastHotelNumber + u'=' + QString::number(hotel) + QStringLiteral("\r\n") + LastDepartment
                          + u'=' + QString::number(department) + QStringLiteral("\r\n") + LastUserName + u'=' + code;

    // This first lookup only turns the terminal's name into its number; the edit goes through a
    // second object with its own state.
    TTerminalFX terminals(nullptr, TXState());
    terminals.Properties()->SetName(terminal);
    terminals.Client()->Open();
    TDataSet *found = terminals.Client();
    if (found->IsEmpty() || !found->FindField(LastLoginInfoColumn))
        return;
    const int32_t number = found->FieldByName(QStringLiteral("TerminalNumber"))->AsInteger();

    TXState state = TXState::Get(SaveStateName, {}, true, true);
    bool applied = false;
    try {
        TTerminalFX row(nullptr, state);
        row.Properties()->SetTerminalNumber(number);
        row.Client()->Open();
        TDataSet *client = row.Client();
        client->Edit();
        client->FieldByName(LastLoginInfoColumn)->SetAsString(lines);
        client->Post();
        // ApplyUpdates returns the number of errors, so only zero counts as applied.
        applied = row.Client()->ApplyUpdates(0) == 0;
    } catch (...) {
        // The state is dropped on the failure path too, before the exception goes on to the
        // caller.
        TXState::Drop(state, false);
        throw;
    }
    TXState::Drop(state, applied);
}

void TLoginSMX::PrefillFromLastLogin()
{
    if (!TXState::GetDefaultStateAssigned())
        return;
    const QString terminal = Terminal();
    TTerminalFX *terminals = TTerminalFX::Shared();
    // A successful find also positions the shared table on the row read below. An unknown terminal
    // ends here, without trying the registry.
    if (!terminals->FindName(terminal))
        return;
    int32_t hotel = -1;
    int32_t department = -1;
    QString user;
    TStringList lines;
    try {
        lines.SetText(terminals->ActiveDataset()->FieldByName(LastLoginInfoColumn)->AsString());
    } catch (const Exception &) {
        // An unreadable column counts as empty, which leads to the registry branch.
        lines.Clear();
    }
    // Any stored line rules out the registry, even if some keys are missing; a missing number then
    // stays -1.
    if (lines.Count() > 0) {
        hotel = IntegerOr(lines.Values(LastHotelNumber), -1);
        department = IntegerOr(lines.Values(LastDepartment), -1);
        user = lines.Values(LastUserName);
    } else {
        TRegistry registry;
        const QString key = QStringLiteral("Software\\Orvanta\\")
                            + TXState::GetDefaultState()->GetDatabaseName() + u'\\' + terminal;
        if (registry.OpenKeyReadOnly(key)) {
            // Each number has its own catch, so a missing hotel does not lose the department.
            const auto readInteger = [&registry](const QString &AName) {
                try {
                    return registry.ReadInteger(AName);
                } catch (const Exception &) {
                    return -1;
                }
            };
            hotel = readInteger(LastHotelNumber);
            department = readInteger(LastDepartment);
            user = registry.ReadString(LastUserName);
        }
    }
    // Only blank fields are filled: with department 5 already set and hotel -1, a stored 12 and 3
    // leave department 5 and set hotel 3.
    std::lock_guard lock(FCriticalSection);
    if (FLoginInfo->UserLogin().isEmpty())
        FLoginInfo->SetUserLogin(user);
    if (FLoginInfo->DepartmentId() == -1)
        FLoginInfo->SetDepartmentId(department);
    if (FLoginInfo->HotelNumber() == -1)
        FLoginInfo->SetHotelNumber(hotel);
}
