#pragma once

#include "business/CardTypeFX.h"

#include "framework/BaseX.h"

#include "platform/core/Component.h"

#include <QString>

#include <cstdint>

// The login cards of the staff: assigning a card to a staff member, removing it, and finding
// the staff member of a read card. Each write records a change-log row (LogOrvanta) with the
// hotel system date plus this computer's time of day and the signed-in user, whose number is
// a critical read of the login (without a login it raises, and nothing is written). Writes go
// to AState, whose transaction the caller owns.
class TLoginCardMX : public TComponent
{
    ORVANTA_CLASS(TLoginCardMX)
public:
    using TComponent::TComponent;

    // Makes the card with that read-out a login card of the staff member: the card is created
    // (change log "Card created") when no card has the string, linked to the login kind when
    // it is not yet, and the staff member's link made live (change log "Assigned card to
    // Personnel"). Raises "TLoginCardMX.AssignCard: Invalid card type" when the login kind has
    // no CardType row; a card created before stays in the caller's transaction.
    //
    // The kind links are read through the shared instance on the default state. On the
    // embedded database (no dirty reads) its reload after adding the link does not see the
    // link while AState's transaction is open: the instance knows it from its next reload
    // after the commit.
    static void AssignCard(TXState AState, const QString &ACardString, int32_t AUserIDNumber);
    // Change log "Personnel card deleted", then the staff member's live link is removed.
    static void DeleteCard(TXState AState, int32_t AUserIDNumber, int32_t FK_Card);
    // The card of the staff member's first live link.
    static bool CardExists(int32_t AUserIDNumber, int32_t &FK_Card);
    // True when the card exists (FK_Card), the kind has a row, the card is of that kind and a
    // staff member has a live link to it (UserIDNumber); checked in this order.
    static bool CardAssigned(const QString &ACardString, int32_t &FK_Card, int32_t &UserIDNumber, TCardType CardType);
    // The same without the kind checks.
    static bool CardAssigned(const QString &ACardString, int32_t &FK_Card, int32_t &UserIDNumber);
    // First name, one blank and last name of the staff member in the shared personnel
    // instance; false and empty when not found.
    static bool GetUserFullName(int32_t AUserIDNumber, QString &UserFullname);
};
