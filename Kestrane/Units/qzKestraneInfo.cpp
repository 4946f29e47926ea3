#include "Kestrane/Units/qzKestraneInfo.h"

#include "framework/SystemKL.h"
#include "framework/Win32CL.h"

#include "platform/os/DynamicLibrary.h"

#include <QDir>
#include <QFileInfo>

TVersionThread::TVersionThread(TVersionInfoMode AMode, IKestraneModelInternal *AKestraneModel)
    : FMode(AMode), FKestraneModel(AKestraneModel)
{
}

TVersionThread::~TVersionThread()
{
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
    Synchronize([this, ALine] {
        FInfo = ALine;
        FKestraneModel->AddInfoLine(FInfo, false);
    });
}

void TVersionThread::Execute()
{
    struct ReleaseModel
    {
        IntfPtr<IKestraneModelInternal> &model;
        ~ReleaseModel() { model.reset(); }
    } release{FKestraneModel};

    const QStringList files = FMode == TVersionInfoMode::vmiModule
                                  ? ModuleFileNames()
                                  : LibraryFileNames(QDir::currentPath());
    for (const QString &file : files) {
        if (Terminated())
            break;
        AddLine(VersionLine(file));
    }
}
