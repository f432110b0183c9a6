// A fixed set of database connections lent to one caller at a time.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

template <typename Connection>
class ConnectionPool {
 public:
  // A connection lent until the lease ends.
  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
    ~Lease() { pool_.Return(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<Connection> c_;
  };

  // Adds a connection to lend.
  void Add(std::unique_ptr<Connection> c) { Return(std::move(c)); }
  // Waits for a free connection.
  Lease Borrow() {
    std::unique_lock<std::mutex> lock(mutex_);
    free_.wait(lock, [&] { return !idle_.empty(); });
    std::unique_ptr<Connection> c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(c));
  }

 private:
  void Return(std::unique_ptr<Connection> c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      idle_.push_back(std::move(c));
    }
    free_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable free_;
  std::vector<std::unique_ptr<Connection>> idle_;
};
