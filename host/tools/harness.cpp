// Test-only harness: serves the embedded client over HTTP on 127.0.0.1 as the
// window serves it, with an injected bridge script whose invoke() posts each
// call to /__bridge, where the host's real command table runs it. Never
// shipped.
//
//   kestor-harness [--no-bridge]
//
// First stdout line: http://127.0.0.1:PORT/
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app.h"
#include "csp.h"
#include "lan/connection_server.h"
#include "lan/http.h"

namespace {

using kestor::lan::Request;
using kestor::lan::Response;

std::string with_injected_scripts(std::string page, const std::vector<std::string>& scripts) {
  std::string tags;
  for (const std::string& script : scripts)
    tags += "<script>" + script + "</script>";
  // Right after <head> so the bridge exists before any of the page's scripts run.
  const auto head = page.find("<head>");
  if (head == std::string::npos) return tags + page;
  page.insert(head + 6, tags);
  return page;
}

// The framing module writes exactly its four headers; the harness adds the
// policy header to HTML answers, as the window does.
std::string serialize(const Response& response, bool with_body, const std::string& policy) {
  std::string out = kestor::lan::serialize_response(response, with_body);
  if (!policy.empty()) out.insert(out.find("\r\n") + 2, "Content-Security-Policy: " + policy + "\r\n");
  return out;
}

volatile std::sig_atomic_t g_stop = 0;

} // namespace

int main(int argc, char** argv) {
  bool bridge = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-bridge") == 0) {
      bridge = false;
    } else {
      std::fprintf(stderr, "usage: kestor-harness [--no-bridge]\n");
      return 2;
    }
  }

  auto built = kestor::build_context("/http-bridge.js");
  if (!built) {
    std::fprintf(stderr, "kestor-harness: %s\n", built.error().c_str());
    return 1;
  }
  kestor::AppContext context = built.value();
  if (!bridge) {
    context.injected_scripts.clear();
    context.content_security_policy = kestor::content_security_policy(context.injected_scripts);
  }

  kestor::AppState state;
  // The LAN server started through the bridge listens on 127.0.0.1 only and
  // reports that address, like the harness itself.
  state.wifi.restrict_to_loopback();
  kestor::CommandTable commands;
  kestor::install_commands(commands, state, kestor::system_file_services());

  // Every browser of a test run comes from 127.0.0.1, so the cap per client
  // address is the total one.
  kestor::lan::ServerOptions server_options;
  server_options.max_per_address = server_options.max_connections;
  kestor::lan::ConnectionServer server(
      kestor::lan::ConnectionServer::StreamHandler([&](kestor::lan::Stream& stream) {
        auto request = kestor::lan::read_request(stream);
        if (!request) return;
        const bool head = request->method == "HEAD";
        if (request->method == "POST" && request->path == "/__bridge" && bridge) {
          const Response answer{200, "application/json; charset=utf-8",
                                kestor::bridge_answer(commands.invoke_request(request->body)).dump()};
          stream.write_all(serialize(answer, true, ""));
          return;
        }
        if (request->method != "GET" && !head) {
          stream.write_all(serialize({405, "text/plain", "Method Not Allowed"}, true, ""));
          return;
        }
        auto asset = kestor::serve_asset(context, request->path);
        if (!asset.content_security_policy.empty())
          asset.body = with_injected_scripts(asset.body, context.injected_scripts);
        stream.write_all(
            serialize({asset.status, asset.content_type, asset.body}, !head, asset.content_security_policy));
      }),
      server_options);

  auto port = server.start("127.0.0.1", 0);
  if (!port) {
    std::fprintf(stderr, "kestor-harness: %s\n", port.error().c_str());
    return 1;
  }
  std::printf("http://127.0.0.1:%u/\n", static_cast<unsigned>(port.value()));
  std::fflush(stdout);

  std::signal(SIGTERM, [](int) { g_stop = 1; });
  std::signal(SIGINT, [](int) { g_stop = 1; });
  while (!g_stop)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.stop();
  return 0;
}
