// orvanta-demodb: makes the embedded demo database in a folder (by default
// $XDG_DATA_HOME/orvanta-demo), with its connection file and the demo's deployment file.
// A folder that holds the current demo database is left as it is; --reset rebuilds it.
// A file there that the tool did not make is never touched: the tool exits with 2 and names it.

#include "tools/demodb/DemoDatabase.h"

#include "services/Units.h"

#include "framework/Win32CL.h"

#include "platform/core/Units.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-demodb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes the embedded demo database."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("The folder of the demo database."),
                                          QStringLiteral("folder"), TDemoDatabase::DefaultFolder());
    const QCommandLineOption resetOption(QStringLiteral("reset"), QStringLiteral("Rebuilds the demo database."));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The demo data file."),
                                        QStringLiteral("file"), TDemoData::DefaultFile());
    parser.addOptions({folderOption, resetOption, dataOption});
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
        return 0;
    } catch (const EDemoDatabaseRefused &e) {
        err << e.Message() << "\n";
        return 2;
    } catch (const Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
}
