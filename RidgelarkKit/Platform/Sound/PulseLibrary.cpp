/*
 * Fills the one table of libpulse functions that the whole program shares. The first call to
 * pulseLibrary() opens the library and looks up the functions listed; later calls only return the
 * same pointer.
 */
#include "Platform/Sound/PulseLibrary.h"

#include "Platform/Process/LibraryTable.h"

const PulseLibrary* pulseLibrary()
{
    // A function-local static is initialised once even when two threads make the first call
    // together, so the library is loaded and the table filled a single time. The name with `.so.0`
    // is the one the runtime package installs; the plain `.so` usually comes with the development
    // files only.
    static const PulseLibrary* table = LibraryTable::load<PulseLibrary>("libpulse.so.0", [](LibraryTable& lib, PulseLibrary& t) {
        // Each function called through pulse() needs a line here as well as a member in the
        // struct: a member left out of this list keeps its nullptr, and calling it would crash.
        LIBRARY_FUNCTION(lib, t, pa_context_connect);
        LIBRARY_FUNCTION(lib, t, pa_context_disconnect);
        LIBRARY_FUNCTION(lib, t, pa_context_get_server_info);
        LIBRARY_FUNCTION(lib, t, pa_context_get_sink_info_by_index);
        LIBRARY_FUNCTION(lib, t, pa_context_get_sink_info_by_name);
        LIBRARY_FUNCTION(lib, t, pa_context_get_source_info_by_index);
        LIBRARY_FUNCTION(lib, t, pa_context_get_source_info_by_name);
        LIBRARY_FUNCTION(lib, t, pa_context_get_state);
        LIBRARY_FUNCTION(lib, t, pa_context_new);
        LIBRARY_FUNCTION(lib, t, pa_context_set_sink_mute_by_name);
        LIBRARY_FUNCTION(lib, t, pa_context_set_state_callback);
        LIBRARY_FUNCTION(lib, t, pa_context_set_subscribe_callback);
        LIBRARY_FUNCTION(lib, t, pa_context_subscribe);
        LIBRARY_FUNCTION(lib, t, pa_context_unref);
        LIBRARY_FUNCTION(lib, t, pa_cvolume_avg);
        LIBRARY_FUNCTION(lib, t, pa_cvolume_equal);
        LIBRARY_FUNCTION(lib, t, pa_cvolume_init);
        LIBRARY_FUNCTION(lib, t, pa_cvolume_valid);
        // The plain loop, which its caller turns by hand; the pa_threaded_mainloop functions below
        // run a thread of their own instead.
        LIBRARY_FUNCTION(lib, t, pa_mainloop_dispatch);
        LIBRARY_FUNCTION(lib, t, pa_mainloop_free);
        LIBRARY_FUNCTION(lib, t, pa_mainloop_get_api);
        LIBRARY_FUNCTION(lib, t, pa_mainloop_new);
        LIBRARY_FUNCTION(lib, t, pa_mainloop_poll);
        LIBRARY_FUNCTION(lib, t, pa_mainloop_prepare);
        // Follower::track() and cancelAll() rely on these three to release each request once.
        LIBRARY_FUNCTION(lib, t, pa_operation_cancel);
        LIBRARY_FUNCTION(lib, t, pa_operation_get_state);
        LIBRARY_FUNCTION(lib, t, pa_operation_unref);
        LIBRARY_FUNCTION(lib, t, pa_stream_connect_record);
        LIBRARY_FUNCTION(lib, t, pa_stream_disconnect);
        LIBRARY_FUNCTION(lib, t, pa_stream_drop);
        LIBRARY_FUNCTION(lib, t, pa_stream_get_context);
        LIBRARY_FUNCTION(lib, t, pa_stream_get_state);
        LIBRARY_FUNCTION(lib, t, pa_stream_new);
        LIBRARY_FUNCTION(lib, t, pa_stream_peek);
        LIBRARY_FUNCTION(lib, t, pa_stream_set_read_callback);
        LIBRARY_FUNCTION(lib, t, pa_stream_set_state_callback);
        LIBRARY_FUNCTION(lib, t, pa_stream_unref);
        LIBRARY_FUNCTION(lib, t, pa_threaded_mainloop_free);
        LIBRARY_FUNCTION(lib, t, pa_threaded_mainloop_get_api);
        LIBRARY_FUNCTION(lib, t, pa_threaded_mainloop_lock);
        LIBRARY_FUNCTION(lib, t, pa_threaded_mainloop_new);
        LIBRARY_FUNCTION(lib, t, pa_threaded_mainloop_start);
        LIBRARY_FUNCTION(lib, t, pa_threaded_mainloop_stop);
        LIBRARY_FUNCTION(lib, t, pa_threaded_mainloop_unlock);
    });
    return table;
}
