#include "widgets/overlay/OverlayHost.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
// Watches the root view for its first showing and then hands out what was kept.
class PendingOverlays : public QObject {
public:
    QPointer<QWidget> root;
    QList<std::function<void(QWidget*)>> waiting;

    void watch(QWidget* widget)
    {
        if (root)
            root->removeEventFilter(this);
        root = widget;
        if (root)
            root->installEventFilter(this);
        flushSoonIfShown();
    }

    void flushSoonIfShown()
    {
        if (root && root->isVisible() && !waiting.isEmpty())
            // After the show has settled the window's size.
            QTimer::singleShot(0, this, [this] { flush(); });
    }

    void flush()
    {
        if (!root || !root->isVisible())
            return;
        const QList<std::function<void(QWidget*)>> kept = std::exchange(waiting, {});
        for (const auto& show : kept)
            show(root);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == root && event->type() == QEvent::Show)
            flushSoonIfShown();
        return QObject::eventFilter(watched, event);
    }
};

PendingOverlays& pending()
{
    static PendingOverlays* overlays = new PendingOverlays;
    return *overlays;
}
} // namespace

void OverlayHost::setRoot(QWidget* root) { pending().watch(root); }

QWidget* OverlayHost::root() { return pending().root.data(); }

QWidget* OverlayHost::forContext(QWidget* context)
{
    QWidget* root = OverlayHost::root();
    if (!context)
        return root ? root : QApplication::activeWindow();
    if (root && root->window() == context->window())
        return root;
    return context->window();
}

void OverlayHost::whenShown(QWidget* context, std::function<void(QWidget* host)> show)
{
    QWidget* host = forContext(context);
    // A host that is not the root view (a window of its own) takes it at once.
    if (host && (host->isVisible() || host != root())) {
        show(host);
        return;
    }
    pending().waiting.append(std::move(show));
    pending().flushSoonIfShown();
}

void OverlayHost::resetForTest()
{
    pending().waiting.clear();
    pending().watch(nullptr);
}
