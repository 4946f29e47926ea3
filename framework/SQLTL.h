#pragma once

#include <QString>

// The kinds of object in the server's object catalogue (sysobjects), in the order of
// their type codes.
enum class TSQLObjectType {
    sotCHECKConstraint,
    sotDEFAULTConstraint,
    sotFOREIGNKEYConstraint,
    sotLog,
    sotStoredProcedure,
    sotPRIMARYKEYConstraint,
    sotReplicationFilterStoredProcedure,
    sotSystemTable,
    sotTrigger,
    sotUserTable,
    sotUNIQUEConstraint,
    sotView,
    sotExtendedStoredProcedure,
};

// The catalogue's type code of a kind of object ("U" for a user table, "P" for a stored
// procedure ...).
inline QString SQLObjectTypeCode(TSQLObjectType AType)
{
    static const char *const Codes[] = {"C", "D", "F", "L", "P", "PK", "RF", "S", "TR", "U", "UQ", "V", "X"};
    return QString::fromLatin1(Codes[static_cast<int>(AType)]);
}
