#pragma once

#include "platform/core/Component.h"
#include "platform/core/StringList.h"

#include <QString>

#include <cstdint>
#include <memory>

class TInstanceSlots;

// One slot of a named set of instance slots (TInstanceSlots): the limit on how many copies of
// a program of the suite run at once for this user. A program holds its slot while it runs;
// when none is free, the running copy is asked to come forward (the Activate message to the
// handle it published under its title, ProgramHandles.h) and this one is told to end.
//
// Construction installs the process-wide Activate handler of the program's message server
// (replacing any earlier one): it restores the program's main window when minimized and
// brings it to the front (TProgramWindowActions::Activate). The handler refers to no
// component, so it outlives the component that installed it.
//
// Main thread only.
class TMaxInstance : public TComponent
{
    ORVANTA_CLASS(TMaxInstance)
public:
    // The results of GetSem.
    static constexpr int SemHeldResult = 0;
    static constexpr int SemTimedOut = 258;
    static constexpr int SemFailed = -1;
    // The prefix that marks a name of the user's own scope. The slot set is per user anyway:
    // the slot name is the text after it.
    static inline const QString LocalPrefix = QStringLiteral("Local\\");

    explicit TMaxInstance(TComponent *AOwner = nullptr);
    // Releases a held slot.
    ~TMaxInstance() override;

    // Takes a slot of the set named FSemName with FMaxInstances slots, waiting up to FTimeOut
    // milliseconds of the installed clock. 0: the slot is held (SemHeld). 258: every slot
    // stayed taken: FTooMany is raised, with FBringToFront the running copy's handle stored
    // under FTitle for the login's terminal gets the Activate message, and with FAutoKill
    // the application is told to terminate. -1: the slot set could not be made or waited on
    // (a count below 1, a refused runtime folder, a slot file that cannot be opened):
    // ErrorCode holds the system error, FSemFailure is raised and with FAutoKill the
    // application is told to terminate. FSemName stays as it is, so a later GetSem counts
    // against the same slots. An empty name gives private slots that no one else sees.
    int GetSem();
    // Releases a held slot and closes the slot set. A failure leaves ErrorCode set.
    void FreeSem();
    bool IsSemHeld() const { return SemHeld; }
    uint32_t GetErrorCode() const { return ErrorCode; }
    // The slot held, or -1.
    int HeldSlot() const;

    int FMaxInstances = 1;
    bool FAutoKill = true;
    bool FBringToFront = true;
    // The slot set's name, without the "Local\" prefix.
    QString FSemName;
    // The title under which the running copy published its handle.
    QString FTitle;
    uint32_t FTimeOut = 250;
    TNotifyEvent FTooMany;
    TNotifyEvent FSemFailure;

    std::unique_ptr<TInstanceSlots> SemHandle;
    bool SemHeld = false;
    // The last system error (an errno value).
    uint32_t ErrorCode = 0;

private:
    void Failure(uint32_t AError);
};

// The terminal under which the running programs publish their handles: the login's
// (TLoginSMX::Terminal).
QString LoginTerminal();
