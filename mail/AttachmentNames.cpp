/*
 * Takes one name after another from a local copy of the list and hands each to the caller's
 * callback before reading the next.
 */
#include "mail/AttachmentNames.h"

#include "framework/StringCL.h"

void ForEachAttachmentName(const QString &AList, TAttachmentNameForm AForm,
                           const std::function<void(const QString &AName)> &AVisit)
{
    QString rest = AList;
    for (;;) {
        QString name = TString::ResolveNextToken(rest, u',');
        if (name.isEmpty())
            return;
        if (AForm == TAttachmentNameForm::anQuotesRemoved)
            name = TString::StripQuotationMarks(name);
        AVisit(name);
    }
}
