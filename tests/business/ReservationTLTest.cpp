/*
 * Checks the order that the three shared record comparers define, their life between
 * initialization and finalization, and the positions of some enumeration values. The comparer
 * tests pass tables of record pairs to one helper, which tries each pair both ways round. The
 * comparers are globals, so the test that finalizes the unit has to initialize it again before it
 * ends.
 */
#include "business/ReservationTL.h"

#include "support/QStringPrinter.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace {

int Sign(int value)
{
    // Reduces any result to -1, 0 or 1, as only the sign of a comparison counts: 7 gives 1 - 0 = 1
    // and -7 gives 0 - 1 = -1.
    return (value > 0) - (value < 0);
}

// Each case: two records and the sign of comparing them; the reverse comparison gives the
// opposite sign.
template <class T>
struct ComparerCase
{
    T left;
    T right;
    int expected;
};

template <class T>
void CheckCases(const IComparerPtr<T> &comparer, const std::vector<ComparerCase<T>> &cases)
{
    // Without a comparer the loop would call through an empty pointer, so the helper returns here.
    ASSERT_TRUE(comparer);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Sign(comparer->Compare(cases[i].left, cases[i].right)), cases[i].expected)
            << "case " << i;
        // Swapping the records must flip the sign, and an expected 0 stays 0. Sorting relies on
        // this symmetry.
        EXPECT_EQ(Sign(comparer->Compare(cases[i].right, cases[i].left)), -cases[i].expected)
            << "case " << i << " reversed";
    }
}

TEST(ReservationTL, ReservationInfoComparesReferenceThenGuestIgnoringTheHotel)
{
    using R = TReservationInfo;
    // The INT_MIN and INT_MAX pairs rule out comparing by subtraction, which would overflow and
    // could give the wrong sign.
    CheckCases<R>(ReservationInfoComparer,
                  {
                      {R::Create(1, 2, 100), R::Create(1, 2, 999), 0},
                      {R::Create(1, 9, 0), R::Create(2, 1, 0), -1},
                      {R::Create(3, 1, 5), R::Create(3, 2, 1), -1},
                      {R::Create(INT_MIN, 0, 0), R::Create(INT_MAX, 0, 0), -1},
                      {R::Create(0, INT_MAX, 0), R::Create(0, INT_MIN, 0), 1},
                      {R::Create(-1, 0, 0), R::Create(0, 0, 0), -1},
                  });
    const R info = R::Create(7, 8, 9);
    EXPECT_EQ(info.ReferenceNumber, 7);
    EXPECT_EQ(info.GuestNumber, 8);
    EXPECT_EQ(info.HotelCustomerNumber, 9);
}

TEST(ReservationTL, RoomlineInfoComparesTheLineAlone)
{
    using R = TRoomlineInfo;
    // The first pair has the same line but another room and other dates, and still has to compare
    // as equal.
    CheckCases<R>(RoomlineInfoComparer,
                  {
                      {{1, 101, TDateTime(45000), TDateTime(45002)}, {1, 202, TDateTime(46000), {}}, 0},
                      {{1, 900, {}, {}}, {2, 100, {}, {}}, -1},
                      {{INT_MIN, 0, {}, {}}, {INT_MAX, 0, {}, {}}, -1},
                  });
}

TEST(ReservationTL, HistoryRecordComparesOldThenNewByCodeUnits)
{
    using R = THistoryRecord;
    CheckCases<R>(HistoryRecordComparer,
                  {
                      {{"B", "x", ""}, {"a", "x", ""}, -1},          // ordinal: upper case first
                      {{"a", "a", "one"}, {"a", "a", "two"}, 0},     // the reason is ignored
                      {{"a", "b", ""}, {"a", "c", ""}, -1},          // new value on equal old
                      {{"b", "a", ""}, {"a", "z", ""}, 1},           // old value decides
                      {{"", "z", ""}, {"a", "", ""}, -1},
                      {{"ab", "", ""}, {"a", "", ""}, 1},
                      {{"a", "b", ""}, {"A", "b", ""}, 1},           // case sensitive
                      // A surrogate pair sorts by its code units (0xD83D), below U+FF21.
                      {{QString::fromUtf16(u"\U0001F600"), "", ""}, {QString::fromUtf16(u"\uFF21"), "", ""}, -1},
                  });

    std::vector<R> records = {{"b", "", "1"}, {"B", "", "2"}, {"a", "", "3"}, {"A", "", "4"}};
    // std::cref passes the shared comparer by reference, so the sort does not copy it. Capitals
    // come first, giving A, B, a, b, which are the reasons 4, 2, 3, 1.
    std::sort(records.begin(), records.end(), std::cref(*HistoryRecordComparer));
    std::vector<QString> order;
    for (const R &record : records)
        order.push_back(record.Reason);
    EXPECT_EQ(order, (std::vector<QString>{"4", "2", "3", "1"}));
}

TEST(ReservationTL, ComparersLiveUntilShutdownAndAHolderKeepsItsCopy)
{
    // This second holder keeps the object alive when finalization empties the globals, so it can
    // still be used below.
    const IComparerPtr<THistoryRecord> held = HistoryRecordComparer;
    ReservationTL::TUnitController::Finalization();
    EXPECT_FALSE(ReservationInfoComparer);
    EXPECT_FALSE(RoomlineInfoComparer);
    EXPECT_FALSE(HistoryRecordComparer);
    EXPECT_LT(held->Compare({"B", "", ""}, {"a", "", ""}), 0);

    // Restores the globals for tests that run later in the same process.
    ReservationTL::TUnitController::Initialization();
    EXPECT_TRUE(ReservationInfoComparer);
    EXPECT_TRUE(RoomlineInfoComparer);
    // As held still keeps the old object alive, the new one cannot reuse its address, and the
    // comparison is reliable.
    EXPECT_NE(HistoryRecordComparer, held);
}

TEST(ReservationTL, EnumerationsInTheirOrder)
{
    // The counts catch an added or removed value; the positions below catch a changed order that
    // leaves the count alone.
    EXPECT_EQ(EnumCount<TAddressType>, 8U);
    EXPECT_EQ(EnumCount<TReservationStatus>, 10U);
    EXPECT_EQ(EnumCount<TSalesStatus>, 9U);
    EXPECT_EQ(EnumCount<TReservationType>, 9U);
    EXPECT_EQ(static_cast<int>(TReservationStatus::rsNoShow), 8);
    EXPECT_EQ(static_cast<int>(TSalesStatus::ssDeparture), 2);
    EXPECT_EQ(static_cast<int>(TAddressType::atCompanyCorp), 5);
    const TReservationTypeSet types{TReservationType::rtGroup, TReservationType::rtNone};
    EXPECT_TRUE(types.Contains(TReservationType::rtNone));
    EXPECT_FALSE(types.Contains(TReservationType::rtSingle));
}

} // namespace
