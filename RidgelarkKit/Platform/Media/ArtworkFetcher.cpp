/*
 * Fetches cover images by two routes, local files on a pool thread and web addresses through the
 * shared WebClient, both under the same size cap. accepts() decides first, and a refused address
 * gets its nullopt before fetch() returns. File results come back through the event loop; web
 * reads are kept in work_ until their callback runs.
 */
#include "Platform/Media/ArtworkFetcher.h"

#include "Platform/Files/StoredFile.h"
#include "Platform/Web/WebClient.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <map>

namespace {

class SystemArtworkFetcher final : public ArtworkFetcher {
public:
    explicit SystemArtworkFetcher(std::shared_ptr<WebClient> web) : web_(std::move(web)) {}

    void fetch(const QUrl& url, Done done) override
    {
        if (!accepts(url)) {
            done(std::nullopt);
            return;
        }
        if (url.isLocalFile()) {
            QPointer<QObject> context(&context_);
            const QString path = url.toLocalFile();
            QThreadPool::globalInstance()->start([context, path, done = std::move(done)] {
                auto bytes = StoredFile::readRegular(path, kMaxBytes);
                if (context)
                    QMetaObject::invokeMethod(context, [context, done, bytes = std::move(bytes)] {
                        if (context)
                            done(bytes);
                    }, Qt::QueuedConnection);
            });
            return;
        }
        // Web addresses through the web client (its helper process), with our own cap.
        const quint64 key = nextKey_++;
        WebClient::GetOptions options;
        options.maxBytes = kMaxBytes;
        options.anyWebAddress = true;
        auto work = web_->get(url, {}, options, [this, key, done = std::move(done)](const WebResponse& r) {
            // Out of the map before done runs: nothing of the fetcher is touched after done.
            auto keep = std::move(work_[key]); // ends with this call
            work_.erase(key);
            if (r.isSuccessStatus())
                done(r.body);
            else
                done(std::nullopt);
        });
        work_[key] = std::move(work);
    }

private:
    std::shared_ptr<WebClient> web_;
    // Receives the file results, so done runs on this object's thread and not on the worker; a
    // call still queued is dropped when the fetcher is destroyed.
    QObject context_;
    // Web reads in flight; destroying them with the fetcher cancels them.
    std::map<quint64, std::unique_ptr<PendingWork>> work_;
    quint64 nextKey_ = 1;
};

} // namespace

bool ArtworkFetcher::accepts(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("file"))
        return url.host().isEmpty() && url.toLocalFile().startsWith(QLatin1Char('/'));
    return false;
}

std::unique_ptr<ArtworkFetcher> ArtworkFetcher::system(std::shared_ptr<WebClient> web)
{
    return std::make_unique<SystemArtworkFetcher>(std::move(web));
}
