#include "framework/DBProcess.h"

#include "framework/SystemKL.h"

#include "platform/core/Clock.h"
#include "platform/core/Format.h"

#include <QStringList>

namespace {

const QString FolioLocked = QStringLiteral("The folio is locked by another user.");
const QString FolioReadOnly =
    QStringLiteral("The folio is read only. Transaction operations are not allowed before the lock is removed.");
const QString BlockerFormat = QStringLiteral("(spid %s; hpid %s)");

// The programs whose connections count as the suite's.
constexpr TProgramPart SuitePrograms[] = {TProgramPart::ppReception, TProgramPart::ppCashier,
                                          TProgramPart::ppHotelSetup, TProgramPart::ppManagement,
                                          TProgramPart::ppMarketing, TProgramPart::ppReports};

// The connections to the database :DatabaseName, with a condition of the caller.
QString ConnectionsSQL(const QString &AMethod, const QString &ACondition)
{
    return QStringLiteral("/*TDbProcess.%1*/SELECT p.spid, p.program_name, d.name\r\n"
                          "FROM master..sysprocesses p WITH (NOLOCK)\r\n"
                          "JOIN master..sysdatabases d WITH (NOLOCK) ON d.dbid = p.dbid\r\n"
                          "WHERE d.name = :DatabaseName\r\n"
                          "AND %2")
        .arg(AMethod, ACondition);
}

// LockTimeout / 10 to the nearest whole number, a tie going to the even one.
int TraceWait(uint16_t ALockTimeout)
{
    const int quotient = ALockTimeout / 10;
    const int remainder = ALockTimeout % 10;
    return quotient + (remainder > 5 || (remainder == 5 && quotient % 2 == 1) ? 1 : 0);
}

} // namespace

TDbProcess::~TDbProcess()
{
    WaitForAsynchronStep();
}

void TDbProcess::SelectErrorStatus()
{
    SQL().SetText(QStringLiteral("/*TDbProcess.SelectErrorStatus*/SELECT @@ERROR, @@SPID"));
}

int TDbProcess::GetErrorStatus(TXState AState)
{
    const TXState own = State();
    int result = 0;
    try {
        SetState(AState);
        SelectErrorStatus();
        Open();
        if (!IsEmpty()) {
            FError = Fields(0)->AsInteger();
            FSPId = Fields(1)->AsInteger();
            result = FError;
        }
    } catch (...) {
        result = -1;
        FSPId = -1;
    }
    try {
        Close();
        SetState(own);
    } catch (...) {
        result = -1;
    }
    return result;
}

void TDbProcess::SelectOrvantaConnections(const QString &ADatabaseName)
{
    QStringList programs;
    for (TProgramPart part : SuitePrograms)
        programs << QStringLiteral("p.program_name LIKE '%%1%'").arg(ProgramPartName(part));
    SQL().SetText(ConnectionsSQL(QStringLiteral("SelectOrvantaConnections"),
                                 u'(' + programs.join(QStringLiteral(" OR ")) + u')'));
    ParamByName(QStringLiteral("DatabaseName")).SetAsString(ADatabaseName);
}

void TDbProcess::SelectAllConnections(const QString &ADatabaseName)
{
    SQL().SetText(ConnectionsSQL(QStringLiteral("SelectAllConnections"), QStringLiteral("p.spid <> :OwnSpid")));
    ParamByName(QStringLiteral("DatabaseName")).SetAsString(ADatabaseName);
    ParamByName(QStringLiteral("OwnSpid")).SetAsInteger(State()->SPID());
}

void TDbProcess::SelectProcessInfo(int SPId)
{
    SQL().SetText(QStringList{
        QStringLiteral("/*TDbProcess.SelectProcessInfo*/SELECT spid, LTRIM(RTRIM(hostprocess)) AS hpid, "
                       "LTRIM(RTRIM(hostname)) AS Terminal"),
        QStringLiteral(", LTRIM(RTRIM((select name from master..sysdatabases  WITH (NOLOCK) where dbid = "
                       "master..sysprocesses.dbid))) as DatabaseName"),
        QStringLiteral(", LTRIM(RTRIM(program_name)) AS Program"),
        QStringLiteral("from master..sysprocesses  WITH (NOLOCK)"),
        QStringLiteral("where spid in ("),
        QStringLiteral("select blocked"),
        QStringLiteral("from master..sysprocesses  WITH (NOLOCK)"),
        QStringLiteral("where blocked <> 0 and spid = :spid)"),
    }.join(QStringLiteral("\r\n")));
    ParamByName(QStringLiteral("spid")).SetAsInteger(SPId);
    SetPrepared(true);
}

int TDbProcess::TraceProcessInfo(int SPId, uint16_t LockTimeout)
{
    const int wait = TraceWait(LockTimeout);
    Sleep(wait);
    SelectProcessInfo(SPId);
    int tries = 8;
    do {
        --tries;
        Open();
        if (!IsEmpty())
            break;
        Close();
        if (tries > 0)
            Sleep(wait);
    } while (tries > 0);
    return tries;
}

QString TDbProcess::LockInfo() const
{
    if (!Active())
        return QString();
    return FolioLocked + u'\r' + FolioReadOnly + u'\r'
        + Format(BlockerFormat,
                 {FieldByName(QStringLiteral("spid"))->AsString(), FieldByName(QStringLiteral("hpid"))->AsString()});
}

QString SmallSetToCSV(TSmallSet ASet)
{
    QStringList members;
    for (int number = 0; number < 16; ++number) {
        if (ASet & (1u << number))
            members << QString::number(number);
    }
    return members.join(u',');
}
