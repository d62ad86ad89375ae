/*
 * Runs posted tasks on one thread, in order; post, wait_idle and run share the queue, busy_ and
 * stopping_ under one mutex and wake each other through one condition variable.
 */
#include "services/serial_worker.hpp"

namespace vellumar {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Waiting tasks are dropped before the join, so the thread ends after at most the task it is
    // running.
    tasks_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void SerialWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.notify_all();
}

void SerialWorker::wait_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (tasks_.empty() && !busy_) || stopping_; });
}

void SerialWorker::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
    if (stopping_) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    // The lock is released while the task runs so that post is not held up; busy_ keeps wait_idle
    // waiting until the task ends.
    lock.unlock();
    task();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace vellumar
