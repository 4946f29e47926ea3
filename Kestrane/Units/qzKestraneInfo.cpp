/*
 * Builds text lines about file versions and about the installation on worker threads, and passes
 * each one to the model through a synchronous main-thread call. The version thread walks a list of
 * file names; the information thread runs four blocks and turns a failed block into a line, so the
 * rest still run. Database rows are read on the worker, process-wide settings on the main thread.
 * A guard at the top of Execute releases the model last, after the final line.
 */
#include "Kestrane/Units/qzKestraneInfo.h"

#include "business/CustomerFX.h"
#include "business/CustomerOTAFX.h"
#include "business/HotelSetupTX.h"
#include "business/MailAddressesFX.h"

#include "framework/RDBFX.h"
#include "framework/SystemKL.h"
#include "framework/Win32CL.h"

#include "platform/core/Format.h"
#include "platform/os/DynamicLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Gives the model back when the run ends.
struct TModelRelease
{
    IntfPtr<IKestraneModelInternal> &model;
    ~TModelRelease() { model.reset(); }
};

} // namespace

TVersionThread::TVersionThread(TVersionInfoMode AMode, IKestraneModelInternal *AKestraneModel)
    : FMode(AMode), FKestraneModel(AKestraneModel)
{
}

TVersionThread::~TVersionThread()
{
    // Waits here because the members are destroyed after this body, and a running Execute still
    // uses FInfo and FKestraneModel.
    StopAndWait();
}

QString TVersionThread::VersionLine(const QString &AFileName)
{
    const TVersionNumber version = TWin32CL::GetFileVersion(AFileName);
    return QStringLiteral("%1: %2.%3.%4.%5,%6, %7")
        .arg(AFileName)
        .arg(version.V1)
        .arg(version.V2)
        .arg(version.V3)
        .arg(version.V4)
        .arg(version.SubVersionRevision, version.Comments);
}

QStringList TVersionThread::ModuleFileNames()
{
    QStringList names;
    for (const TProgramPart part :
         {TProgramPart::ppReception, TProgramPart::ppCashier, TProgramPart::ppMarketing, TProgramPart::ppManagement,
          TProgramPart::ppHotelSetup, TProgramPart::ppReports, TProgramPart::ppNightAudit, TProgramPart::ppWebUpdate,
          TProgramPart::ppOrvantaMail})
        names << QString(ProgramPartName(part)).remove(QLatin1Char(' '));
    names << TDynamicLibrary::LinuxLibraryName(QStringLiteral("OrvantaOTA.dll"));
    return names;
}

