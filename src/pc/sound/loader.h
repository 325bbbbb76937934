// Work the show's thread hands off because it takes longer than a song call
// may (reading and parsing a module, building a converter's kernels): one
// thread beside the show runs it in the order given. The thread starts with
// the first task and ends at Stop; where no thread can be started, each task
// runs within Run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sound {

class Loader {
 public:
  // One piece of work. Its results belong to whoever holds the task once
  // Done() is true: the loader writes them before, and touches nothing after.
  struct Task {
    virtual ~Task() = default;
    bool Done() const { return done.load(std::memory_order_acquire); }

    // Runs on the loader's thread; cancelled tells long work to give up.
    std::function<void(const std::atomic<bool>& cancelled)> work;
    std::atomic<bool> done{false};
  };

  Loader() = default;
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Queues the task; never waits for work in progress.
  void Run(std::shared_ptr<Task> task);
  // Returns once the task is done.
  void Await(const Task& task);
  // Asks the work in progress and the queued work to give up as soon as it
  // can (each task still ends done), waits for it, and ends the thread.
  void Stop();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Task>> queue_;
  std::atomic<bool> cancelled_{false};
  bool stopping_ = false;
  bool inline_ = false;  // no thread could be started: tasks run in Run
  std::thread thread_;
};

}  // namespace sound
