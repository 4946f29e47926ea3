#pragma once

#include "mail/MailAddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Header fields as the composer writes them: every line ends in CR LF and no line is longer
// than 998 characters. Text is first made header-safe (every CR and LF, and every other control
// character but the tab, becomes a blank); text that is not printable ASCII, or has a word too
// long to fold, is written as RFC 2047 encoded words ("=?UTF-8?B?...?="). Lines are folded at
// blanks (or between encoded words) so they stay near 78 characters.
namespace MimeHeader {

// Every CR, LF and other control character (the tab excepted) replaced by a blank.
QString HeaderSafe(const QString &AText);
// "AName: AText", folded (Subject, for example).
QByteArray Unstructured(const QByteArray &AName, const QString &AText);
// "AName: Name <addr>, addr, ..." folded between mailboxes. A display name that needs it is
// quoted (with "\" before '"' and '\') or written as encoded words.
QByteArray Mailboxes(const QByteArray &AName, const QList<TMailAddress> &AAddresses);

} // namespace MimeHeader

// What a text part of a mail holds.
enum class TMimeTextType : uint8_t
{
    mtPlain,    // text/plain; charset=UTF-8
    mtHTML,     // text/html; charset=UTF-8
    mtRichText, // text/rtf; charset=UTF-8
};

// An attachment part of a mail: "application/octet-stream", base64, named FileName. Its
// bytes are read from Path when the mail is composed, or are Data when Path is empty.
struct TMimeAttachment
{
    QString FileName;
    QString Path;
    QByteArray Data;
};

// A composed mail: the envelope and the message in its wire form (CR LF lines).
struct TComposedMail
{
    // The envelope sender (MAIL FROM).
    QString EnvelopeFrom;
    // The envelope recipients (RCPT TO): the addresses of To, Cc and Bcc in that order.
    QStringList Recipients;
    QByteArray Message;
};

// Composes one mail as multipart/mixed: Date (the installed clock), Message-ID, From, Reply-To,
// To, Cc, Subject and MIME-Version; then the text part when there is one and one
// "application/octet-stream" part per attachment, the file name as a parameter (RFC 2231 where
// it is not printable ASCII). Every part is base64 in lines of 76 characters. Bcc goes into
// the envelope only, never into the headers.
//
// The boundary starts with "=_", which base64 never holds, so it cannot occur inside a part.
// The boundary and the Message-ID are drawn from ARandom (the system's random generator
// unless a test gives fixed bytes): first the boundary's 16 bytes, then the Message-ID's 16.
//
// An attachment file is mapped, not read: Compose builds the message once, at its final size,
// so a large attachment exists in memory only in its base64 form.
class TMimeComposer
{
public:
    // Answers ACount random bytes.
    using TRandomBytes = std::function<QByteArray(qsizetype ACount)>;

    explicit TMimeComposer(TRandomBytes ARandom = {});

    // The sender: with FromAddressOnly the From header is FromAddress read as one mailbox
    // ("addr" or "Name <addr>") and there is no Reply-To; otherwise From is FromName with the
    // address of FromAddress, and Reply-To is that address unless WithoutReplyTo. An empty
    // FromAddress gives neither header and the null envelope sender.
    QString FromAddress;
    QString FromName;
    bool FromAddressOnly = false;
    bool WithoutReplyTo = false;
    // Address lists (SplitMailAddresses).
    QString ToAddress;
    QString CcAddress;
    QString BccAddress;
    QString Subject;

    // The text part; without SetText the mail has none.
    void SetText(TMimeTextType AType, const QString &AText);
    // An attachment read from APath when composing, named by its file name.
    void AddAttachmentFile(const QString &APath);
    // An attachment of the given bytes, named AFileName.
    void AddAttachmentData(const QString &AFileName, const QByteArray &AData);
    // An attachment part as it is.
    void AddAttachment(const TMimeAttachment &AAttachment);

    // The mail. Raises EMailAddressError when an address is refused or the sender is more than
    // one mailbox, and EInOutError naming an attachment file that cannot be read.
    TComposedMail Compose() const;

    // The bytes as base64 in lines of 76 characters, each ending in CR LF (nothing for none).
    static QByteArray Base64Lines(QByteArrayView AData);

private:
    TRandomBytes m_random;
    bool m_hasText = false;
    TMimeTextType m_textType = TMimeTextType::mtPlain;
    QString m_text;
    QList<TMimeAttachment> m_attachments;
};
