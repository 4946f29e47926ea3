// The launcher model's custom tiles from the registry store and the contact tile's data.

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/qzKestraneMenuTiles.h"
#include "Kestrane/Units/ui/PropertiesUnit.h"

#include "business/CountryFX.h"
#include "business/HotelSetupTX.h"
#include "platform/core/Exception.h"
#include "platform/os/Registry.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <memory>

// The contact pictures live in this static library's resources, which the linker keeps only
// when they are named.
static void InitContactPhotoResources()
{
    Q_INIT_RESOURCE(ContactPhotos);
}

namespace {

// The edge of a custom tile's picture: the desktop's large icon size.
constexpr int CustomTilePictureSize = 32;

// The file's icon by its name alone, as the desktop's icon provider gives it, drawn large into a
// new picture; a null picture when the provider gives none. The file is never read: its kind
// comes from its name (the icon theme's icon of that kind), else the provider's icon of a file
// or a folder.
QImage CustomTilePicture(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    const QMimeType kind = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(kind.iconName(), QIcon::fromTheme(kind.genericIconName()));
    if (icon.isNull()) {
        const QFileIconProvider provider;
        icon = provider.icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    if (icon.isNull())
        return QImage();
    const QSize size(CustomTilePictureSize, CustomTilePictureSize);
    const QPixmap pixmap = icon.pixmap(size);
    if (pixmap.isNull())
        return QImage();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawPixmap(picture.rect(), pixmap);
    return picture;
}

// Splits a stored program path into its folder (with the trailing separator; empty for a bare
// name) and its file name. Both separators are accepted.
void SplitProgramPath(const QString &APath, QString &AFolder, QString &AName)
{
    const qsizetype slash = std::max(APath.lastIndexOf(u'/'), APath.lastIndexOf(u'\\'));
    AFolder = APath.left(slash + 1);
    AName = APath.mid(slash + 1);
}

} // namespace

QString TDataModuleModel::CustomTileKey() const
{
    QString database;
    FKestraneData->GetDatabaseName(database);
    return KestraneCustomTileKey(database);
}

int TDataModuleModel::GetCountryNumber()
{
    return THotelSetupTX::SettingInt(TSetting::hsCountryCode);
}

void TDataModuleModel::GetCountryCode(QString &ACode)
{
    ACode = TCountryFX::CountryCode(GetCountryNumber());
}

uint8_t TDataModuleModel::GetContactRegion()
{
    QString code;
    GetCountryCode(code);
    return ContactRegionOfCountry(code);
}

uint8_t TDataModuleModel::ContactRegionOfCountry(const QString &ACountryCode)
{
    static const struct {
        const char16_t *Code;
        uint8_t Region;
    } Regions[] = {{u"DK", 1}, {u"SE", 2}, {u"S", 2}, {u"NO", 3}, {u"N", 3},
                   {u"IR", 4}, {u"IRL", 4}, {u"IS", 5}, {u"ISL", 5}};
    const QString code = ACountryCode.toUpper();
    for (const auto &entry : Regions)
        if (code == QStringView(entry.Code))
            return entry.Region;
    return 0;
}

QString TDataModuleModel::ContactPictureResource(uint8_t ARegion)
{
    switch (ARegion) {
    case 2:
        return QStringLiteral("ContactPhoto_SE");
    case 3:
        return QStringLiteral("ContactPhoto_NO");
    case 4:
        return QStringLiteral("ContactPhoto_IE");
    case 5:
        return QStringLiteral("ContactPhoto_IS");
    default:
        return QStringLiteral("ContactPhoto_DK");
    }
}

QImage TDataModuleModel::ContactPicture(uint8_t ARegion)
{
    InitContactPhotoResources();
    const QString resource = ContactPictureResource(ARegion);
    QImage picture;
    if (!picture.load(QStringLiteral(":/") + resource, "JPG"))
        throw EInvalidOperation(QStringLiteral("The contact picture %1 cannot be decoded").arg(resource));
    return picture.convertToFormat(QImage::Format_RGB32);
}

void TDataModuleModel::GetContactPicture(IntfPtr<IAutoFreeBitmap> &APicture)
{
    auto picture = std::make_unique<QImage>(ContactPicture(GetContactRegion()));
    APicture = IntfPtr<IAutoFreeBitmap>(new TAutoFree<QImage>(picture.release()));
}

void TDataModuleModel::ExecuteCustomItem(int AIndex, bool AEdit)
{
    if (AEdit) {
        QString database;
        FKestraneData->GetDatabaseName(database);
        const auto form = std::make_unique<TPropertiesForm>(database);
        if (form->exec() == QDialog::Accepted)
            ReloadCustomItems();
        return;
    }
    TRegistry registry;
    if (!registry.OpenKey(CustomTileKey(), true))
        return;
    const QString fileName = registry.ReadString(
        KestraneCustomTileValueName(AIndex, TKestraneCustomTileValue::ctvFileName));
    const QString parameters = registry.ReadString(
        KestraneCustomTileValueName(AIndex, TKestraneCustomTileValue::ctvParameters));
    if (fileName.isEmpty())
        return;
    QString folder;
    QString name;
    SplitProgramPath(fileName, folder, name);
    StartModule(folder, name, false, TKestraneAreaFunctions::afExecDummy, parameters);
}

void TDataModuleModel::ReloadCustomItems()
{
    if (!FKestraneMenu)
        return;
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(CustomTileKey())) {
        FKestraneMenu->SetCustomItem(-1, QString(), false, QImage());
        return;
    }
    for (int index = 0; index < KestraneCustomTileCount; ++index) {
        const QString title =
            registry.ReadString(KestraneCustomTileValueName(index, TKestraneCustomTileValue::ctvTitle));
        const QString fileName =
            title.isEmpty() ? QString()
                            : registry.ReadString(
                                  KestraneCustomTileValueName(index, TKestraneCustomTileValue::ctvFileName));
        const bool visible = !fileName.isEmpty();
        FKestraneMenu->SetCustomItem(index, title, visible, visible ? CustomTilePicture(fileName) : QImage());
    }
}
