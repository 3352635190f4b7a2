// An embedded HTTP server (cpp-httplib) for the console's remote: it listens
// where it is told, serves a folder of static files, and hands every request
// under the API prefix to one handler. The handler runs on the server's own
// connection threads, never on the main loop; what it may touch is its
// caller's business. Bodies above maxBody are answered 413 by the library
// before the handler sees them.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

struct HttpRequest {
  std::string method;         // GET, POST, ...
  std::string path;           // without the query
  std::string authorization;  // the Authorization header, as sent
  std::string contentType;
  std::string body;
};

// One step of a streamed reply (server-sent events): appends what is to go
// out now to out, which may stay empty; false ends the stream. Called again
// and again on the connection's thread, so a step with nothing to send waits
// a little before it returns.
using HttpStreamStep = std::function<bool(std::string& out)>;

struct HttpReply {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  HttpStreamStep stream;  // set: the body is this stream instead
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

struct HttpServerSettings {
  std::string address;          // numeric address or host name to bind
  int port = 0;                 // 0: any free port (see httpServerPort)
  size_t maxBody = 4096;        // larger request bodies get 413
  int threads = 8;              // connection threads
  std::string pageDir;          // static files served at /, empty for none
  std::string apiPrefix = "/api/";
};

struct HttpServer;

// Binds and starts serving on a thread of its own; null with the reason in
// why when the address cannot be bound.
HttpServer* startHttpServer(const HttpServerSettings& settings, HttpHandler handler, std::string* why);
// The port actually bound.
int httpServerPort(const HttpServer* server);
// Stops listening, ends the open streams, joins every thread and frees the
// server. Null does nothing.
void stopHttpServer(HttpServer* server);

}  // namespace platform
