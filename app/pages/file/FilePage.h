#pragma once

#include "app_export.h"
#include "provider/TransfersProvider.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;

// The "文件" page: laid out as a file browser (breadcrumb, sort menu, list or
// grid, add menu). Its one working action uploads a file from disk to the
// object store as a picture and its compressed copy, through the transfer
// queue so that the transfer list shows it, and records it on the platform.
// A record that gets no answer or is refused leaves the task arrived and not
// recorded ("已上传，待记录"): its resume sends only the record, also after a
// restart, as the task keeps the addresses the file got.
class APP_EXPORT FilePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int MenuItemHeight = 44;
    static constexpr int TileMaxWidth = 160;
    static constexpr int TileSpacing = 10;
    static inline const QString AddedText = QStringLiteral("已添加至到上传列表");
    static inline const QString FailedText = QStringLiteral("上传失败");

    explicit FilePage(QWidget* parent = nullptr);

    bool isGrid() const { return m_grid; }
    QString path() const { return m_path; }
    QStringList pathSegments() const { return m_segments; }
    QString sortKey() const { return m_sortKey; }
    QString sortOrder() const { return m_sortOrder; }

    // "按照" + the key's name + the order's name.
    static QString getOrderText(const QString& key, const QString& order);
    QString orderText() const { return getOrderText(m_sortKey, m_sortOrder); }

    void setSortKey(const QString& key);
    void setSortOrder(const QString& order);
    void toggleView();
    // The breadcrumb's entries: "文件" empties the path, a segment cuts it there.
    void openRoot();
    void openSegment(const QString& segment);

    // The menus as they open at the pointer (for the page's buttons and tests).
    QMenu* sortMenu() const { return m_sortMenu; }
    QMenu* addMenu() const { return m_addMenu; }
    QToolButton* addButton() const { return m_addButton; }
    QToolButton* sortButton() const { return m_sortButton; }

    // "上传文件": one file of any type through the file dialog; the upload
    // runs in the queue. Completes when the upload is over.
    QCoro::Task<> upload();
    // The upload task of one local file, as the queue runs it.
    static TransfersProvider::Task uploadTask(const QString& localPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBreadcrumb();
    void buildSortMenu();
    void buildAddMenu();
    void showUploadToast();
    void showView();

    bool m_grid = false;
    QString m_path;
    QString m_sortOrder = QStringLiteral("desc");
    QString m_sortKey = QStringLiteral("modifyTime");
    QStringList m_segments;

    QHBoxLayout* m_breadcrumb;
    QToolButton* m_addButton;
    QToolButton* m_sortButton;
    QToolButton* m_viewButton;
    QLabel* m_countLabel;
    QStackedWidget* m_items;
    QMenu* m_sortMenu;
    QMenu* m_addMenu;
};
