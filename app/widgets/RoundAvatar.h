#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

// A round picture fetched from an address, or a person icon.
class APP_EXPORT RoundAvatar : public QWidget {
    Q_OBJECT
public:
    explicit RoundAvatar(int diameter, QWidget* parent = nullptr);
    ~RoundAvatar() override;

    // An empty address shows an empty circle; an address that is not https
    // (loopback http aside) is not fetched.
    void setUrl(const QString& url);
    void showPersonIcon();

    QString url() const { return m_url; }
    bool showsPersonIcon() const { return m_personIcon; }
    // Fetches not yet ended, across all avatars (tests look at it).
    static int pendingFetches();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> fetch(QUrl address);
    void abortFetch();
    static int& fetchesInFlight();
    static QNetworkAccessManager& network();

    QString m_url;
    bool m_personIcon = false;
    QPixmap m_picture;
    QPointer<QNetworkReply> m_reply;
    bool m_leaving = false;
};
