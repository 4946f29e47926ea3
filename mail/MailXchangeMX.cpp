#include "mail/MailXchangeMX.h"

#include "mail/AttachmentNames.h"
#include "mail/MailXchangeAttachmentFX.h"
#include "mail/MailXchangeFX.h"
#include "mail/MailXchangeXtabFX.h"

#include "framework/BaseX.h"
#include "framework/FileLog.h"

#include <QFileInfo>

namespace {

const QString AddMethod = QStringLiteral("TMailXchangeMX.Add");

void Debug(const QString &AMethod, const QString &AText)
{
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letDebug, AMethod, AText);
}

} // namespace

int32_t TMailXchangeMX::Add(const TOrvantaMailParams &AMailParams)
{
    Debug(AddMethod, QStringLiteral("begin"));
    struct TEnd
    {
        ~TEnd() { Debug(AddMethod, QStringLiteral("end")); }
    } end;

    TXState state = TXState::Get(AddMethod);
    int32_t id = 0;
    try {
        id = TMailXchangeFX::Add(state, AMailParams);
        if (!AMailParams.AttachmentFilenames.trimmed().isEmpty()) {
            ForEachAttachmentName(AMailParams.AttachmentFilenames, TAttachmentNameForm::anQuotesRemoved,
                                  [&](const QString &AName) {
                                      const QString quoted = u'"' + AName + u'"';
                                      if (!TMailXchangeAttachmentsFX::Exists(state, id, QFileInfo(AName).fileName())) {
                                          const int32_t attachment = TMailXchangeAttachmentsFX::Add(state, AName);
                                          if (attachment > 0) {
                                              Debug(AddMethod, QStringLiteral("Added attachment filename ") + quoted);
                                              TMailXchangeXtabFX::Add(state, id, attachment);
                                          }
                                      } else {
                                          Debug(AddMethod, QStringLiteral("Attachment filename ") + quoted
                                                               + QStringLiteral(" already existed in db"));
                                      }
                                  });
        }
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
    TXState::Drop(state, true);
    return id;
}
