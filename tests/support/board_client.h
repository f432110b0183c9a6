// Calls to a kessaria-board server on loopback from a test or tool, one connection each.
#pragma once
#include <httplib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A client of the server at port on 127.0.0.1, with time-outs that keep a test bounded.
inline httplib::Client BoardClient(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_tcp_nodelay(true);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(20, 0);
  client.set_write_timeout(20, 0);
  return client;
}

// POST /api/v1/runs?name=... with bytes as the body.
inline httplib::Result PostRun(httplib::Client& client, const std::vector<uint8_t>& bytes,
                               const std::string& name) {
  httplib::Params params{{"name", name}};
  const std::string path = httplib::append_query_params("/api/v1/runs", params);
  return client.Post(path, std::string(bytes.begin(), bytes.end()), "application/octet-stream");
}

}  // namespace test_support
