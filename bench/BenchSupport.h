#pragma once

// Pieces several benchmarks share.

#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "demo/DriveDemo.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/PictureDelegate.h"
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "widgets/baidu/DriveThumbnails.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

namespace bench {

// Every file of the run (settings, preferences, picture boxes) below `home`.
inline void useHome(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home + "/docs").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the event loop until `done` holds, a minute at the most.
inline void spin(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// An order's pictures on the drive double for user 10001, by how many
// compressed copies each of the five folders holds (each with its original);
// returns the account's token.
inline QString putOrderPictures(DriveDouble& drive, const QString& order, const std::array<int, 5>& counts)
{
    const QString token = DriveAuthEndpoint::ensureAccount(drive, 10001);
    const QStringList folders { "未处理原图", "已推荐原图", "顾客初选", "待精修", "已精修" };
    const QByteArray tile = DriveDemo::picture(1, QSize(480, 320), 70);
    int put = 0;
    for (int f = 0; f < folders.size(); ++f) {
        for (int i = 0; i < counts.at(f); ++i, ++put) {
            const QString tail = QStringLiteral("/%1/IMG_%2.jpg").arg(folders.at(f)).arg(put, 5, 10, QLatin1Char('0'));
            drive.putFile(token, "/apps/Ostrela/" + order + "/压缩" + tail, tile);
            drive.putFile(token, "/apps/Ostrela/" + order + "/原图" + tail, tile);
        }
    }
    return token;
}

// The pictures page's first tab as a list of this size, shown and painted,
// its first screen's tiles asked of `thumbnails`.
class FirstTab {
public:
    FirstTab(ManageImagePageState* state, DriveThumbnails* thumbnails, QSize size)
        : m_delegate(state, &m_model, thumbnails, false)
    {
        view.setModel(&m_model);
        view.setItemDelegate(&m_delegate);
        m_model.setPictures(state->unprocessedList);
        view.resize(size);
        view.show();
        QObject::connect(thumbnails, &DriveThumbnails::ready, &view, [this] { ++m_ready; });
        view.viewport()->repaint();
    }

    int rows() const { return m_model.rowCount(); }
    int shownRows() const
    {
        int shown = 0;
        for (int r = 0; r < m_model.rowCount(); ++r) {
            if (view.visualRect(m_model.index(r)).intersects(view.viewport()->rect()))
                ++shown;
        }
        return shown;
    }
    // Waits until every tile of the first screen has come (or failed); how many came.
    int waitForTiles()
    {
        const int shown = shownRows();
        spin([&] { return m_ready >= shown; });
        return m_ready;
    }

    QListView view;

private:
    PictureListModel m_model;
    PictureDelegate m_delegate;
    int m_ready = 0;
};

} // namespace bench
