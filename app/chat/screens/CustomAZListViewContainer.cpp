/*
 * Lays out rows in a scroll area, putting a letter header above the first row of each run of equal
 * tags. Everything is built once in the constructor, so a changed list needs a new container.
 * Entries must arrive sorted, since they are not reordered here.
 */
#include "chat/screens/CustomAZListViewContainer.h"

#include <QLabel>
#include <QVBoxLayout>

CustomAZListViewContainer::CustomAZListViewContainer(
    QList<CustomISuspensionBeanImpl> entries, ItemBuilder builder, bool, QWidget* parent)
    : QScrollArea(parent)
    , m_entries(std::move(entries))
{
    // Must run before the loop, which reads the flags set here.
    CustomISuspensionBeanImpl::setShowSuspensionStatus(m_entries);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < m_entries.size(); ++i) {
        const CustomISuspensionBeanImpl& entry = m_entries.at(i);
        // The first top item is flagged too, hence the extra test: tags @, @, A, A, # give the
        // headers A and #.
        if (entry.isShowSuspension && entry.tagIndex != QLatin1String("@")) {
            auto* header = new QLabel(entry.tagIndex, content);
            header->setObjectName(QStringLiteral("azHeader"));
            header->setFixedHeight(24);
            header->setContentsMargins(12, 0, 0, 0);
            header->setAutoFillBackground(true);
            header->setBackgroundRole(QPalette::Light);
            header->setForegroundRole(QPalette::Dark);
            QFont font = header->font();
            font.setPointSize(14);
            header->setFont(font);
            column->addWidget(header);
            m_headers << entry.tagIndex;
        }
        // The index counts entries, not headers, so the builder must use a list in the same order.
        column->addWidget(builder(i));
    }
    column->addStretch(1);
    setWidget(content);
}
