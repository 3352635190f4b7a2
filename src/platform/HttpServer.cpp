/*
 * Runs a cpp-httplib server behind an opaque handle. startHttpServer configures and binds it on
 * the caller's thread, so a failure comes back as null with a reason, then leaves accepting to the
 * listener thread. Requests under the API prefix reach serve on pool threads, which calls the
 * handler and sends its body or its stream. Routes and streams hold a bare pointer to the
 * HttpServer, so stopHttpServer joins the listener before freeing it.
 */
#include "platform/HttpServer.h"

#include <httplib.h>

#include <atomic>
#include <thread>

namespace platform {

struct HttpServer {
  httplib::Server server;
  HttpHandler handler;
  std::thread listener;
  std::atomic<bool> stopping{false};
  int port = 0;
};

namespace {

// Every answer: no sniffing of types, nothing cached, nothing loaded from
// another origin, no referrer sent along. No cookie and no cross-origin
// header is ever set.
const httplib::Headers kCommonHeaders = {
    {"X-Content-Type-Options", "nosniff"},
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
    {"Content-Security-Policy",
     "default-src 'self'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'"},
};

void serve(HttpServer& s, const httplib::Request& req, httplib::Response& res) {
  HttpRequest r;
  r.method = req.method;
  r.path = req.path;
  r.authorization = req.get_header_value("Authorization");
  r.contentType = req.get_header_value("Content-Type");
  r.body = req.body;
  HttpReply reply = s.handler(r);
  res.status = reply.status;
  if (!reply.stream) {
    res.set_content(reply.body, reply.contentType.c_str());
    return;
  }
  res.set_header("X-Accel-Buffering", "no");
  HttpServer* self = &s;
  // The library calls this provider repeatedly after serve has returned, so the step is moved into
  // the lambda rather than left in the local reply.
  res.set_chunked_content_provider(
      reply.contentType, [self, step = std::move(reply.stream)](size_t, httplib::DataSink& sink) {
        std::string out;
        // The step is tested last: it does not run once the server is stopping or the client is
        // gone. Text from a step that returns false is still written before the body is closed.
        const bool more = !self->stopping.load(std::memory_order_acquire) && sink.is_writable() && step(out);
        // An empty write would end the chunked body: only text is written.
        if (!out.empty() && !sink.write(out.data(), out.size())) return false;
        if (!more) sink.done();
        return true;
      });
}

}  // namespace

HttpServer* startHttpServer(const HttpServerSettings& settings, HttpHandler handler, std::string* why) {
  auto* s = new HttpServer;
  s->handler = std::move(handler);
  httplib::Server& svr = s->server;
  // Zero or a negative count becomes one thread. An open stream occupies its thread until it ends.
  const int threads = settings.threads > 0 ? settings.threads : 1;
  svr.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  svr.set_payload_max_length(settings.maxBody);
  svr.set_default_headers(kCommonHeaders);
  svr.set_keep_alive_timeout(5);
  svr.set_read_timeout(5, 0);
  svr.set_write_timeout(5, 0);
  svr.set_tcp_nodelay(true);
  if (!settings.pageDir.empty() && !svr.set_mount_point("/", settings.pageDir)) {
    if (why) *why = "page folder not found: " + settings.pageDir;
    delete s;
    return nullptr;
  }
  svr.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
  svr.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
  svr.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
  // The library matches this as a regular expression: "/api/" becomes "/api/.*".
  const std::string api = settings.apiPrefix + ".*";
  auto route = [s](const httplib::Request& req, httplib::Response& res) { serve(*s, req, res); };
  svr.Get(api, route);
  svr.Post(api, route);
  svr.Put(api, route);
  svr.Delete(api, route);
  svr.Patch(api, route);
  svr.Options(api, route);
  // Errors the library answers itself (413, 404 outside the API, 400 on a
  // broken request line) carry a short JSON reason like the API's own.
  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Error replies from the API handler pass through here too; a body it has set is kept.
    if (!res.body.empty()) return;
    const char* reason = res.status == 413 ? "request body too large"
                         : res.status == 404 ? "not found"
                         : res.status == 400 ? "bad request"
                                             : "error";
    std::string text = std::string("{\"error\":\"") + reason + "\"}";
    res.set_content(text, "application/json; charset=utf-8");
  });
  // Port 0 yields the number the system picked, a fixed port yields itself or -1, so one test
  // below catches both failures.
  const int port = settings.port == 0 ? svr.bind_to_any_port(settings.address)
                                      : (svr.bind_to_port(settings.address, settings.port) ? settings.port : -1);
  if (port <= 0) {
    if (why) *why = "cannot listen on " + settings.address + ":" + std::to_string(settings.port);
    delete s;
    return nullptr;
  }
  s->port = port;
  s->listener = std::thread([s] { s->server.listen_after_bind(); });
  return s;
}

int httpServerPort(const HttpServer* s) { return s ? s->port : 0; }

void stopHttpServer(HttpServer* s) {
  if (!s) return;
  // Raised before the stop so that streams end at their next step. The listener waits for the
  // pool's threads, so a slow step delays the join.
  s->stopping.store(true, std::memory_order_release);
  s->server.stop();
  if (s->listener.joinable()) s->listener.join();
  delete s;
}

}  // namespace platform
