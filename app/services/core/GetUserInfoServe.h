#pragma once

#include "app_export.h"
#include "models/user/MyUserInfoData.h"

#include <QCoroTask>
#include <QImage>

#include <optional>

// A seller's watermark picture, ready to draw: `prepared` with the image;
// not prepared and no error when the seller has none; an error (the user's
// words, AddImageWaterMark::UnreadText and why) when the seller's profile or
// its picture could not be read: that is not a seller without a watermark.
struct APP_EXPORT SellerWatermark {
    bool prepared = false;
    QImage image;
    QString error;
};

// How a profile fetch ended: the profile, or the text that tells the user why
// there is none; no text either when the session ended while the fetch was
// out (nobody is waiting for that profile).
struct APP_EXPORT UserInfoOutcome {
    std::optional<MyUserInfoData> profile;
    QString failure;
};

// The profile of a user from the platform. A fetched profile becomes the
// run's current one (GlobalData::myUserInfo and its overdue flag).
class APP_EXPORT GetUserInfoServe {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/user/user_info/get_my_user_info");

    // Nothing when there is no reply, the platform refuses, or the reply does
    // not read as a profile; the run's values then stay as they were. The
    // reply's token renews the session whenever the platform accepted the
    // request. A reply to a session that has ended meanwhile is dropped.
    static QCoro::Task<std::optional<MyUserInfoData>> call(qint64 userId);
    // `call`, saying why a fetch failed.
    static QCoro::Task<UserInfoOutcome> load(qint64 userId);
    // The same request without making the profile the run's (another user's
    // profile, such as a seller's); the renewed token is still kept.
    static QCoro::Task<std::optional<MyUserInfoData>> fetch(qint64 userId);

    // Prepares the seller's watermark from the seller's profile and keeps it
    // in GlobalData::sellerWatermarkImage as well. The caller draws the image
    // it gets back, never the shared one, which a download for another seller
    // may replace meanwhile. Seller 0 or no "watermark_url": not prepared,
    // and the shared image stays. A profile that cannot be read is an error.
    static QCoro::Task<SellerWatermark> setSellerWatermark(qint64 sellerId);
    // Fetches and prepares one watermark picture (https only).
    static QCoro::Task<SellerWatermark> prepareWatermark(QString url);

    // Prepares the user's own watermark picture from the current profile, as
    // a check that it can be fetched; nothing keeps it. Started by every
    // successful fetch without waiting for it.
    static QCoro::Task<> setMyWatermark();
};
