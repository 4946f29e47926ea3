// The layout settings of a form with 50 listed controls loaded from a real embedded database
// file (LoadUserSetting: the row read through the table query, written to the temporary file,
// read into the settings file and into the controls), against reading the same Setting blob
// through the sqlite3 C API with a prepared statement. Same run; compare the two means.
#include "services/Units.h"
#include "services/ui/UISetting.h"

#include "framework/DbUser.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"

#include "platform/core/Units.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/ui/Form.h"
#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

const QString Report = QStringLiteral("TFormBench");

class TBenchForm : public TForm
{
public:
    TBenchForm()
    {
        setObjectName(QStringLiteral("FormBench"));
        auto *layout = new QVBoxLayout(this);
        for (int i = 0; i < 25; ++i) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("edField%1").arg(i));
            layout->addWidget(edit);
            auto *check = new QCheckBox(this);
            check->setObjectName(QStringLiteral("cbOption%1").arg(i));
            layout->addWidget(check);
        }
    }
};

// The units started once, the state pool pointed at an embedded database with the tables of
// the settings, and user 4's settings of the form stored.
class BenchLayout
{
public:
    BenchLayout()
    {
        m_file = m_dir.filePath(QStringLiteral("hotel.db"));
        QFile connectionFile(m_dir.filePath(QStringLiteral("UserId.Sys")));
        connectionFile.open(QIODevice::WriteOnly);
        connectionFile.write(QStringLiteral("[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=SQLite\n"
                                            "DatabaseFile=%1\n")
                                 .arg(m_file)
                                 .toUtf8());
        connectionFile.close();
        RegisterServicesUnits(m_units);
        m_units.Initialize();
        {
            SqliteConnection connection(m_file);
            connection.Connect();
            for (const char *table : {"UISetting", "Personel", "PersonelDepartmentsXtab", "Departments"})
                connection.ExecuteDirect(TRDBFXTableDefSql::CreateTableSQL(
                                             *OrvantaDef->GetTableByName(QString::fromLatin1(table)))
                                             .join(QStringLiteral("\r\n")));
        }
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
        TUISettingBase::SetLoginReader(
            [] { return TUISettingLogin{true, 4, 1, TUserType::utOrdinary, TUserGroup::ugSupervisor}; });
        Form = std::make_unique<TBenchForm>();
        Setting = TUISettingBase::Create<TUIsetting>(Form->Components(), Report, false, false);
        for (QLineEdit *edit : Form->findChildren<QLineEdit *>())
            edit->setText(QStringLiteral("The value of ") + edit->objectName());
        Setting->SaveUserSetting();
    }

    QString File() const { return m_file; }
    std::unique_ptr<TBenchForm> Form;
    TUIsetting *Setting = nullptr;

private:
    QTemporaryDir m_dir;
    QString m_file;
    TUnitList m_units;
};

BenchLayout &Layout()
{
    static BenchLayout layout;
    return layout;
}

void BM_LoadUserSetting(benchmark::State &state)
{
    BenchLayout &layout = Layout();
    for (auto _ : state)
        layout.Setting->LoadUserSetting();
    state.counters["controls"] = double(layout.Setting->PropSave()->StandardControls.size());
}
BENCHMARK(BM_LoadUserSetting)->Unit(benchmark::kMicrosecond);

void BM_BlobThroughSqlite(benchmark::State &state)
{
    const QByteArray file = Layout().File().toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    // The column's collation is the driver's own; the plain C API compares the name as bytes.
    if (sqlite3_prepare_v2(db, "SELECT Setting FROM UISetting WHERE UserIdNumber = ? AND Name = ? COLLATE BINARY AND Type = ?",
                           -1, &statement, nullptr)
        != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        sqlite3_bind_int(statement, 1, 4);
        sqlite3_bind_text(statement, 2, "TFormBench", -1, SQLITE_STATIC);
        sqlite3_bind_int(statement, 3, 1);
        if (sqlite3_step(statement) != SQLITE_ROW) {
            state.SkipWithError("no row");
            break;
        } else {
            QByteArray blob(static_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
            bytes = size_t(blob.size());
            benchmark::DoNotOptimize(blob);
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_BlobThroughSqlite)->Unit(benchmark::kMicrosecond);

} // namespace
