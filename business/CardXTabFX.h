#pragma once

#include "business/BusinessObject.h"
#include "business/CardTypeFX.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TClientDataSet;

// The key columns of a card link table's owner side.
enum class TPrimaryKey : uint8_t { pkFirst, pkSecond };
// How many key columns identify the owner side of a card link table.
enum class TCardXTabPrimaryKeySet : uint8_t { pksOne, pksTwo };

struct TCardXTabPrimaryKey
{
    int32_t PrimaryKey1 = 0;
    int32_t PrimaryKey2 = 0;
};
using TCardXTabPrimaryKeys = std::vector<TCardXTabPrimaryKey>;

// The typed columns of a card link table (the tables that link a card to its owner share the
// column names FK_Card, LogNumberCreate and LogNumberDelete), the kind of card of a join
// with CardType, and the link table's two key columns: the first two key columns of the
// table definition, in definition order (further ones are ignored).
class TCardXTabAccess : public TTableAccess
{
public:
    explicit TCardXTabAccess(TExtQuery *Owner);

    int32_t FK_Card() const;
    void SetFK_Card(int32_t Value);
    int32_t LogNumberCreate() const;
    void SetLogNumberCreate(int32_t Value);
    int32_t LogNumberDelete() const;
    void SetLogNumberDelete(int32_t Value);
    // The result column "Type" (CardType.Type in a join).
    TCardType Type() const;
    // The value of the first or second key column.
    int32_t PrimaryKey(TPrimaryKey Ix) const;
    void SetPrimaryKey(TPrimaryKey Ix, int32_t Value);
    QString PrimaryKeyName(TPrimaryKey Ix) const;
    // Replaces both key column names.
    void ChangePrimaryKeyNames(const QString &APrimaryKeyFirst, const QString &APrimaryKeySecond);

private:
    std::array<QString, 2> FPrimaryKeyNames;
};

// The common base of the card link tables. A descendant binds its table definition in its
// constructor and puts in place, through ResetSQL, a select that joins Card and CardType to
// its link table when OpenByCardString is to work on it.
class TBaseCardXTabFX : public TExtQuery
{
    ORVANTA_CLASS(TBaseCardXTabFX)
public:
    ~TBaseCardXTabFX() override;

    // Made on first read, after the descendant has bound its table definition.
    TCardXTabAccess *Properties();

    // Clears the query's SQL texts (the sort order stays).
    virtual void ResetSQL();
    virtual TCardXTabPrimaryKeySet PrimaryKeySet() const = 0;
    // Opens the links of the owners whose key stands in the first field of each row of
    // AClientDataset.
    virtual void OpenByPrimaryKey(TClientDataSet *AClientDataset) = 0;
    // No class of the system implements it: raises EAbstractError.
    virtual void OpenByPrimaryKey(const TCardXTabPrimaryKeys &APrimaryKeys);
    // ResetSQL, then the condition Card.CardString = :CardString; opens the client.
    virtual void OpenByCardString(const QString &CardString);

protected:
    TBaseCardXTabFX(TComponent *AOwner, TXState AState, const QString &AClassName);

    // The class functions' stand-in for a virtual constructor: makes an instance of the
    // class they are called on.
    using TFactory = std::function<std::unique_ptr<TBaseCardXTabFX>()>;
    // Sets the keys to -1 and the kind to ctUnknown; opens an instance from AFactory by the
    // card string; false when nothing is found; else the first key, the second when the class
    // has two, and the kind.
    static bool FindByCardString(const TFactory &AFactory, const QString &CardString, int32_t &APrimaryKey1,
                                 int32_t &APrimaryKey2, TCardType &ACardType);

private:
    std::unique_ptr<TCardXTabAccess> FProperties;
};

// The staff members' cards (table PersonnelCardXTab): a link is live while LogNumberDelete is
// null; removing a card writes it, and assigning the card to the same person again reuses the
// row. The class functions without a state read on the default state.
class TPersonnelCardXTabFX : public TBaseCardXTabFX
{
    ORVANTA_CLASS(TPersonnelCardXTabFX)
public:
    // On AState, or on the default state when none is given.
    explicit TPersonnelCardXTabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The personnel-card join (PCX.*, P.UserIDCode, P.PasswordHash, Card.CardString, CT.Type)
    // over the live links of enabled kinds, without conditions.
    void ResetSQL() override;
    TCardXTabPrimaryKeySet PrimaryKeySet() const override { return TCardXTabPrimaryKeySet::pksOne; }
    // The personnel-card join restricted to the staff members whose UserIDNumber stands in
    // the first field of AClientDataset's rows (all live links of enabled kinds when it has
    // none). Each value is read as an integer first: one that is none raises an error naming
    // the argument, and nothing is sent. The caller's data set is left on its last row.
    void OpenByPrimaryKey(TClientDataSet *AClientDataset) override;
    using TBaseCardXTabFX::OpenByPrimaryKey;

    // FindByCardString on this class.
    static bool FindByCardString(const QString &CardString, int32_t &APrimaryKey1, int32_t &APrimaryKey2,
                                 TCardType &ACardType);
    // The UserIDCode and PasswordHash of the staff member whose live link to the card is of
    // the kind, the kind enabled; false (both empty) when there is none.
    static bool GetUserInfoFromCard(int32_t FK_Card, TCardType ACardType, QString &AUserIDCode, QString &APasswordHash);
    // Makes the link of the staff member and the card live with LogNumberCreate :=
    // LogNumberAdd: the existing row (LogNumberDelete cleared), else a new one. In AState.
    static void PersonnelCardAdd(TXState AState, int32_t AUserIDNumber, int32_t FK_Card, int32_t LogNumberAdd);
    // Writes LogNumberDelete into the live link of the staff member and the card; nothing
    // when there is none. In AState.
    static void PersonnelCardDelete(TXState AState, int32_t AUserIDNumber, int32_t FK_Card, int32_t LogNumberDelete);
    // The card of the staff member's first live link; FK_Card is written only when found.
    static bool PersonnelCardExists(int32_t AUserIDNumber, int32_t &FK_Card);
    // The staff member of the card's first live link; UserIDNumber is written only when found.
    static bool PersonnelCardAssigned(int32_t FK_Card, int32_t &UserIDNumber);

private:
    // The join with the given columns and the origin tag of AOperation.
    void SelectJoin(const QString &AOperation, const QString &AColumns);
};
