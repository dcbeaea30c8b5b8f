#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <libsoup/soup.h>

namespace e2e {

// An HTTP server on 127.0.0.1 (a free port) that serves fixed pages from the main GLib context, so
// it answers while the main run loop waits. A path it does not know gets a 404.
class LoopbackServer {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    LoopbackServer() : server_(soup_server_new(nullptr, nullptr)) {
        soup_server_add_handler(server_, nullptr, &LoopbackServer::handle, this, nullptr);
        GError* error = nullptr;
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            g_clear_error(&error);
            return;
        }
        GSList* uris = soup_server_get_uris(server_);
        if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~LoopbackServer() {
        for (auto& [path, messages] : held_)
            for (SoupServerMessage* message : messages) g_object_unref(message);
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when the server could not listen.
    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Serves `body` at `path` as HTML, or as the type of a "Content-Type" among `headers`, with the
    // other `headers` besides.
    void serve(const std::string& path, std::string body, Headers headers = {}) {
        pages_[path] = Page{std::move(body), std::move(headers)};
    }
    // Answers `path` with a temporary redirect to `location`.
    void redirect(const std::string& path, const std::string& location) {
        pages_[path] = Page{"", {{"Location", location}}, SOUP_STATUS_FOUND};
    }
    // Holds the answers for `path` back until release(path).
    void hold(const std::string& path) { held_[path]; }
    // Sends the answers held back for `path` and answers it at once from now on.
    void release(const std::string& path) {
        const auto found = held_.find(path);
        if (found == held_.end()) return;
        const auto messages = std::move(found->second);
        held_.erase(found);
        for (SoupServerMessage* message : messages) {
            respond(message, path);
            soup_server_message_unpause(message);
            g_object_unref(message);
        }
    }
    // The paths asked for, in order.
    const std::vector<std::string>& requests() const { return requests_; }

private:
    struct Page {
        std::string body;
        Headers headers;
        guint status = SOUP_STATUS_OK;
    };

    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto* self = static_cast<LoopbackServer*>(data);
        self->requests_.emplace_back(path);
        if (const auto held = self->held_.find(path); held != self->held_.end()) {
            held->second.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
            soup_server_message_pause(message);
            return;
        }
        self->respond(message, path);
    }

    void respond(SoupServerMessage* message, const std::string& path) {
        const auto found = pages_.find(path);
        if (found == pages_.end()) {
            soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
            return;
        }
        const Page& page = found->second;
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        std::string type = "text/html; charset=utf-8";
        for (const auto& [name, value] : page.headers) {
            if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
                type = value;
            else
                soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        soup_message_headers_replace(headers, "Cache-Control", "no-store");
        soup_server_message_set_status(message, page.status, nullptr);
        soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_COPY, page.body.data(), page.body.size());
    }

    SoupServer* server_;
    int port_ = 0;
    std::map<std::string, Page> pages_;
    std::vector<std::string> requests_;
    std::map<std::string, std::vector<SoupServerMessage*>> held_;  // answers held back, by path
};

}  // namespace e2e
