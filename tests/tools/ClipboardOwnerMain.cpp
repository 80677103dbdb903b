// An X program for the clipboard tests. It takes the CLIPBOARD selection and answers requests
// for it, well or badly; with --print it reads the selection's text once and prints it.
//
//   clipboard_owner [--text T | --bytes N] [--targets A,B,...] [--secret] [--piece N]
//                   [--interval MS] [--stall-after N | --die-after N | --silent]
//   clipboard_owner --print
//
//   --text T          the text offered (UTF-8; default "text")
//   --bytes N         instead, N bytes of counting lines ("0\n1\n2\n..."), see patternText()
//   --targets A,B     the text targets offered (default UTF8_STRING); STRING gets the text as
//                     Latin-1. TARGETS is always answered.
//   --secret          also offers x-kde-passwordManagerHint with the value "secret"
//   --piece N         a text longer than N bytes goes incrementally (INCR), N bytes a piece
//   --interval MS     waits MS ms before each piece
//   --stall-after N   after N pieces answers nothing more, and stays
//   --die-after N     after N pieces ends at once, in the middle of the transfer
//   --silent          answers no request at all
//
// One line on standard output per event: "OWNING" once the selection is ours, "REQUEST <target>",
// "INCR <bytes>", "PIECE <n>", "SENT <target> <bytes>", "STALLING", "DYING", "LOST" (another
// program took the selection; the program ends).
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Opened once in main() after the arguments are read; the helpers below use it without checking,
// so none of them may run before that.
xcb_connection_t* c = nullptr;

// Passes 0 for only-if-exists, so a name the server has not met yet is created. Waits for the
// reply, and gives XCB_ATOM_NONE when there is none.
xcb_atom_t atom(const std::string& name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string atomName(xcb_atom_t a)
{
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    if (!r)
        return "?";
    // The name in the reply has no terminating zero, so its length must be passed along.
    std::string name(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r)));
    std::free(r);
    return name;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Standard output into a pipe is buffered in full, so a test waiting for a line would not see
    // it without the flush. It also lets "DYING" get out before std::_Exit, which flushes nothing.
    std::fflush(stdout);
}

// "0\n1\n2\n..." cut at `bytes`: a pattern in which a lost, repeated or misplaced piece shows.
std::string patternText(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 16);
    // Adds whole lines until there is enough, then cuts. For 5 bytes the text grows to 2, 4 and 6
    // bytes and ends as "0\n1\n2".
    for (size_t k = 0; text.size() < bytes; ++k)
        text += std::to_string(k) + '\n';
    text.resize(bytes);
    return text;
}

// Turns each UTF-8 character into one byte, or into one '?' where Latin-1 has no such character.
std::string latin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += char(b);
        } else if ((b & 0xe0) == 0xc0 && i + 1 < utf8.size()) {
            // Joins the five low bits of the first byte with the six of the second: C3 A9 gives 3
            // * 64 + 41 = 233, which is e9, "é" in Latin-1. C5 91 gives 337, past the range, and
            // becomes '?'.
            const unsigned code = ((b & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu);
            out += code < 0x100 ? char(code) : '?';
            ++i;
        } else {
            out += '?';
            // Skips the continuation bytes of a longer character, so that the three bytes of "€"
            // give a single '?'.
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xc0) == 0x80)
                ++i;
        }
    }
    return out;
}

