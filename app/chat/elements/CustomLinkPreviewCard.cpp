/*
 * Builds a card of up to three labels from preview data and opens the address on a click.
 * forMessage reads the preview stored with a message and makes a card only if there is one that
 * did not fail; the constructor makes no such check and shows what it is given.
 */
#include "chat/elements/CustomLinkPreviewCard.h"

#include "chat/elements/CustomLinkOpener.h"
#include "platform/chat/kit/ChatThemeModel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

using namespace kolvane::chat;

namespace {
QLabel* line(const QString& text, const QString& name, int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Set before the text, so that markup in a page's title appears as characters and is not
    // rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}
} // namespace

CustomLinkPreviewCard::CustomLinkPreviewCard(const ChatLinkPreviewData& preview, QWidget* parent)
    : QWidget(parent)
    , m_preview(preview)
{
    setObjectName(QStringLiteral("linkPreviewCard"));
    setProperty("kind", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    // A missing title or description adds no label and so leaves no gap; the host line is added in
    // every case.
    if (!preview.title.isEmpty())
        column->addWidget(line(preview.title, QStringLiteral("previewTitle"), 13, true, this));
    if (!preview.description.isEmpty()) {
        QLabel* description = line(preview.description, QStringLiteral("previewDescription"), 12, false, this);
        description->setProperty("kind", QStringLiteral("weak"));
        column->addWidget(description);
    }
    QLabel* host = line(QUrl(preview.url).host(), QStringLiteral("previewHost"), 11, false, this);
    host->setProperty("kind", QStringLiteral("weak"));
    QPalette palette = host->palette();
    // The theme colour is copied once, so a card already built does not follow a later theme
    // change.
    palette.setColor(QPalette::WindowText, ChatThemeModel::instance().theme().weakTextColor);
    host->setPalette(palette);
    column->addWidget(host);
}

CustomLinkPreviewCard* CustomLinkPreviewCard::forMessage(const ChatMessage& message, QWidget* parent)
{
    const auto preview = ChatLinkPreview::stored(message.localCustomData);
    if (!preview || preview->failed)
        return nullptr;
    return new CustomLinkPreviewCard(*preview, parent);
}

void CustomLinkPreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The task is not awaited: opening goes on by itself, and this widget serves as the place
        // for an error toast.
        CustomLinkOpener::open(this, m_preview.url);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
