#pragma once

#include "business/ModuleComTL.h"
#include "mail/MailTL.h"

#include "framework/SystemKL.h"

#include "platform/core/BaseCL.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>

class QWidget;
class TOrvantaSplash;

// Hands a request, or a mail stored for the mail program, to another program of the suite:
// finds the program's window through the handles it publishes under the login's terminal,
// starts the program when needed (only with somebody signed in, with the login's hand-over),
// brings its window forward and sends it the record as a CopyData message of data kind 2. A
// progress splash shows the steps meanwhile. Main thread only; the waits keep painting and
// hold back user input.
class TModuleComCL : public TBaseCL
{
    ORVANTA_CLASS(TModuleComCL)
public:
    // The two handles a program publishes (0: none).
    struct THandles
    {
        int64_t MainHandle = 0;
        int64_t ApplicationHandle = 0;
    };

    // How many times a request, and a mail, is tried; and the reads of one try.
    static constexpr int RequestAttempts = 3;
    static constexpr int MailAttempts = 15;
    static constexpr int HandleReads = 12;
    // The wait after the n-th unsuccessful read is n times this.
    static constexpr int64_t ReadStepMs = 200;

    // Sends the request to the program AOpenModule, looked for in the folder of
    // AExePathFileName (started there, maximized, on the first of up to RequestAttempts
    // attempts); the splash is centred over ACenterOverform, and the request carries
    // AMainForm's program as its sender. When the program cannot be reached the failure is
    // logged and shown in a warning box centred on the screen. True only when the record was
    // delivered (the program answered the message).
    static bool OpenOtherModule(TCommunicationAction AAction, int32_t AReferenceNumber, int32_t AGuestNumber,
                                int32_t ACustomerNumber, const QString &AReferenceNumberStr,
                                const QString &AGuestNumberCSV, TDateTime AStartDate, TProgramPart AOpenModule,
                                const QString &AExePathFileName, QWidget *ACenterOverform, QWidget *AMainForm,
                                TDateTime AEndDate);
    // Stores the mail (TMailXchangeMX::Add, with the logged-in user's number) and hands its id
    // to the mail program, looked for in the folder of the record's ExeFilename (started
    // there on the first of up to MailAttempts attempts), with 0 as sender. The splash is
    // centred over AMainform, else over the main form; its steps also go to the process log.
    // True only when the hand-off was delivered; a stored mail stays stored either way. An
    // error of the store passes on.
    static bool OpenOrvantaEmail(QWidget *AMainform, const TOrvantaMailCommunicationParams &AOrvantaMailParams);
    // OpenOtherModule to the cashier program beside the running program, with empty texts
    // and zero dates, over the main form.
    static bool Talk2Cashier(QWidget *ACenterOverform, TCommunicationAction AAction, int32_t AReferenceNumber,
                             int32_t AGuestNumber, int32_t ACustomerNumber);

    // The program's handles under the login's terminal; both 0 unless the main handle is a
    // window of that program.
    static THandles ReadHandles(TProgramPart AProgramPart);
    // Brings the program's main window forward: when it is not visible, restores the
    // application window if that is minimized, else activates the main window's frame; then
    // makes it the foreground window. Whether the main window is now visible.
    static bool BringForward(const THandles &AHandles);
    // The same up to ACount times, until it answers true.
    static bool BringForward(const THandles &AHandles, int ACount);
    // Reads the handles; when there is no main window, starts the program (AStart and
    // somebody signed in) in AFolder with the login's hand-over and reads again up to
    // HandleReads times in all, waiting ReadStepMs x n after the n-th unsuccessful read. No
    // window after that is logged as an error.
    static THandles StartAndFind(bool AStart, TProgramPart AProgramPart, const QString &AFolder, int AShow);

    // Waits AMsecs on the installed clock, painting meanwhile without user input.
    static void Wait(int64_t AMsecs);

private:
    struct TTarget
    {
        TProgramPart Part;
        QString Folder;
        int Show;
        int Attempts;
        int BringForwardTries;
        int64_t Sender;
    };
    // The attempts, the message and the failure report; true when delivered.
    static bool Deliver(TOrvantaSplash &ASplash, const TTarget &ATarget, const QByteArray &ARecord,
                        const QString &AFailureDetails, bool ALogSteps);
};
