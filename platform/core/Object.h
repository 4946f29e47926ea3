#pragma once

#include <QString>

// Gives a class its run-time class name, as the system prints it in messages and in the
// origin tags of its SQL statements. Put it first in the body of every named class:
//
//     class TDbState : public TObject
//     {
//         ORVANTA_CLASS(TDbState)
//     public:
//         ...
//
// ClassName() is virtual, so a base-class method that names "its" class reports the
// run-time class, as the original did.
#define ORVANTA_CLASS(Name)                                                                 \
public:                                                                                     \
    static QString StaticClassName() { return QStringLiteral(#Name); }                      \
    QString ClassName() const override { return QStringLiteral(#Name); }                    \
                                                                                            \
private:

// The root of the named classes: a virtual destructor and the run-time class name.
class TObject
{
public:
    virtual ~TObject() = default;

    static QString StaticClassName() { return QStringLiteral("TObject"); }
    virtual QString ClassName() const { return StaticClassName(); }
};
