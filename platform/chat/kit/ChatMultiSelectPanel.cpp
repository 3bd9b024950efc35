/*
 * Lays out four centred buttons and keeps three of them in step with the message selection.
 * Forwarding and deleting are only announced as signals, and the work is left to whoever listens.
 * Cancelling is done here, by switching the selection off, which empties it and leads back to
 * refresh through its changed signal.
 */
#include "platform/chat/kit/ChatMultiSelectPanel.h"

#include "platform/chat/kit/ChatMessageSelection.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kolvane::chat {

// The selection is not owned and may be null: the three action buttons then start disabled and
// cancel does nothing.
ChatMultiSelectPanel::ChatMultiSelectPanel(ChatMessageSelection* selection, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("multiSelectPanel"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(24);
    const auto button = [this, line](const QString& name, const QString& text) {
        auto* b = new QPushButton(ChatTranslation::tr(text), this);
        b->setObjectName(name);
        line->addWidget(b);
        return b;
    };
    line->addStretch(1);
    m_oneByOne = button(QStringLiteral("forwardOneByOne"), QStringLiteral("逐条转发"));
    m_merged = button(QStringLiteral("forwardMerged"), QStringLiteral("合并转发"));
    m_delete = button(QStringLiteral("deleteSelected"), QStringLiteral("删除"));
    m_delete->setProperty("kind", QStringLiteral("danger"));
    // Needs no member, as refresh never disables it: leaving stays possible with nothing chosen.
    QPushButton* cancel = button(QStringLiteral("cancelMultiSelect"), QStringLiteral("取消"));
    line->addStretch(1);
    connect(m_oneByOne, &QPushButton::clicked, this, &ChatMultiSelectPanel::forwardOneByOne);
    connect(m_merged, &QPushButton::clicked, this, &ChatMultiSelectPanel::forwardMerged);
    connect(m_delete, &QPushButton::clicked, this, &ChatMultiSelectPanel::deleteSelected);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_selection)
            m_selection->setActive(false);
    });
    if (m_selection)
        connect(m_selection, &ChatMessageSelection::changed, this, &ChatMultiSelectPanel::refresh);
    // Sets the first state, since the signal only reports later changes.
    refresh();
}

void ChatMultiSelectPanel::refresh()
{
    const bool any = m_selection && !m_selection->selected().isEmpty();
    m_oneByOne->setEnabled(any);
    m_merged->setEnabled(any);
    m_delete->setEnabled(any);
}

} // namespace kolvane::chat
