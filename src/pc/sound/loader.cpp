#include "pc/sound/loader.h"

#include <system_error>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace sound {

Loader::~Loader() { Stop(); }

void Loader::Run(std::shared_ptr<Task> task) {
  std::unique_lock lock(mutex_);
  // A thread of its own from the first task on: most runs (without sound)
  // never start one.
  if (!thread_.joinable() && !inline_) {
    stopping_ = false;
    cancelled_ = false;
    try {
      thread_ = std::thread(&Loader::Serve, this);
    } catch (const std::system_error&) {
      // A system that gives no thread (a web page without shared memory):
      // every task runs at once on the caller's thread, which then holds
      // the show for the load (milliseconds a song).
      inline_ = true;
    }
  }
  if (inline_) {
    lock.unlock();
    task->work(cancelled_);
    task->work = nullptr;
    task->done.store(true, std::memory_order_release);
    return;
  }
  queue_.push_back(std::move(task));
  changed_.notify_all();
}

void Loader::Await(const Task& task) {
  if (task.Done()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return task.Done(); });
}

void Loader::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    cancelled_ = true;
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
  thread_ = std::thread();
}

void Loader::Serve() {
#if defined(__linux__)
  // Named for top -H and profilers; it would inherit the show's name.
  pthread_setname_np(pthread_self(), "loader");
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::shared_ptr<Task> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task->work(cancelled_);
    // What the work held (a descriptor, a copy of the module) goes now, not
    // with the task's last owner.
    task->work = nullptr;
    lock.lock();
    task->done.store(true, std::memory_order_release);
    changed_.notify_all();
    lock.unlock();
    // Dropped outside the lock: the last owner may be this thread.
    task.reset();
    lock.lock();
  }
}

}  // namespace sound
