// The login object's connection log (table PersonnelLogInfo), its observer on the broadcaster,
// and the unit that installs the login behind the business objects and the exception report.
#include "services/LoginSMX.h"

#include "services/ErrorReport.h"

#include "framework/CurrentModuleCL.h"
#include "framework/FileLog.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/Poolable.h"
#include "framework/Win32CL.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Thread.h"

#include <QCoreApplication>

namespace {

// Records new database connections of a signed-in ordinary user in PersonnelLogInfo, and lends the
// login's facts to the business objects and the exception report. The broadcaster's message about
// a new connection becomes an insert, and its message about the end of the pool deletes this
// process's rows. The writes to the table share one helper, which takes the reserved state and
// commits or rolls back as a whole. The installed login state and the report source look the login
// object up on each call, so they can be asked before it exists.
int32_t ProcessId()
{
    return static_cast<int32_t>(QCoreApplication::applicationPid());
}

// Runs AWork in the connection log's reserved state with a transaction: committed when it
// succeeds, rolled back and passed on when it fails.
void RunInSaveState(const std::function<void(TXState)> &AWork)
{
    // AddPersonnelLogInfo compares a connection's instance name with this same constant to
    // recognise the log's own state, so both places must keep using it.
    TXState state = TXState::Get(TLoginSMX::SaveStateName, {}, true, true);
    try {
        AWork(state);
    } catch (...) {
        // The state is handed back before the exception travels on; otherwise a failed statement
        // would leave the reserved state taken.
        TXState::Drop(state, false);
        throw;
    }
    TXState::Drop(state, true);
}

// A process id is unique on one computer only: pid 4120 may run on two terminals at once, so the
// terminal name is needed to spare the other one's rows. No login is consulted, so this also works
// after sign-out.
void DeleteRows(int32_t apid, const QString &AComputerName)
{
    RunInSaveState([&](TXState AState) {
        TBaseQuery query(nullptr, AState);
        query.SQL().Add(QStringLiteral("/*TLoginSMX.DeletePersonnelLogInfo*/ DELETE FROM PersonnelLogInfo"));
        query.SQL().Add(QStringLiteral("WHERE pid = :pid AND TerminalName = :TerminalName"));
        query.ParamByName(QStringLiteral("pid")).SetAsInteger(apid);
        query.ParamByName(QStringLiteral("TerminalName")).SetAsString(AComputerName);
        query.ExecSQL();
    });
}

} // namespace

bool TLoginSMX::ChangePersonnelLogInfo(int32_t AOldUserIdNumber, int32_t ANewUserIdNumber, int32_t apid,
                                       const QString &AComputerName)
{
    const TSnapshot login = Snapshot();
    // Rows are written for ordinary users only, so for anybody else there is nothing to move and
    // the database is not touched.
    if (!login.SignedIn || login.UserType != TUserType::utOrdinary)
        return true;
    RunInSaveState([&](TXState AState) {
        TBaseQuery query(nullptr, AState);
        query.SQL().Add(
            QStringLiteral("/*TLoginSMX.ChangePersonnelLogInfo*/ UPDATE PersonnelLogInfo SET FK_UserIdNumber = :NewUser"));
        // The old user is part of the condition: a change from 7 to 9 moves this process's rows of
        // user 7, and repeating it finds none left.
        query.SQL().Add(
            QStringLiteral("WHERE pid = :pid AND TerminalName = :TerminalName AND FK_UserIdNumber = :OldUser"));
        query.ParamByName(QStringLiteral("NewUser")).SetAsInteger(ANewUserIdNumber);
        query.ParamByName(QStringLiteral("pid")).SetAsInteger(apid);
        query.ParamByName(QStringLiteral("TerminalName")).SetAsString(AComputerName);
        query.ParamByName(QStringLiteral("OldUser")).SetAsInteger(AOldUserIdNumber);
        query.ExecSQL();
    });
    // A failed update leaves RunInSaveState as an exception, so failure never shows as a false
    // result.
    return true;
}

bool TLoginSMX::DeletePersonnelLogInfo(int32_t apid, const QString &AComputerName)
{
    DeleteRows(apid, AComputerName);
    return true;
}

