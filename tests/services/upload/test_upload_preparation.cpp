/*
 * Checks the way from picked files to upload tasks: each file is looked at while a dialog shows
 * the progress, refused ones drop out, and the rest become tasks when the user starts the upload.
 * The file picker is scripted, but the preparation dialog is a real widget in the host's window.
 * Its flow is a coroutine that waits for the dialog's answer, so a case starts it, lets the event
 * loop run until the dialog is in the wanted state, answers, and then collects the result with
 * runTask. The window is shared by the cases, so toasts of an earlier one may still be in it.
 */
#include "PictureFixtures.h"
#include "ScriptedPlugin.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/upload/ImageUploader.h"
#include "services/upload/UploadPreparation.h"
#include "widgets/upload/UploadPreparationDialog.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The preparation dialog that looks at the chosen files before they become
// upload tasks.
class TestUploadPreparation : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // Answers for the file picker; the preparation dialog is the one that dialog() finds.
    ScriptedPlugin m_dialog;
    QTemporaryDir m_dir;

    // The preparation reads each picture's first bytes: "a.jpg" is a real one.
    QList<PickedFile> chosen()
    {
        // Only a.jpg is on disk. b.gif falls by its extension and c.PNG by its size, as 1 GiB +
        // 1024 bytes is the first size too large. d.heic is taken on its name, since this build
        // cannot decode the format.
        const QString a = fixtures::write(m_dir.filePath("a.jpg"), fixtures::picture(QSize(32, 24), "jpeg"));
        return { PickedFile { "a.jpg", a, 10 }, PickedFile { "b.gif", "/p/b.gif", 10 },
            PickedFile { "c.PNG", "/p/c.PNG", 1073741824LL + 1024 }, PickedFile { "d.heic", "/p/d.heic", 5 } };
    }

    // Null when no dialog is there. A closing dialog is still found until it has been deleted, so
    // the cases wait for null with QTRY_VERIFY instead of checking once.
    UploadPreparationDialog* dialog() const { return m_host->window().findChild<UploadPreparationDialog*>(); }

    // One button has two jobs: it cancels while the files are being looked at and starts the
    // upload once they are done. What a click means therefore depends on when it comes, and the
    // dialog must exist.
    void click()
    {
        auto* button = dialog()->findChild<QPushButton*>(QStringLiteral("preparationButton"));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_host = std::make_unique<TestPluginHost>();
        m_host->replace(kolvane::channels::plugin::FileDialog, &m_dialog);
        m_host->window().resize(1000, 600);
        m_host->window().show();
    }

    void cleanupTestCase() { m_host.reset(); }

    void theDialogFollowsTheFilesAndStartsTheUpload()
    {
        QStringList accepted;
        QStringList texts;
        // The callback writes to a local list, so the task has to end before this function does;
        // the runTask call further down sees to that.
        auto task = ImageUploader::prepareUploads(
            &m_host->window(), chosen(), [&accepted](const PickedFile& f) { accepted << f.name; });
        // The dialog is there as soon as the call returns, before the event loop has run. That
        // leaves time to connect to the preparation before it counts its first file.
        QVERIFY(dialog());
        QCOMPARE(dialog()->bodyText(), QStringLiteral("上传任务处理中，请稍候..."));
        QCOMPARE(dialog()->buttonText(), QStringLiteral("取消"));
        QCOMPARE(dialog()->progressValue(), -1);
        // The text is read inside the signal, so each step is caught even when several files pass
        // between two looks of the wait below.
        connect(dialog()->findChild<UploadPreparation*>(), &UploadPreparation::counted, this,
            [this, &texts] { texts << dialog()->bodyText(); });

        QTRY_COMPARE(dialog()->state(), UploadPreparationDialog::State::Done);
        QCOMPARE(texts,
            (QStringList {
                "已处理 1 / 4 个文件", "已处理 2 / 4 个文件", "已处理 3 / 4 个文件", "已处理 4 / 4 个文件" }));
        // Ready are the files that will go: the GIF and the file one KiB past
        // the limit are looked at, not taken.
        QCOMPARE(dialog()->bodyText(), QStringLiteral("处理完成，共 2 个文件，已准备好上传！"));
        QCOMPARE(dialog()->buttonText(), QStringLiteral("开始上传"));
        // Refused files are counted in the progress but never reach this callback; the others come
        // in the order they were chosen.
        QCOMPARE(accepted, (QStringList { "a.jpg", "d.heic" }));

        click();
        // True means the user chose to start; the cancelling case gets false from the same task.
        QVERIFY(runTask(std::move(task)));
        QTRY_VERIFY(!dialog());
    }

    void cancellingStopsBeforeTheNextFile()
    {
        QStringList accepted;
        auto task = ImageUploader::prepareUploads(
            &m_host->window(), chosen(), [&accepted](const PickedFile& f) { accepted << f.name; });
        // Waits for the first accepted file and no longer, so that the click comes while the
        // button still means cancel.
        QTRY_COMPARE(accepted.size(), 1);
        click();
        QVERIFY(!runTask(std::move(task)));
        // The preparation goes with the dialog: nothing looks at a file after it.
        QTRY_VERIFY(!dialog());
        // d.heic would have been accepted next, so a list that still holds one name shows that the
        // run stopped.
        QCOMPARE(accepted, QStringList { "a.jpg" });
    }

    void pickedPicturesBecomeDriveUploadTasks_data()
    {
        QTest::addColumn<bool>("start");
        QTest::newRow("开始上传") << true;
        QTest::newRow("取消") << false;
    }

    void pickedPicturesBecomeDriveUploadTasks()
    {
        QFETCH(bool, start);
        const QString picture = fixtures::write(m_dir.filePath("IMG_1.jpg"), fixtures::picture(QSize(64, 48), "jpeg"));
        const QString gif = fixtures::write(m_dir.filePath("anim.gif"), "GIF89a");
        // The paths are captured by value because the handler stays in m_dialog after this case
        // has ended.
        m_dialog.on("pickFiles", [picture, gif](const QVariantList&) {
            return kolvane::channels::ChannelReply::success(QStringList { picture, gif });
        });
        ImageUploader::PickedList picked;
        int changes = 0;
        picked.changed = [&changes] { ++changes; };
        auto task = ImageUploader::pickImageWithMemory(picked, "drive-token", "小王", &m_host->window(), 812, true);
        // The dialog opens only after the picker has answered, so its presence is tested before
        // its state is read.
        QTRY_VERIFY(dialog() && dialog()->state() == UploadPreparationDialog::State::Done);
        // The list is filled while the files are looked at, before the user has answered, and the
        // GIF is not in it.
        QCOMPARE(picked.items->size(), 1);
        if (!start) {
            // The dialog's "取消" answer (its button says so until the files are done).
            QMetaObject::invokeMethod(dialog(), "answered", Q_ARG(bool, false));
        } else {
            click();
        }
        const QList<TransfersModel> tasks = runTask(std::move(task));
        if (!start) {
            QVERIFY(tasks.isEmpty());
            QVERIFY(picked.items->isEmpty());
            // One change for the picture put in, one for taking it out again on cancel.
            QCOMPARE(changes, 2);
            return;
        }
        QCOMPARE(tasks.size(), 1);
        const TransfersModel& t = tasks.first();
        // The id opens with the order number, the path and the flag written as a word, run
        // together without separators. Only this opening is compared.
        QVERIFY(t.id.startsWith(QStringLiteral("812") + picture + "true"));
        QVERIFY(t.isBaiduDisk && t.isUpload && !t.needWatermark);
        QCOMPARE(t.orderId, 812);
        QCOMPARE(t.title, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(t.path, picture);
        // For a file from disk the one path serves as source, save path and asset id.
        QCOMPARE(t.savePath, picture);
        QCOMPARE(t.assetId, std::optional<QString>(picture));
        QCOMPARE(t.status, qint64(TransfersModel::Waiting));
        QCOMPARE(t.imgSize, QFileInfo(picture).size());
        QVERIFY(!t.compressedImgUrl);
        QVERIFY(t.baiduTask);
        QCOMPARE(t.baiduTask->accessToken, QStringLiteral("drive-token"));
        // The folder name joins the order number and the name passed to the call with an
        // underscore.
        QCOMPARE(t.baiduTask->orderDirName, std::optional<QString>(QStringLiteral("812_小王")));
        QCOMPARE(t.baiduTask->isRefinedPic, std::optional<bool>(true));
        QCOMPARE(picked.items->first().Name, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(picked.items->first().OrderId, 812);
    }

    // Bytes named like a picture are refused when picked and said to be so;
    // a format this build cannot decode is still taken on its name.
    void filesThatAreNoPicturesAreRefusedAtPicking()
    {
        const QString picture = fixtures::write(m_dir.filePath("IMG_2.png"), fixtures::picture(QSize(64, 48), "png"));
        // A real PNG under a .jpg name is taken: the bytes must be a picture, but not of the kind
        // the name says.
        const QString pngAsJpg = fixtures::write(m_dir.filePath("IMG_3.jpg"), fixtures::picture(QSize(64, 48), "png"));
        const QString noise = fixtures::write(m_dir.filePath("noise.jpg"), QByteArray(4096, '\x5a'));
        const QString text = fixtures::write(m_dir.filePath("notes.png"), "这不是图片");
        const QString heic = fixtures::write(m_dir.filePath("IMG_4.heic"), QByteArray(64, '\x5a'));
        // It opens like a JPEG but holds no readable size, so a look at the signature alone would
        // let it through.
        const QString fake = fixtures::write(m_dir.filePath("IMG_5.jpg"), fixtures::fakeJpeg(200 * 1024, 3));
        const QString empty = fixtures::write(m_dir.filePath("IMG_6.jpg"), QByteArray());
        // The rest depends on this: a build that reads HEIC would refuse the noise in IMG_4.heic,
        // and two files would be ready instead of three.
        QVERIFY(!QImageReader::supportedImageFormats().contains("heic"));
        m_dialog.on("pickFiles", [=](const QVariantList&) {
            return kolvane::channels::ChannelReply::success(
                QStringList { picture, noise, pngAsJpg, text, heic, fake, empty });
        });
        ImageUploader::PickedList picked;
        auto task = ImageUploader::pickImageWithMemory(picked, "drive-token", "小王", &m_host->window(), 812, false);
        QTRY_VERIFY(dialog() && dialog()->state() == UploadPreparationDialog::State::Done);
        // Refused before the dialog says what is ready: only the three that will go.
        QCOMPARE(dialog()->bodyText(), QStringLiteral("处理完成，共 3 个文件，已准备好上传！"));
        // This wants no refusal toast in the window at all, so it holds only while no earlier case
        // leaves one showing. The later cases compare counts instead.
        QVERIFY(!toastsShownIn(&m_host->window()).contains(ImageUploader::NotAPictureText));
        click();
        QStringList titles;
        for (const TransfersModel& t : runTask(std::move(task)))
            titles << t.title;
        QCOMPARE(titles, (QStringList { "IMG_2.png", "IMG_3.jpg", "IMG_4.heic" }));
        // Said over the page once the dialog has closed, where it can be read.
        QTRY_VERIFY(!dialog());
        QVERIFY(toastsShownIn(&m_host->window()).contains(ImageUploader::NotAPictureText));
    }

    void readablePicturesKeepTheirOrderAndSaySoOnce()
    {
        const QString a = fixtures::write(m_dir.filePath("r1.jpg"), fixtures::picture(QSize(16, 16), "jpeg"));
        // Refused for its bytes, which needs a build that decodes WebP; a format it cannot read
        // would be taken on the name.
        const QString b = fixtures::write(m_dir.filePath("r2.webp"), QByteArray(512, '\x01'));
        const QString c = fixtures::write(m_dir.filePath("r3.bmp"), fixtures::picture(QSize(16, 16), "bmp"));
        const QString d = fixtures::write(m_dir.filePath("r4.jpg"), fixtures::fakeJpeg(200 * 1024, 11));
        QWidget* const page = &m_host->window();
        const qsizetype before = toastsShownIn(page).count(ImageUploader::NotAPictureText);
        QCOMPARE(runTask(ImageUploader::readablePictures(page, { a, c })), (QStringList { a, c }));
        QCOMPARE(toastsShownIn(page).count(ImageUploader::NotAPictureText), before);
        // Two files are refused here, b and d, yet the count below may rise by one only: the toast
        // is for the whole pick, not for each file.
        QCOMPARE(runTask(ImageUploader::readablePictures(page, { a, b, c, d })), (QStringList { a, c }));
        QCOMPARE(toastsShownIn(page).count(ImageUploader::NotAPictureText), before + 1);
    }

    // A JPEG signature followed by noise reads to no picture size, whatever the noise.
    void aPictureSignatureAloneIsNoPicture_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : { 1u, 2u, 3u, 4u, 5u })
            QTest::addRow("seed %u", seed) << seed;
    }

    void aPictureSignatureAloneIsNoPicture()
    {
        QFETCH(quint32, seed);
        const QString fake = fixtures::write(m_dir.filePath("fake.jpg"), fixtures::fakeJpeg(200 * 1024, seed));
        QVERIFY(!runTask(ImageUploader::isPicture(fake)));
        // A real picture goes through the same call, so the refusal above cannot come from a check
        // that always says no.
        const QString real = fixtures::write(m_dir.filePath("real.jpg"), fixtures::picture(QSize(40, 30), "jpeg"));
        QVERIFY(runTask(ImageUploader::isPicture(real)));
    }

    // Nothing of the pick is a picture: the dialog goes by itself and only
    // the refusal is said, no "已添加至上传列表", and the caller knows.
    void aPickOfNoPicturesSaysOnlyThat()
    {
        const QString fake = fixtures::write(m_dir.filePath("IMG_9.jpg"), fixtures::fakeJpeg(200 * 1024, 9));
        m_dialog.on("pickFiles",
            [fake](const QVariantList&) { return kolvane::channels::ChannelReply::success(QStringList { fake }); });
        QWidget* const page = &m_host->window();
        const auto count = [page](const QString& text) { return toastsShownIn(page).count(text); };
        const QString queued = QStringLiteral("已添加至上传列表");
        const qsizetype queuedBefore = count(queued);
        const qsizetype refusedBefore = count(ImageUploader::NotAPictureText);
        ImageUploader::PickedList picked;
        bool refusalShown = false;
        // No click is sent, so this returns only because the dialog answers by itself; if it
        // waited for the user, the task would not end.
        const QList<TransfersModel> tasks = runTask(
            ImageUploader::pickImageWithMemory(picked, "drive-token", "小王", page, 812, false, &refusalShown));
        QVERIFY(tasks.isEmpty());
        // The caller can tell this empty result from a cancelled pick by the flag, as both give an
        // empty list.
        QVERIFY(refusalShown);
        QVERIFY(picked.items->isEmpty());
        QTRY_VERIFY(!dialog());
        QCOMPARE(count(ImageUploader::NotAPictureText), refusedBefore + 1);
        // At most as many as before, not equal: an older toast may have gone in the meantime, but
        // no new one may appear.
        QVERIFY(count(queued) <= queuedBefore);
    }
};

KOLVANE_TEST_CLASS(TestUploadPreparation)
#include "test_upload_preparation.moc"
