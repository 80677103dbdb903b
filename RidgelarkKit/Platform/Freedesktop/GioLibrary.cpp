/*
 * Fills the two function tables through LibraryTable, each from its own shared library and
 * independently of the other. Callers get a pointer to a table that lives until the process ends,
 * or nullptr.
 */
#include "Platform/Freedesktop/GioLibrary.h"

#include "Platform/Process/LibraryTable.h"

const GObjectLibrary* gobjectLibrary()
{
    // A static local is initialised once, even with several threads calling, so a failed load is
    // remembered as nullptr and not tried again.
    static const GObjectLibrary* table =
        LibraryTable::load<GObjectLibrary>("libgobject-2.0.so.0", [](LibraryTable& lib, GObjectLibrary& t) {
            LIBRARY_FUNCTION(lib, t, g_object_unref);
        });
    return table;
}

const GioLibrary* gioLibrary()
{
    // The lines below match the members of GioLibrary one for one. A function added to the struct
    // needs its line here too, or its pointer keeps the nullptr initialiser and calling it
    // crashes.
    static const GioLibrary* table = LibraryTable::load<GioLibrary>("libgio-2.0.so.0", [](LibraryTable& lib, GioLibrary& t) {
        LIBRARY_FUNCTION(lib, t, g_desktop_app_info_new_from_filename);
        LIBRARY_FUNCTION(lib, t, g_desktop_app_info_get_string);
        LIBRARY_FUNCTION(lib, t, g_desktop_app_info_get_nodisplay);
        LIBRARY_FUNCTION(lib, t, g_app_launch_context_new);
        LIBRARY_FUNCTION(lib, t, g_app_launch_context_get_environment);
        LIBRARY_FUNCTION(lib, t, g_app_launch_context_setenv);
        LIBRARY_FUNCTION(lib, t, g_app_launch_context_unsetenv);
        LIBRARY_FUNCTION(lib, t, g_app_info_launch);
        LIBRARY_FUNCTION(lib, t, g_settings_schema_source_get_default);
        LIBRARY_FUNCTION(lib, t, g_settings_schema_source_lookup);
        LIBRARY_FUNCTION(lib, t, g_settings_schema_has_key);
        LIBRARY_FUNCTION(lib, t, g_settings_schema_unref);
        LIBRARY_FUNCTION(lib, t, g_settings_new);
        LIBRARY_FUNCTION(lib, t, g_settings_get_string);
        LIBRARY_FUNCTION(lib, t, g_settings_set_string);
        LIBRARY_FUNCTION(lib, t, g_settings_sync);
    });
    return table;
}
