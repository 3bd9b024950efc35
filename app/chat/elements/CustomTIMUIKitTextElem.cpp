/*
 * Draws a text message as a coloured bubble with clickable addresses. The constructor turns the
 * text into escaped HTML with linkified(), whose link colour linkColor() and readableOn() fit to
 * the bubble's own colour. setMaximumBubbleWidth() then measures that HTML line by line, so both
 * must agree on how a line break is written. The background is chosen anew at each paint, which is
 * why a blink step needs no more than update().
 */
#include "chat/elements/CustomTIMUIKitTextElem.h"

#include "chat/elements/CustomLinkOpener.h"
#include "chat/elements/CustomLinkPreviewCard.h"
#include "platform/chat/kit/ChatFormFactor.h"
#include "platform/chat/kit/ChatLinkPreview.h"
#include "platform/chat/kit/ChatThemeModel.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace kolvane::chat;

namespace {
constexpr int Radius = 8;
constexpr int SharpRadius = 2;

// Goes clockwise round the bubble, with each corner of the rectangle as the control point of its
// curve. An own message has 2 px at the top right and 8 px elsewhere; a peer's has the 2 px corner
// at the top left.
QPainterPath bubblePath(const QRectF& r, bool sharpTopRight)
{
    const qreal tl = sharpTopRight ? Radius : SharpRadius;
    const qreal tr = sharpTopRight ? SharpRadius : Radius;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - Radius);
    path.quadTo(r.right(), r.bottom(), r.right() - Radius, r.bottom());
    path.lineTo(r.left() + Radius, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - Radius);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    return path;
}
} // namespace

