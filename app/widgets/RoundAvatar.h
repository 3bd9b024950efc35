#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QNetworkAccessManager;

// A round picture fetched from an address, or a person icon.
class APP_EXPORT RoundAvatar : public QWidget {
    Q_OBJECT
public:
    explicit RoundAvatar(int diameter, QWidget* parent = nullptr);

    // An empty address shows an empty circle.
    void setUrl(const QString& url);
    void showPersonIcon();

    QString url() const { return m_url; }
    bool showsPersonIcon() const { return m_personIcon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> fetch(QString url);

    QString m_url;
    bool m_personIcon = false;
    QPixmap m_picture;
    QNetworkAccessManager* m_network = nullptr;
};
