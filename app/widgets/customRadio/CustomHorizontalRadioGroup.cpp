/*
 * Labels and buttons are two parallel lists, and a button toggled on or a label released both end
 * in select(), the one place that changes the selection after construction. It stores the index,
 * checks the button, redraws the labels through restyle() and emits picked() if the index is new.
 */
#include "widgets/customRadio/CustomHorizontalRadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

CustomHorizontalRadioGroup::CustomHorizontalRadioGroup(
    const QStringList& labels, int selected, int fontSize, bool compact, bool labelsTappable, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_fontSize(fontSize)
    , m_labelsTappable(labelsTappable)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < labels.size(); ++i) {
        auto* item = new QHBoxLayout;
        item->setSpacing(compact ? 2 : 8);
        auto* button = new QRadioButton;
        // Checked before toggled is connected, so the initial choice emits no picked(). A selected
        // of -1 leaves all buttons unchecked.
        button->setChecked(i == selected);
        group->addButton(button, i);
        auto* label = new QLabel(labels.at(i));
        label->installEventFilter(this);
        if (labelsTappable)
            label->setCursor(Qt::PointingHandCursor);
        item->addWidget(button);
        item->addWidget(label);
        item->addStretch(1);
        layout->addLayout(item, 1);
        m_buttons << button;
        m_labels << label;
        // An exclusive group toggles two buttons per change; the one going off is ignored.
        connect(button, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                select(i);
        });
    }
    restyle();
}

void CustomHorizontalRadioGroup::select(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    const bool changed = index != m_selected;
    // Stored before setChecked(), which fires toggled and enters select() again. Going from 0 to 2
    // by label, the inner call finds 2 already stored and stays silent, so picked(2) is emitted
    // once, by the outer call.
    m_selected = index;
    m_buttons.at(index)->setChecked(true);
    restyle();
    if (changed)
        Q_EMIT picked(index);
}

void CustomHorizontalRadioGroup::restyle()
{
    for (int i = 0; i < m_labels.size(); ++i) {
        QLabel* label = m_labels.at(i);
        QFont f = label->font();
        f.setPixelSize(m_fontSize);
        f.setWeight(i == m_selected ? QFont::Medium : QFont::Normal);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText,
            i == m_selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::PlaceholderText));
        label->setPalette(pal);
    }
}

bool CustomHorizontalRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (m_labelsTappable && event->type() == QEvent::MouseButtonRelease) {
        // A watched object that is no label casts to null, is not found and gives -1, so its event
        // goes on to the base class.
        const int index = int(m_labels.indexOf(qobject_cast<QLabel*>(watched)));
        if (index >= 0) {
            select(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
