/*
 * Runs a callable on a new pthread with a caller-chosen stack size and waits for it to finish.
 * run_job is the thread's entry point and hands any exception's text back through a ThreadJob that
 * lives on the caller's stack.
 */
#include "platform/thread_with_stack.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <string>

namespace vellumar {
namespace {

struct ThreadJob {
  const std::function<void()>* work;
  std::string error;
};

void* run_job(void* argument) {
  auto* job = static_cast<ThreadJob*>(argument);
  try {
    (*job->work)();
  } catch (const std::exception& exception) {
    job->error = exception.what();
  } catch (...) {
    job->error = "unknown exception";
  }
  return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int code = pthread_attr_init(&attributes); code != 0) return fail(std::strerror(code));
  ThreadJob job{&work, {}};
  pthread_t thread;
  int code = pthread_attr_setstacksize(&attributes, stack_bytes);
  // pthread_create is skipped when the stack size is refused, so that error code reaches the
  // message; the attributes are destroyed on both paths.
  if (code == 0) code = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  if (code != 0) return fail(std::string("cannot start thread: ") + std::strerror(code));
  pthread_join(thread, nullptr);
  if (!job.error.empty()) return fail(job.error);
  return {};
}

}  // namespace vellumar
