/*
 * Pins the ordinals of the dots and object images, and the name of each image, so that a changed
 * order or count shows up here. Dots are checked by their total and a sample of ordinals, object
 * images by a table with a row for each.
 */
#include "framework/ObjectImageTL.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectImageTL, DotsInTheirOrder)
{
    EXPECT_EQ(DotCount, 16U);
    // Nine of the sixteen dots are sampled. Where values follow from the order, a dot added
    // between dotDeparture and dotDayroom would move the latter from 5 to 6.
    const std::pair<TDot, int> ordinals[] = {
        {TDot::dotFree, 0},       {TDot::dotDeparture, 1},    {TDot::dotDayroom, 5},
        {TDot::dotInhouse, 8},    {TDot::dotOutOfOrder, 9},   {TDot::dotOutOfHouse, 12},
        {TDot::dotMarkingOOO, 13}, {TDot::dotOutForService, 14}, {TDot::dotOccupied, 15},
    };
    for (const auto &[dot, ordinal] : ordinals)
        EXPECT_EQ(static_cast<int>(dot), ordinal);
}

// Every object image has its own name as its picture name.
TEST(ObjectImageTL, EachObjectImageIsNamedAfterItself)
{
    const std::pair<TObjectImage, const char *> names[] = {
        {TObjectImage::oiSearch, "oiSearch"},
        {TObjectImage::oiRecent, "oiRecent"},
        {TObjectImage::oiReservationType, "oiReservationType"},
        {TObjectImage::oiReservationStatus, "oiReservationStatus"},
        {TObjectImage::oiInvoiceDates, "oiInvoiceDates"},
        {TObjectImage::oiInvoiceTotalAmount, "oiInvoiceTotalAmount"},
        {TObjectImage::oiInvoicePayment, "oiInvoicePayment"},
        {TObjectImage::oiGuestData, "oiGuestData"},
        {TObjectImage::oiInvoice, "oiInvoice"},
        {TObjectImage::oiAllotment, "oiAllotment"},
        {TObjectImage::oiPacket, "oiPacket"},
        {TObjectImage::oiProduct, "oiProduct"},
        {TObjectImage::oiPersonnel, "oiPersonnel"},
        {TObjectImage::oiYieldFilter, "oiYieldFilter"},
        {TObjectImage::oiCustomerData, "oiCustomerData"},
        {TObjectImage::oiSearchIn, "oiSearchIn"},
        {TObjectImage::oiCourseProduction, "oiCourseProduction"},
    };
    // Stops the test when an image has no row, as it would otherwise go unchecked.
    ASSERT_EQ(std::size(names), ObjectImageCount);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // The row index is the expected ordinal, so rows must stay in enum order, from oiSearch at
        // 0 to oiCourseProduction at 16.
        EXPECT_EQ(static_cast<std::size_t>(names[i].first), i);
        EXPECT_EQ(ObjectImageName(names[i].first), names[i].second);
    }
}

} // namespace
