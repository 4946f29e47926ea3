/*
 * Ties cards to staff members and answers who holds a card. The functions are static and keep no
 * data of their own: they chain lookups and writes of the card, card type and link classes, and
 * pass the caller's state to each write. Each write of a card or a personnel link first gets its
 * own change-log row, whose number is stored with it.
 */
#include "business/LoginCardMX.h"

#include "business/CardFX.h"
#include "business/CardTypeXTabFX.h"
#include "business/CardXTabFX.h"
#include "business/HotelSetupTX.h"
#include "business/LogOrvantaFX.h"
#include "business/LoginState.h"
#include "business/PersonnelFX.h"

#include "schema/tables/PersonelDef.h"
#include "schema/tables/PersonnelCardXTabDef.h"

namespace {

// A change-log row with the text; its LogNumber. The user is read first, so that without a
// login nothing is written.
int32_t Log(TXState AState, const QString &AText)
{
    const int32_t user = GetLoginState().UserIDNumber();
    return TLogOrvantaFX::Log(AState, THotelSetupTX::SystemDateTimeLocalGet(), user, AText);
}

} // namespace

void TLoginCardMX::AssignCard(TXState AState, const QString &ACardString, int32_t AUserIDNumber)
{
    int32_t card = 0;
    // CardExist fills card when the string is known; otherwise CardAdd supplies the number. The
    // log row is an argument of CardAdd, so it is written before the card that refers to it.
    if (!TCardFX::CardExist(ACardString, card))
        card = TCardFX::CardAdd(AState, ACardString, Log(AState, QStringLiteral("Card created")), QString());
    int32_t loginKind = 0;
    if (!TCardTypeFX::GetPK_CardType(TCardType::ctLogin, loginKind))
        throw Exception(QStringLiteral("TLoginCardMX.AssignCard: Invalid card type"));
    if (!TCardTypeXTabFX::CardTypeExist(loginKind, card))
        TCardTypeXTabFX::CardTypeAdd(AState, loginKind, card);
    // A card signs in as one person: its live links to anybody else end here, in the same
    // transaction, the way a removal ends them (the rows and their change-log rows stay).
    QList<int32_t> others;
    {
        // The users are collected first and their links ended after this block, so DeleteCard does
        // not change rows while the loop is still walking them.
        TPersonnelCardXTabFX links(nullptr, AState);
        links.SetAsInteger(TPersonnelCardXTabDef::FK_Card(), card);
        links.Client()->Open();
        for (links.Client()->First(); !links.Client()->Eof(); links.Client()->Next()) {
            const int32_t user = links.GetAsInteger(TPersonnelCardXTabDef::UserIDNumber());
            // With AUserIDNumber 7, live links to 7, 9 and 9 and an ended link to 12, the list
            // becomes just 9: one DeleteCard, one log row.
            if (user != AUserIDNumber && links.GetIsNull(TPersonnelCardXTabDef::LogNumberDelete()) && !others.contains(user))
                others << user;
        }
    }
    for (const int32_t user : std::as_const(others))
        DeleteCard(AState, user, card);
    TPersonnelCardXTabFX::PersonnelCardAdd(AState, AUserIDNumber, card,
                                           Log(AState, QStringLiteral("Assigned card to Personnel")));
}

void TLoginCardMX::DeleteCard(TXState AState, int32_t AUserIDNumber, int32_t FK_Card)
{
    // The log row is written before the delete is tried, so it is there even if the person has no
    // live link to the card.
    TPersonnelCardXTabFX::PersonnelCardDelete(AState, AUserIDNumber, FK_Card,
                                              Log(AState, QStringLiteral("Personnel card deleted")));
}

bool TLoginCardMX::CardExists(int32_t AUserIDNumber, int32_t &FK_Card)
{
    return TPersonnelCardXTabFX::PersonnelCardExists(AUserIDNumber, FK_Card);
}

bool TLoginCardMX::CardAssigned(const QString &ACardString, int32_t &FK_Card, int32_t &UserIDNumber, TCardType CardType)
{
    int32_t kind = 0;
    // The chain stops at the first failing test, and FK_Card may be filled by then; callers must
    // go by the result, not by the numbers.
    return TCardFX::CardExist(ACardString, FK_Card) && TCardTypeFX::GetPK_CardType(CardType, kind)
        && TCardTypeXTabFX::CardTypeExist(kind, FK_Card) && TPersonnelCardXTabFX::PersonnelCardAssigned(FK_Card, UserIDNumber);
}

bool TLoginCardMX::CardAssigned(const QString &ACardString, int32_t &FK_Card, int32_t &UserIDNumber)
{
    return TCardFX::CardExist(ACardString, FK_Card) && TPersonnelCardXTabFX::PersonnelCardAssigned(FK_Card, UserIDNumber);
}

bool TLoginCardMX::GetUserFullName(int32_t AUserIDNumber, QString &UserFullname)
{
    UserFullname.clear();
    TPersonnelFX *personnel = TPersonnelFX::Shared();
    // Locate moves the cursor of the shared instance, so other users of it find another current
    // row afterwards.
    if (!personnel->Client()->Locate(TPersonelDef::UserIDNumber(), Variant(AUserIDNumber)))
        return false;
    UserFullname = personnel->GetAsString(TPersonelDef::FirstName()) + u' ' + personnel->GetAsString(TPersonelDef::LastName());
    return true;
}
