/*
 * On Windows these calls do nothing, so callers need no platform check.
 */
#include "serve/ServiceManager.h"

namespace tavrin::serve {

void PrepareServiceProcess() {}
void NotifyReady() {}
void NotifyStopping() {}

}  // namespace tavrin::serve
