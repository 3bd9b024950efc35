#pragma once

#include "app_export.h"

#include <QLabel>

// One line of plain text that takes the width it is given and ends in "…"
// when the text does not fit; the whole text stays available as tool tip.
class APP_EXPORT ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_text; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_text;
};
