#pragma once

#include "app_export.h"

#include <QString>

// Files fetched from outside land in a folder of the system's temporary
// folder that only this user can enter (mode 0700), in a new sub-folder per
// call, so that two downloads of one name never meet and nobody else reads them.
//
// Each sub-folder is this run's own: whoever made it removes it when its work
// ends, and what is left (a chat file the user may still open, a download cut
// short) goes when the application quits. Another run of the client shares the
// private folder, so only the sub-folders made by this run are ever removed.
//
// A run keeps its sub-folders in a run folder ("run-…") that it holds locked
// while it lives; the kernel lets go of the lock however the run ends, so a
// run folder nobody holds was left by a run that can no longer remove it
// (killed by a signal, crashed) and is swept at the next start.
class APP_EXPORT PrivateTempFolder {
public:
    // The new sub-folder's path, or empty when it cannot be made.
    static QString makeUnique();
    // The private folder itself (made when missing), or empty.
    static QString root();

    // Removes a sub-folder made by makeUnique, with what it holds; anything
    // else is left alone.
    static void remove(const QString& folder);
    // Removes the sub-folder that holds `file`, when makeUnique made it.
    static void removeFolderOf(const QString& file);
    // Removes every sub-folder this run made and has not removed yet, and the
    // run's own folder with them.
    static void removeAllMade();
    // How many sub-folders this run made and still has.
    static int madeCount();

    // Removes the run folders of the private folder that no running client
    // holds, with all they hold; answers how many went. Other entries are
    // left alone.
    static int sweepLeftovers();

    // Removes its folder when it goes out of scope (a call's working files).
    class Scope {
    public:
        explicit Scope(QString folder)
            : m_folder(std::move(folder))
        {
        }
        ~Scope() { PrivateTempFolder::remove(m_folder); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QString m_folder;
    };
};
