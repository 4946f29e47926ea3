/*
 * Stores and finds card strings, and builds one from a bare number when none is stored. The
 * lookups run on a temporary query on the default state, while adding and updating run in the
 * state the caller passes. A search by text keeps a fixed order: select text first, then the
 * parameter, then opening. Both generators try the stored read-out before they build a string.
 */
#include "business/CardFX.h"

#include "platform/sql/Secrets.h"

#include "schema/tables/CardDef.h"

namespace {

const QString CardStringParam = QStringLiteral("CardString");
const QString CardNoParam = QStringLiteral("CardNo");

// Builds the query's statement and gives its text parameter AName the value AValue (marked
// secret when the name says so).
void SetTextParam(TExtQuery &AQuery, const QString &AName, const QString &AValue)
{
    // The parameter is looked up in the built statement, so the caller has to set the select text
    // before this call and open the query after it.
    AQuery.PrepareStatement();
    TParam &param = AQuery.ParamByName(AName);
    param.SetDataType(TFieldType::ftString);
    param.SetValue(Variant(AValue));
    param.SetSecret(Secrets::IsSecretName(AName));
}

// A card number as a LIKE pattern of itself: the escape character "\" and the wildcards
// "%", "_" and "[" are escaped.
QString LikeLiteral(const QString &AText)
{
    QString escaped;
    escaped.reserve(AText.size());
    for (const QChar c : AText) {
        // The escape character itself is in the list, else a backslash in the number would swallow
        // the character after it. Example: "10%_7" becomes "10\%\_7".
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

TCardFX::TCardFX(TComponent *AOwner, TXState AState) : TBaseCardFX(AOwner, AState, StaticClassName()) {}

void TCardFX::SelectByCardString()
{
    SelectSQL().BeginUpdate();
    // TOP 1 together with the descending key order below yields the newest match. PK_Card is the
    // one column fetched, so CardExist can read nothing else from the row.
    SelectSQL().Add(*this, QStringLiteral("SelectByCardString"),
                    QStringLiteral("SELECT TOP 1 PK_Card FROM Card") + GetTableHintSQL());
    SelectSQL().Add(QStringLiteral("WHERE CardString = :CardString"));
    SelectSQL().EndUpdate();
    SetOrderBySQL(QStringLiteral("ORDER BY PK_Card DESC"));
}

void TCardFX::SelectByCardNumber()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectByCardNumber"),
                    QStringLiteral("SELECT CardString FROM dbo.Card") + GetTableHintSQL());
    // The ESCAPE clause names the same backslash that LikeLiteral puts in; the two have to change
    // together.
    SelectSQL().Add(QStringLiteral("WHERE ((CardString LIKE '%^%' + :CardNo + ' %' ESCAPE '\\')"));
    SelectSQL().Add(QStringLiteral("    OR (CardString LIKE ' %& ' + :CardNo + '?% ' ESCAPE '\\'))"));
    SelectSQL().Add(QStringLiteral("AND ((CardString LIKE ' %tpbc% ') OR (CardString LIKE '%TPBC%'))"));
    SelectSQL().EndUpdate();
    // Several cards can match and the select has no TOP, so this order decides which one the
    // caller reads as the first row.
    SetOrderBySQL(QStringLiteral("ORDER BY LogNumber DESC"));
}

int32_t TCardFX::CardAdd(TXState AState, const QString &aCardString, int32_t aLogNumber, const QString &AControlNo)
{
    TCardFX card(nullptr, AState);
    card.Insert();
    card.Properties()->SetCardString(aCardString);
    card.Properties()->SetLogNumber(aLogNumber);
    card.Properties()->SetInactive(false);
    card.Properties()->SetControlNo(AControlNo);
    card.ExecSQL(false, false);
    int32_t key = 0;
    // The new key is asked from the same query object that ran the insert, and so in the same
    // state.
    card.GetIdentity(key, false);
    return key;
}

bool TCardFX::CardExist(const QString &aCardString, int32_t &PK_Card)
{
    // Cleared before the query runs, so the caller holds 0 also when the query raises.
    PK_Card = 0;
    TTemporaryInstance<TCardFX> card;
    card->SelectByCardString();
    SetTextParam(*card, CardStringParam, aCardString);
    card->Open();
    if (card->IsEmpty())
        return false;
    PK_Card = card->Properties()->PK_Card();
    return true;
}

void TCardFX::CardUpdate(TXState AState, int32_t PK_Card, const QString &aCardString)
{
    TCardFX card(nullptr, AState);
    // The key is set before Edit to pick the row; the card string set after Edit is the new value.
    card.Properties()->SetPK_Card(PK_Card);
    card.Edit();
    card.Properties()->SetCardString(aCardString);
    card.ExecSQL(false, true);
}

bool TCardFX::GetCardString(int32_t PK_Card, QString &CardString)
{
    CardString.clear();
    TTemporaryInstance<TCardFX> card;
    card->Properties()->SetPK_Card(PK_Card);
    card->Open();
    if (card->IsEmpty())
        return false;
    CardString = card->Properties()->CardString();
    return true;
}

bool TCardFX::GetCardStringByCardNo(const QString &aCardNo, QString &CardString)
{
    CardString.clear();
    TTemporaryInstance<TCardFX> card;
    card->SelectByCardNumber();
    SetTextParam(*card, CardNoParam, LikeLiteral(aCardNo));
    card->Open();
    if (card->IsEmpty())
        return false;
    CardString = card->Properties()->CardString();
    return true;
}

QString TCardFX::DummyCardGenerate(const QString &aCardNumber)
{
    if (aCardNumber.isEmpty())
        return QString();
    QString stored;
    if (GetCardStringByCardNo(aCardNumber, stored))
        return stored;
    // Example: "1234" without a stored read-out gives ";1234?".
    return u';' + aCardNumber + u'?';
}

QString TCardFX::HostelCardGenerate(const QString &aCardNumber)
{
    if (aCardNumber.isEmpty())
        return QString();
    QString stored;
    if (GetCardStringByCardNo(aCardNumber, stored))
        return stored;
    // Example: "1234" gets 33 zeros in front, which makes 39 characters with the ";" and the "?".
    return u';' + aCardNumber.rightJustified(37, u'0') + u'?';
}
