// The host program's background worker, as the design document sees it: the
// only thing read is whether its second job (a generation) is running. The
// host's main-window object (appconf::guiMain()) offers it by deriving from
// WorkerHost; without a GUI there is no worker.
#pragma once

namespace codedoc {

class BackgroundWorker {
 public:
  virtual ~BackgroundWorker() = default;
  virtual bool worker2running() const = 0;
};

class WorkerHost {
 public:
  virtual ~WorkerHost() = default;
  virtual BackgroundWorker* backgroundThread() = 0;
};

// True while the host's second background job runs.
bool worker2_running();

}  // namespace codedoc
