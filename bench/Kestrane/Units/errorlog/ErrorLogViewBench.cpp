// The error-log viewer's UpdateView over 10 000 error-log rows, half of them reports in the
// HTML form (read through the HTML scanner's text runs), the other half in the line form:
// against reading the same rows' columns through the sqlite3 C API from the same file.
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "Kestrane/Units.h"

#include "tools/demodb/DemoDatabase.h"

#include "framework/Poolable.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/ui/FontTable.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Both benchmarks check their row count against this and report it as the items of one iteration.
// Being even, it gives 5000 reports of each form.
constexpr int RowCount = 10000;

// The directory is made on the first call and lasts until the statics are destroyed after main, so
// the database outlives every benchmark.
QString Folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// Thirty frames, [00] to [29], under one heading. The source line is the same for all frames of a
// report and stays within 100 to 999: report 1 gives 101, report 900 gives 100 again.
QString CallStack(int ANumber)
{
    QStringList lines{QStringLiteral("Call Stack:")};
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("  [%1] Reception.TfrmRoomPlan.Refresh%2 (Line %3, \"RoomPlan.pas\")")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i)
                     .arg(100 + ANumber % 900);
    return lines.join(QStringLiteral("\r\n"));
}

// A report in the line form, as the exception report writes it.
QString LineReport(int ANumber)
{
    // The call stack goes in as one element that already has its own line breaks, so the join
    // yields one uniform CRLF text.
    return QStringList{QStringLiteral("Orvanta information:"), QString(76, u'-'),
                       QStringLiteral("  0.0 Hotelname          : Demo Hotel North"),
                       QStringLiteral("  0.1 UserIDCode         : ANNA"),
                       QStringLiteral("  0.2 Name               : Anna Berg"),
                       QStringLiteral("  0.3 Terminal name      : DEMO-FRONT"),
                       QStringLiteral("  0.4 System date        : Tuesday, 17. March 2026"),
                       QStringLiteral("  0.5 Silently           : TRUE"), QString(), QStringLiteral("Exception:"),
                       QString(76, u'-'), QStringLiteral("  2.1 Date          : 2026-03-17 09:00:00.000"),
                       QStringLiteral("  2.3 Module Name   : Reception"),
                       QStringLiteral("  2.6 Message       : List index out of bounds (%1).").arg(ANumber),
                       QString(), CallStack(ANumber)}
        .join(QStringLiteral("\r\n"));
}

// A report in the HTML form: each label and value in a cell of its own, the call stack after.
QString HtmlReport(int ANumber)
{
    QString html = QStringLiteral("<HTML>\r\n<HEAD><TITLE>Error report</TITLE></HEAD>\r\n<BODY><TABLE>\r\n");
    // Labels and values alternate, five pairs in all. The loop below gives each string its own
    // table row, so a value is tied to its label only by following it.
    const QStringList cells{QStringLiteral("Name :"), QStringLiteral("Bert Holm"), QStringLiteral("0.5 System date"),
                            QStringLiteral("17-03-2026"), QStringLiteral("1.2 Name/Description"),
                            QStringLiteral("Reception"), QStringLiteral("2.5 Message"),
                            QStringLiteral("The printer is not ready (%1).").arg(ANumber),
                            QStringLiteral("Silent mode :"), QStringLiteral("FALSE")};
    for (const QString &cell : cells)
        html += QStringLiteral("<TR><TD><B>") + cell + QStringLiteral("</B></TD></TR>\r\n");
    return html + QStringLiteral("</TABLE><PRE>") + CallStack(ANumber) + QStringLiteral("</PRE></BODY></HTML>");
}

