/*
 * Computes the MD5 digests of a file in a single read pass. The calling thread reads chunks into a
 * ring of four buffers and feeds the part and slice digests, while a second thread feeds the
 * whole-file digest from the same buffers. Two semaphores pass the slots between them, and a
 * negative length tells the second thread to stop.
 */
#include "services/drive/UploadDigests.h"

#include <QFile>
#include <QSemaphore>

#include <openssl/evp.h>

#include <memory>
#include <thread>

namespace {
struct Md5 {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx { EVP_MD_CTX_new(), &EVP_MD_CTX_free };
    Md5() { EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr); }
    void add(const char* data, qint64 length) { EVP_DigestUpdate(ctx.get(), data, static_cast<size_t>(length)); }
    QString finish()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx.get(), out, &length);
        // Starts a fresh digest at once, so one object can serve part after part.
        EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(length)).toHex());
    }
};

// Reads are this long (every part size is a whole number of them).
constexpr qint64 ChunkLength = 1 << 22;
} // namespace

qint64 UploadDigests::partSizeFor(int vipType)
{
    if (vipType == 1)
        return 16777216;
    if (vipType == 2)
        return 33554432;
    return 4194304;
}

std::optional<UploadDigests> UploadDigests::compute(const QString& path, qint64 partSize, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    UploadDigests digests;
    digests.size = file.size();
    Md5 whole;
    Md5 part;
    Md5 slice;
    qint64 inPart = 0;
    qint64 done = 0;
    // The whole-file digest runs on a thread of its own behind the reader,
    // over a ring of buffers; the part digests are taken as the chunks are read.
    constexpr int Slots = 4;
    QByteArray buffers[Slots];
    qint64 lengths[Slots] = {};
    for (QByteArray& b : buffers)
        b.resize(ChunkLength);
    // free counts the slots the reader may fill, filled those waiting to be hashed. A slot's
    // length is written before filled is released, so the other thread sees it complete.
    QSemaphore free(Slots);
    QSemaphore filled(0);
    std::thread wholeThread([&] {
        for (int k = 0;; ++k) {
            filled.acquire();
            const int slot = k % Slots;
            if (lengths[slot] < 0)
                return;
            whole.add(buffers[slot].constData(), lengths[slot]);
            free.release();
        }
    });
    for (int k = 0;; ++k) {
        free.acquire();
        const int slot = k % Slots;
        // Asks for nothing more once the size taken at opening is reached; a read error also gives
        // a value of zero or less and ends the loop.
        const qint64 read = done < digests.size ? file.read(buffers[slot].data(), ChunkLength) : 0;
        if (read <= 0) {
            lengths[slot] = -1;
            filled.release();
            break;
        }
        lengths[slot] = read;
        filled.release();
        // Still readable after the release above: the other thread only reads the slot, and this
        // loop alone refills it, four chunks later.
        const char* data = buffers[slot].constData();
        if (done < SliceLength)
            slice.add(data, std::min(read, SliceLength - done));
        // A chunk never crosses a part boundary: parts are whole chunks.
        part.add(data, read);
        inPart += read;
        done += read;
        // The equality needs partSize to be a multiple of ChunkLength. With 4 MiB parts, a 10 MiB
        // file is read as 4, 4 and 2 MiB and gives three digests, the last closed by the size
        // test. An empty file gives none.
        if (inPart == partSize || done == digests.size) {
            digests.blockList.append(part.finish());
            inPart = 0;
        }
    }
    // Must come before whole.finish() and before either return: the thread uses these locals, and
    // destroying a joinable std::thread ends the program.
    wholeThread.join();
    if (done != digests.size) {
        if (error)
            *error = QStringLiteral("the file changed while it was read");
        return std::nullopt;
    }
    digests.contentMd5 = whole.finish();
    digests.sliceMd5 = slice.finish();
    return digests;
}
