#pragma once

#include <QHash>

#include <algorithm>

// How far a batch of uploads that run side by side has come, as one share
// from 0 to 1: each upload counts with its weight (its size), so a small
// picture that is done does not make a large one still going look done.
class BatchProgress {
public:
    // A new upload of the batch; a weight of 0 or less counts as 1.
    void add(quint64 id, qint64 weight) { m_uploads.insert(id, Upload { std::max<qint64>(1, weight), 0.0 }); }
    // The fraction of its own bytes that one upload has sent.
    void report(quint64 id, double fraction)
    {
        auto it = m_uploads.find(id);
        if (it != m_uploads.end())
            it->done = std::clamp(fraction, 0.0, 1.0);
    }
    // Ended (well or not): it has nothing more to send.
    void finish(quint64 id) { report(id, 1.0); }
    // A new batch starts from nothing.
    void clear() { m_uploads.clear(); }
    bool isEmpty() const { return m_uploads.isEmpty(); }

    double share() const
    {
        double total = 0;
        double done = 0;
        for (const Upload& upload : m_uploads) {
            total += double(upload.weight);
            done += double(upload.weight) * upload.done;
        }
        return total > 0 ? done / total : 0.0;
    }

private:
    struct Upload {
        qint64 weight = 1;
        double done = 0;
    };
    QHash<quint64, Upload> m_uploads;
};
