// Group commit: writes from many threads committed together, so that one flush to the disk
// covers many of them. The first caller to find no commit under way commits everything queued
// so far in one transaction, then the next batch, until none is left; each caller returns once
// its own write is committed (or its batch failed).
#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

template <typename Item>
class GroupCommit {
 public:
  // commit writes a batch in one transaction; what it throws reaches every caller in the batch.
  using Commit = std::function<void(const std::vector<Item*>&)>;

  explicit GroupCommit(size_t maxBatch) : maxBatch_(maxBatch) {}

  // Queues item and returns once it is committed; rethrows its batch's failure.
  void Submit(Item& item, const Commit& commit) {
    Entry entry;
    entry.item = &item;
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(&entry);
    while (!entry.done) {
      if (leading_) {
        changed_.wait(lock);
        continue;
      }
      leading_ = true;
      while (!queue_.empty()) {
        std::vector<Entry*> batch;
        const size_t n = std::min(queue_.size(), maxBatch_);
        batch.assign(queue_.begin(), queue_.begin() + static_cast<long>(n));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(n));
        lock.unlock();
        std::vector<Item*> items;
        items.reserve(batch.size());
        for (Entry* e : batch) items.push_back(e->item);
        std::exception_ptr error;
        try {
          commit(items);
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
        for (Entry* e : batch) {
          e->error = error;
          e->done = true;
        }
        changed_.notify_all();
      }
      leading_ = false;
      changed_.notify_all();
    }
    if (entry.error) std::rethrow_exception(entry.error);
  }

 private:
  struct Entry {
    Item* item = nullptr;
    bool done = false;
    std::exception_ptr error;
  };
  size_t maxBatch_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry*> queue_;
  bool leading_ = false;
};
