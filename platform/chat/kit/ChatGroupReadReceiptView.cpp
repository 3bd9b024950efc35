/*
 * Shows the read state of one message and keeps it current. The constructor connects to the model
 * before it requests the receipt, so an answer can't be missed, and refresh() rebuilds text and
 * tool tip from what the model holds.
 */
#include "platform/chat/kit/ChatGroupReadReceiptView.h"

#include "platform/chat/kit/ChatReadReceiptModel.h"
#include "platform/chat/kit/ChatTranslation.h"

namespace kolvane::chat {

ChatGroupReadReceiptView::ChatGroupReadReceiptView(ChatReadReceiptModel* model, const QString& msgID, QWidget* parent)
    : QLabel(parent)
    , m_model(model)
    , m_msgID(msgID)
{
    setObjectName(QStringLiteral("groupReadState"));
    if (m_model) {
        // The signal carries a message id; changes to other messages are ignored.
        connect(m_model, &ChatReadReceiptModel::changed, this, [this](const QString& changed) {
            if (changed == m_msgID)
                refresh();
        });
        // A message still being sent has no id: nobody has read it yet.
        m_model->request(m_msgID);
    }
    // Shows what is known already, without waiting for the request.
    refresh();
}

void ChatGroupReadReceiptView::refresh()
{
    // A model that is gone counts as having no receipt. The text is still set from that; the tool
    // tip is touched only when there are counts, such as 3 and 2 for "3人已读，2人未读".
    const auto receipt = m_model ? m_model->receipt(m_msgID) : std::nullopt;
    setText(ChatReadReceiptModel::textOf(receipt));
    if (receipt) {
        setToolTip(ChatTranslation::tr(QStringLiteral("{{option1}}人已读，{{option2}}人未读"),
            ChatTranslation::Options { { QStringLiteral("option1"), QString::number(receipt->readCount) },
                { QStringLiteral("option2"), QString::number(receipt->unreadCount) } }));
    }
}

} // namespace kolvane::chat
