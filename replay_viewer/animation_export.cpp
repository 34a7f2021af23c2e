/*
 * Pulls pictures one at a time from a callback, encodes each into a WebP animation held in memory,
 * and writes the assembled result to disk in one go. The path is not opened until encoding has
 * succeeded, so a failure before that leaves an existing file untouched. Each failure returns its
 * own message at once.
 */
#include "replay_viewer/animation_export.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <QFile>
#include <memory>

namespace quarvex::replay {

QString writeAnimatedWebP(const QString& path, int count, int frameMs, const std::function<QImage(int)>& frame) {
    if (count <= 0) return QStringLiteral("nessun ciclo da esportare");
    // Fetched before the loop because its size fixes the canvas; the loop reuses it, so frame(0)
    // is called once.
    const QImage first = frame(0).convertToFormat(QImage::Format_RGB32);
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return QStringLiteral("la libreria WebP non è utilizzabile");
    const std::unique_ptr<WebPAnimEncoder, void (*)(WebPAnimEncoder*)> encoder(
        WebPAnimEncoderNew(first.width(), first.height(), &options), WebPAnimEncoderDelete);
    if (!encoder) return QStringLiteral("impossibile avviare il codificatore WebP");
    WebPConfig config;
    if (!WebPConfigInit(&config)) return QStringLiteral("la libreria WebP non è utilizzabile");
    config.lossless = 1;
    config.method = 0;  // fastest; lossless all the same
    config.quality = 25;

    int timestamp = 0;
    for (int i = 0; i < count; ++i) {
        const QImage image = (i == 0 ? first : frame(i).convertToFormat(QImage::Format_RGB32));
        // The encoder's canvas cannot change size once created, so a differing picture ends the
        // export.
        if (image.size() != first.size()) return QStringLiteral("l'arena ha cambiato dimensione nell'intervallo");
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return QStringLiteral("la libreria WebP non è utilizzabile");
        picture.use_argb = 1;
        picture.width = image.width();
        picture.height = image.height();
        // Format_RGB32 is B, G, R, 0xFF in memory.
        const bool imported = WebPPictureImportBGRA(&picture, image.constBits(), int(image.bytesPerLine())) != 0;
        const bool added = imported && WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config) != 0;
        // Freed before the result is looked at, so the error return below leaks nothing.
        WebPPictureFree(&picture);
        if (!added) return QStringLiteral("codifica del fotogramma %1 non riuscita").arg(i);
        timestamp += frameMs;
    }
    // The null picture closes the sequence, and its timestamp gives the last picture its duration:
    // three pictures at 40 ms start at 0, 40 and 80, and this passes 120.
    WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data))
        return QStringLiteral("composizione dell'animazione non riuscita");
    QFile file(path);
    QString error;
    // A failure is stored, not returned, so that the assembled bytes are still released below.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data.bytes), qint64(data.size)) != qint64(data.size))
        error = QStringLiteral("impossibile scrivere %1: %2").arg(path, file.errorString());
    WebPDataClear(&data);
    return error;
}

}  // namespace quarvex::replay
