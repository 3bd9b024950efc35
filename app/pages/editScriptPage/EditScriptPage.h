#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"
#include "router/UnsavedWork.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>

class QPushButton;
class ScriptShotCard;
class ShotEditSheet;
class HistroyScriptWaterfall;
class UploadProgressOverlay;
namespace kolvane::views {
class ReorderableGrid;
}

// The shooting script of one order: its shots as cards in script order, a
// read-only detail view per shot, cards dragged to a new place, blank shots
// and shots taken over from the user's history, and the shot edit dialog
// (reference pictures added, removed and reordered; save; delete).
//
// Every shot on the page has a local key, so that the detail view, the
// dialog and a drag act on the shot they began with even when a reload
// replaces the list meanwhile. Shots that an addition has stored but whose
// ids are not yet known are never sent again: drags, saves and deletions
// wait for the reload that brings their ids. Shots whose addition the server
// refused stay on the page without ids and are left out of a drag's list,
// which would otherwise store them anew with every drag.
//
// A write whose answer is lost is settled by reading the script, never by
// writing again (the platform would store a second shot): the page then
// shows what the server holds. A shot whose addition could not be settled
// stays unconfirmed, and whatever writes next reads first; an addition made
// meanwhile is taken as the retry of the one that was stored.
//
// The edit dialog's strip, changed and not saved, is unsaved work: a
// navigation that would drop the page asks first, and so do Escape and a
// click beside the dialog, which would close it; a page that goes closes its
// dialogs with it.
class APP_EXPORT EditScriptPage : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    static inline const QStringList focalLengthOptions { QStringLiteral("无"), QStringLiteral("8mm"),
        QStringLiteral("16mm"), QStringLiteral("24mm"), QStringLiteral("35mm"), QStringLiteral("50mm"),
        QStringLiteral("85mm"), QStringLiteral("135mm"), QStringLiteral("200mm") };
    static inline const QStringList shootingScaleOptions { QStringLiteral("无"), QStringLiteral("远景"),
        QStringLiteral("中景（全身）"), QStringLiteral("近景（半身）"), QStringLiteral("特写") };
    static inline const QStringList cameraPositionOptions { QStringLiteral("无"), QStringLiteral("平视"),
        QStringLiteral("俯视"), QStringLiteral("仰视") };
    static inline const QStringList movementOptions { QStringLiteral("无"), QStringLiteral("固定"),
        QStringLiteral("横摇"), QStringLiteral("横移"), QStringLiteral("俯仰"), QStringLiteral("升降"),
        QStringLiteral("旋转"), QStringLiteral("变焦推拉") };

    static constexpr int MaxReferencePictures = 5;
    static inline const QString UploadFailedText = QStringLiteral("网络连接不畅，图片上传失败，请稍后重试");
    // What the file dialog offers for a picture.
    static inline const QStringList PickableExtensions { QStringLiteral("bmp"), QStringLiteral("gif"),
        QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png") };

    explicit EditScriptPage(qint64 orderId, QWidget* parent = nullptr);
    ~EditScriptPage() override;

    qint64 orderId() const { return m_orderId; }
    const QList<MovieScriptData>& shots() const { return m_shots; }
    int currentShotIndex() const { return m_currentShotIndex; }
    // The edit dialog is open with reference pictures added, removed or moved.
    bool hasUnsavedWork() const override;

    // Loads the script; a failed read leaves the list as it was. False when
    // the server's script could not be read.
    QCoro::Task<bool> getMovieScript();
    // A card dropped from one place to another: the new order is stored.
    QCoro::Task<> scriptReorder(int from, int to);
    // Appends and stores new shots, numbered after the last.
    QCoro::Task<> addNewScript(QList<MovieScriptData> shots);
    QCoro::Task<> addBlankShot();
    // The history picker in a sheet 0.8 of the window's height.
    QCoro::Task<> openHistory();
    // The detail view of the shot at this place.
    QCoro::Task<> showScriptDetail(int position);
    // The edit dialog for the shot at this place.
    QCoro::Task<> openEditor(int position);
    QCoro::Task<bool> saveScript();
    QCoro::Task<> deleteScript();
    QCoro::Task<> addPicture();
    QCoro::Task<> removePicture(quint64 pictureId);
    void movePicture(int from, int to);
    // "取消" and anything but "确认" give false.
    QCoro::Task<bool> _showConfirmDialog(QString text);

    // What the page shows (tests).
    kolvane::views::ReorderableGrid* grid() const { return m_grid; }
    ScriptShotCard* card(int position) const;
    QPushButton* blankButton() const { return m_blank; }
    QPushButton* importButton() const { return m_import; }
    ShotEditSheet* editSheet() const;
    HistroyScriptWaterfall* historyPicker() const;
    // Over the edit dialog while its pictures upload.
    UploadProgressOverlay* uploadOverlay() const;
    // The reference strip's pictures: (source address or "", local file or "").
    QList<QPair<QString, QString>> referenceStrip() const;
    double overallProgress() const { return m_overallProgress; }
    bool isOverallUploading() const { return m_overallUploading; }

Q_SIGNALS:
    // An addition or a reload has ended.
    void settled();
    void refreshed();

private:
    struct StripEntry {
        quint64 id = 0;
        QString url; // where a stored picture lives; empty for a new one
        QString file; // the local file, once there
    };
    enum Kind { Reference = 0, Scene = 1, Light = 2, Posture = 3 };

    void refresh();
    StripEntry stripEntry(const QString& url, const QString& file);
    void refreshSheet();
    int indexOfKey(quint64 key) const;
    quint64 newKey() { return m_nextKey++; }
    // Waits for additions and reloads; false when some stored shot's ids
    // are still unknown afterwards (an error toast has said so) or the page
    // has gone.
    QCoro::Task<bool> settle();
    QCoro::Task<> resetReferenceImages(quint64 opening, QStringList urls);
    void onUploadProgress();
    void setAdding(bool adding);
    // A write that no read could settle, or that a read showed undone.
    static void alertUnsettled();

    qint64 m_orderId;
    QList<MovieScriptData> m_shots;
    QList<quint64> m_keys;
    QSet<quint64> m_unconfirmed;
    quint64 m_nextKey = 1;
    int m_currentShotIndex = -1;
    bool m_adding = false;
    // An addition's call is on its way: its shots are on no reply yet.
    bool m_storing = false;
    int m_reloads = 0;

    // The edit dialog's working state.
    quint64 m_editKey = 0;
    quint64 m_opening = 0;
    QList<StripEntry> m_reference;
    // The dialog's downloaded pictures: they serve one opening of the dialog.
    QStringList m_downloaded;
    void dropDownloaded();
    quint64 m_nextPictureId = 1;
    bool m_picking = false;
    bool m_saving = false;
    bool m_deleting = false;
    std::array<double, 4> m_progress { 0, 0, 0, 0 };
    std::array<bool, 4> m_uploading { false, false, false, false };
    double m_overallProgress = 0;
    bool m_overallUploading = false;

    kolvane::views::ReorderableGrid* m_grid;
    QPushButton* m_blank;
    QPushButton* m_import;
    QPointer<ShotEditSheet> m_sheet;
    QPointer<HistroyScriptWaterfall> m_history;
    QPointer<UploadProgressOverlay> m_overlay;
};
