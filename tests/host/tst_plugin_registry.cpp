/*
 * Exercises the plug-in registry from the calling side. A test builds a host on the stack, sends a
 * method name with a list of arguments over a PluginChannel, and judges the ChannelReply that
 * comes back. Calls made with call are awaited through runTask, while invoke takes a callback and
 * is followed by QTRY_ macros, which keep the event loop turning until the answer arrives.
 * Scripted plug-ins stand in where a test must see exactly what was delivered. Locals captured by
 * reference in callbacks have to outlive the wait.
 */
#include "MainWindow.h"
#include "PluginRegistry.h"
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "platform/channels/PluginChannel.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeView>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace kolvane::channels;

class TestPluginRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registersTheNativePluginsInOrder()
    {
        TestPluginHost host;
        const QStringList expected{
            "AudioSessionPlugin",    "WindowFramePlugin",    "ConnectivityPlugin",  "FileDropPlugin",
            "DeviceInfoPlugin",      "VideoThumbnailPlugin", "FileDialogPlugin",    "ClipboardImagePlugin",
            "AudioPlaybackPlugin",   "WindowEffectsPlugin",  "PackageInfoPlugin",   "PasteboardPlugin",
            "StandardFoldersPlugin", "PhotoLibraryPlugin",   "PreferencesPlugin",   "SqliteDatabasePlugin",
            "SystemTrayPlugin",      "ChatSdkPlugin",        "UrlOpenerPlugin",     "VideoPlaybackPlugin",
            "ScreenWakePlugin",
        };
        // Comparing whole lists covers length and order as well as names, so adding, dropping or
        // moving a plug-in also means editing the list above.
        QCOMPARE(host.registry().registeredKeys(), expected);
        // Each id is reached in two ways, by channel name and by key, and both have to agree with
        // channelOf.
        for (const PluginId& id : RegistrationOrder) {
            QVERIFY2(host.registry().handler(channelOf(id)), id.channel);
            QCOMPARE(host.registry().plugin(QString::fromLatin1(id.key))->channel(), channelOf(id));
        }
    }

    void callRoundTripsThroughItsChannel()
    {
        TestPluginHost host;
        const ChannelReply reply
            = runTask(PluginChannel(plugin::StandardFolders).call(QStringLiteral("temporary")));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QVERIFY(!reply.value.toString().isEmpty());

        // Chinese and Latin letters are mixed on purpose: a lossy 8-bit conversion in either
        // direction would change the text and fail the comparison below.
        const ChannelReply pasted = runTask(PluginChannel(plugin::Pasteboard).call("setText", {"剪贴板 text"}));
        QVERIFY(pasted.ok);
        const ChannelReply read = runTask(PluginChannel(plugin::Pasteboard).call("getText"));
        QCOMPARE(read.value.toString(), QStringLiteral("剪贴板 text"));
    }

    void answerComesAfterTheCallReturned()
    {
        TestPluginHost host;
        bool returned = false;
        bool answeredBeforeReturn = false;
        bool answered = false;
        // The temporary channel is destroyed at the end of this statement, before the answer
        // arrives, so a pending call must not need its PluginChannel to stay alive.
        PluginChannel(plugin::PackageInfo).invoke("info", {}, [&](const ChannelReply& reply) {
            // While invoke is still on the stack, returned is false, so a callback run from inside
            // it would store true here and fail the last check.
            answeredBeforeReturn = !returned;
            answered = reply.ok;
        });
        returned = true;
        // No event loop has run since invoke, so an answer that travels through the loop cannot be
        // here yet; the QTRY_VERIFY below is what lets it in.
        QVERIFY(!answered);
        QTRY_VERIFY(answered);
        QVERIFY(!answeredBeforeReturn);
    }

    void errorsAreAnsweredNotDropped_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("errorPart");
        // The first two rows call registered plug-ins that decline the method, the third a
        // registered plug-in that lacks it, and the fourth a channel name that nothing handles.
        // Only a part of each error text is given, so the wording around it may change.
        QTest::newRow("unsupported plug-in") << channelOf(plugin::WindowEffects) << "setEffect"
                                             << "unsupported on this platform";
        QTest::newRow("chat sdk native part") << channelOf(plugin::ChatSdk) << "initSDK"
                                              << "unsupported on this platform";
        QTest::newRow("unknown method") << channelOf(plugin::WindowFrame) << "fly" << "no method";
        QTest::newRow("unknown channel") << "kolvane/nothing" << "call" << "no plug-in answers";
    }
    void errorsAreAnsweredNotDropped()
    {
        QFETCH(QString, channel);
        QFETCH(QString, method);
        QFETCH(QString, errorPart);
        TestPluginHost host;
        const ChannelReply reply = runTask(PluginChannel(channel).call(method));
        QVERIFY(!reply.ok);
        QVERIFY2(reply.error.contains(errorPart), qPrintable(reply.error));
    }

    void aScriptedPluginTakesTheChannel()
    {
        TestPluginHost host;
        ScriptedPlugin opener;
        opener.on("openPath", [](const QVariantList& a) { return ChannelReply::success(a.value(0)); });
        host.replace(plugin::UrlOpener, &opener);
        const ChannelReply reply = runTask(PluginChannel(plugin::UrlOpener).call("openPath", {"/tmp/x.pkg"}));
        QVERIFY(reply.ok);
        // The whole list is compared, so exactly one call must have been recorded; that also makes
        // calls.first() valid on the next line.
        QCOMPARE(opener.methodsCalled(), QStringList{"openPath"});
        QCOMPARE(opener.calls.first().arguments, QVariantList{"/tmp/x.pkg"});
    }

    void fileDialogsOpenInTheUsersFolders_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        // The location travels as an int and is cast back to QStandardPaths::StandardLocation in
        // the test.
        QTest::addColumn<int>("folderKind");
        QTest::newRow("save") << "pickSaveFile" << QVariantList { "保存", "IMG_1.jpg" }
                              << int(QStandardPaths::DownloadLocation);
        QTest::newRow("folder") << "pickFolder" << QVariantList { "选择文件夹" } << int(QStandardPaths::DownloadLocation);
        QTest::newRow("files") << "pickFiles" << QVariantList { "选择图片", QStringList(), true }
                               << int(QStandardPaths::PicturesLocation);
    }

    void fileDialogsOpenInTheUsersFolders()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(int, folderKind);
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::StandardLocation(folderKind));
        // The folder has to exist first, because canonicalPath() returns an empty string for a
        // missing path. mkpath also succeeds when the folder is already there.
        QVERIFY(QDir().mkpath(expected));
        TestPluginHost host;
        std::optional<ChannelReply> answer;
        // Using invoke instead of awaiting the call leaves the test free to find and dismiss the
        // dialog while the answer is outstanding.
        PluginChannel(plugin::FileDialog).invoke(method, arguments, [&](const ChannelReply& reply) { answer = reply; });
        // Returns the first visible file dialog among the top-level widgets, or null, so that it
        // can be polled until the dialog appears.
        const auto openDialog = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    return dialog;
            return static_cast<QFileDialog*>(nullptr);
        };
        QTRY_VERIFY(openDialog() != nullptr);
        QFileDialog* dialog = openDialog();
        // Canonical paths resolve symbolic links, so one folder reached by two spellings still
        // compares equal.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
        dialog->reject();
        QTRY_VERIFY(answer.has_value());
        // Cancelling the dialog counts as a successful call, not as an error.
        QVERIFY(answer->ok);
    }

    // Qt's own dialog in the client's language: a folder's type, sizes and
    // dates in Chinese, the type and date columns wide enough for them.
    void fileDialogColumnsSpeakChinese()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // A failing check returns from the function at once, so only a scope guard is sure to put
        // the old locale back for the tests that follow.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QTemporaryDir pictures;
        QVERIFY(QDir(pictures.path()).mkdir(QStringLiteral("相册")));
        QFile file(pictures.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        TestPluginHost host;
        std::optional<ChannelReply> answer;
        PluginChannel(plugin::FileDialog)
            .invoke("pickSaveFile", { "保存", "a.txt" }, [&](const ChannelReply& reply) { answer = reply; });
        QFileDialog* dialog = nullptr;
        // Each poll runs the lambda again and stores its result, so dialog is already set when the
        // condition turns true.
        QTRY_VERIFY((dialog = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible())
                    return d;
            return static_cast<QFileDialog*>(nullptr);
        }()) != nullptr);
        dialog->setDirectory(pictures.path());
        dialog->setViewMode(QFileDialog::Detail);
        // This is the object name Qt gives the detail list inside its own dialog; the lookup
        // yields null if the dialog is built differently.
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(details);
        // Gives the four cells of the named entry (name, size, type, date), or an empty list while
        // it is not shown. Calling value() on an empty list yields an empty string, so a caller
        // can retry instead of running out of range.
        const auto row = [details](const QString& name) {
            QStringList cells;
            const QModelIndex root = details->rootIndex();
            for (int r = 0; r < details->model()->rowCount(root); ++r) {
                if (details->model()->index(r, 0, root).data().toString() != name)
                    continue;
                for (int c = 0; c < 4; ++c)
                    cells << details->model()->index(r, c, root).data().toString();
            }
            return cells;
        };
        // Qt's file system model reads the folder in the background, so the row may be missing on
        // the first tries.
        QTRY_COMPARE(row(QStringLiteral("相册")).value(2), QStringLiteral("文件夹"));
        const QStringList text = row(QStringLiteral("a.txt"));
        // "hello" was written without a line end, hence 5 bytes.
        QCOMPARE(text.value(1), QStringLiteral("5 字节"));
        const QDateTime modified = QFileInfo(pictures.filePath(QStringLiteral("a.txt"))).lastModified();
        // QLocale() is the default set above, so the expected date is formatted by Chinese rules
        // too.
        QCOMPARE(text.value(3), QLocale().toString(modified, QLocale::ShortFormat));
        const QFontMetrics metrics = details->fontMetrics();
        QHeaderView* header = details->header();
        // All four columns inside the view as the dialog opens.
        QTRY_VERIFY(header->sectionViewportPosition(3) + header->sectionSize(3) <= details->viewport()->width());
        for (const QStringList& cells : { row(QStringLiteral("相册")), text }) {
            for (int column : { 2, 3 }) {
                const QString shown = cells.value(column);
                // The column must be wider than the text plus 8 pixels: a text of 60 pixels needs
                // a section of at least 69. A narrower column would cut the text short with an
                // ellipsis.
                QVERIFY2(header->sectionSize(column) > metrics.horizontalAdvance(shown) + 8, qPrintable(shown));
            }
        }
        dialog->reject();
        QTRY_VERIFY(answer.has_value());
    }

    void pluginEventsReachTheLibrary()
    {
        TestPluginHost host;
        ScriptedPlugin listener;
        QStringList dropped;
        listener.on("onDrop", [&](const QVariantList& a) {
            dropped = a.value(0).toStringList();
            return ChannelReply::success();
        });
        // Events travel on the plug-in's channel name with "/events" appended, apart from the
        // channel that takes its calls.
        host.registry().setHandler(channelOf(plugin::FileDrop) + "/events", &listener);
        // Emitting the window's signal directly replaces a real drag from the desktop.
        Q_EMIT host.window().filesDropped({"/tmp/a.jpg", "/tmp/b.png"}, QPoint(3, 4));
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        QTRY_COMPARE(dropped, (QStringList{"/tmp/a.jpg", "/tmp/b.png"}));
    }

    // The tray's "打开主面板" brings back a window the user had minimised.
    void showBringsBackAMinimisedWindow()
    {
        TestPluginHost host;
        const PluginChannel frame(plugin::WindowFrame);
        QVERIFY(runTask(frame.call(QStringLiteral("show"))).ok);
        host.window().showMinimized();
        // The window system may confirm the new state only later, so it is polled; without this
        // wait the next show could run before the window is minimised.
        QTRY_VERIFY(host.window().isMinimized());
        QVERIFY(runTask(frame.call(QStringLiteral("show"))).ok);
        QTRY_VERIFY(!host.window().isMinimized());
        // Qt counts a minimised window as visible, so this check alone would prove nothing; the
        // isMinimized() check before it is the one that matters.
        QVERIFY(host.window().isVisible());
    }

    void windowKeepsItsFrameWhenTheRootViewIsPut()
    {
        MainWindow window;
        window.setGeometry(100, 120, 400, 500);
        const QRect before = window.geometry();
        auto* big = new QLabel("root");
        // A tiny minimum leaves the label's 1200 by 900 size as the only thing that could push the
        // 400 by 500 window larger.
        big->setMinimumSize(10, 10);
        big->resize(1200, 900);
        window.setRootView(big);
        QCOMPARE(window.geometry(), before);
        QCOMPARE(window.centralWidget(), big);
    }

    void sqliteValuesAreBoundNotPasted()
    {
        TestPluginHost host;
        QTemporaryDir dir;
        PluginChannel db(plugin::SqliteDatabase);
        const ChannelReply opened = runTask(db.call("open", {dir.filePath("t.db")}));
        QVERIFY2(opened.ok, qPrintable(opened.error));
        // The integer from "open" names the database in every later call and goes first in the
        // argument list.
        const int handle = opened.value.toInt();
        QVERIFY(runTask(db.call("execute", {handle, "CREATE TABLE t (v TEXT)", QVariantList{}})).ok);
        // Pasted between quotes, this text would end the literal and begin a second statement.
        // Bound to the ? it must come back unchanged as the single row.
        const QString hostile = "x'); DROP TABLE t; --";
        QVERIFY(runTask(db.call("execute", {handle, "INSERT INTO t VALUES (?)", QVariantList{hostile}})).ok);
        const ChannelReply rows = runTask(db.call("query", {handle, "SELECT v FROM t", QVariantList{}}));
        QVERIFY(rows.ok);
        QCOMPARE(rows.value.toList().size(), 1);
        QCOMPARE(rows.value.toList().first().toMap().value("v").toString(), hostile);
        QVERIFY(runTask(db.call("close", {handle})).ok);
        // A closed handle has to be refused with an error reply, even for a query that touches no
        // table.
        QVERIFY(!runTask(db.call("query", {handle, "SELECT 1", QVariantList{}})).ok);
    }
};

KOLVANE_TEST_CLASS(TestPluginRegistry)
#include "tst_plugin_registry.moc"
