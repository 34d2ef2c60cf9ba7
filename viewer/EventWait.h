#pragma once

#include <functional>

/// Processes events until `done` returns true, without sleeping or polling: the viewer's
/// synchronous calls into the web engine wait this way.
///
/// A wait that runs inside the handler of a posted event (a queued signal, a timer of zero
/// interval) would not otherwise see the events already queued behind that event; the engine
/// queues its own work that way, so such a wait could block for good. They are delivered first.
void processEventsUntil(const std::function<bool()>& done);

/// As above, but gives up after `timeoutMs`: returns whether `done` came true in time.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs);
