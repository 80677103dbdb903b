/*
 * Runs clipboard reads on one thread that owns an X connection, so that waiting for another
 * program holds up no caller. Callers add callbacks to a queue behind a mutex; the thread takes
 * them one at a time, connects if it has to, converts the selection step by step and hands over
 * the result. The connection, window and atoms are used by that thread alone and need no lock.
 * Ending takes a flag and two wake-ups: the condition variable for an idle thread, the pipe for
 * one waiting on the X socket.
 */
#include "Platform/WindowSystem/X11SelectionReader.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The type a password manager puts beside a secret it copies, with the value "secret".
constexpr const char* kSecretHint = "x-kde-passwordManagerHint";

// xcb hands out events and replies as malloc'ed memory, so they go back through free() and not
// delete.
struct EventFree {
    void operator()(void* p) const { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventFree>;
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, EventFree>;

// These index both kAtomNames and `atoms`, so the order here and there must agree: kIncr is 2, and
// kAtomNames[2] is "INCR". kAtomCount stays last, as it gives the size of both.
enum AtomName : size_t {
    kClipboard,
    kTargets,
    kIncr,
    kProperty,
    kHint,
    kUtf8String,
    kTextPlainUtf8,
    kTextPlain,
    kString,
    kText,
    kCompoundText,
    kAtomCount
};
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "CLIPBOARD", "TARGETS", "INCR", "RIDGELARK_SELECTION", kSecretHint, "UTF8_STRING", "text/plain;charset=utf-8",
    "text/plain", "STRING", "TEXT", "COMPOUND_TEXT"};
// The plain-text forms, the one taken first first.
constexpr std::array<AtomName, 5> kTextForms = {kUtf8String, kTextPlainUtf8, kTextPlain, kString, kText};

} // namespace

struct X11SelectionReader::Worker {
    QByteArray display;
    Limits limits;

    std::mutex mutex;
    std::condition_variable wanted;
    std::deque<Done> queue;
    // Atomic because run() and waitFor() also look at it without holding the mutex.
    std::atomic<bool> stopping{false};
    int stopPipe[2] = {-1, -1}; // written once, when the reader ends: wakes a wait on the X server
    std::thread thread;

    // The reader thread's own.
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    std::array<xcb_atom_t, kAtomCount> atoms{};

    // The answer to one conversion: the property's type and bytes, or why there is none.
    struct Answer {
        // After `refused` another form may still be tried, while `failed` ends the whole read. As
        // the default it makes `return {}` mean failure.
        enum Kind { data, refused, failed } kind = failed;
        xcb_atom_t type = 0;
        QByteArray bytes;
    };

