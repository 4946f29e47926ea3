#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

struct sqlite3;

// The indexes the suite's database has beyond the tables' primary keys, for the embedded
// database: one on the columns of every foreign key and lookup the schema object names
// (where they are not the start of the table's primary key: the customer number of the mail
// addresses, links, notes, GDPR mails ...), and on the columns the searches filter and
// order on (names, phone numbers without blanks, member card, company number, the staff's
// login code, the customer number of a room). Text columns are indexed under their own
// collation, so an index serves =, ranges, ORDER BY and the ranges of a prefix LIKE
// (LikeRanges) alike.
//
// They are made with the table: the driver adds a table's indexes after a CREATE TABLE
// statement (so the demo, the tests and a fresh database have them), and on opening a file
// it adds those missing from the tables it holds (a file made before an index was listed).
namespace SqliteIndexes {

struct Index {
    QString table;
    QString name;
    // The columns the index needs, and the key's text in CREATE INDEX (quoted columns, or
    // the expression a search compares, with the collation).
    QStringList columns;
    QString key;
};

// Every listed index.
const std::vector<Index> &All();

// The listed indexes of a table (any case of its name).
std::vector<Index> Of(QStringView table);

// Creates the listed indexes of the table in the schema ("main" or the autonomous file's)
// that it does not have yet, skipping those whose columns the table lacks. Errors are raised
// as SQLite's result code (the caller's statement handling reports them).
int AddTo(sqlite3 *db, const QString &schema, const QString &table);

// The table a statement of the driver creates ("CREATE TABLE [schema.]name ..."), with its
// schema ("main" without one); empty for any other statement and for temporary tables.
QString CreatedTable(QStringView sql, QString *schema);

// On opening a file: adds the listed indexes missing from the tables the file holds, in one
// transaction. When another connection writes, or the file cannot be written, nothing is
// added (the next opening tries again): an index only speeds a statement up, it never
// changes its answer. Returns how many indexes it created.
int AddMissing(sqlite3 *db);

} // namespace SqliteIndexes
