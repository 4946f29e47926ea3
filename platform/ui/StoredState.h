#pragma once

#include <QString>

class TMemIniFile;

// A control that keeps its own state in the layout settings. The settings hand it one
// section of their file in memory; the control reads and writes its own keys there.
class IStoredState
{
public:
    virtual ~IStoredState() = default;

    // Writes the control's state into ASection.
    virtual void SaveState(TMemIniFile &AIniFile, const QString &ASection) const = 0;
    // Sets the control's state from ASection; keys that are missing leave it as it is.
    virtual void ReadState(const TMemIniFile &AIniFile, const QString &ASection) = 0;
    // Removes what SaveState writes from ASection.
    virtual void DeleteState(TMemIniFile &AIniFile, const QString &ASection) const = 0;
};
