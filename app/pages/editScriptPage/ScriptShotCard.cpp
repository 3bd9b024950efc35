/*
 * Lays out one shot as a compact card: number, reference picture, two small pictures and four text
 * chips from left to right. The edit mark is kept outside the layout and placed by hand on each
 * resize, floating over the top right corner. The card detects its own clicks from a press and a
 * release, while the mark is a button with its own signal. The content is fixed at construction,
 * so a changed shot or place needs a new card.
 */
#include "pages/editScriptPage/ScriptShotCard.h"

#include "widgets/historyScriptWaterfall/ShotTiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

ScriptShotCard::ScriptShotCard(const MovieScriptData& shot, int position, QWidget* parent)
    : QWidget(parent)
{
    setProperty("kind", "card");
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    // Positions count from 0 and the shown number from 1: position 0 reads "镜头1".
    m_number = new QLabel(QStringLiteral("镜头%1").arg(position + 1), this);
    QFont f = m_number->font();
    f.setPixelSize(12);
    m_number->setFont(f);
    row->addWidget(m_number, 0, Qt::AlignTop);
    row->addWidget(ShotTiles::referenceTile(ShotTiles::firstUrl(shot.referenceImageList), 100, this), 0, Qt::AlignTop);
    auto* small = new QVBoxLayout;
    small->setSpacing(0);
    small->addWidget(ShotTiles::smallTile(ShotTiles::firstUrl(shot.lightImageList), ShotTiles::Icon::Light, 50, this));
    small->addWidget(
        ShotTiles::smallTile(ShotTiles::firstUrl(shot.sceneImageList), ShotTiles::Icon::Landscape, 50, this));
    small->addStretch();
    row->addLayout(small);
    auto* chips = new QVBoxLayout;
    // Below the edit mark in the top right corner.
    chips->setContentsMargins(0, 20, 0, 0);
    chips->setSpacing(2);
    for (const QString& text : { ShotTiles::labelled(QStringLiteral("焦段："), shot.focalLength),
             ShotTiles::labelled(QStringLiteral("时长："), shot.duration),
             ShotTiles::labelled(ShotTiles::CameraPositionLabel, shot.cameraPosition),
             ShotTiles::labelled(QStringLiteral("景别："), shot.shootingScale) }) {
        QLabel* chip = ShotTiles::chip(text, 11, 1, this);
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch();
    // The chips take all width left over by the fixed-size pictures.
    row->addLayout(chips, 1);

    m_edit = new QToolButton(this);
    m_edit->setAutoRaise(true);
    m_edit->setIcon(ShotTiles::icon(ShotTiles::Icon::Edit, 18, palette().color(QPalette::Text)));
    m_edit->setIconSize(QSize(18, 18));
    m_edit->setCursor(Qt::PointingHandCursor);
    connect(m_edit, &QToolButton::clicked, this, &ScriptShotCard::editClicked);
}

QString ScriptShotCard::numberText() const { return m_number->text(); }

QStringList ScriptShotCard::chipTexts() const
{
    QStringList texts;
    for (const QLabel* chip : m_chips)
        texts << chip->text();
    return texts;
}

void ScriptShotCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // For a card 200 wide the mark spans 172 to 196, leaving 4 pixels at the right. Its lower edge
    // is at 28, where the chips begin (margin 8 plus 20), so a change to one needs the other.
    m_edit->setGeometry(width() - 28, 4, 24, 24);
    m_edit->raise();
}

void ScriptShotCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void ScriptShotCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button pressed and released on the card; sliding off before letting
    // go cancels it.
    if (event->button() == Qt::LeftButton && m_pressed && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    // Cleared on the release of any button, so a stale press cannot pair with a later release.
    m_pressed = false;
}
