#include "Platform/WindowSystem/WaylandSelectionReader.h"

#include <wayland-client.h>

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The type a password manager puts beside a secret it copies, with the value "secret".
constexpr const char* kSecretHint = "x-kde-passwordManagerHint";
// The plain-text forms, the one taken first first.
constexpr std::array<const char*, 5> kTextForms = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING",
                                                   "TEXT"};
// The longest password manager's hint taken.
constexpr qsizetype kHintBytes = 256;
// How long the compositor may take to tell the selection at the start.
constexpr std::chrono::seconds kSetUpTime{5};

// The staged and the unstable data control are the same interfaces under two names: the same
// requests and events, in the same order, with the same arguments. The reader speaks to either
// through the interfaces' descriptions and the common request numbers.
struct Protocol {
    const wl_interface* manager;
    const wl_interface* device;
};
const Protocol kStaged{&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface};
const Protocol kUnstable{&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface};
constexpr uint32_t kGetDataDevice = ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE;
constexpr uint32_t kManagerDestroy = ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY;
constexpr uint32_t kDeviceDestroy = ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY;
constexpr uint32_t kReceive = ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE;
constexpr uint32_t kOfferDestroy = ZWLR_DATA_CONTROL_OFFER_V1_DESTROY;
static_assert(kGetDataDevice == EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE &&
              kManagerDestroy == EXT_DATA_CONTROL_MANAGER_V1_DESTROY &&
              kDeviceDestroy == EXT_DATA_CONTROL_DEVICE_V1_DESTROY && kReceive == EXT_DATA_CONTROL_OFFER_V1_RECEIVE &&
              kOfferDestroy == EXT_DATA_CONTROL_OFFER_V1_DESTROY);

// The globals the reader binds: their names and versions, 0 where missing.
struct Globals {
    uint32_t staged = 0, unstable = 0, seat = 0;
};

void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t)
{
    auto* found = static_cast<Globals*>(data);
    if (std::strcmp(interface, kStaged.manager->name) == 0)
        found->staged = name;
    else if (std::strcmp(interface, kUnstable.manager->name) == 0)
        found->unstable = name;
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->seat == 0)
        found->seat = name;
}

void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

// An offer of the selection: those of the types its data comes in that a read or the reader
// looks for (the plain-text forms, the hint, the program's own type); an offer may list any
// number of others.
struct Offer {
    wl_proxy* proxy = nullptr;
    const char* ownType = nullptr; // empty: none
    std::vector<std::string> types;

    ~Offer()
    {
        if (proxy)
            wl_proxy_marshal_flags(proxy, kOfferDestroy, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
    }
    bool offers(const char* type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
};

void onOfferType(void* data, void*, const char* type)
{
    auto* offer = static_cast<Offer*>(data);
    const auto is = [type](const char* wanted) { return std::strcmp(type, wanted) == 0; };
    const bool wanted = is(kSecretHint) || is(offer->ownType) || std::any_of(kTextForms.begin(), kTextForms.end(), is);
    if (wanted && !offer->offers(type))
        offer->types.emplace_back(type);
}

// The offer's events, as the generated listener lays them out.
struct OfferListener {
    void (*offer)(void*, void*, const char*);
};
const OfferListener kOfferListener{onOfferType};

} // namespace

struct WaylandSelectionReader::Worker {
    QByteArray display;
    std::function<void()> changed;
    QByteArray ownType;
    Limits limits;

    std::mutex mutex;
    std::condition_variable settled;
    bool setUp = false;
    bool follows = false;
    std::deque<Done> queue;
    std::atomic<bool> stopping{false};
    int wakePipe[2] = {-1, -1}; // a byte for every read asked for, and one when the reader ends
    std::thread thread;

    // The reader thread's own.
    wl_display* d = nullptr;
    wl_registry* registry = nullptr;
    wl_proxy* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* device = nullptr;
    std::vector<std::unique_ptr<Offer>> introduced; // offers not yet named by a selection
    std::unique_ptr<Offer> current;                 // the selection's; none when it is empty
    bool counting = false;                          // the selection at the start is told
    bool broken = false;

    struct DeviceListener {
        void (*dataOffer)(void*, void*, void*);
        void (*selection)(void*, void*, void*);
        void (*finished)(void*, void*);
        void (*primarySelection)(void*, void*, void*);
    };
    static const DeviceListener kDeviceListener;

