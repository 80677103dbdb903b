#pragma once
// Reads cover images for the now-playing tile. Only two kinds of address are read: web addresses
// (http and https, with a 60 s time-out) and file:// addresses of regular files; either is given
// up once it holds more than kMaxBytes. Every other address reads as nothing.
#include <QByteArray>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class WebClient;

class ArtworkFetcher {
public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
    static constexpr int kTimeoutMs = 60 * 1000;
    using Done = std::function<void(std::optional<QByteArray>)>;

    virtual ~ArtworkFetcher() = default;
    // Reads the whole resource at `url`; `done` runs once on the main thread with its bytes, or
    // nullopt when it could not be read, is too large or is of a kind not read at all. Never runs
    // after the fetcher is destroyed.
    virtual void fetch(const QUrl& url, Done done) = 0;

    // Whether `url` is of a kind that is read: http(s) with a host, or a local file:// path.
    static bool accepts(const QUrl& url);

    // Web addresses through `web`, files on a worker thread.
    static std::unique_ptr<ArtworkFetcher> system(std::shared_ptr<WebClient> web);
};
