/*
 * Carries the desktop's light or dark preference into GTK through a chain of asynchronous steps,
 * each callback handing its result to the next ColorSchemeWatch method. The constructor asks for
 * the session bus; bus_ready subscribes to the portal's changes and sends the first read, which
 * falls back from ReadOne to Read and then to GNOME's setting. The values found on these routes
 * end in apply, the one place that writes the GTK property. The callbacks hold the watch as a bare
 * pointer, so its destructor must cancel the pending calls and detach both change handlers.
 */
#include "shell/platform/color_scheme_watch.h"

#include <gtk/gtk.h>

#include "shell/core/guarded.h"

namespace korvalun::shell {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
// Serves as the key in the portal and in GNOME's schema alike. The "changed::color-scheme" signal
// name in follow_gnome_setting spells it out again, so the two must stay the same.
constexpr const char* color_scheme_key = "color-scheme";
constexpr const char* gnome_schema = "org.gnome.desktop.interface";

ColorSchemeWatch* self_of(gpointer data) {
    return static_cast<ColorSchemeWatch*>(data);
}

// ReadOne answers (v); the older Read answers (v) holding another v. Either way the value
// inside is a u; anything else is no preference.
ColorScheme scheme_of(GVariant* answer) {
    g_autoptr(GVariant) value = g_variant_get_child_value(answer, 0);
    // Unwraps as many layers as there are: one for ReadOne's (v), two for Read's, none for the (u)
    // that on_setting_changed builds. Each pass releases the outer variant before taking over the
    // inner one.
    while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        return scheme_from_portal(g_variant_get_uint32(value));
    }
    return ColorScheme::no_preference;
}

void on_setting_changed(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                        const char* /*interface*/, const char* /*signal*/, GVariant* parameters,
                        gpointer data) noexcept {
    guarded("following the desktop's style", [&] {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
            return;
        }
        const char* ns = nullptr;
        const char* key = nullptr;
        g_autoptr(GVariant) value = nullptr;
        // The &s strings are borrowed from parameters and must not be freed, while v yields a new
        // reference to the value already out of its variant.
        g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
        if (g_strcmp0(ns, appearance) == 0 && g_strcmp0(key, color_scheme_key) == 0) {
            // scheme_of looks at the first child of a tuple, so the bare value is put into a tuple
            // of one to look like a method's answer.
            g_autoptr(GVariant) wrapped = g_variant_new_tuple(&value, 1);
            g_variant_ref_sink(wrapped);
            self_of(data)->apply(scheme_of(wrapped));
        }
    });
}

// Ends the chain of portal reads: unlike on_read_one, it has no older method left to try, so any
// error but cancellation leads to GNOME's setting.
void on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) answer =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // This test comes before any use of data, which after a cancellation may point to a destroyed
    // watch.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the watch is gone
    }
    guarded("reading the desktop's style", [&] {
        if (answer != nullptr) {
            self_of(data)->portal_answered(answer);
        } else {
            self_of(data)->portal_failed();
        }
    });
}

void on_read_one(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) answer =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    guarded("reading the desktop's style", [&] {
        if (answer != nullptr) {
            // Only an unknown method suggests a portal that may still know Read. Other errors,
            // such as no service owning the portal's name, go straight to the fallback.
            self_of(data)->portal_answered(answer);
        } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
            self_of(data)->read_older_portal();
        } else {
            self_of(data)->portal_failed();
        }
    });
}

void on_bus(GObject* /*source*/, GAsyncResult* result, gpointer data) noexcept {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    guarded("reading the desktop's style", [&] {
        if (bus != nullptr) {
            self_of(data)->bus_ready(bus);
        } else {
            // Without a session bus there is no portal to ask, and no subscription to undo either,
            // so portal_failed is skipped.
            self_of(data)->follow_gnome_setting();
        }
    });
}

void on_gnome_changed(GSettings* settings, const char* /*key*/, gpointer data) noexcept {
    guarded("following the desktop's style", [&] {
        g_autofree char* value = g_settings_get_string(settings, color_scheme_key);
        self_of(data)->apply(scheme_from_gnome(value != nullptr ? value : ""));
    });
}

}  // namespace

