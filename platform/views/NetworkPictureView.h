#pragma once

#include "app_export.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace kolvane::views {

// A picture shown from its web address through the shared cache (memory and
// disk, https only). Until it is there, and when it cannot be had, the view
// shows its placeholder: a quiet tile, with an icon when one is given.
class APP_EXPORT NetworkPictureView : public QWidget {
    Q_OBJECT
public:
    enum class Fit {
        // Scaled to cover the view, the middle cut out.
        Fill,
        // Whole, centred.
        Contain,
    };

    explicit NetworkPictureView(QWidget* parent = nullptr);

    void setUrl(const QString& url);
    QString url() const { return m_url; }
    void setFit(Fit fit);
    void setPlaceholderIcon(const QPixmap& icon);
    void setCornerRadius(qreal radius);
    // A dark veil with an icon drawn over the picture.
    void setVeilIcon(const QPixmap& icon);

    bool hasPicture() const { return !m_picture.isNull(); }
    QSize pictureSize() const { return m_picture.size(); }

Q_SIGNALS:
    void pictureLoaded(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_url;
    QPixmap m_picture;
    QPixmap m_placeholderIcon;
    QPixmap m_veilIcon;
    Fit m_fit = Fit::Fill;
    qreal m_radius = 0;
    quint64 m_generation = 0;
};

} // namespace kolvane::views
