// orvanta-demodb: makes the embedded demo database in a folder (by default
// $XDG_DATA_HOME/orvanta-demo), with its connection file and the demo's deployment file.
// A folder that holds the current demo database is left as it is; --reset rebuilds it.
// A file there that the tool did not make is never touched: the tool exits with 2 and names it.
// --tiles writes the demo's custom launcher tiles into the registry store (ORVANTA_REGISTRY),
// --gallery draws the pictures of the launcher's gallery into a folder.

#include "tools/demodb/DemoDatabase.h"
#include "tools/demodb/app/DemoLauncherExtras.h"

#include "services/Units.h"

#include "framework/Win32CL.h"

#include "platform/core/Units.h"
#include "platform/os/Registry.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Qt Gui for the gallery's pictures; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orvanta-demodb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes the embedded demo database."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("The folder of the demo database."),
                                          QStringLiteral("folder"), TDemoDatabase::DefaultFolder());
    const QCommandLineOption resetOption(QStringLiteral("reset"), QStringLiteral("Rebuilds the demo database."));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The demo data file."),
                                        QStringLiteral("file"), TDemoData::DefaultFile());
    const QCommandLineOption tilesOption(
        QStringLiteral("tiles"),
        QStringLiteral("Writes the demo's custom launcher tiles, starting programs of this folder, into the registry store."),
        QStringLiteral("program-folder"));
    const QCommandLineOption galleryOption(QStringLiteral("gallery"),
                                           QStringLiteral("Draws the pictures of the launcher's gallery into this folder."),
                                           QStringLiteral("folder"));
    parser.addOptions({folderOption, resetOption, dataOption, tilesOption, galleryOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        TUnitList units;
        RegisterPlatformCoreUnits(units);
        RegisterServicesUnits(units);
        TUnitScope running(units);

        TDemoOptions options;
        options.CreationTime = Now();
        options.Terminal = TWin32CL::GetTerminal();
        options.DemoDataFile = parser.value(dataOption);
        const QString folder = parser.value(folderOption);
        switch (TDemoDatabase::Make(folder, options, parser.isSet(resetOption))) {
        case TDemoDatabase::TResult::Created:
            out << "Created the demo database in " << folder << "\n";
            break;
        case TDemoDatabase::TResult::Rebuilt:
            out << "Rebuilt the demo database in " << folder << "\n";
            break;
        case TDemoDatabase::TResult::Current:
            out << "The demo database in " << folder << " is current\n";
            break;
        }
        if (parser.isSet(tilesOption)) {
            TDemoLauncherExtras::WriteCustomTiles(parser.value(tilesOption));
            out << "Wrote the custom tiles into " << TRegistry::DefaultFileName() << "\n";
        }
        if (parser.isSet(galleryOption)) {
            const QStringList pictures = TDemoLauncherExtras::DrawGallery(parser.value(galleryOption));
            out << "Drew " << pictures.size() << " pictures into " << parser.value(galleryOption) << "\n";
        }
        return 0;
    } catch (const EDemoDatabaseRefused &e) {
        err << e.Message() << "\n";
        return 2;
    } catch (const Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
}
