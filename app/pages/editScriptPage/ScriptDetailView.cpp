/*
 * Builds a read-only column of one shot's texts, link and pictures inside a scroll area, with the
 * title above and the close button below. Everything is copied out of the shot while constructing,
 * so later changes to the script do not show here. Clicks on the link row are caught by an event
 * filter and passed to the link opener. The close button only emits a signal; whoever shows the
 * view has to take it down.
 */
#include "pages/editScriptPage/ScriptDetailView.h"

#include "pages/editScriptPage/PagedPictureArea.h"
#include "pages/editScriptPage/ScriptLinkOpener.h"
#include "widgets/historyScriptWaterfall/ShotTiles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QLabel* textRow(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps markup typed into a shot from being rendered; it appears as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setProperty("kind", "tag");
    label->setStyleSheet(QStringLiteral("padding: 8px; border-radius: 6px;"));
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(14);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A template because it needs nothing of the picture type but an imageUrl, so one helper serves
// all four lists.
template <class Picture> QStringList urlsOf(const QList<Picture>& list)
{
    QStringList urls;
    for (const Picture& picture : list)
        urls << picture.imageUrl;
    return urls;
}
} // namespace

ScriptDetailView::ScriptDetailView(const MovieScriptData& shot, int position, QWidget* parent)
    : QWidget(parent)
    , m_linkText(shot.externalLink.value_or(QString()))
{
    setProperty("kind", "card");
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    // Same numbers as sizeHint(): the view asks for this size and may shrink below it, when the
    // scroll area takes up the difference.
    setMaximumSize(368, 756);
    m_title = new QLabel(QStringLiteral("镜头%1详情").arg(position + 1), this);
    m_title->setProperty("kind", "title");
    column->addWidget(m_title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the scroll area's width, which lets long texts wrap and picture areas
    // derive their height from it. With the horizontal bar off, nothing wider could be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // A missing value leaves the label standing alone, so the rows are the same for every shot.
    // Rows made here are what rowTexts() returns, in this order; the link is built separately and
    // is not among them.
    const auto add = [&](const QString& label, const std::optional<QString>& value) {
        QLabel* row = textRow(label + value.value_or(QString()), body);
        m_rows << row;
        rows->addWidget(row);
    };
    add(QStringLiteral("焦段："), shot.focalLength);
    add(QStringLiteral("景别："), shot.shootingScale);
    add(QStringLiteral("时长："), shot.duration);
    add(ShotTiles::CameraPositionLabel, shot.cameraPosition);
    add(QStringLiteral("运镜："), shot.movement);
    add(QStringLiteral("音乐："), shot.music);
    add(QStringLiteral("口播："), shot.dialog);

    // "链接：" in the text colour, the link itself in the link colour.
    auto* linkBox = new QWidget(body);
    linkBox->setProperty("kind", "tag");
    linkBox->setAttribute(Qt::WA_StyledBackground);
    linkBox->setStyleSheet(QStringLiteral("border-radius: 6px;"));
    auto* linkLine = new QHBoxLayout(linkBox);
    linkLine->setContentsMargins(8, 8, 8, 8);
    linkLine->setSpacing(0);
    auto* linkLabel = new QLabel(QStringLiteral("链接："), linkBox);
    QFont f = linkLabel->font();
    f.setPixelSize(14);
    linkLabel->setFont(f);
    m_link = new QLabel(m_linkText, linkBox);
    m_link->setTextFormat(Qt::PlainText);
    m_link->setWordWrap(true);
    m_link->setProperty("kind", "link");
    m_link->setFont(f);
    if (!m_linkText.isEmpty())
        m_link->setCursor(Qt::PointingHandCursor);
    linkLine->addWidget(linkLabel, 0, Qt::AlignTop);
    linkLine->addWidget(m_link, 1);
    // The filter sits on the box and on both labels, so a click anywhere in the row counts,
    // including the padding around the text.
    linkBox->installEventFilter(this);
    m_link->installEventFilter(this);
    linkLabel->installEventFilter(this);
    rows->addWidget(linkBox);

    add(QStringLiteral("说明："), shot.notes);
    rows->addWidget(heading(QStringLiteral("参考图片"), body));
    rows->addWidget(new PagedPictureArea(urlsOf(shot.referenceImageList), body));
    rows->addWidget(heading(QStringLiteral("场景参考图片"), body));
    rows->addWidget(new PagedPictureArea(urlsOf(shot.sceneImageList), body));
    rows->addWidget(heading(QStringLiteral("打光参考图片"), body));
    rows->addWidget(new PagedPictureArea(urlsOf(shot.lightImageList), body));
    rows->addWidget(heading(QStringLiteral("动作、表情参考图片"), body));
    rows->addWidget(new PagedPictureArea(urlsOf(shot.postureImageList), body));
    rows->addStretch();
    // The body is handed over once its rows are complete; the scroll area then owns it.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setProperty("kind", "primary");
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, &ScriptDetailView::closeClicked);
    column->addWidget(m_close, 0, Qt::AlignRight);
}

QString ScriptDetailView::title() const { return m_title->text(); }

QStringList ScriptDetailView::rowTexts() const
{
    QStringList texts;
    for (const QLabel* row : m_rows)
        texts << row->text();
    return texts;
}

QSize ScriptDetailView::sizeHint() const { return QSize(368, 756); }

bool ScriptDetailView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the three link widgets carry this filter, so the watched object need not be checked.
    // Returning true ends the event here; otherwise a release on a label could pass on to the box
    // and open the link twice. The task is not awaited, as the opener reports failures itself, and
    // an empty link does nothing.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ScriptLinkOpener::open(this, m_linkText);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