CustomTIMUIKitTextElem::CustomTIMUIKitTextElem(
    const ChatMessage& message, bool isSelf, bool isShowJump, std::function<void()> clearJump, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isSelf(isSelf)
    , m_jump(new JumpBlink([this](bool) { update(); }, std::move(clearJump), 100, this))
{
    setObjectName(QStringLiteral("textBubble"));
    // Whatever sits in the bubble (the text, the reactions under it) reads in the
    // chat's message colour, which the bubble is painted for, not in the
    // application's: in the dark appearance that is white, as the bubble may be.
    ChatThemeModel::inkWords(this, ChatThemeModel::instance().theme().chatMessageTextColor);
    const bool desktop = ChatFormFactor::instance().isDesktop();
    auto* column = new QVBoxLayout(this);
    if (desktop)
        column->setContentsMargins(12, 10, 12, 10);
    else
        column->setContentsMargins(10, 8, 10, 8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("bubbleText"));
    m_text->setTextFormat(Qt::RichText);
    // The link colour is fitted to the plain bubble colour and stays in the markup, also while the
    // jump highlight is lit.
    m_text->setText(linkified(message.textElem ? message.textElem->text : QString(), bubbleColor(m_isSelf)));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    QFont f = m_text->font();
    // Must be set before setMaximumBubbleWidth() runs, since that measures with this font and
    // keeps the result for as long as the text is the same.
    f.setPixelSize(desktop ? 14 : 16);
    m_text->setFont(f);
    connect(m_text, &QLabel::linkActivated, this, [this](const QString& link) { CustomLinkOpener::open(this, link); });
    column->addWidget(m_text);
    // The preview kept with the message, else its fetch (once; the updated
    // message comes back to the history).
    if (CustomLinkPreviewCard* card = CustomLinkPreviewCard::forMessage(message, this)) {
        column->addSpacing(8);
        column->addWidget(card);
    }
    ChatLinkPreview::instance().ensure(message);
    // Reads the layout's margins as well as the label's text and font, so it has to come after
    // they are set.
    setMaximumBubbleWidth(700);
    setShowJump(isShowJump);
}

QString CustomTIMUIKitTextElem::text() const { return m_message.textElem ? m_message.textElem->text : QString(); }

namespace {
// Undoes the sRGB curve for each channel and weights the results as WCAG does: black gives 0,
// white gives 1.
double relativeLuminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Gives the same ratio in either order, from 1 for equal luminance to 1.05 / 0.05 = 21 for black
// on white.
double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

QColor CustomTIMUIKitTextElem::linkColor(const QColor& background)
{
    // The theme's primary colour, unless it drowns in the bubble (the app
    // theme's dark blue on its dark grey bubbles): then moved towards white
    // or black, whichever the bubble is farther from, until it reads as text.
    QColor link = ChatThemeModel::instance().theme().primaryColor;
    if (!link.isValid())
        link = QColor(0x7E, 0x91, 0xFA);
    return readableOn(link, background);
}

// Returns the colour as it is if it already has enough contrast, or if either colour is invalid
// and there is nothing to compare.
QColor CustomTIMUIKitTextElem::readableOn(const QColor& colour, const QColor& background)
{
    QColor link = colour;
    if (!background.isValid() || !colour.isValid())
        return link;
    // Near 0.18 black and white stand out about equally: 0.23 / 0.05 = 4.6 against 1.05 / 0.23,
    // about 4.57. Below it white gives more contrast, above it black.
    const QColor end = relativeLuminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    const QColor start = link;
    // Stops at the first step that reads, to stay close to the given colour. Each step mixes from
    // the start colour, not from the last result: a channel at 0.2 going to white is 0.4 at step
    // 5, where t is 0.25. Step 20 is the end colour itself, so the loop is bounded.
    for (int step = 1; step <= 20 && contrast(link, background) < MinimumLinkContrast; ++step) {
        const double t = step / 20.0;
        link = QColor::fromRgbF(start.redF() + (end.redF() - start.redF()) * t,
            start.greenF() + (end.greenF() - start.greenF()) * t, start.blueF() + (end.blueF() - start.blueF()) * t);
    }
    return link;
}

QString CustomTIMUIKitTextElem::linkified(const QString& text, const QColor& background)
{
    // An address ends at white space, an angle bracket or a quote, so it cannot contain a line
    // break.
    static const QRegularExpression address(
        QStringLiteral(R"((https?://[^\s<>"']+))"), QRegularExpression::CaseInsensitiveOption);
    const QColor link = linkColor(background);
    QString html;
    qsizetype from = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The pieces are escaped one at a time after matching; escaping the whole text first would
        // put entities into the addresses that are matched.
        html += text.mid(from, m.capturedStart() - from).toHtmlEscaped();
        const QString url = m.captured(1);
        // One arg() call fills all three places, so percent codes in an address, such as "%20",
        // are not taken for places to fill.
        html += QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                    .arg(url.toHtmlEscaped(), link.name(), url.toHtmlEscaped());
        from = m.capturedEnd();
    }
    // The rest after the last address, or the whole text if there is none.
    html += text.mid(from).toHtmlEscaped();
    // Done last, as escaping would turn the inserted tags into visible text.
    // setMaximumBubbleWidth() splits at this same tag.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QColor CustomTIMUIKitTextElem::bubbleColor(bool isSelf)
{
    const ChatTheme& theme = ChatThemeModel::instance().theme();
    QColor colour;
    if (isSelf) {
        colour = theme.selfMessageBgColor;
        if (!colour.isValid() && theme.lightPrimaryColor.isValid()) {
            // The lightest shade of the light primary colour: mostly white.
            const QColor base = theme.lightPrimaryColor;
            // Lifts each channel into the range 0.85 to 1: 0 becomes 0.85, 0.4 becomes 0.91 and 1
            // stays 1.
            colour
                = QColor::fromRgbF(0.85 + 0.15 * base.redF(), 0.85 + 0.15 * base.greenF(), 0.85 + 0.15 * base.blueF());
        }
    } else {
        colour = theme.othersMessageBgColor;
    }
    // The last resort for both sides, so a valid colour is returned whatever the theme lacks.
    if (!colour.isValid())
        colour = QColor(0x7E, 0x91, 0xFA);
    return colour;
}

QColor CustomTIMUIKitTextElem::backgroundColor() const
{
    return m_jump->isLit() ? JumpHighlight : bubbleColor(m_isSelf);
}

void CustomTIMUIKitTextElem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(backgroundColor());
    p.drawPath(bubblePath(QRectF(rect()), m_isSelf));
}

void CustomTIMUIKitTextElem::setMaximumBubbleWidth(int width)
{
    setMaximumWidth(width);
    const QMargins margins = layout()->contentsMargins();
    // With the desktop margins of 12 px a width of 700 leaves 676; a width smaller than the
    // margins gives 0, not a negative size.
    const int room = std::max(0, width - margins.left() - margins.right());
    // Measured once per text: a row is fitted again at every width it meets.
    if (m_measuredText != m_text->text()) {
        // The measured HTML is the cache key. Each line is turned back into plain text, so that
        // tags and entities do not count towards its width. With 676 px of room, a widest line of
        // 300 px then gives a minimum of 302, and one of 900 px gives 676 and wraps.
        m_measuredText = m_text->text();
        m_widestLine = 0;
        for (const QString& line : m_measuredText.split(QStringLiteral("<br>")))
            m_widestLine = std::max(m_widestLine,
                m_text->fontMetrics().horizontalAdvance(QTextDocumentFragment::fromHtml(line).toPlainText()));
    }
    // A word-wrapping label would otherwise take its narrowest width.
    m_text->setMinimumWidth(std::min(m_widestLine + 2, room));
}

void CustomTIMUIKitTextElem::setShowJump(bool isShowJump) { m_jump->setShowJump(isShowJump); }