void TLoginSMX::AddPersonnelLogInfo(TDbState *AState)
{
    if (!AState)
        return;
    // Without this test, a message about the log's own connection would lead back into
    // RunInSaveState for the same state.
    const TPoolableItem *item = AState->PoolStateItem();
    if (item && item->PoolMeta() && item->PoolMeta()->InstanceName() == SaveStateName)
        return;
    const TSnapshot login = Snapshot();
    if (!login.SignedIn || login.UserType != TUserType::utOrdinary)
        return;
    // Read now and captured by value: a queued insert may run after the announcement has returned,
    // when AState may no longer be valid.
    const int32_t spid = AState->SPID();
    const int32_t programPart = static_cast<int32_t>(TCurrentModuleCL::ProgramPart());
    const auto insert = [spid, login, programPart] {
        RunInSaveState([&](TXState ASaveState) {
            TBaseQuery query(nullptr, ASaveState);
            query.SQL().Add(QStringLiteral("/*TLoginSMX.AddPersonnelLogInfo*/ INSERT INTO PersonnelLogInfo (spid, "
                                           "pid, FK_UserIdNumber, FK_CashBox, ProgramPart, TerminalName, CreateDate)"));
            query.SQL().Add(QStringLiteral(
                "VALUES (:spid, :pid, :FK_UserIdNumber, :FK_CashBox, :ProgramPart, :TerminalName, :CreateDate)"));
            query.ParamByName(QStringLiteral("spid")).SetAsInteger(spid);
            query.ParamByName(QStringLiteral("pid")).SetAsInteger(ProcessId());
            query.ParamByName(QStringLiteral("FK_UserIdNumber")).SetAsInteger(login.UserId);
            query.ParamByName(QStringLiteral("FK_CashBox")).SetAsInteger(login.CashDeskId);
            query.ParamByName(QStringLiteral("ProgramPart")).SetAsInteger(programPart);
            // Together with the pid this is the key by which the observer deletes the rows at the
            // end of the pool, so both sides must take it from the same calls.
            query.ParamByName(QStringLiteral("TerminalName")).SetAsString(TWin32CL::GetCompName());
            query.ParamByName(QStringLiteral("CreateDate")).SetAsDateTime(Now());
            query.ExecSQL();
        });
    };
    // The log's reserved state is the main thread's (it also stores the last login there): a
    // connection announced on another thread is recorded by the main thread, with the login
    // as it was at the announcement.
    if (TThread::IsMainThread())
        insert();
    else
        TThread::Queue(nullptr, insert);
}

// --- the observer ---------------------------------------------------------------------------------------

TStateObserver::TStateObserver() : TOrvantaObserver(AttachLater{})
{
    // Attaching waits for this body, because a message delivered while the base is still under
    // construction would not reach this class's Update.
    AttachToBroadcaster();
}

TStateObserver::~TStateObserver()
{
    // Detaching belongs here and not in the base destructor, by which time this class's Update is
    // no longer the one called.
    DetachAndWait();
}

void TStateObserver::Update(int32_t Msg, void *Data)
{
    TOrvantaObserver::Update(Msg, Data);
    if (Msg == OrvantaMsgStateCreated) {
        // A connection made before the login object exists is not logged; the observer does not
        // create the object for it.
        if (TLoginSMX *login = FindLoginSMX())
            login->AddPersonnelLogInfo(static_cast<TDbState *>(Data));
    } else if (Msg == OrvantaMsgStatePoolDestroying) {
        // The pool announces its end from its destructor: a failure is reported here, never
        // thrown through the pool.
        try {
            DeleteRows(ProcessId(), TWin32CL::GetCompName());
        } catch (Exception &E) {
            if (auto log = SilentLog())
                log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".Update"),
                         QStringLiteral("Msg;Exception"), {Msg, E.Message()}, TParamPrintStyle::ppsBasic2);
            TMadExceptDebugHandler::InvokeSilently(&E, ClassName() + QStringLiteral(".Update"));
        }
    }
}

// --- the unit -------------------------------------------------------------------------------------------

namespace {

// The login as the business objects read it: the login object when it exists; nobody is
// signed in before it does.
class TInstalledLoginState final : public ILoginState
{
public:
    TLoginState LoginState() const override
    {
        TLoginSMX *login = FindLoginSMX();
        return login ? login->LoginState() : TLoginState::lsNotLoggedIn;
    }
    // Without a login object, the main thread obtains one through GetLoginSMX, while other threads
    // get an exception instead of a made-up number.
    int32_t UserIDNumber() override
    {
        if (TLoginSMX *login = FindLoginSMX())
            return login->UserIDNumber();
        if (TThread::IsMainThread())
            return GetLoginSMX()->UserIDNumber();
        throw Exception(Format(QStringLiteral("Trying to read critical property %s value while not logged in."),
                               {UserIDNumberDescription}));
    }
};

TInstalledLoginState InstalledLoginState;

TErrorReportLogin ReportLogin()
{
    TErrorReportLogin facts;
    TLoginSMX *login = FindLoginSMX();
    if (!login) {
        facts.Terminal = TWin32CL::GetTerminal();
        return facts;
    }
    // One snapshot supplies the fields, so the report cannot mix the user of one login with the
    // hotel of the next.
    const TLoginSMX::TSnapshot snapshot = login->Snapshot();
    facts.LoggedIn = snapshot.SignedIn;
    facts.HotelNumber = snapshot.HotelNumber;
    facts.HotelName = snapshot.HotelName;
    facts.UserName = snapshot.UserLogin;
    facts.FullName = snapshot.FullName;
    facts.Terminal = snapshot.Terminal;
    return facts;
}

} // namespace

namespace LoginSMX {

void TUnitController::Initialization()
{
    SetLoginState(&InstalledLoginState);
    SetErrorReportLoginSource(ReportLogin);
}

// Both hooks are taken out before the singleton is freed, so neither is asked for a login while it
// is being destroyed.
void TUnitController::Finalization()
{
    SetErrorReportLoginSource({});
    SetLoginState(nullptr);
    TLoginSMX::FreeSingleton();
}

} // namespace LoginSMX
