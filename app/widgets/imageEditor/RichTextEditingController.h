#pragma once

#include "app_export.h"
#include "platform/views/StyledTextField.h"

#include <QObject>
#include <QPointer>
#include <QString>

// The post body's text with its topics and mentions styled: "#topic" and
// "@name" of a stored mention in the accent blue, the mention's "{{{id}}}"
// hidden (still in the text and under the cursor, drawn nowhere). The page
// reads and sets the text through it; text set here is the program's, never
// a user change.
class APP_EXPORT RichTextEditingController : public QObject {
    Q_OBJECT
public:
    using Run = kolvane::views::StyledTextField::Run;

    explicit RichTextEditingController(QObject* parent = nullptr);

    // The field that shows the text; the text kept so far moves into it.
    void attach(kolvane::views::StyledTextField* field);
    kolvane::views::StyledTextField* field() const { return m_field; }

    QString text() const;
    int cursor() const;
    // As the program: no change handling runs.
    void setText(const QString& text, int cursor = -1);

    // The runs of `text`: every character in exactly one run, in order.
    // Where a topic and a mention overlap, the one that starts first wins.
    static QList<Run> buildTextSpan(const QString& text);

private:
    QPointer<kolvane::views::StyledTextField> m_field;
    QString m_text;
    int m_cursor = 0;
};
