#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// What the attachment-list walk does with each name.
enum class TAttachmentNameForm : uint8_t
{
    anAsGiven,        // the name as it stands in the list
    anQuotesRemoved,  // every double quote removed
};

// Walks a comma-separated attachment list (TString::ResolveNextToken), calling AVisit with each
// name in AForm, and ends at the first empty name (",," ends the walk; so does an empty list).
void ForEachAttachmentName(const QString &AList, TAttachmentNameForm AForm,
                           const std::function<void(const QString &AName)> &AVisit);
