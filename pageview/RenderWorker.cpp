#include "pageview/RenderWorker.h"

#include "platform/Errors.h"
#include "platform/Log.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace brelinde::pageview {

RenderWorker::RenderWorker(std::function<void(RenderResult)> done)
    : done_(std::move(done)), thread_([this] { Run(); }) {}

RenderWorker::~RenderWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void RenderWorker::Post(RenderJob job) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const RenderJob& queued) { return queued.slot == job.slot; });
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RenderWorker::Run() {
  for (;;) {
    RenderJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    RenderResult result;
    try {
      result = RunRenderJob(job);
    } catch (const std::exception& e) {
      // No memory for the frames: the view keeps what it shows and the next navigation tries
      // again; an exception must never leave this thread.
      LogLine(Format(msg::kPageNotShown, e.what()));
      continue;
    }
    done_(std::move(result));
  }
}

}  // namespace brelinde::pageview
