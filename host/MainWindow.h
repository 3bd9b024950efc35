#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

// The application's one window. It keeps the desktop's own frame (a frameless
// window on Linux would have no close button) and stays hidden until the
// library shows it. While the library guards the close, a close asked for by
// the desktop is refused and reported instead: the library decides, without
// holding up the event loop, and ends it with closeForGood().
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QSize InitialSize{400, 500};

    explicit MainWindow(QWidget* parent = nullptr);

    // Puts the library's root view in, keeping the window's frame: a content
    // view with a larger size hint must not resize the window.
    void setRootView(QWidget* root);

    void setCloseGuarded(bool guarded) { m_closeGuarded = guarded; }
    bool isCloseGuarded() const { return m_closeGuarded; }
    // Closes whatever the guard says.
    bool closeForGood();

Q_SIGNALS:
    void dragEntered(const QPoint& position);
    void dragExited();
    void filesDropped(const QStringList& paths, const QPoint& position);
    // A close was asked for and refused, as the guard wants.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_closeGuarded = false;
};
