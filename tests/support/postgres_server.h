// A PostgreSQL server of a test's own: initdb and pg_ctl in a fresh temporary folder, run as an
// unprivileged user when the tests run as root, listening on a Unix socket in that folder only.
#pragma once
#include <libpq-fe.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "support/unprivileged.h"

namespace test_support {

// Runs one statement on the database at a postgresql:// address; "" or the error.
inline std::string ExecAt(const std::string& address, const std::string& sql) {
  PGconn* conn = PQconnectdb(address.c_str());
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = PQerrorMessage(conn);
  } else {
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
      error = PQerrorMessage(conn);
    }
    PQclear(r);
  }
  PQfinish(conn);
  return error;
}

class PostgresServer {
 public:
  // bin is the folder of initdb and pg_ctl.
  explicit PostgresServer(std::string bin) : bin_(std::move(bin)) {}
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;
  ~PostgresServer() { Stop(); }

  // Makes the cluster and starts it; false with what went wrong in error.
  bool Start(std::string& error) {
    folder_ = MakeTempFolder("board-pg");
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        error = "cannot hand the folder to nobody";
        return false;
      }
    }
    const std::string data = (folder_ / "data").string();
    if (Run({bin_ + "/initdb", "-D", data, "-U", "board", "-A", "trust", "-E", "UTF8",
             "--no-locale", "--no-sync"}) != 0) {
      error = "initdb failed";
      return false;
    }
    const std::string options =
        "-k " + folder_.string() + " -c listen_addresses= -c max_connections=60";
    if (Run({bin_ + "/pg_ctl", "-D", data, "-l", (folder_ / "log").string(), "-o", options, "-w",
             "-t", "30", "start"}) != 0) {
      error = "pg_ctl start failed";
      return false;
    }
    started_ = true;
    return true;
  }

  // Stops the server (fast: open sessions are ended) and removes its folder.
  void Stop() {
    if (started_) {
      Run({bin_ + "/pg_ctl", "-D", (folder_ / "data").string(), "-m", "fast", "-w", "stop"});
      started_ = false;
    }
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
      folder_.clear();
    }
  }

  // The address of a database on this server.
  std::string Address(const std::string& database) const {
    return "postgresql://board@/" + database + "?host=" + folder_.string();
  }

  // Runs one statement on database as the cluster's owner; "" or the error.
  std::string Exec(const std::string& database, const std::string& sql) const {
    return ExecAt(Address(database), sql);
  }

 private:
  // Runs a program without root's rights, in the server's folder; its exit status.
  int Run(std::vector<std::string> args) const {
    const std::string folder = folder_.string();
    return RunUnprivileged([&] {
      if (chdir(folder.c_str()) != 0) return 126;
      setenv("LC_ALL", "C", 1);
      std::vector<char*> argv;
      argv.reserve(args.size() + 1);
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // Quiet unless it fails: the tests' output stays readable.
      execv(argv[0], argv.data());
      return 127;
    });
  }

  std::string bin_;
  std::filesystem::path folder_;
  bool started_ = false;
};

}  // namespace test_support
