#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseProjectCodesFX.h"

#include "framework/UnitController.h"

#include "platform/core/Component.h"
#include "platform/core/DateTime.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

class QComboBox;

// A project as an item of a project combo box: made by TProjectCodesFX::SetupProjectCombo,
// which frees it when it clears the items again.
class TProjectObject : public TComponent
{
    ORVANTA_CLASS(TProjectObject)
public:
    using TComponent::TComponent;

    // The project's colour (the stored integer), name and key.
    int32_t ProjectColor = 0;
    QString ProjectName;
    int32_t ProjectNumberPK = 0;
};

Q_DECLARE_METATYPE(TProjectObject *)

// The projects that reservations, allotments and a login can be attached to (table
// ProjectCodes): number, name, colour (the stored integer) and validity period.
//
// A new row of the client data set gets its defaults: the next key of the project number
// series (created when missing), Period 0, Color 0, and the hotel system date as FromDate
// and ToDate.
class TProjectCodesFX : public TBaseProjectCodesFX
{
    ORVANTA_CLASS(TProjectCodesFX)
public:
    // On AState, or on the default state when none is given.
    explicit TProjectCodesFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- named selections (take effect at the next Open) ----------------------------------
    // PK_ProjectCode, Name, Number and Color of every project; aDate is not applied.
    void GetActiveProject(TDateTime aDate);
    // Every project when the column Active (added to the table definition here, described
    // like Period) is written false before opening; written true, only the projects with a
    // reservation of status 5 or lower.
    void Select4View();

    // --- operations on the open result ----------------------------------------------------
    // Moves to the project of that key in the current data set; false when it is not there.
    bool Find(int32_t Id);

    // --- class functions -------------------------------------------------------------------------
    // The unit's shared instance: every project, opened on first use and never reloaded.
    // Callers never free it.
    static TProjectCodesFX *SharedProjectCode();
    // Frees the project objects of aCombobox's items and clears them; then adds the item
    // "No project" (translatable) without object and one item per project (GetActiveProject)
    // whose text is its colour number and whose data is its TProjectObject. The objects
    // belong to the combo box: they go with its items, or with it. Defined in the business
    // layer's widget library (business_ui).
    static void SetupProjectCombo(QComboBox *aCombobox);

protected:
    // The new-row defaults (event code 20).
    void ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data) override;
};

namespace ProjectCodesFX {

// The unit-held shared instance (TProjectCodesFX::SharedProjectCode), empty until first use.
extern std::unique_ptr<TProjectCodesFX> FSharedProjectCode;

// Initialization empties the shared instance's global; Finalization frees the instance.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace ProjectCodesFX
