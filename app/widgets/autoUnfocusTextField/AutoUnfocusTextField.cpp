/*
 * Stacks a label over a line edit and hands text changes to a callback. An event filter on the
 * whole application sees presses meant for other widgets and drops the edit's focus when one lands
 * elsewhere.
 */
#include "widgets/autoUnfocusTextField/AutoUnfocusTextField.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

AutoUnfocusTextField::AutoUnfocusTextField(const QString& label, const QString& text, Qt::Alignment alignment,
    std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(label))
    , m_edit(new QLineEdit(text))
    , m_onChanged(std::move(onChanged))
{
    m_label->setProperty("kind", QStringLiteral("weak"));
    m_edit->setAlignment(alignment);
    m_edit->setPlaceholderText(label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    // textChanged also fires for setText(), so a change made by code reaches the callback too.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& value) {
        if (m_onChanged)
            m_onChanged(value);
    });
    // Finishing the edit keeps the field ready for more typing.
    connect(m_edit, &QLineEdit::returnPressed, m_edit, [this] { m_edit->setFocus(Qt::OtherFocusReason); });
    qApp->installEventFilter(this);
}

AutoUnfocusTextField::~AutoUnfocusTextField() { qApp->removeEventFilter(this); }

QString AutoUnfocusTextField::text() const { return m_edit->text(); }

void AutoUnfocusTextField::setText(const QString& text) { m_edit->setText(text); }

bool AutoUnfocusTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && m_edit->hasFocus()) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Presses inside the edit or in another window leave the focus alone.
        if (target && target != m_edit && !m_edit->isAncestorOf(target) && target->window() == window())
            m_edit->clearFocus();
    }
    // The press is passed on, so the widget that was clicked still reacts to it.
    return QWidget::eventFilter(watched, event);
}
