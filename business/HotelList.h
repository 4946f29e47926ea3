#pragma once

#include "platform/data/DataSet.h"

#include <QString>

#include <cstdint>

// The process-wide list of the installation's hotels (TCustomerFX.SharedHotels) as the hotel
// settings walk it: the settings facade writes a value for every hotel, and the settings
// service reads the hotels' values one after the other. The customer records install the list
// at start-up with SetHotelList; the walkers reach it through GetHotelList and nothing else.
//
// A walk remembers the position with a bookmark, goes to the first row and reads each row's
// CustomerNumber until the end, then returns to the bookmark: the other readers of the shared
// list find it where they left it. Main thread only.
class IHotelList
{
public:
    virtual void First() = 0;
    virtual void Next() = 0;
    // True past the last hotel (also for an empty list).
    virtual bool Eof() const = 0;
    // The customer number of the current hotel.
    virtual int32_t CustomerNumber() const = 0;
    virtual TBookmark GetBookmark() const = 0;
    virtual void GotoBookmark(const TBookmark &ABookmark) = 0;

protected:
    ~IHotelList() = default;
};

// The installed hotel list; until the customer records install theirs, raises
// EOrvantaException "<AClassName>.<AMethod>: The hotel list (TCustomerFX.SharedHotels) is not
// installed." naming the caller.
IHotelList &GetHotelList(const QString &AClassName, const QString &AMethod);
// Installs the hotel list, which stays its caller's; null uninstalls it. The list uninstalls
// itself before it is freed. Answers the list installed before, for a caller that puts it back.
IHotelList *SetHotelList(IHotelList *AHotelList);

// A hotel list over an open data set with a column CustomerNumber (the shared hotel list's
// client data set).
class TDataSetHotelList : public IHotelList
{
public:
    explicit TDataSetHotelList(TDataSet &ADataSet) : FDataSet(ADataSet) {}

    void First() override { FDataSet.First(); }
    void Next() override { FDataSet.Next(); }
    bool Eof() const override { return FDataSet.Eof(); }
    int32_t CustomerNumber() const override;
    TBookmark GetBookmark() const override { return FDataSet.GetBookmark(); }
    // An empty bookmark (the data set had no current row) leaves the position as it is.
    void GotoBookmark(const TBookmark &ABookmark) override;

private:
    TDataSet &FDataSet;
};

// Returns the hotel list to its bookmark when a walk ends, on every path.
class THotelListWalk
{
public:
    explicit THotelListWalk(IHotelList &AList) : FList(AList), FBookmark(AList.GetBookmark()) { FList.First(); }
    ~THotelListWalk();
    THotelListWalk(const THotelListWalk &) = delete;
    THotelListWalk &operator=(const THotelListWalk &) = delete;

    IHotelList &List() const { return FList; }

private:
    IHotelList &FList;
    TBookmark FBookmark;
};
