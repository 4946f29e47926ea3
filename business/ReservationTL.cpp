/*
 * Builds the shared default orderings for reservation guests, room lines and history records.
 * Start-up wraps one stateless comparison object in three comparers, and shutdown lets go of them.
 * Sorting code must not use the globals before or after that span.
 */
#include "business/ReservationTL.h"

#include <memory>

IComparerPtr<TReservationInfo> ReservationInfoComparer;
IComparerPtr<TRoomlineInfo> RoomlineInfoComparer;
IComparerPtr<THistoryRecord> HistoryRecordComparer;

namespace {

// The three comparisons, on one object that the comparers share.
class TReservationComparisons
{
public:
    int CompareReservationInfo(const TReservationInfo &Left, const TReservationInfo &Right) const
    {
        // A nonzero result settles the order at once; the guest number counts only within one
        // reservation. Reference 7, guest 9 comes before reference 8, guest 1.
        if (const int result = CompareValues(Left.ReferenceNumber, Right.ReferenceNumber))
            return result;
        return CompareValues(Left.GuestNumber, Right.GuestNumber);
    }

    int CompareRoomlineInfo(const TRoomlineInfo &Left, const TRoomlineInfo &Right) const
    {
        return CompareValues(Left.LineNumber, Right.LineNumber);
    }

    int CompareHistoryRecord(const THistoryRecord &Left, const THistoryRecord &Right) const
    {
        // Code units decide, so "Z" (90) sorts before "a" (97).
        if (const int result = Left.OldValue.compare(Right.OldValue, Qt::CaseSensitive))
            return result;
        return Left.NewValue.compare(Right.NewValue, Qt::CaseSensitive);
    }
};

} // namespace

namespace ReservationTL {

void TUnitController::Initialization()
{
    // Each lambda captures this shared pointer by value, which keeps the object alive after the
    // local variable is gone.
    const auto comparisons = std::make_shared<const TReservationComparisons>();
    ReservationInfoComparer = TComparer<TReservationInfo>::Construct(
        [comparisons](const TReservationInfo &Left, const TReservationInfo &Right) {
            return comparisons->CompareReservationInfo(Left, Right);
        });
    RoomlineInfoComparer = TComparer<TRoomlineInfo>::Construct(
        [comparisons](const TRoomlineInfo &Left, const TRoomlineInfo &Right) {
            return comparisons->CompareRoomlineInfo(Left, Right);
        });
    HistoryRecordComparer = TComparer<THistoryRecord>::Construct(
        [comparisons](const THistoryRecord &Left, const THistoryRecord &Right) {
            return comparisons->CompareHistoryRecord(Left, Right);
        });
}

void TUnitController::Finalization()
{
    ReservationInfoComparer.reset();
    RoomlineInfoComparer.reset();
    HistoryRecordComparer.reset();
}

} // namespace ReservationTL
