#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseCardFX.h"

#include <QString>

#include <cstdint>

// The cards whose read-out the hotel keeps (table Card): one row per read-out text, the card
// string, with the change-log row of its creation.
//
// Card strings are login credentials: the column counts as secret (masked in the statement
// trace and in error texts), and no error text of this class carries one. They stay in clear
// in the table, where the suite's other programs read them.
class TCardFX : public TBaseCardFX
{
    ORVANTA_CLASS(TCardFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCardFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Inserts a card (not inactive) in AState; its new PK_Card.
    static int32_t CardAdd(TXState AState, const QString &aCardString, int32_t aLogNumber, const QString &AControlNo);
    // The newest card (highest PK_Card) with that string: true with its key, else false and 0.
    static bool CardExist(const QString &aCardString, int32_t &PK_Card);
    // Rewrites the card string of the card with that key, in AState.
    static void CardUpdate(TXState AState, int32_t PK_Card, const QString &aCardString);
    // The card string of the card with that key; false and empty when there is none.
    static bool GetCardString(int32_t PK_Card, QString &CardString);
    // The stored read-out of the card with the number printed on it (the newest LogNumber
    // first); false and empty when none matches. The number matches only itself: "%", "_"
    // and "[" in it are no wildcards.
    static bool GetCardStringByCardNo(const QString &aCardNo, QString &CardString);
    // A card string from a card number: the stored read-out when there is one, else ";" +
    // number + "?" (Dummy), or ";" + the number left-padded with "0" to 37 characters + "?"
    // (Hostel; a longer number is neither padded nor cut). Empty for an empty number.
    static QString DummyCardGenerate(const QString &aCardNumber);
    static QString HostelCardGenerate(const QString &aCardNumber);

private:
    // The select of CardExist (parameter :CardString) and of GetCardStringByCardNo
    // (parameter :CardNo, the number escaped for LIKE).
    void SelectByCardString();
    void SelectByCardNumber();
};
