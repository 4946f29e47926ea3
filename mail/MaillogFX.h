#pragma once

#include "mail/MailTL.h"

#include "business/BusinessObject.h"
#include "business/base/BaseMaillogFX.h"

#include <QString>

#include <cstdint>

// One row of the mail log as a send hands it to TMaillogFX::Add. Callers start from a
// value-initialised record.
struct TMaillogRecord
{
    QString BCCAddress;
    QString Body;
    QString CCAddress;
    QString ErrorMessage;
    QString FromAddress;
    QString Result; // "SUCCESS" or "FAILED"
    QString Subject;
    QString ToAddress;
    int32_t UserIDNumber = 0; // not written: Add takes it from the login
    QString AttachmentFiles;
    QString SMTPPassword; // not written: the log holds no password
    int32_t SMTPPort = 0;
    QString SMTPServer;
    int32_t SMTPTLSSSLMode = 0; // ordinal of TclClientTlsMode
    bool SMTPUseAuthentication = false;
    bool SMTPUseEHLO = false;
    QString SMTPUsername;
    bool SMTPUseSASL = false;
    TMailType MailType = TMailType::mltUnknown;
};

// The mail log (table Maillog, in the database's second file): one row per SMTP send, written
// after the send in a transaction of its own.
class TMaillogFX : public TBaseMaillogFX
{
    ORVANTA_CLASS(TMaillogFX)
public:
    explicit TMaillogFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Inserts one row in AState with every field of AMaillog, except UserIDNumber, which is the
    // signed-in user's while somebody is signed in and 0 otherwise (the sign-in is never
    // asked for), and SMTPPassword, which is written empty. DateStamp is the database's. The
    // caller commits.
    static void Add(TXState AState, const TMaillogRecord &AMaillog);
    // Runs the database's procedure MailLogCleanup (no parameters) in AState, which decides
    // what it removes; true when it ran, false without a state.
    static bool Cleanup(TXState AState);
    // The Body of the row AMailLogID, read on the default state; empty when there is none.
    static QString GetMailBody(int32_t AMailLogID);

    // The list of logged mails, newest first, each with its user's code (the inner join leaves
    // out rows whose user is not in Personel, so rows of user 0 too); the body only with
    // ASelectMailBody.
    void SelectForMailLog(bool ASelectMailBody);
};
