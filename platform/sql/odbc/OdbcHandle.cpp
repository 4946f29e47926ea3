#include "platform/sql/odbc/OdbcHandle.h"

#include "platform/sql/odbc/OdbcError.h"

#include <utility>

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
{
    const SQLRETURN rc = SQLAllocHandle(type, parent, &m_handle);
    if (SQL_SUCCEEDED(rc))
        return;
    m_handle = SQL_NULL_HANDLE;
    if (parent == SQL_NULL_HANDLE)
        throw ESqlError(0, QStringLiteral("HY001"), QStringLiteral("The ODBC driver manager could not allocate a handle."), false);
    throw OdbcError(type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC, parent);
}

OdbcHandle::OdbcHandle(OdbcHandle &&other) noexcept
    : m_type(other.m_type), m_handle(std::exchange(other.m_handle, nullptr))
{
}

OdbcHandle &OdbcHandle::operator=(OdbcHandle &&other) noexcept
{
    if (this != &other) {
        Reset();
        m_type = other.m_type;
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

OdbcHandle OdbcHandle::Environment()
{
    OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    const SQLRETURN rc = SQLSetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc))
        throw OdbcError(SQL_HANDLE_ENV, environment.Get());
    return environment;
}

OdbcHandle OdbcHandle::Connection(const OdbcHandle &environment)
{
    return OdbcHandle(SQL_HANDLE_DBC, environment.Get());
}

OdbcHandle OdbcHandle::Statement(const OdbcHandle &connection)
{
    return OdbcHandle(SQL_HANDLE_STMT, connection.Get());
}

void OdbcHandle::Reset()
{
    if (m_handle != SQL_NULL_HANDLE)
        SQLFreeHandle(m_type, std::exchange(m_handle, nullptr));
}
