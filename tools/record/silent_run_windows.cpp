#include "silent_run.h"

namespace record {

// Not measured: the show's globals keep what a run left in them, so its
// measuring run must be a process of its own, and Windows has no fork to
// make one from this state. The progress line then shows no time left.
ShowExtent MeasureShow(const vhost::Options& /*options*/) { return {}; }

}  // namespace record