// The demo database with its error log replaced by RowCount rows; the suite points at it.
QString MakeDatabase()
{
    TDemoOptions options;
    options.CreationTime = EncodeDateTime(2026, 3, 17, 18, 30, 0, 0);
    options.Terminal = QStringLiteral("DEMO-FRONT");
    TDemoDatabase::Make(Folder(), options);
    qputenv("ORVANTA_HOME", QFile::encodeName(Folder()));
    qputenv("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(Folder() + u'/' + TDemoDatabase::DeploymentFile));
    // Deleted after the variables are set, so a pool created from here on finds them in place.
    delete FindPool();

    const QString file = Folder() + u'/' + TDemoDatabase::MainFile;
    SqliteConnection connection(file);
    connection.Connect();
    // One transaction covers the delete and all inserts; otherwise SQLite would commit each of the
    // 10 000 rows separately.
    connection.BeginTransaction();
    connection.ExecuteDirect(QStringLiteral("DELETE FROM ErrorLog"));
    const auto insert = connection.Prepare(
        QStringLiteral("INSERT INTO ErrorLog (ErrorLogNumber, Date, State, Note, LogFile) VALUES (:Number, :Date, :State, :Note, "
                       ":LogFile)"));
    const TDateTime systemDate = EncodeDate(2026, 3, 17);
    for (int i = 0; i < RowCount; ++i) {
        insert->Bind(QStringLiteral("Number"), Variant(i + 1));
        // Spreads the rows over 30 days and 24 hours. For i = 31 that is one day back plus 7/24,
        // so 16 March at 07:00. Dividing by 24.0 keeps the fraction.
        insert->Bind(QStringLiteral("Date"), Variant(TDateTime(systemDate.Value() - i % 30 + (i % 24) / 24.0)));
        // Cycles through 0, 1 and 2, exactly the states the C API select asks for, so its filter
        // drops no row.
        insert->Bind(QStringLiteral("State"), Variant(i % 3));
        const QString note = i % 2 == 0 ? HtmlReport(i + 1) : LineReport(i + 1);
        insert->Bind(QStringLiteral("Note"), Variant(note));
        insert->Bind(QStringLiteral("LogFile"), Variant(note.toUtf8()), TFieldType::ftBlob);
        insert->Execute();
    }
    connection.Commit();
    return file;
}

// Builds the database on the first call only. Each benchmark calls this before its timed loop, so
// either can run alone under a filter and the building is never timed.
const QString &DatabaseFile()
{
    static const QString file = MakeDatabase();
    return file;
}

void BM_ErrorLogViewUpdateView(benchmark::State &AState)
{
    // Called for its effect: the rows and the environment variables must exist before the view is
    // constructed.
    DatabaseFile();
    TfrmErrorLogView view(TfrmErrorLogView::TOwner::Application);
    // Checked before timing; after SkipWithError the loop below runs no iteration.
    if (view.kbmMemTable1()->RecordCount() != RowCount)
        AState.SkipWithError("the viewer did not load every row");
    for (auto _ : AState)
        view.UpdateView();
    AState.SetItemsProcessed(AState.iterations() * RowCount);
}
BENCHMARK(BM_ErrorLogViewUpdateView)->Unit(benchmark::kMillisecond);

// Steps through the select to its end, reading every row's four columns (the dates as text);
// the number of rows. Not inlined, so an instruction count can name it.
[[gnu::noinline]] int ReadAllRows(sqlite3_stmt *ASelect)
{
    int rows = 0;
    // Anything but SQLITE_ROW ends the loop, an error as well as the end of the rows, which is why
    // the caller compares the count.
    while (sqlite3_step(ASelect) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int(ASelect, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(ASelect, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(ASelect, 2));
        benchmark::DoNotOptimize(sqlite3_column_int(ASelect, 3));
        ++rows;
    }
    // Rewinds the statement so that the next iteration starts at the first row again.
    sqlite3_reset(ASelect);
    return rows;
}

// The viewer's select read through the C API.
void BM_SqliteReadOfTheSameRows(benchmark::State &AState)
{
    // Kept in a variable because constData points into it during the open.
    const QByteArray file = QFile::encodeName(TDemoDatabase::AutonomousFileOf(DatabaseFile()));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT ErrorLogNumber, Date, Note, State FROM ErrorLog WHERE State IN (0,1,2)", -1,
                       &select, nullptr);
    int rows = 0;
    for (auto _ : AState)
        rows = ReadAllRows(select);
    // Also catches a failed open or prepare: the statement is then null, stepping it yields no row
    // and the count stays 0.
    if (rows != RowCount)
        AState.SkipWithError("the select did not read every row");
    AState.SetItemsProcessed(AState.iterations() * RowCount);
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteReadOfTheSameRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin while it is constructed. The
    // macro has to expand to a string literal to be joined here.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANTA_BENCH_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    TFontTable::Install();
    // Takes the benchmark library's own flags out of argv; whatever is left over ends the program
    // before the units start.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TUnitList units;
    RegisterKestraneUnits(units);
    TUnitScope running(units);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The pool is deleted while the unit scope is still alive and before the temporary directory
    // is removed at exit.
    delete FindPool();
    return 0;
}
