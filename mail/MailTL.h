#pragma once

#include <QString>

#include <cstdint>

class QBuffer;

// The kinds of mail; the ordinal is stored (as a number in the mail log, as decimal text in
// the mail-exchange store).
enum class TMailType : uint8_t
{
    mltUnknown,
    mltGeneral,
    mltConfirmation,
    mltBill,
    mltGDPR,
    mltReport,
    mltCertificate,
    mltAutoCheckinError,
    mltCustomerData,
    mltCapturePaymentError,
    mltAutoReport,
};

inline constexpr int MailTypeCount = static_cast<int>(TMailType::mltAutoReport) + 1;

// The record a caller fills to have a mail sent by the mail program. Callers start from a
// value-initialised record.
struct TOrvantaMailCommunicationParams
{
    QString FromAddress;
    QString FromName;
    QString ToAddress;
    QString CCAddress;
    QString BCCAddress;
    QString Subject;
    QString Body;
    // Comma-separated file names, each optionally in double quotes.
    QString AttachmentFilenames;
    // The attachments' names as the user knows them (not stored).
    QString AttachmentFilenamesOriginal;
    TMailType MailType = TMailType::mltUnknown;
    QString ErrorMessage;
    // The file of the program that hands the mail over; the mail program is looked for in
    // its folder.
    QString ExeFilename;
    bool UseEnglishForConfirmationBody = false; // not stored
    int32_t HotelNumber = 0;                    // not stored
    int32_t DeleteAttachmentFiles = 0;          // 1: the attachments are temporary copies; not stored
    int32_t LoginHotelCustomerNumber = 0;
};

// A stored mail of the mail-exchange store (MailXchange and its attachments).
struct TOrvantaMailParams
{
    int32_t MailXChangeID = 0; // 0 or less for a new mail
    QString FromAddress;
    QString FromName;
    QString ToAddress;
    QString CCAddress;
    QString BCCAddress;
    QString Subject;
    QString Body;
    QBuffer *BodyStream = nullptr; // not used by the store
    QString AttachmentFilenames;
    TMailType MailType = TMailType::mltUnknown;
    QString ErrorMessage;
    QString ExeFilename;
    int32_t LoginHotelCustomerNumber = 0;
    int32_t LoginUserIDNumber = 0;
    int32_t HotelNumber = 0;
};

// The body format of a mail handed to the mail program; the ordinal is stored.
enum class TRwMAPIBodyFormat : uint8_t
{
    fmtUnspecified,
    fmtPlainText,
    fmtHTML,
    fmtRichText,
};

// How the SMTP client secures its connection; the ordinal is stored (the setting hsEMailTLS,
// the mail log's SMTPTLSSSLMode).
enum class TclClientTlsMode : uint8_t
{
    ctNone = 0,
    ctAutomatic = 1,
    ctImplicit = 2,
    ctExplicit = 3,
};

// The messages of the mail form.
enum class TOrvantamailAppMessageSet : uint8_t
{
    pmMailCreate,
    pmMailClose,
};
