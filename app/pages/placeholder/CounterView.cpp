/*
 * Shows a shared count centred above a button. A click only raises the count in Counter; the label
 * changes when countChanged comes back, so existing views of this class stay in step whichever one
 * was clicked.
 */
#include "pages/placeholder/CounterView.h"

#include "provider/Counter.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CounterView::CounterView(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    QFont font = m_label->font();
    font.setPixelSize(20);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    // Light on the dark page: the shell's style sheet resets inherited colours.

    auto* button = new QPushButton(QStringLiteral("provider增加"), this);
    button->setObjectName(QStringLiteral("counterButton"));
    connect(button, &QPushButton::clicked, this, [] { Counter::instance().incCount(); });

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_label, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    layout->addWidget(button, 0, Qt::AlignCenter);
    layout->addStretch();

    connect(&Counter::instance(), &Counter::countChanged, this, &CounterView::refresh);
    // The signal tells only of later changes, so the first text is set here.
    refresh();
}

QString CounterView::text() const { return m_label->text(); }

void CounterView::refresh() { m_label->setText(QStringLiteral("PhotoPage--%1").arg(Counter::instance().count())); }
