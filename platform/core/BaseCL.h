#pragma once

#include "platform/core/Object.h"

// The empty base of the utility classes (TString, TFileCL, ...): classes of static members
// only, never instantiated. A derived class cannot be constructed either.
//
//     class TString : public TBaseCL
//     {
//         ORVANTA_CLASS(TString)
//     public:
//         static QString StripBrackets(const QString &s);
//     };
//
// StaticClassName() gives the class name for messages of class methods.
class TBaseCL : public TObject
{
    ORVANTA_CLASS(TBaseCL)
public:
    TBaseCL() = delete;
};
