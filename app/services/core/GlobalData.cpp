/*
 * Holds the observable part of the run's shared state in function-local statics: each is built at
 * its first call and handed out by reference, so callers share one object. resetForTest() sets
 * values in those same objects, so references taken earlier stay valid.
 */
#include "services/core/GlobalData.h"

ObservableText& GlobalData::province()
{
    static ObservableText value;
    return value;
}

ObservableText& GlobalData::city()
{
    static ObservableText value;
    return value;
}

ObservableInt& GlobalData::latestLocationId()
{
    static ObservableInt value(238);
    return value;
}

ObservableInt& GlobalData::tximTotalUnreadMessageCount()
{
    static ObservableInt value(0);
    return value;
}

ObservableInt& GlobalData::tximTotalUnreadFriendApplicationCount()
{
    static ObservableInt value(0);
    return value;
}

void GlobalData::resetForTest()
{
    userId = 0;
    token.reset();
    myUserInfo.reset();
    isOverdue = false;
    isCloudSpaceFull = false;
    sellerWatermarkImage.reset();
    baiduDiskVipType = 0;
    baiduDiskAuthData = {};
    province().setValue({});
    city().setValue({});
    // Repeats the starting value given in latestLocationId(); the two must change together.
    latestLocationId().setValue(238);
    tximTotalUnreadMessageCount().setValue(0);
    tximTotalUnreadFriendApplicationCount().setValue(0);
}
