#pragma once

#include "app_export.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QRadioButton;

// The row of radio buttons behind CustomHorizontalRadio, by position. The
// selected label is drawn in the accent colour at medium weight, the others
// weak at regular weight. It keeps its own selection once made.
class APP_EXPORT CustomHorizontalRadioGroup : public QWidget {
    Q_OBJECT
public:
    CustomHorizontalRadioGroup(const QStringList& labels, int selected, int fontSize, bool compact = true,
        bool labelsTappable = true, QWidget* parent = nullptr);

    int selectedIndex() const { return m_selected; }
    QRadioButton* button(int index) const { return m_buttons.value(index); }
    QLabel* label(int index) const { return m_labels.value(index); }

Q_SIGNALS:
    void picked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(int index);
    void restyle();

    QList<QRadioButton*> m_buttons;
    QList<QLabel*> m_labels;
    int m_selected;
    int m_fontSize;
    bool m_labelsTappable;
};
