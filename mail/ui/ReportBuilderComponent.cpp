#include "mail/ui/ReportBuilderComponent.h"

#include "platform/core/StrUtils.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

std::unique_ptr<TReportMailSettings> &SettingsInstance()
{
    static std::unique_ptr<TReportMailSettings> settings;
    return settings;
}

std::unique_ptr<TFileInfo> &FileInfoInstance()
{
    static std::unique_ptr<TFileInfo> info;
    return info;
}

const QString DefaultExportName = QStringLiteral("Report.xlsx");

// Creates the folder of a file name with its missing parents; true when it exists afterwards
// (or the name has no folder).
bool ForceFolderOf(const QString &AFileName)
{
    const QString folder = ExtractFilePath(AFileName);
    if (folder.isEmpty())
        return true;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

} // namespace

void TReportMailSettings::SetExportFileName(const QString &AFileName)
{
    m_exportFileName = AFileName;
    ForceFolderOf(AFileName);
}

TReportMailSettings *TReportMailSettings::Instance()
{
    return SettingsInstance().get();
}

void TReportMailSettings::SetInstance(TReportMailSettings *ASettings)
{
    SettingsInstance().reset(ASettings);
}

void TFileInfo::Init(const QString &AFileName)
{
    FInitFileName = !AFileName.isEmpty() && QFileInfo(AFileName).isDir() ? AFileName : QString();
    fAllowPrintToFile = true;
    fTextFileName.clear();
    fDeviceType = TppDevices::XLSReport;
    fShowPrintDialog = true;
}

void TFileInfo::SetDeviceType(const QString &AValue)
{
    if (AValue == QLatin1String("PDFFile"))
        fDeviceType = QStringLiteral("pdf");
    else if (AValue == QLatin1String("ExcelFile"))
        fDeviceType = QStringLiteral("xls");
    else
        fDeviceType = AValue;
}

QString TFileInfo::TextFileName()
{
    const bool sheet = fDeviceType == QLatin1String("ExcelFile") || fDeviceType == QLatin1String("xls")
                       || fDeviceType == TppDevices::XLSReport;
    if (sheet && fTextFileName.isEmpty()) {
        const QString folder = FInitFileName.isEmpty() ? QString() : IncludeTrailingPathDelimiter(FInitFileName);
        const TReportMailSettings *settings = TReportMailSettings::Instance();
        if (settings && !settings->Subject.trimmed().isEmpty())
            fTextFileName = folder + ValidFileName(settings->Subject) + QStringLiteral(".xlsx");
        else
            fTextFileName = folder + DefaultExportName;
    }
    if (!fTextFileName.isEmpty() && !ForceFolderOf(fTextFileName))
        fTextFileName = DefaultExportName;
    return fTextFileName;
}

QString TFileInfo::ValidFileName(const QString &AName)
{
    static const QString notAllowed = QStringLiteral("\\/:*?\"<>|");
    QString result = AName;
    for (QChar &c : result)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || notAllowed.contains(c))
            c = u'_';
    return result;
}

TFileInfo *GetFileInfo()
{
    std::unique_ptr<TFileInfo> &info = FileInfoInstance();
    if (!info)
        info = std::make_unique<TFileInfo>();
    return info.get();
}

bool FileInfoAssigned()
{
    return static_cast<bool>(FileInfoInstance());
}

void ReportBuilderComponent::TUnitController::Initialization()
{
    SettingsInstance().reset();
    FileInfoInstance().reset();
}

void ReportBuilderComponent::TUnitController::Finalization()
{
    SettingsInstance().reset();
    FileInfoInstance().reset();
}
