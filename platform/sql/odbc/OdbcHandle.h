#pragma once

#include <QString>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

// The driver manager's wide characters are UTF-16 code units, as QString's are.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be 16 bits wide");

// A QString's text as the wide entry points take it (valid while the string lives).
inline SQLWCHAR *ToSqlWChar(const QString &text)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(reinterpret_cast<const char16_t *>(text.utf16())));
}

inline QString FromSqlWChar(const SQLWCHAR *text, int length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// One ODBC handle (environment, connection or statement), freed with the object.
class OdbcHandle
{
public:
    OdbcHandle() = default;
    OdbcHandle(OdbcHandle &&other) noexcept;
    OdbcHandle &operator=(OdbcHandle &&other) noexcept;
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;
    ~OdbcHandle() { Reset(); }

    // An environment for ODBC 3 behaviour. Raises ESqlError when the driver manager
    // cannot allocate one.
    static OdbcHandle Environment();
    // A connection handle of an environment, a statement handle of a connection.
    static OdbcHandle Connection(const OdbcHandle &environment);
    static OdbcHandle Statement(const OdbcHandle &connection);

    SQLHANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }
    void Reset();

private:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);

    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};
