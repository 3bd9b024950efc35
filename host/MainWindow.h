#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

// The application's one window. It keeps the desktop's own frame (a frameless
// window on Linux would have no close button) and stays hidden until the
// library shows it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QSize InitialSize{400, 500};

    explicit MainWindow(QWidget* parent = nullptr);

    // Puts the library's root view in, keeping the window's frame: a content
    // view with a larger size hint must not resize the window.
    void setRootView(QWidget* root);

Q_SIGNALS:
    void dragEntered(const QPoint& position);
    void dragExited();
    void filesDropped(const QStringList& paths, const QPoint& position);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
