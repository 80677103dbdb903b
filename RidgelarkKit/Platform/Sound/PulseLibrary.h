/*
 * Declares a table of function pointers that stands in for linking against libpulse. Each member
 * has the name of the function it points to, so a call reads like the usual one with `pulse().` in
 * front. pulseLibrary() answers whether the library is there, and pulse() is the shortcut for code
 * that runs after that check.
 */
#pragma once
// The sound server's client functions, taken from libpulse when the program first connects (see
// LibraryTable.h): the library and the codec libraries it pulls in are not loaded at start-up.
// Include only from the platform layer's sources.
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

struct PulseLibrary {
    // The type comes from libpulse's own header, so a wrong call fails to compile. `&::` reaches
    // the global function past the member of the same name, and decltype does not evaluate it, so
    // no link to the library is needed.
    decltype(&::pa_context_connect) pa_context_connect = nullptr;
    decltype(&::pa_context_disconnect) pa_context_disconnect = nullptr;
    // The get-info requests return at once with an operation; the answer comes later through the
    // callback.
    decltype(&::pa_context_get_server_info) pa_context_get_server_info = nullptr;
    decltype(&::pa_context_get_sink_info_by_index) pa_context_get_sink_info_by_index = nullptr;
    decltype(&::pa_context_get_sink_info_by_name) pa_context_get_sink_info_by_name = nullptr;
    decltype(&::pa_context_get_source_info_by_index) pa_context_get_source_info_by_index = nullptr;
    decltype(&::pa_context_get_source_info_by_name) pa_context_get_source_info_by_name = nullptr;
    decltype(&::pa_context_get_state) pa_context_get_state = nullptr;
    decltype(&::pa_context_new) pa_context_new = nullptr;
    decltype(&::pa_context_set_sink_mute_by_name) pa_context_set_sink_mute_by_name = nullptr;
    decltype(&::pa_context_set_state_callback) pa_context_set_state_callback = nullptr;
    // Events need both this callback and a pa_context_subscribe() call with the wanted facilities.
    decltype(&::pa_context_set_subscribe_callback) pa_context_set_subscribe_callback = nullptr;
    decltype(&::pa_context_subscribe) pa_context_subscribe = nullptr;
    decltype(&::pa_context_unref) pa_context_unref = nullptr;
    // The average is in units where PA_VOLUME_NORM (65536) is 100 %: channels at 65536 and 32768
    // average 49152, or 75 %.
    decltype(&::pa_cvolume_avg) pa_cvolume_avg = nullptr;
    decltype(&::pa_cvolume_equal) pa_cvolume_equal = nullptr;
    decltype(&::pa_cvolume_init) pa_cvolume_init = nullptr;
    decltype(&::pa_cvolume_valid) pa_cvolume_valid = nullptr;
    // One turn of this loop is prepare, poll, dispatch, in that order.
    decltype(&::pa_mainloop_dispatch) pa_mainloop_dispatch = nullptr;
    decltype(&::pa_mainloop_free) pa_mainloop_free = nullptr;
    decltype(&::pa_mainloop_get_api) pa_mainloop_get_api = nullptr;
    decltype(&::pa_mainloop_new) pa_mainloop_new = nullptr;
    decltype(&::pa_mainloop_poll) pa_mainloop_poll = nullptr;
    decltype(&::pa_mainloop_prepare) pa_mainloop_prepare = nullptr;
    // Cancelling keeps the callback from running but does not give up the caller's reference; that
    // still takes pa_operation_unref().
    decltype(&::pa_operation_cancel) pa_operation_cancel = nullptr;
    decltype(&::pa_operation_get_state) pa_operation_get_state = nullptr;
    decltype(&::pa_operation_unref) pa_operation_unref = nullptr;
    decltype(&::pa_stream_connect_record) pa_stream_connect_record = nullptr;
    decltype(&::pa_stream_disconnect) pa_stream_disconnect = nullptr;
    decltype(&::pa_stream_drop) pa_stream_drop = nullptr;
    decltype(&::pa_stream_get_context) pa_stream_get_context = nullptr;
    decltype(&::pa_stream_get_state) pa_stream_get_state = nullptr;
    decltype(&::pa_stream_new) pa_stream_new = nullptr;
    // Peek lends a fragment that stays valid until pa_stream_drop(), which must come before the
    // next fragment can be seen.
    decltype(&::pa_stream_peek) pa_stream_peek = nullptr;
    decltype(&::pa_stream_set_read_callback) pa_stream_set_read_callback = nullptr;
    decltype(&::pa_stream_set_state_callback) pa_stream_set_state_callback = nullptr;
    decltype(&::pa_stream_unref) pa_stream_unref = nullptr;
    decltype(&::pa_threaded_mainloop_free) pa_threaded_mainloop_free = nullptr;
    decltype(&::pa_threaded_mainloop_get_api) pa_threaded_mainloop_get_api = nullptr;
    // While the loop's thread runs, other threads must hold this lock to touch its contexts,
    // streams or operations; callbacks already run with it held. pa_threaded_mainloop_stop() is
    // called without it, since it waits for that thread.
    decltype(&::pa_threaded_mainloop_lock) pa_threaded_mainloop_lock = nullptr;
    decltype(&::pa_threaded_mainloop_new) pa_threaded_mainloop_new = nullptr;
    decltype(&::pa_threaded_mainloop_start) pa_threaded_mainloop_start = nullptr;
    decltype(&::pa_threaded_mainloop_stop) pa_threaded_mainloop_stop = nullptr;
    decltype(&::pa_threaded_mainloop_unlock) pa_threaded_mainloop_unlock = nullptr;
};

// The table, loaded on the first call; nullptr (logged once) when the library or one of its
// functions is missing.
const PulseLibrary* pulseLibrary();
// The table where a connection exists, so the library was there.
inline const PulseLibrary& pulse()
{
    // No null check: call this only where pulseLibrary() has already returned a table, as
    // connectNow() makes sure before it creates a loop.
    return *pulseLibrary();
}