ColorSchemeWatch::ColorSchemeWatch()
    : m_cancel(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    // A theme the user named (GTK_THEME=Adwaita:dark, or a light one) is their choice.
    const char* theme = g_getenv("GTK_THEME");
    m_gtk_theme_set = theme != nullptr && *theme != '\0';
    GtkSettings* settings = gtk_settings_get_default();
    // Returning here leaves the bus unasked, so no callback ever runs, and m_bus and m_gnome stay
    // empty for the destructor.
    if (m_gtk_theme_set || settings == nullptr) {
        return;
    }
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    // Taken before the first apply can overwrite the property; later the starting value could no
    // longer be read back from GTK.
    m_started_dark = dark != FALSE;
    g_bus_get(G_BUS_TYPE_SESSION, m_cancel.get(), on_bus, this);
}

ColorSchemeWatch::~ColorSchemeWatch() {
    // Nothing already queued may reach this object any more.
    g_cancellable_cancel(m_cancel.get());
    if (m_bus && m_portal_signal != 0) {
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_portal_signal);
    }
    if (m_gnome) {
        g_signal_handlers_disconnect_by_data(m_gnome.get(), this);
    }
}

void ColorSchemeWatch::bus_ready(GDBusConnection* bus) {
    // Takes a reference of its own, since on_bus drops its one on return and the later read and
    // the unsubscribing need the connection.
    m_bus = GObjectPtr<GDBusConnection>::ref(bus);
    // Subscribed before the first read, so that a change in between is not missed.
    m_portal_signal = g_dbus_connection_signal_subscribe(
        bus, portal_name, settings_interface, "SettingChanged", portal_path, appearance,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, this, nullptr);
    // The expected type (v) turns a reply of another shape into an error, so scheme_of can rely on
    // a first child being there.
    g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, "ReadOne",
                           g_variant_new("(ss)", appearance, color_scheme_key),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
                           on_read_one, this);
}

void ColorSchemeWatch::read_older_portal() {
    // A portal older than ReadOne still has Read.
    g_dbus_connection_call(m_bus.get(), portal_name, portal_path, settings_interface, "Read",
                           g_variant_new("(ss)", appearance, color_scheme_key),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
                           on_read, this);
}

void ColorSchemeWatch::portal_answered(GVariant* value) {
    apply(scheme_of(value));
}

void ColorSchemeWatch::portal_failed() {
    // No portal, or one without the appearance setting: GNOME's own setting speaks instead.
    if (m_bus && m_portal_signal != 0) {
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_portal_signal);
        // Zero marks the subscription as gone, which keeps the destructor from removing it a
        // second time.
        m_portal_signal = 0;
    }
    follow_gnome_setting();
}

void ColorSchemeWatch::follow_gnome_setting() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // Looked up first because GSettings aborts the program when asked for a schema that is not
    // installed. TRUE searches the parent sources too.
    g_autoptr(GSettingsSchema) schema =
        source != nullptr ? g_settings_schema_source_lookup(source, gnome_schema, TRUE) : nullptr;
    if (schema == nullptr || g_settings_schema_has_key(schema, color_scheme_key) == FALSE) {
        return;  // neither a portal nor GNOME: the GTK setting stays as the user has it
    }
    m_gnome = GObjectPtr<GSettings>::adopt(g_settings_new_full(schema, nullptr, nullptr));
    g_signal_connect(m_gnome.get(), "changed::color-scheme", G_CALLBACK(on_gnome_changed), this);
    // Applies the present value, as the signal reports only later changes. The read must also
    // follow the connecting: GSettings promises the signal only for a key read while a handler was
    // connected.
    on_gnome_changed(m_gnome.get(), color_scheme_key, this);
}

void ColorSchemeWatch::apply(ColorScheme scheme) {
    // An empty result means GTK's setting is to be left alone, which differs from a result of
    // false, which asks for light.
    const auto dark = prefer_dark_setting(scheme, m_gtk_theme_set, m_started_dark);
    GtkSettings* settings = gtk_settings_get_default();
    if (!dark || settings == nullptr) {
        return;
    }
    gboolean now = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
    // Writes only a real change: with the property at FALSE, a first dark value sets it, and a
    // second one finds TRUE and does nothing.
    if ((now != FALSE) != *dark) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", *dark ? TRUE : FALSE, nullptr);
    }
}

}  // namespace korvalun::shell
