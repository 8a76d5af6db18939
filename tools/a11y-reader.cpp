// What a screen reader hears of the program, for the end-to-end tests: it reads the
// accessibility bus (AT-SPI) of the desktop it is started in.
//
//     a11y-reader tree APP       prints the accessible tree of every application named APP,
//                                one JSON object a line: {"depth", "role", "name", and where
//                                it is in its window: "x", "y", "width", "height", and the
//                                keys of its action, as "mnemonic;sequence;shortcut": "keys"}; the
//                                web content inside is left out
//     a11y-reader listen FILE    writes each announcement (what an application asks screen
//                                readers to say now) to FILE as a JSON line {"text"}; FILE
//                                exists once it listens
#include <atspi/atspi.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace {

std::string text_of(char* owned) {
    std::string text = owned != nullptr ? owned : "";
    g_free(owned);
    return text;
}

void walk(AtspiAccessible* node, int depth, int& left) {
    if (node == nullptr || depth > 60 || --left < 0) {
        return;
    }
    const std::string role = text_of(atspi_accessible_get_role_name(node, nullptr));
    const std::string name = text_of(atspi_accessible_get_name(node, nullptr));
    nlohmann::json line{{"depth", depth}, {"role", role}, {"name", name}};
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect* box =
                atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW, nullptr)) {
            line.update(
                {{"x", box->x}, {"y", box->y}, {"width", box->width}, {"height", box->height}});
            g_free(box);
        }
        g_object_unref(component);
    }
    if (AtspiAction* action = atspi_accessible_get_action_iface(node)) {
        if (atspi_action_get_n_actions(action, nullptr) > 0) {
            line["keys"] = text_of(atspi_action_get_key_binding(action, 0, nullptr));
        }
        g_object_unref(action);
    }
    std::printf("%s\n",
                line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    // The page's own tree is the web engine's, and large: the program's widgets are what
    // the tests read.
    if (role == "document web" || role == "embedded") {
        return;
    }
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        walk(child, depth + 1, left);
        if (child != nullptr) {
            g_object_unref(child);
        }
    }
}

int tree(std::string_view app_name) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app != nullptr && text_of(atspi_accessible_get_name(app, nullptr)) == app_name) {
            int left = 20000;
            walk(app, 0, left);
        }
        if (app != nullptr) {
            g_object_unref(app);
        }
    }
    g_object_unref(desktop);
    return 0;
}

// Where on_event writes: the listener runs until the process is stopped.
std::ofstream sink;

void on_event(const AtspiEvent* event) {
    std::string text;
    if (G_VALUE_HOLDS_STRING(&event->any_data)) {
        const char* said = g_value_get_string(&event->any_data);
        text = said != nullptr ? said : "";
    }
    sink << nlohmann::json{{"text", text}}.dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace)
         << std::endl;
}

int listen(const char* file) {
    sink.open(std::string(file) + ".new");
    AtspiEventListener* listener = atspi_event_listener_new_simple(on_event, nullptr);
    GError* error = nullptr;
    if (atspi_event_listener_register(listener, "object:announcement", &error) == FALSE) {
        std::fprintf(stderr, "a11y-reader: %s\n", error != nullptr ? error->message : "?");
        return 1;
    }
    sink.flush();
    std::rename((std::string(file) + ".new").c_str(), file);
    atspi_event_main();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Standard output is the tree, one JSON object a line: what the libraries have to say goes
    // to standard error, never into the middle of a line of it.
    g_log_writer_default_set_use_stderr(TRUE);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3 || atspi_init() < 0) {
        std::fprintf(stderr, "usage: a11y-reader tree APP | listen FILE\n");
        return 2;
    }
    const std::string_view mode = argv[1];
    if (mode == "tree") {
        return tree(argv[2]);
    }
    if (mode == "listen") {
        return listen(argv[2]);
    }
    std::fprintf(stderr, "usage: a11y-reader tree APP | listen FILE\n");
    return 2;
}
