// The dialect bridge's tokenizer and parser on arbitrary text: a translation or an
// ESqlError, never a crash, a hang or undefined behaviour; and SQLite parses whatever the
// bridge passes on without failing worse than with an error.
#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/bridge/Tokenizer.h"
#include "platform/sql/sqlite/SqliteFunctions.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace {
// An empty database with the embedded database's functions and collations.
sqlite3 *Database()
{
    static SqliteSession session;
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        sqlite3_open(":memory:", &opened);
        SqliteFunctions::Register(opened, &session);
        return opened;
    }();
    return db;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const std::vector<Token> tokens = Tokenize(text);
        int end = 0;
        for (const Token &token : tokens) {
            if (token.begin != end || token.length <= 0)
                __builtin_trap(); // tokens must cover the text without gaps
            end = token.begin + token.length;
        }
        if (end != text.size())
            __builtin_trap();
        const Translation translation = DialectBridge::TranslateUncached(text);
        for (const BridgeStatement &statement : translation.statements) {
            if (statement.kind != BridgeStatement::Kind::Query && statement.kind != BridgeStatement::Kind::Command
                && statement.kind != BridgeStatement::Kind::Condition
                && !(statement.kind == BridgeStatement::Kind::Assign && !statement.sql.isEmpty()))
                continue;
            // Parsed only (the tables do not exist here): SQLite's parser and its
            // expression depth limit must hold on every text the bridge makes.
            sqlite3_stmt *prepared = nullptr;
            const QByteArray sql = statement.sql.toUtf8();
            sqlite3_prepare_v2(Database(), sql.constData(), static_cast<int>(sql.size()), &prepared, nullptr);
            sqlite3_finalize(prepared);
        }
    } catch (const ESqlError &) {
    }
    return 0;
}