// Ends a request: the requestor reads the property when this event arrives, so the data must be
// written before the call. XCB_ATOM_NONE as the property tells it that the request is refused.
void notify(const xcb_selection_request_event_t& req, xcb_atom_t property)
{
    xcb_selection_notify_event_t ev{};
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = req.time;
    ev.requestor = req.requestor;
    ev.selection = req.selection;
    ev.target = req.target;
    ev.property = property;
    xcb_send_event(c, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

// Returns 0 once the text is written, and 1 when the owner refuses, the connection fails or five
// seconds pass without an answer.
int printSelection()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    // Never mapped; it is there because a conversion needs a requestor window to hold the property
    // with the answer.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = atom("CLIPBOARD_OWNER_READ");
    xcb_convert_selection(c, w, atom("CLIPBOARD"), atom("UTF8_STRING"), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The mask removes the high bit, which the server sets on events made with SendEvent,
            // as an owner's SelectionNotify is.
            const bool done = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            // Read before the event is freed, as the property decides below between refusal and
            // data.
            const xcb_atom_t got = done ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
            std::free(e);
            if (!done)
                continue;
            if (got == XCB_ATOM_NONE)
                return 1;
            // The 1 after the connection deletes the property once it is read. The length counts
            // units of four bytes, so 1 << 24 allows 64 MiB.
            xcb_get_property_reply_t* r =
                xcb_get_property_reply(c, xcb_get_property(c, 1, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
            if (!r)
                return 1;
            std::fwrite(xcb_get_property_value(r), 1, size_t(xcb_get_property_value_length(r)), stdout);
            std::free(r);
            return 0;
        }
        // Sleeps at most 50 ms at a time, so that the deadline is still noticed when the owner
        // stays silent.
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, 50);
        if (xcb_connection_has_error(c))
            return 1;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string text = "text";
    std::vector<std::string> targetNames{"UTF8_STRING"};
    bool secret = false, silent = false, print = false;
    size_t piece = 0;
    int intervalMs = 0;
    std::optional<int> stallAfter, dieAfter;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the current one and moves the loop's own index past it, so a
        // value is not read as an option. Ends the program with 2 when there is none.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--text")
            text = next();
        else if (a == "--bytes")
            text = patternText(std::stoul(next()));
        else if (a == "--targets") {
            targetNames.clear();
            const std::string list = next();
            for (size_t start = 0; start <= list.size();) {
                // With no comma left, find() gives npos and min() makes it the end of the list.
                // "A,B" gives "A" from 0 to 1, then "B" from 2 to 3; start becomes 4 and the loop
                // ends.
                const size_t comma = std::min(list.find(',', start), list.size());
                targetNames.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        } else if (a == "--secret")
            secret = true;
        else if (a == "--piece")
            piece = std::stoul(next());
        else if (a == "--interval")
            intervalMs = std::stoi(next());
        else if (a == "--stall-after")
            stallAfter = std::stoi(next());
        else if (a == "--die-after")
            dieAfter = std::stoi(next());
        else if (a == "--silent")
            silent = true;
        else if (a == "--print")
            print = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }

    c = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 2;
    }
    if (print)
        return printSelection();

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targetsAtom = atom("TARGETS"), incr = atom("INCR"),
                     hint = atom("x-kde-passwordManagerHint"), stringAtom = atom("STRING");
    std::vector<xcb_atom_t> textTargets;
    for (const std::string& name : targetNames)
        textTargets.push_back(atom(name));
    // Taking the selection brings no reply, so the owner is read back and compared with our window
    // before "OWNING" is printed.
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owning = owner && owner->owner == window;
    std::free(owner);
    if (!owning) {
        std::fprintf(stderr, "could not take the clipboard\n");
        return 2;
    }
    say("OWNING");

    // The one incremental transfer under way: its requestor, property, type, data and progress.
    struct Transfer {
        xcb_window_t requestor = 0;
        // The type is the target asked for; every piece carries it, whereas the property that
        // announces the transfer has the type INCR.
        xcb_atom_t property = 0, type = 0;
        std::string data;
        size_t sent = 0;
        // Counts the pieces with data, not the empty one at the end; --stall-after and --die-after
        // are compared with it.
        int pieces = 0;
        bool deleted = false; // the requestor took the last piece; the next may go
        // Set together with `deleted`, and has a meaning only while that is true.
        Clock::time_point due;
    };
    std::optional<Transfer> transfer;
    std::deque<xcb_selection_request_event_t> waiting; // requests that came during a transfer
    bool stalled = false;

    // Answers one request, at once or by starting `transfer`. It overwrites that variable, so it
    // may be called only while no transfer is under way. The request is printed before the check
    // for --silent, so a test sees it even when no answer follows.
    const auto answer = [&](const xcb_selection_request_event_t& req) {
        say("REQUEST " + atomName(req.target));
        if (silent || stalled)
            return;
        // Old clients may name no property; by the convention between X clients the target's name
        // then serves as the property.
        const xcb_atom_t property = req.property != XCB_ATOM_NONE ? req.property : req.target;
        if (req.target == targetsAtom) {
            std::vector<xcb_atom_t> offered{targetsAtom};
            offered.insert(offered.end(), textTargets.begin(), textTargets.end());
            if (secret)
                offered.push_back(hint);
            // In format 32 the length counts atoms, not bytes.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(offered.size()), offered.data());
            notify(req, property);
            return;
        }
        if (secret && req.target == hint) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, property, XCB_ATOM_STRING, 8, 6, "secret");
            notify(req, property);
            return;
        }
        bool offered = false;
        for (xcb_atom_t t : textTargets)
            offered = offered || t == req.target;
        if (!offered) {
            notify(req, XCB_ATOM_NONE);
            return;
        }
        const std::string data = req.target == stringAtom ? latin1(text) : text;
        // Without --piece everything goes whole. With --piece 1000, a text of 1000 bytes still
        // does, and one of 1001 goes as 1000, 1 and an empty piece.
        if (piece == 0 || data.size() <= piece) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, property, req.target, 8,
                                uint32_t(data.size()), data.data());
            notify(req, property);
            say("SENT " + atomName(req.target) + " " + std::to_string(data.size()));
            return;
        }
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Must come before the INCR property and the notification: a requestor that deleted the
        // property before we listened would leave the transfer waiting for ever.
        xcb_change_window_attributes(c, req.requestor, XCB_CW_EVENT_MASK, &mask);
        const auto size = uint32_t(data.size());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, property, incr, 32, 1, &size);
        notify(req, property);
        // No data goes yet. The requestor's deletion of the INCR property is what calls for the
        // first piece.
        transfer = Transfer{};
        transfer->requestor = req.requestor;
        transfer->property = property;
        transfer->type = req.target;
        transfer->data = data;
        say("INCR " + std::to_string(data.size()));
    };

    // Each round handles all events at hand, sends at most one piece when it is due, and otherwise
    // sleeps until an event or the next due time.
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            switch (e->response_type & 0x7f) {
            case XCB_SELECTION_REQUEST: {
                const auto& req = *reinterpret_cast<xcb_selection_request_event_t*>(e);
                // A stalled transfer is never reset, so requests after it only gather here and
                // print no "REQUEST" line.
                if (transfer)
                    waiting.push_back(req);
                else
                    answer(req);
                break;
            }
            case XCB_SELECTION_CLEAR:
                say("LOST");
                return 0;
            case XCB_PROPERTY_NOTIFY: {
                const auto& ev = *reinterpret_cast<xcb_property_notify_event_t*>(e);
                // Our own writes to the property are reported too, as new values, so only a
                // deletion counts. While one is already noted, another does not move the due time.
                if (transfer && ev.window == transfer->requestor && ev.atom == transfer->property &&
                    ev.state == XCB_PROPERTY_DELETE && !transfer->deleted) {
                    transfer->deleted = true;
                    transfer->due = Clock::now() + std::chrono::milliseconds(intervalMs);
                }
                break;
            }
            default:
                break;
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            return 1;

        // -1 sleeps until the next event, which is right while the requestor still has to take a
        // piece.
        int timeout = -1;
        if (transfer && transfer->deleted && !stalled) {
            const auto now = Clock::now();
            if (now >= transfer->due) {
                transfer->deleted = false;
                // Becomes 0 once all is sent, and that empty write tells the requestor that the
                // text is complete: 2500 bytes at 1000 a piece go as 1000, 1000, 500 and 0.
                const size_t n = std::min(piece, transfer->data.size() - transfer->sent);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type, 8,
                                    uint32_t(n), transfer->data.data() + transfer->sent);
                xcb_flush(c);
                transfer->sent += n;
                if (n == 0) {
                    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                    xcb_change_window_attributes(c, transfer->requestor, XCB_CW_EVENT_MASK, &none);
                    xcb_flush(c);
                    say("SENT " + atomName(transfer->type) + " " + std::to_string(transfer->sent));
                    transfer.reset();
                    // Answers the queue in order, but stops when an answer starts a new transfer.
                    // The entry is removed only afterwards, as answer() works on a reference to
                    // it.
                    while (!waiting.empty() && !transfer) {
                        answer(waiting.front());
                        waiting.pop_front();
                    }
                    continue;
                }
                say("PIECE " + std::to_string(++transfer->pieces));
                // Checked after a piece is sent, so 0 acts like 1. With equal counts for both
                // options, dying comes before stalling.
                if (dieAfter && transfer->pieces >= *dieAfter) {
                    say("DYING");
                    std::_Exit(0);
                }
                if (stallAfter && transfer->pieces >= *stallAfter) {
                    say("STALLING");
                    stalled = true;
                }
                // Back to the event queue before any sleep: events that xcb has already read would
                // not wake poll().
                continue;
            }
            // The conversion cuts fractions, so 0.4 ms would become 0 and the loop would spin
            // until the time came; adding 1 rounds it up.
            timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(transfer->due - now).count()) + 1;
        }
        xcb_flush(c);
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, timeout);
    }
}
