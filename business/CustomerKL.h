#pragma once

#include "business/ColumnPropertyTL.h"
#include "business/CustomerTL.h"
#include "business/EnumArray.h"
#include "business/SearchTL.h"
#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>

#include <array>

// The captions of customers, the column layout of the customer search grid and the defaults
// of the search form's check boxes. The arrays are filled at the unit's start-up and empty
// outside.

// "Dummy", "Guest", ... "Not defined" (fixed).
extern TEnumArray<TChosenType, QString> CustomerTypeCaptions;
// The image of each customer type; empty for ctDummy and ctNotDefined (fixed).
extern TEnumArray<TChosenType, QString> CustomerTypeImageNames;
// "Hr.", "Fru", "Frk.", "Mr.", "Mrs.", "Ms.", "Miss" (fixed).
extern std::array<QString, 7> CustomerGenderTitles;
// "L, F" (fixed).
extern std::array<QString, 1> CustomerNameOrderCaptions;
// The fields of an address label, "Customer Nr." to "[Blank]" (fixed).
extern std::array<QString, 16> CustomerFieldCaptions;
// Four empty entries, then "Active" to "Temporary" (fixed).
extern std::array<QString, 10> CustomerStatusCaptions;
// One caption per mail type; nothing in this system sets them, so they stay empty.
extern TEnumArray<TMailAddressType, QString> CustomerMailTypeCaptions;
// By LocationType 0 to 5, "Place" to "Camping"; reloaded on a change of language.
extern std::array<QString, 6> CustomerLocationTypeCaptions;
// "None", "email address", "EAN no."; reloaded on a change of language.
extern std::array<QString, 3> CustomerSendByCaptions;
// The columns of the customer search grid. FieldName of the database columns ("Orvanta.<table>.
// <column>") is the schema object's name of the column.
extern std::array<TColumnProperty, 50> CustomerSearchColumns;
// In which slide groups each check box of the search form is ticked by default (fixed).
extern std::array<TSlideGroupDefault, 20> CustomerSearchDefaults;

// The resource string "Customer" in the current language.
QString CustomerCaption();

// Reloads CustomerLocationTypeCaptions and CustomerSendByCaptions in the current language.
class TCustomerRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TCustomerRAH)
public:
    void Reload() override;
};

namespace CustomerKL {

// Start-up fills the arrays (the column names from the schema object, which must exist) and
// registers a TCustomerRAH; shutdown empties them.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace CustomerKL
