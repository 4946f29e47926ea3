#pragma once

#include "business/ProductBaseFX.h"

#include "framework/UnitController.h"
#include "framework/access/PointOfSalesAccess.h"

#include <QString>

#include <cstdint>
#include <memory>

// The points of sale, the sales channels a customer or a reservation is booked through (table
// PointOfSales). Made through TProductBaseFX::Create<TPointOfSalesFX>: the rows marked as
// deleted are hidden and the rows come ordered by SortNumber until a selection says otherwise.
//
// The class functions run on a temporary instance on the default state and carry its deleted
// filter; IsPOS and GetNumberFromText also ask for MarkAsDeleted = false, so a point of sale
// whose mark is null is not found by them.
class TPointOfSalesFX : public TProductBaseFX
{
    ORVANTA_CLASS(TPointOfSalesFX)
    friend class TProductBaseFX;

public:
    ~TPointOfSalesFX() override;

    TPointOfSalesAccess *Properties() const { return FProperties.get(); }

    // --- named selections (take effect at the next Open) -----------------------------------
    // Every point of sale, deleted ones included.
    void SelectAll();
    // Adds the condition that the point of sale is not marked as deleted.
    void SelectOnlyActive();
    // The columns of the setup screen, MarkAsDeleted as a Boolean (false for a null mark);
    // deleted ones included.
    void SelectForSetup();
    // Every point of sale, deleted ones included, ordered by SortNumber; with AFilterOnSegment
    // and a list of segment numbers only those linked to one of the segments. Each item of the
    // list is converted to an integer first (EConvertError for one that is none, and the
    // selection stays as it was).
    void SelectForRatesPlanDropDown(const QString &ASegmentNumberCSV, bool AFilterOnSegment);
    // Every point of sale, deleted ones included, ordered by SortNumber; with ASegmentNumber
    // above 0 and AFilterOnSegment only those linked to the segment; with AOnePos and a list
    // of product numbers (commas and blanks separate them) only those linked to every one of
    // the products. The product numbers are converted as above.
    void SelectForReceptionDropDown(const QString &AProductNumberCSV, int32_t ASegmentNumber, bool AOnePos,
                                    bool AFilterOnSegment);

    // --- operations on the open result ---------------------------------------------------------
    // Moves the client data set to the point of sale of that number; false when it is not
    // there. The query itself goes back to the row it stood on.
    bool Exists(int32_t APOSNumber);

    // --- class functions --------------------------------------------------------------------------
    // The number of points of sale, with or without the deleted ones (a null mark counts as
    // not deleted).
    static int32_t RecordCount(bool AIncludeMarkAsDeleted);
    // Whether a point of sale of that number exists whose mark is false.
    static bool IsPOS(int32_t aPOS);
    // The number of the first point of sale with that text whose mark is false; -1 when none.
    static int32_t GetNumberFromText(const QString &AText);
    // The text of the point of sale not deleted; empty when there is none.
    static QString PointOfSalesText(int32_t aPointOfSalesNumber);
    // The unit's shared instance, made without owner and opened on first use: every point of
    // sale not marked as deleted, by SortNumber. Never refreshed; callers share its cursor and
    // never free it.
    static TPointOfSalesFX *Shared();
    // Moves the uses of point of sale aBasePOS to aTargetPOS and inactivates it, through the
    // database's procedure InactivatePOS. On aState when given (neither committed nor given
    // back here); otherwise on a state of its own named "TPointOfSalesFX.Inactivate" with a
    // transaction, committed and given back on success, rolled back and given back when the
    // call fails. A database without the procedure raises its error 2812 "Could not find
    // stored procedure 'InactivatePOS'.".
    static void Inactivate(TXState aState, int32_t aBasePOS, int32_t aTargetPOS);

protected:
    TPointOfSalesFX(TComponent *AOwner, TXState AState);

private:
    std::unique_ptr<TPointOfSalesAccess> FProperties;
};

namespace PointOfSalesFX {

// The unit-held shared instance (TPointOfSalesFX::Shared), empty until first use.
extern std::unique_ptr<TPointOfSalesFX> FShared;

// Initialization empties the shared instance's global; Finalization frees the instance.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace PointOfSalesFX
