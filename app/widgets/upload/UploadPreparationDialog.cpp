/*
 * Shows how far the preparation of the chosen files has come and reports the user's answer through
 * one button. It does no file work itself: its caller feeds it running counts with setCount and
 * ends with setDone or setFailed. Those calls move m_state, which decides both whether further
 * counts are taken and what a click means. A click only emits `answered`; closing is left to
 * whoever receives it.
 */
#include "widgets/upload/UploadPreparationDialog.h"

#include "platform/views/ResourceIcons.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

UploadPreparationDialog::UploadPreparationDialog(int chosen, QWidget* parent)
    : QWidget(parent)
    , m_chosen(chosen)
{
    setObjectName(QStringLiteral("uploadPreparationDialog"));
    setProperty("kind", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumWidth(340);

    auto* title = new QLabel(QStringLiteral("处理中..."), this);
    title->setProperty("kind", QStringLiteral("title"));

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0); // running until the first count
    m_bar->setTextVisible(false);

    m_mark = new QLabel(this);
    // Stays hidden, taking no room in the row, until setDone or setFailed gives it an icon.
    m_mark->hide();
    m_text = new QLabel(QStringLiteral("上传任务处理中，请稍候..."), this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);

    m_button = new QPushButton(QStringLiteral("取消"), this);
    m_button->setObjectName(QStringLiteral("preparationButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setProperty("kind", QStringLiteral("link"));
    // The state is read at the click, not when connecting, so the same button answers false while
    // counting or after a failure and true once setDone has run.
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT answered(m_state == State::Done); });

    auto* status = new QHBoxLayout;
    status->addWidget(m_mark);
    status->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(m_bar);
    layout->addLayout(status);
    layout->addLayout(buttons);
}

void UploadPreparationDialog::setCount(int count)
{
    // A count arriving after the end must not overwrite the final text or state.
    if (m_state == State::Done || m_state == State::Failed)
        return;
    m_state = State::Counting;
    // A real range ends the busy display that the 0 to 0 range gives.
    m_bar->setRange(0, 100);
    // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: 3 of 8 is
    // 300 / 8 = 37. With nothing chosen the bar stays at 0 instead of dividing by zero.
    m_bar->setValue(m_chosen > 0 ? count * 100 / m_chosen : 0);
    m_text->setText(QStringLiteral("已处理 ") + QString::number(count) + QStringLiteral(" / ")
        + QString::number(m_chosen) + QStringLiteral(" 个文件"));
}

void UploadPreparationDialog::showMark(ResourceIcons::Name icon, const QString& kind)
{
    // The kind's colour comes from the style sheet: polished again before it is read.
    m_mark->setProperty("kind", kind);
    m_mark->style()->unpolish(m_mark);
    m_mark->style()->polish(m_mark);
    ResourceIcons::setPixmap(m_mark, icon, 18);
}

void UploadPreparationDialog::setDone(int count)
{
    m_state = State::Done;
    m_bar->hide();
    showMark(ResourceIcons::Name::Check, QStringLiteral("primary"));
    m_mark->show();
    m_text->setText(
        QStringLiteral("处理完成，共 ") + QString::number(count) + QStringLiteral(" 个文件，已准备好上传！"));
    m_button->setText(QStringLiteral("开始上传"));
}

void UploadPreparationDialog::setFailed()
{
    m_state = State::Failed;
    m_bar->hide();
    showMark(ResourceIcons::Name::Close, QStringLiteral("danger"));
    m_mark->show();
    m_text->setText(QStringLiteral("处理失败，请重试！"));
    // Needed if setDone ran before: its label would otherwise remain on a button that now answers
    // false.
    m_button->setText(QStringLiteral("取消"));
}

QString UploadPreparationDialog::bodyText() const { return m_text->text(); }

QString UploadPreparationDialog::buttonText() const { return m_button->text(); }

// A maximum of 0 means no count has come yet, reported as -1 to tell it from a real 0 percent.
// Hiding the bar at the end leaves its last value readable here.
int UploadPreparationDialog::progressValue() const { return m_bar->maximum() == 0 ? -1 : m_bar->value(); }
