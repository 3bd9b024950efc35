#include "pages/placeholder/FixedTextView.h"

#include <QLabel>
#include <QVBoxLayout>

FixedTextView::FixedTextView(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    // The shell's style sheet resets the inherited light text to the
    // application's dark default, which would vanish on the dark page.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}
