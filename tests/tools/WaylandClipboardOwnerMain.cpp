// A Wayland program for the clipboard tests. It makes its text the seat's selection through the
// compositor's data control (no window, no keyboard needed) and sends it when asked, well or
// badly.
//
//   wayland_clipboard_owner [--text T | --bytes N] [--types A,B,...] [--secret] [--piece N]
//                           [--interval MS] [--stall-after N]
//
//   --text T          the text offered (UTF-8; default "text")
//   --bytes N         instead, N bytes of counting lines ("0\n1\n2\n...")
//   --types A,B       the types it is offered in (default text/plain;charset=utf-8,text/plain,
//                     UTF8_STRING); STRING gets the text as Latin-1
//   --secret          also offers x-kde-passwordManagerHint with the value "secret"
//   --piece N         writes the text N bytes at a time (default: all at once)
//   --interval MS     waits MS ms before each piece
//   --stall-after N   after N pieces writes nothing more and keeps the pipe open
//
// One line on standard output per event: "OWNING" once the selection is ours, "REQUEST <type>",
// "PIECE <n>", "SENT <type> <bytes>", "STALLING", "BROKEN" (the reader closed its end), "LOST"
// (another program took the selection; the program ends).
#include <wayland-client.h>

#include "wlr-data-control-unstable-v1-client.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string text = "text";
std::vector<std::string> types = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};
bool secret = false;
size_t piece = 0;
int intervalMs = 0;
long stallAfter = -1;
std::vector<int> stalled; // pipes left open

zwlr_data_control_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string patternText(size_t bytes)
{
    std::string out;
    out.reserve(bytes + 16);
    for (size_t k = 0; out.size() < bytes; ++k)
        out += std::to_string(k) + '\n';
    out.resize(bytes);
    return out;
}

std::string latin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += char(b);
        } else if ((b & 0xe0) == 0xc0 && i + 1 < utf8.size()) {
            const unsigned code = ((b & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu);
            out += code < 0x100 ? char(code) : '?';
            ++i;
        } else {
            out += '?';
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xc0) == 0x80)
                ++i;
        }
    }
    return out;
}

void onGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemoved};

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void onSend(void*, zwlr_data_control_source_v1*, const char* type, int32_t fd)
{
    say(std::string("REQUEST ") + type);
    const std::string data = std::strcmp(type, "x-kde-passwordManagerHint") == 0 ? std::string("secret")
                             : std::strcmp(type, "STRING") == 0                ? latin1(text)
                                                                                : text;
    const size_t step = piece > 0 ? piece : std::max<size_t>(data.size(), 1);
    size_t sent = 0;
    for (long n = 1; sent < data.size(); ++n) {
        if (stallAfter >= 0 && n > stallAfter) {
            say("STALLING");
            stalled.push_back(fd);
            return;
        }
        if (intervalMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        const size_t size = std::min(step, data.size() - sent);
        if (!writeAll(fd, data.data() + sent, size)) {
            say("BROKEN");
            ::close(fd);
            return;
        }
        sent += size;
        if (piece > 0)
            say("PIECE " + std::to_string(n));
    }
    ::close(fd);
    say(std::string("SENT ") + type + " " + std::to_string(sent));
}

void onCancelled(void*, zwlr_data_control_source_v1*)
{
    say("LOST");
    std::exit(0);
}
const zwlr_data_control_source_v1_listener sourceListener{onSend, onCancelled};

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--text" && value)
            text = argv[++i];
        else if (arg == "--bytes" && value)
            text = patternText(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--types" && value) {
            types.clear();
            std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                types.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (arg == "--secret")
            secret = true;
        else if (arg == "--piece" && value)
            piece = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--interval" && value)
            intervalMs = std::atoi(argv[++i]);
        else if (arg == "--stall-after" && value)
            stallAfter = std::atol(argv[++i]);
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        std::fprintf(stderr, "the compositor offers no data control\n");
        return 1;
    }
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    if (secret)
        types.push_back("x-kde-passwordManagerHint");
    for (const std::string& type : types)
        zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    say("OWNING");
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
