/*
 * Lays out a label, a line edit and a unit in a row; each text change first shows or hides the two
 * labels, then goes to the caller's handler.
 */
#include "pages/contentPages/editContent/TextFieldForPostContent.h"

#include "widgets/CharacterFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TextFieldForPostContent::TextFieldForPostContent(
    const QString& label, const QString& unit, std::function<void(const QString&)> changed, QWidget* parent)
    : QWidget(parent)
    , m_changed(std::move(changed))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_prefix = new QLabel(label + QStringLiteral("："), this);
    m_prefix->setTextFormat(Qt::PlainText);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("请输入") + label + QStringLiteral("价格"));
    m_edit->setValidator(new CharacterFilter(QRegularExpression(QStringLiteral("[^0-9]")), m_edit));
    m_suffix = new QLabel(unit, this);
    m_suffix->setTextFormat(Qt::PlainText);
    row->addWidget(m_prefix);
    row->addWidget(m_edit, 1);
    row->addWidget(m_suffix);
    // textChanged fires for setText as well as for typing, so a program's change takes the same
    // path. Setting the text already held fires nothing, and the handler is not called.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        // An empty std::function throws when called, so a field made without a handler needs this
        // check.
        if (m_changed)
            m_changed(text);
    });
    // No change has fired yet, so the labels of the still empty field are hidden here.
    refresh();
}

QString TextFieldForPostContent::text() const { return m_edit->text(); }

void TextFieldForPostContent::setText(const QString& text) { m_edit->setText(text); }

void TextFieldForPostContent::refresh()
{
    const bool shown = !m_edit->text().isEmpty();
    m_prefix->setVisible(shown);
    m_suffix->setVisible(shown);
}