    static void onDataOffer(void* data, void*, void* proxy)
    {
        auto* w = static_cast<Worker*>(data);
        auto offer = std::make_unique<Offer>();
        offer->proxy = static_cast<wl_proxy*>(proxy);
        offer->ownType = w->ownType.constData();
        wl_proxy_add_listener(offer->proxy, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&kOfferListener)),
                              offer.get());
        w->introduced.push_back(std::move(offer));
    }

    // Takes the offer that `proxy` names out of those introduced (the others go: each is named
    // right after it comes).
    std::unique_ptr<Offer> named(void* proxy)
    {
        std::unique_ptr<Offer> found;
        for (auto& offer : introduced)
            if (proxy && offer->proxy == proxy)
                found = std::move(offer);
        introduced.clear();
        return found;
    }

    static void onSelection(void* data, void*, void* proxy)
    {
        auto* w = static_cast<Worker*>(data);
        w->current = w->named(proxy);
        const bool ours = w->current && !w->ownType.isEmpty() && w->current->offers(w->ownType.constData());
        if (w->counting && !ours && w->changed)
            w->changed();
    }

    static void onPrimarySelection(void* data, void*, void* proxy)
    {
        static_cast<Worker*>(data)->named(proxy); // not followed
    }

    static void onFinished(void* data, void*)
    {
        auto* w = static_cast<Worker*>(data);
        w->broken = true;
    }

    void run()
    {
        const bool ok = setUpConnection();
        {
            std::lock_guard lock(mutex);
            setUp = true;
            follows = ok;
        }
        settled.notify_all();
        broken = !ok;
        for (;;) {
            Done done;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                if (!queue.empty()) {
                    done = std::move(queue.front());
                    queue.pop_front();
                }
            }
            if (done) {
                std::optional<ClipboardContent> content = broken ? std::nullopt : readOnce();
                if (stopping)
                    break;
                done(std::move(content));
                continue;
            }
            if (broken)
                waitForWake();
            else if (!pump(-1))
                broken = true;
        }
        tearDown();
    }

    void drainWake()
    {
        char bytes[64];
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
    }

    void waitForWake()
    {
        pollfd fd{wakePipe[0], POLLIN, 0};
        ::poll(&fd, 1, -1);
        drainWake();
    }

    // Reads and handles what the compositor sent, waiting up to `timeoutMs` (-1: until it sends
    // or the reader is woken). False when the connection broke.
    bool pump(int timeoutMs)
    {
        while (wl_display_prepare_read(d) != 0)
            if (wl_display_dispatch_pending(d) < 0)
                return false;
        if (wl_display_flush(d) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(d);
            return false;
        }
        pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready > 0 && fds[0].revents != 0) {
            if (wl_display_read_events(d) < 0)
                return false;
        } else {
            wl_display_cancel_read(d);
        }
        if (fds[1].revents != 0)
            drainWake();
        return wl_display_dispatch_pending(d) >= 0;
    }

    // A round trip that the reader's end can cut short.
    bool roundTrip(Clock::time_point deadline)
    {
        bool done = false;
        wl_callback* sync = wl_display_sync(d);
        static const wl_callback_listener listener{[](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(sync, &listener, &done);
        bool ok = true;
        while (!done && ok && !stopping) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            ok = left > 0 && pump(int(left));
        }
        wl_callback_destroy(sync);
        return done;
    }

    bool setUpConnection()
    {
        d = wl_display_connect(display.isEmpty() ? nullptr : display.constData());
        if (!d)
            return false;
        const auto deadline = Clock::now() + kSetUpTime;
        Globals found;
        registry = wl_display_get_registry(d);
        wl_registry_add_listener(registry, &kRegistryListener, &found);
        if (!roundTrip(deadline))
            return false;
        const Protocol& protocol = found.staged ? kStaged : kUnstable;
        const uint32_t global = found.staged ? found.staged : found.unstable;
        if (global == 0 || found.seat == 0)
            return false;
        manager = static_cast<wl_proxy*>(wl_registry_bind(registry, global, protocol.manager, 1));
        seat = static_cast<wl_proxy*>(wl_registry_bind(registry, found.seat, &wl_seat_interface, 1));
        device = wl_proxy_marshal_flags(manager, kGetDataDevice, protocol.device, 1, 0, nullptr, seat);
        if (!device)
            return false;
        wl_proxy_add_listener(device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&kDeviceListener)), this);
        // The selection as it is now comes first: it is no change.
        if (!roundTrip(deadline) || broken)
            return false;
        counting = true;
        return true;
    }

    void tearDown()
    {
        introduced.clear();
        current.reset();
        if (device)
            wl_proxy_marshal_flags(device, kDeviceDestroy, nullptr, wl_proxy_get_version(device), WL_MARSHAL_FLAG_DESTROY);
        if (manager)
            wl_proxy_marshal_flags(manager, kManagerDestroy, nullptr, wl_proxy_get_version(manager), WL_MARSHAL_FLAG_DESTROY);
        if (seat)
            wl_proxy_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (d)
            wl_display_disconnect(d);
        device = manager = seat = nullptr;
        registry = nullptr;
        d = nullptr;
    }

    // Asks the owner for the data in `type` and reads all of it, at most `room` bytes. Empty when
    // the owner sends more, sends nothing for the quiet time, is not done by `whole`, or the
    // reader ends.
    std::optional<QByteArray> receive(const Offer& offer, const char* type, qsizetype room, Clock::time_point whole)
    {
        // The owner gets the write end as it is: blocking, as most programs expect it. Only our
        // end waits in poll().
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return std::nullopt;
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        wl_proxy_marshal_flags(offer.proxy, kReceive, nullptr, wl_proxy_get_version(offer.proxy), 0, type, fds[1]);
        ::close(fds[1]);
        const int source = fds[0];
        if (wl_display_flush(d) < 0 && errno != EAGAIN) {
            broken = true;
            ::close(source);
            return std::nullopt;
        }
        QByteArray bytes;
        auto quietEnd = Clock::now() + limits.quiet;
        constexpr qsizetype kChunk = 64 * 1024;
        for (;;) {
            const qsizetype had = bytes.size();
            bytes.resize(had + kChunk);
            const ssize_t n = ::read(source, bytes.data() + had, size_t(kChunk));
            bytes.resize(had + std::max<ssize_t>(n, 0));
            if (n > 0) {
                if (bytes.size() > room)
                    break;
                quietEnd = Clock::now() + limits.quiet;
                continue;
            }
            if (n == 0) {
                ::close(source);
                return bytes;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN || stopping)
                break;
            const auto now = Clock::now();
            const auto deadline = std::min(quietEnd, whole);
            if (now >= deadline)
                break;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            pollfd waits[2] = {{source, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            ::poll(waits, 2, int(std::min<long long>(left, 60'000)));
            if (waits[1].revents != 0)
                drainWake(); // a read asked for: the loop looks at the queue after this one
        }
        ::close(source);
        return std::nullopt;
    }

    std::optional<ClipboardContent> readOnce()
    {
        // What came meanwhile (a new selection) first: the read is of the selection as it is now.
        if (!pump(0)) {
            broken = true;
            return std::nullopt;
        }
        ClipboardContent content;
        if (!current)
            return content; // an empty clipboard
        const Clock::time_point whole = Clock::now() + limits.whole;
        if (current->offers(kSecretHint)) {
            const std::optional<QByteArray> hint = receive(*current, kSecretHint, kHintBytes, whole);
            if (!hint)
                return std::nullopt;
            content.secret = hint->trimmed() == "secret";
        }
        for (const char* form : kTextForms) {
            if (!current->offers(form))
                continue;
            std::optional<QByteArray> text = receive(*current, form, limits.maxBytes, whole);
            if (!text)
                return std::nullopt;
            if (text->endsWith('\0'))
                text->chop(1);
            content.text = std::strcmp(form, "STRING") == 0 ? QString::fromLatin1(*text) : QString::fromUtf8(*text);
            break;
        }
        return content;
    }
};

const WaylandSelectionReader::Worker::DeviceListener WaylandSelectionReader::Worker::kDeviceListener{
    &Worker::onDataOffer, &Worker::onSelection, &Worker::onFinished, &Worker::onPrimarySelection};

WaylandSelectionReader::WaylandSelectionReader(QByteArray display, std::function<void()> changed, QByteArray ownType,
                                               Limits limits)
    : worker_(std::make_unique<Worker>())
{
    worker_->display = std::move(display);
    worker_->changed = std::move(changed);
    worker_->ownType = std::move(ownType);
    worker_->limits = limits;
    if (::pipe2(worker_->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        worker_->wakePipe[0] = worker_->wakePipe[1] = -1;
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
    std::unique_lock lock(worker_->mutex);
    worker_->settled.wait(lock, [this] { return worker_->setUp; });
}

WaylandSelectionReader::~WaylandSelectionReader()
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    if (worker_->wakePipe[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(worker_->wakePipe[1], &stop, 1);
    }
    worker_->thread.join();
    for (int fd : worker_->wakePipe)
        if (fd >= 0)
            ::close(fd);
}

bool WaylandSelectionReader::following() const
{
    std::lock_guard lock(worker_->mutex);
    return worker_->follows;
}

void WaylandSelectionReader::read(Done done)
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->queue.push_back(std::move(done));
    }
    if (worker_->wakePipe[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(worker_->wakePipe[1], &wake, 1);
    }
}
