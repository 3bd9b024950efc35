// The post editor's body input: one keystroke (a letter typed mid-text, then
// Backspace) in a body of 2000 characters holding 100 stored mentions, from
// the key press to the field painted again — the text restyled, the change
// handled, the pop-up rules run. Against a bare QTextEdit with the same text
// and the same keys. Target: under 5 ms a keystroke (the slowest of the
// median rounds); the ratio is printed beside it.

#include "platform/views/StyledTextField.h"
#include "widgets/imageEditor/PostContentInputWidget.h"
#include "widgets/imageEditor/RichTextEditingController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPixmap>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
constexpr int BodyLength = 2000;
constexpr int Mentions = 100;
constexpr double TargetMs = 5.0;

// 100 mentions as the body stores them, with words between them, one
// character short of 2000 (the typed letter makes it 2000). `paragraphs`
// line breaks spread over it.
QString body(int paragraphs, int* typingAt)
{
    QStringList mentions;
    qsizetype mentionChars = 0;
    for (int i = 0; i < Mentions; ++i) {
        mentions << QStringLiteral("@摄影师%1{{{%2}}}").arg(i).arg(10000 + i);
        mentionChars += mentions.constLast().size();
    }
    // What is left goes between the mentions, in words between blanks.
    const QString words = QStringLiteral("今天的光线很好 a nice day 我们在海边 ");
    const qsizetype gap = (BodyLength - 1 - mentionChars) / Mentions;
    QString text;
    for (int i = 0; i < Mentions; ++i) {
        text += mentions.at(i);
        QString between = QLatin1Char(' ') + words.repeated(4).left(std::max<qsizetype>(gap - 2, 0));
        const bool lineEnd = paragraphs > 0 && i % (Mentions / paragraphs) == Mentions / paragraphs - 1;
        between += lineEnd ? QLatin1Char('\n') : QLatin1Char(' ');
        text += between;
    }
    while (text.size() < BodyLength - 1)
        text += QLatin1Char('x');
    text.truncate(BodyLength - 1);
    // Typed mid-text, right after the first letter of a word between two mentions.
    const qsizetype middle = text.indexOf(QLatin1Char('}'), text.size() / 2);
    *typingAt = static_cast<int>(text.indexOf(QLatin1Char(' '), middle) + 2);
    return text;
}

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// One key to `target` (already focused, cursor placed), then the field painted.
Timing keystroke(QWidget* target, QWidget* painted, Qt::Key key, char letter)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuMs();
    // As the window system delivers a key: press, then release.
    const QString text = letter ? QString(QLatin1Char(letter)) : QString();
    const int code = letter ? int(Qt::Key_X) : int(key);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    const QPixmap shot = painted->grab();
    return Timing { wall.nsecsElapsed() / 1e6, cpuMs() - cpu0 };
}

struct Figures {
    double medianWall = 0;
    double medianCpu = 0;
    double worstCpu = 0;
};

Figures measure(QTextEdit* field, QWidget* painted, int at, int rounds)
{
    QList<double> walls;
    QList<double> cpus;
    for (int r = 0; r < rounds; ++r) {
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(at);
        field->setTextCursor(cursor);
        const Timing typed = keystroke(field, painted, Qt::Key_unknown, 'x');
        const Timing erased = keystroke(field, painted, Qt::Key_Backspace, 0);
        walls << typed.wall << erased.wall;
        cpus << typed.cpu << erased.cpu;
        QCoreApplication::processEvents();
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return Figures { walls.at(walls.size() / 2), cpus.at(cpus.size() / 2), cpus.constLast() };
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    bool ok = true;
    for (const int paragraphs : { 0, 10 }) {
        int at = 0;
        const QString text = body(paragraphs, &at);

        RichTextEditingController controller;
        PostContentInputWidget ours(&controller, QStringLiteral("我的正文…"), 20, BodyLength);
        ours.resize(700, 600);
        ours.show();
        controller.setText(text);
        ours.field()->setFocus();
        QCoreApplication::processEvents();

        QTextEdit bare;
        bare.setAcceptRichText(false);
        bare.resize(700, 600);
        bare.show();
        bare.setPlainText(text);
        bare.setFocus();
        QCoreApplication::processEvents();

        // The cursor mid-text: the same place in both.
        const Figures mine = measure(ours.field(), ours.field(), at, rounds);
        const Figures reference = measure(&bare, &bare, at, rounds);
        if (ours.field()->text() != text || bare.toPlainText() != text) {
            std::fprintf(stderr, "bench_post_body_input: the keys did not leave the text as it was\n");
            return 2;
        }
        std::printf("%d characters, %d mentions, %s: a keystroke (type, then Backspace), median of %d each:\n"
                    "  processor time: ours %.2f ms (slowest %.2f), bare QTextEdit %.2f ms, ratio %.2f\n"
                    "  wall time:      ours %.2f ms, bare QTextEdit %.2f ms (target: ours < %.1f ms)\n",
            BodyLength, Mentions,
            paragraphs ? qPrintable(QStringLiteral("%1 paragraphs").arg(paragraphs)) : "one paragraph", 2 * rounds,
            mine.medianCpu, mine.worstCpu, reference.medianCpu, mine.medianCpu / reference.medianCpu, mine.medianWall,
            reference.medianWall, TargetMs);
        ok = ok && mine.medianCpu < TargetMs;
    }
    return ok ? 0 : 1;
}
