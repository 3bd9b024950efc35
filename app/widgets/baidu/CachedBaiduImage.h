#pragma once

#include "app_export.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QCoroTask>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

class BaiduDiskManager;

// A drive picture shown through the local picture cache: a grey placeholder
// with a blinking picture icon while it is looked up (and fetched on a miss),
// an error icon when that failed, else the picture, decoded at the view's
// size off the event loop. A double click on it is taken and does nothing.
class APP_EXPORT CachedBaiduImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Shown };

    CachedBaiduImage(DriveFileEntry item, std::shared_ptr<BaiduDiskManager> manager, QWidget* parent = nullptr,
        Qt::AspectRatioMode fit = Qt::KeepAspectRatio, Qt::Alignment alignment = Qt::AlignCenter);

    // Another picture: looked up anew; the same one changes nothing.
    void setItem(const DriveFileEntry& item);
    const DriveFileEntry& item() const { return m_item; }
    State state() const { return m_state; }
    QString localPath() const { return m_localPath; }
    QString errorText() const { return m_error; }
    QImage image() const { return m_image; }

    QSize sizeHint() const override { return QSize(160, 120); }

Q_SIGNALS:
    void stateChanged(CachedBaiduImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> decode(quint64 generation);
    void setState(State state);

    DriveFileEntry m_item;
    std::shared_ptr<BaiduDiskManager> m_manager;
    Qt::AspectRatioMode m_fit;
    Qt::Alignment m_alignment;
    State m_state = State::Loading;
    QString m_localPath;
    QString m_error;
    QImage m_image;
    QTimer m_blink;
    bool m_iconOn = true;
    // Bumped with every new item: late answers for an earlier one are dropped.
    quint64 m_generation = 0;
};
