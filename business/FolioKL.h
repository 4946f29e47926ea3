#pragma once

#include "business/ColumnPropertyTL.h"
#include "business/EnumArray.h"

#include "framework/FolioTypes.h"
#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>

#include <array>

template <>
inline constexpr std::size_t EnumCount<TFolioType> = std::size_t(TFolioType::ftInvalidReservation) + 1;
template <>
inline constexpr std::size_t EnumCount<TResultCodeFolio> = std::size_t(ResultCodeFolioCount);

// The captions and messages of folios. The arrays are filled at the unit's start-up
// (resource strings in the language of that moment), empty outside.

// The caption of each kind of folio, "None" to "Invalid Reservation" (fixed).
extern TEnumArray<TFolioType, QString> FolioTypeCaptions;
// The field names of the folio transaction list, "State" to "UserIdNumber" (fixed).
extern std::array<QString, 38> FolioTransactionFieldNames;
// The columns of the folio search list: Field is the column of the search select with its
// table alias (empty where the list has none), FieldName the data-set column as the schema
// object spells it; width -1, no sort order, no flags. The captions are reloaded on a change
// of language.
extern std::array<TColumnProperty, 28> FolioColumns;
// The message of each folio result; 19 results have an empty message. Reloaded on a change of
// language. "\r" separates lines; %s, %d and %f are filled by the caller.
extern TEnumArray<TResultCodeFolio, QString> FolioResultMessages;

// Reloads FolioResultMessages and then the captions of FolioColumns in the current language.
class TFolioRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TFolioRAH)
public:
    void Reload() override;
};

namespace FolioKL {

// Start-up fills the arrays (the column names from the schema object) and registers a
// TFolioRAH; shutdown empties them.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace FolioKL