QStringList TVersionThread::LibraryFileNames(const QString &AFolder)
{
    QStringList names;
    const QFileInfoList entries =
        QDir(AFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Folders are dropped here because AllEntries lets them in. The ending must close the
        // name: "x.so" and "X.SO" are listed, "x.so.1" is not.
        if (entry.isDir())
            continue;
        const QString name = entry.fileName();
        if (name.endsWith(QLatin1String(".so"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".plg"), Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

void TVersionThread::AddLine(const QString &ALine)
{
    // The worker is blocked until the lambda has run, so FInfo is never touched by two threads at
    // once.
    Synchronize([this, ALine] {
        FInfo = ALine;
        FKestraneModel->AddInfoLine(FInfo, false);
    });
}

void TVersionThread::Execute()
{
    const TModelRelease release{FKestraneModel};

    const QStringList files = FMode == TVersionInfoMode::vmiModule
                                  ? ModuleFileNames()
                                  : LibraryFileNames(QDir::currentPath());
    for (const QString &file : files) {
        if (Terminated())
            break;
        AddLine(VersionLine(file));
    }
}

// --- TInfoThread ----------------------------------------------------------------------------

TInfoThread::TInfoThread(IKestraneModelInternal *AKestraneModel)
    : FKestraneModel(AKestraneModel), FFileVersionReader(&TWin32CL::GetFileVersion)
{
}

TInfoThread::~TInfoThread()
{
    StopAndWait();
}

void TInfoThread::AddLine(const QString &ALine)
{
    Synchronize([this, ALine] {
        FInfo = ALine;
        FKestraneModel->AddInfoLine(FInfo, false);
    });
}

template<class T>
T TInfoThread::OnMainThread(const std::function<T()> &ARead)
{
    // The lambda writes straight into this local; that is sound only because Synchronize returns
    // after the read has finished. T must be default constructible.
    T value{};
    Synchronize([&value, &ARead] { value = ARead(); });
    return value;
}

TXState TInfoThread::OwnState()
{
    // If the first block fails before it gets here, the contact block takes the state instead. A
    // Get that raises leaves FState empty, so the next call tries again.
    if (!FState)
        FState = TXState::Get(ClassName(), {}, false);
    return FState;
}

void TInfoThread::RunBlock(const std::function<void()> &ABlock)
{
    if (Terminated())
        return;
    // Kept outside the try so that AddLine runs after the handlers and only on failure; success
    // returns from inside the try. A message "x" from class EFoo becomes "Exception: x (EFoo)",
    // while standard exceptions show the fixed word "exception".
    QString line;
    try {
        ABlock();
        return;
    } catch (const Exception &e) {
        line = Format(QStringLiteral("Exception: %s (%s)"), {e.Message(), e.ClassName()});
    } catch (const std::exception &e) {
        line = Format(QStringLiteral("Exception: %s (%s)"), {QString::fromUtf8(e.what()), QStringLiteral("exception")});
    }
    AddLine(line);
}

void TInfoThread::Execute()
{
    const TModelRelease release{FKestraneModel};
    // Declared after the model guard and therefore destroyed before it: the state goes back first,
    // then the model is released. The state is empty when no block reached OwnState.
    struct TStateRelease
    {
        TXState &state;
        ~TStateRelease()
        {
            if (!state)
                return;
            // An exception leaving a destructor would end the process, so a failed Drop is
            // swallowed and the reference is still cleared below.
            try {
                TXState::Drop(state, false);
            } catch (const Exception &) {
                // The state goes back with the pool; nothing was written on it.
            }
            state = TXState();
        }
    } stateRelease{FState};

    RunBlock([this] { AddSystemDetails(); });
    RunBlock([this] { AddPathDetails(); });
    RunBlock([this] { AddContactDetails(); });
    RunBlock([this] { AddOrvantaOTADetails(); });
    // Reached even when blocks failed, since RunBlock has already turned their exceptions into
    // lines.
    if (!Terminated())
        Synchronize([this] {
            FInfo.clear();
            FKestraneModel->AddInfoLine(FInfo, true);
        });
}

void TInfoThread::AddSystemDetails()
{
    const TDateTime systemDate = OnMainThread<TDateTime>([] { return THotelSetupTX::SystemDateGet(); });
    AddLine(QStringLiteral("SystemDate: ") + FormatDateTime(QStringLiteral("yyyymmdd"), systemDate));
    // Lines added before a failure stay in the memo: if a later read raises, the date is already
    // shown and the exception line follows it.
    const TXState state = OwnState();
    AddLine(Format(QStringLiteral("SQL Server: %s"), {state->GetServerName()}));
    AddLine(Format(QStringLiteral("Db name: %s"), {state->GetDatabaseName()}));
    AddLine(Format(QStringLiteral("MSSQL Server: %s"), {TMSSQLRDBFX::GetMSSQLVersionNew(state).Comments}));
    const QString databaseVersion =
        OnMainThread<QString>([] { return THotelSetupTX::Setting(TSetting::hsDatabaseVersionNumber); });
    AddLine(Format(QStringLiteral("Db version: %s"), {databaseVersion}));
}

void TInfoThread::AddPathDetails()
{
    AddLine(QStringLiteral("ExeFiles path: ") + TDynamicLibrary::ProgramFolder() + u'/');
    AddLine(QStringLiteral("Backup path: ") + OnMainThread<QString>([] { return THotelSetupTX::GetFileBackupPath(); }));
}

void TInfoThread::AddContactDetails()
{
    AddLine(QString());
    AddLine(QStringLiteral("Contact information:"));
    // Local to the block, so the query object is gone before Execute gives back the state it reads
    // on.
    TCustomerFX hotels(nullptr, OwnState());
    hotels.SelectHotelsOnly();
    hotels.Open();
    TDataSet *rows = hotels.ActiveDataset();
    for (rows->First(); !rows->Eof() && !Terminated(); rows->Next()) {
        // Copied on the worker so that the main-thread lambda needs only the number and never
        // touches this thread's dataset.
        const int32_t customerNumber = hotels.Properties()->CustomerNumber();
        const QString mail = OnMainThread<QString>([customerNumber] {
            return TMailAddressesFX::GetMailAddress(customerNumber, TMailAddressType::maDefaultMail);
        });
        AddLine(Format(QStringLiteral("%s: Phone: %s. Email: %s"),
                       {hotels.Properties()->LASTNAME(), hotels.Properties()->PHONENUMBER(), mail}));
    }
}

void TInfoThread::AddOrvantaOTADetails()
{
    AddLine(QString());
    AddLine(QStringLiteral("OTA:"));
    const TXState state = TXState::Get(ClassName() + QStringLiteral(".AddOrvantaOTADetails"), {}, false);
    const auto drop = [&state] { TXState::Drop(state, false); };
    // The query object lives inside the try, so it is destroyed before the state is dropped on
    // both the normal and the failing path.
    try {
        TCustomerOTAFX setup(nullptr, state);
        setup.OpenSetupDetails();
        TDataSet *rows = setup.ActiveDataset();
        QString library;
        QString version;
        for (rows->First(); !rows->Eof() && !Terminated(); rows->Next()) {
            const QString rowLibrary = rows->FieldByName(QStringLiteral("OrvantaOTA_DLL"))->AsString();
            // Only neighbouring rows share a read: libraries A, A, B cost two reads, A, B, A cost
            // three.
            if (rowLibrary != library) {
                library = rowLibrary;
                const TVersionNumber number = FFileVersionReader(library);
                version = Format(QStringLiteral("%d.%d.%d.%d (%s)"),
                                 {number.V1, number.V2, number.V3, number.V4, number.SubVersionRevision});
            }
            AddLine(Format(QStringLiteral("Hotel: %s/%s. HotelCode: %s. DLL: %s/%s. OTA: %s/%s"),
                           {rows->FieldByName(QStringLiteral("HotelNumber"))->AsString(),
                            rows->FieldByName(QStringLiteral("LastName"))->AsString(),
                            rows->FieldByName(QStringLiteral("HotelCode"))->AsString(), library, version,
                            rows->FieldByName(QStringLiteral("CompanyName"))->AsString().trimmed(),
                            rows->FieldByName(QStringLiteral("ID"))->AsString().trimmed()}));
        }
    } catch (...) {
        try {
            drop();
        } catch (const Exception &) {
            // The block's own error is the one to report.
        }
        // Rethrows the block's original exception, which RunBlock then reports.
        throw;
    }
    // Stands outside the try so that a failing drop is reported once and not attempted a second
    // time by the handler.
    drop();
}
