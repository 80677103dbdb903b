#pragma once
// The GIO and GObject functions the platform layer uses, taken from their libraries when first
// needed (see LibraryTable.h). GLib itself is linked: Qt's event loop runs on it already.
// Include only from the platform layer's sources.

// GLib's headers use a member called "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

struct GObjectLibrary {
    decltype(&::g_object_unref) g_object_unref = nullptr;
};

struct GioLibrary {
    // Desktop entries and launching them.
    decltype(&::g_desktop_app_info_new_from_filename) g_desktop_app_info_new_from_filename = nullptr;
    decltype(&::g_desktop_app_info_get_string) g_desktop_app_info_get_string = nullptr;
    decltype(&::g_desktop_app_info_get_nodisplay) g_desktop_app_info_get_nodisplay = nullptr;
    decltype(&::g_app_launch_context_new) g_app_launch_context_new = nullptr;
    decltype(&::g_app_launch_context_get_environment) g_app_launch_context_get_environment = nullptr;
    decltype(&::g_app_launch_context_setenv) g_app_launch_context_setenv = nullptr;
    decltype(&::g_app_launch_context_unsetenv) g_app_launch_context_unsetenv = nullptr;
    decltype(&::g_app_info_launch) g_app_info_launch = nullptr;
    // The desktop's settings.
    decltype(&::g_settings_schema_source_get_default) g_settings_schema_source_get_default = nullptr;
    decltype(&::g_settings_schema_source_lookup) g_settings_schema_source_lookup = nullptr;
    decltype(&::g_settings_schema_has_key) g_settings_schema_has_key = nullptr;
    decltype(&::g_settings_schema_unref) g_settings_schema_unref = nullptr;
    decltype(&::g_settings_new) g_settings_new = nullptr;
    decltype(&::g_settings_get_string) g_settings_get_string = nullptr;
    decltype(&::g_settings_set_string) g_settings_set_string = nullptr;
    decltype(&::g_settings_sync) g_settings_sync = nullptr;
};

// The tables, loaded on the first call; nullptr (logged once) when the library or one of its
// functions is missing.
const GObjectLibrary* gobjectLibrary();
const GioLibrary* gioLibrary();

// Owns one GObject reference (GObject's table must be loaded).
template <typename T>
struct GObjectRef {
    T* p = nullptr;
    explicit GObjectRef(T* object) : p(object) {}
    ~GObjectRef()
    {
        if (p)
            gobjectLibrary()->g_object_unref(p);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};
