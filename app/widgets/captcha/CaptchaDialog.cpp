#include "widgets/captcha/CaptchaDialog.h"

#include "widgets/captcha/CaptchaWidget.h"

#include <QLabel>
#include <QVBoxLayout>

CaptchaDialog::CaptchaDialog(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("captchaDialog"));
    // A card of its own: without it the title would sit on whatever fields of
    // the page show through the dimmed backdrop.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("kind", "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("请完成验证"), this);
    title->setObjectName(QStringLiteral("captchaTitle"));
    QFont font = title->font();
    font.setPixelSize(20);
    title->setFont(font);
    layout->addWidget(title);
    m_puzzle = new CaptchaWidget([this] { Q_EMIT answered(true); }, [this] { Q_EMIT answered(false); }, this);
    layout->addWidget(m_puzzle);
}