    void run()
    {
        for (;;) {
            Done done;
            {
                std::unique_lock lock(mutex);
                wanted.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping)
                    break;
                // Moved out under the lock but called after it is released, so a callback may
                // itself call read() without a deadlock.
                done = std::move(queue.front());
                queue.pop_front();
            }
            std::optional<ClipboardContent> content = readOnce();
            if (stopping)
                break;
            if (!content)
                disconnect(); // a late answer of this owner must not reach the next read
            done(std::move(content));
        }
        disconnect();
    }

    bool connect()
    {
        if (c)
            return true;
        int screenNumber = 0;
        c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
        // xcb_connect() returns an object even when it fails, so the error has to be asked for,
        // and the failed connection still has to be released.
        if (xcb_connection_has_error(c)) {
            disconnect();
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0) {
            disconnect();
            return false;
        }
        std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
        // All requests go out before the first reply is awaited, so eleven names cost about one
        // round trip and not eleven.
        for (size_t i = 0; i < kAtomCount; ++i)
            cookies[i] = xcb_intern_atom(c, 0, uint16_t(qstrlen(kAtomNames[i])), kAtomNames[i]);
        bool named = true;
        // The loop goes on after a missing reply, so that the remaining ones are still fetched and
        // freed.
        for (size_t i = 0; i < kAtomCount; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            named = named && reply;
            std::free(reply);
        }
        if (!named) {
            disconnect();
            return false;
        }
        window = xcb_generate_id(c);
        // The later pieces of an INCR transfer are announced only by property changes on this
        // window; without this mask convert() would wait for them until its deadline.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The window is never mapped. It is there to be the requestor and to hold the property the
        // owner writes to.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c);
        return true;
    }

    void disconnect()
    {
        if (c)
            xcb_disconnect(c);
        c = nullptr;
        window = 0;
    }

    // The next event of `type` (read as a `T`) that `match` takes, before `deadline`; other events
    // are dropped. Empty when the deadline passes, the connection breaks or the reader ends.
    template <typename T, typename Match>
    std::optional<T> waitFor(uint8_t type, Clock::time_point deadline, Match match)
    {
        for (;;) {
            // The queue is emptied before each sleep: an event xcb has already read from the
            // socket would not wake poll().
            while (Event e{xcb_poll_for_event(c)}) {
                // The top bit marks an event sent by another client, as a SelectionNotify from the
                // owner is, and is masked off for the comparison.
                if ((e->response_type & 0x7f) != type)
                    continue;
                const T& event = *reinterpret_cast<const T*>(e.get());
                if (match(event))
                    return event;
            }
            // Looked at after the queue is empty, so an event that arrived before the connection
            // broke is still used.
            if (stopping || xcb_connection_has_error(c))
                return std::nullopt;
            const auto now = Clock::now();
            if (now >= deadline)
                return std::nullopt;
            // Rounded up, since 0.4 ms cut down to 0 would make poll() return at once and the loop
            // spin until the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            // poll() passes over a negative descriptor, so without a pipe only the X socket is
            // watched. A wait is cut to a minute, which keeps the number within an int; the loop
            // then works out the rest anew.
            pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
            ::poll(fds, 2, int(std::min<long long>(left, 60'000)));
        }
    }

    // Takes the property's value and deletes it; `room` is how many bytes may come. Failed when
    // there are more.
    Answer take(qsizetype room)
    {
        // The length is asked for in units of four bytes, with one to spare so that an excess
        // shows. For a `room` of 10 that is 3 units or 12 bytes: a value of 11 bytes fails by its
        // length, one of 13 by `bytes_after`.
        const auto longs = uint32_t(room / 4 + 1);
        PropertyReply reply{xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, atoms[kProperty], XCB_GET_PROPERTY_TYPE_ANY, 0, longs), nullptr)};
        if (!reply)
            return {};
        const int length = xcb_get_property_value_length(reply.get());
        // The server deletes on reading only when nothing is left over, so a value that is too
        // long is deleted here.
        if (reply->bytes_after > 0 || length > room) {
            xcb_delete_property(c, window, atoms[kProperty]);
            xcb_flush(c);
            return {};
        }
        Answer answer{Answer::data, reply->type, {}};
        answer.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        return answer;
    }

    // Asks the owner for the selection in `target` and waits for all of it.
    Answer convert(xcb_atom_t target, Clock::time_point whole)
    {
        // Worked out anew for each wait: every step gets the full `quiet`, but none goes past
        // `whole`. With `quiet` at 2 s and 0.5 s of `whole` left, the step gets 0.5 s.
        const auto stepEnd = [&] { return std::min(Clock::now() + limits.quiet, whole); };
        // Clears what an earlier transfer may have left, so that it is not taken for this answer.
        xcb_delete_property(c, window, atoms[kProperty]);
        xcb_convert_selection(c, window, atoms[kClipboard], target, atoms[kProperty], XCB_CURRENT_TIME);
        xcb_flush(c);
        const auto notified = waitFor<xcb_selection_notify_event_t>(
            XCB_SELECTION_NOTIFY, stepEnd(), [&](const xcb_selection_notify_event_t& n) {
                return n.requestor == window && n.selection == atoms[kClipboard] && n.target == target;
            });
        if (!notified)
            return {};
        if (notified->property == XCB_ATOM_NONE)
            return {Answer::refused, 0, {}};

        // Taking the value deletes it; for INCR that asks for the first piece.
        Answer first = take(limits.maxBytes);
        // Any other type is the complete value. With INCR the bytes are only a size estimate, so
        // they are dropped and the text is gathered below.
        if (first.kind != Answer::data || first.type != atoms[kIncr])
            return first;
        xcb_flush(c);
        Answer all{Answer::data, 0, {}};
        for (;;) {
            // The owner writes the INCR property before it sends the SelectionNotify, so that
            // change was already dropped by the wait above and is not mistaken for the first
            // piece. Deletions raise this event too, hence the check for a new value.
            const auto piece = waitFor<xcb_property_notify_event_t>(
                XCB_PROPERTY_NOTIFY, stepEnd(), [&](const xcb_property_notify_event_t& n) {
                    return n.window == window && n.atom == atoms[kProperty] && n.state == XCB_PROPERTY_NEW_VALUE;
                });
            if (!piece)
                return {};
            // The room shrinks with each piece, so the limit holds for the sum: with 100 allowed
            // and 70 received, the next piece may bring 30.
            Answer next = take(limits.maxBytes - all.bytes.size());
            if (next.kind != Answer::data)
                return {};
            xcb_flush(c);
            if (next.bytes.isEmpty())
                return all; // the empty piece ends the transfer
            // The type of the text is known from the pieces only, as the first property had the
            // type INCR.
            all.type = next.type;
            all.bytes += next.bytes;
        }
    }

    std::optional<ClipboardContent> readOnce()
    {
        if (!connect())
            return std::nullopt;
        // Started after connect(), so the time spent connecting does not count against the read.
        const Clock::time_point whole = Clock::now() + limits.whole;
        ClipboardContent content;
        {
            using OwnerReply = std::unique_ptr<xcb_get_selection_owner_reply_t, EventFree>;
            const OwnerReply owner{
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms[kClipboard]), nullptr)};
            if (!owner)
                return std::nullopt;
            if (owner->owner == XCB_WINDOW_NONE)
                return content; // an empty clipboard
        }

        std::vector<xcb_atom_t> candidates;
        bool offersHint = false;
        const Answer targets = convert(atoms[kTargets], whole);
        if (targets.kind == Answer::failed)
            return std::nullopt;
        // The type is checked so that other bytes are not read as atoms. A refusal or another type
        // leads to the two fixed guesses below.
        if (targets.kind == Answer::data && targets.type == XCB_ATOM_ATOM) {
            // Counts whole atoms only: 10 bytes give 2, and the last 2 bytes are left out.
            std::vector<xcb_atom_t> offered(size_t(targets.bytes.size()) / sizeof(xcb_atom_t));
            std::memcpy(offered.data(), targets.bytes.constData(), offered.size() * sizeof(xcb_atom_t));
            const auto offers = [&](xcb_atom_t a) { return std::find(offered.begin(), offered.end(), a) != offered.end(); };
            offersHint = offers(atoms[kHint]);
            // The order of kTextForms decides, not the owner's: with STRING listed before
            // text/plain, text/plain is still taken.
            for (AtomName form : kTextForms)
                if (offers(atoms[form])) {
                    candidates.push_back(atoms[form]);
                    break;
                }
        } else {
            candidates = {atoms[kUtf8String], atoms[kString]};
        }

        if (offersHint) {
            const Answer hint = convert(atoms[kHint], whole);
            // An unanswered hint ends the read, so a text is not handed out while it is open
            // whether it is a secret. A refused hint counts as not secret.
            if (hint.kind == Answer::failed)
                return std::nullopt;
            content.secret = hint.kind == Answer::data && hint.bytes.trimmed() == "secret";
        }
        for (xcb_atom_t target : candidates) {
            Answer text = convert(target, whole);
            if (text.kind == Answer::failed)
                return std::nullopt;
            if (text.kind == Answer::refused)
                continue;
            // Some owners send the C string's terminator along, which would otherwise become a
            // character of the text.
            if (text.bytes.endsWith('\0'))
                text.bytes.chop(1);
            // Goes by the type that came, not the one asked for, because an owner asked for TEXT
            // chooses the encoding itself.
            const bool latin1 = text.type == atoms[kString] || text.type == atoms[kCompoundText];
            content.text = latin1 ? QString::fromLatin1(text.bytes) : QString::fromUtf8(text.bytes);
            return content;
        }
        // Offered in a text form, then refused: the owner is not answering as it should.
        return candidates.empty() || targets.kind == Answer::refused ? std::optional(content) : std::nullopt;
    }
};

X11SelectionReader::X11SelectionReader(QByteArray display, Limits limits) : worker_(std::make_unique<Worker>())
{
    worker_->display = std::move(display);
    worker_->limits = limits;
    if (::pipe2(worker_->stopPipe, O_CLOEXEC) != 0)
        worker_->stopPipe[0] = worker_->stopPipe[1] = -1;
    // Started last, since the thread reads the display, the limits and the pipe without a lock.
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
}

// Must not run inside a `done`: that is on the reader's thread, which cannot join itself.
X11SelectionReader::~X11SelectionReader()
{
    {
        // Without the lock the flag could be set between the thread's check and its sleep, and the
        // notification would be lost.
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    worker_->wanted.notify_all();
    // Written after the flag is set, so the woken thread finds it. The byte is never read, which
    // keeps every later poll() from sleeping as well.
    if (worker_->stopPipe[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(worker_->stopPipe[1], &stop, 1);
    }
    // The descriptors are closed only after the join, as the thread may still be polling them.
    worker_->thread.join();
    for (int fd : worker_->stopPipe)
        if (fd >= 0)
            ::close(fd);
}

void X11SelectionReader::read(Done done)
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->queue.push_back(std::move(done));
    }
    worker_->wanted.notify_one();
}
