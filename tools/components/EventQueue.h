// The events a control has raised but not yet delivered, each due at a
// moment of the tick clock. Delivery happens later on the control's window
// thread, from a timer, so that a handler never runs inside the call that
// caused its event.
#pragma once

#include <oaidl.h>

#include <string>
#include <vector>

namespace vexa::component {

struct QueuedEvent {
    unsigned long long due = 0;  // GetTickCount64 value
    DISPID id = 0;
    bool isText = true;          // one BSTR argument, else one long
    std::wstring text;
    long number = 0;
    int tag = 0;                 // for cancelling a group of events
};

class CEventQueue {
public:
    // Queues `event` behind every event due no later; false (and dropped)
    // when kMaxEvents are waiting already.
    bool Add(QueuedEvent event);
    // Drops every waiting event carrying `tag`, or every one.
    void Cancel(int tag);
    void Clear() noexcept { m_events.clear(); }
    // Takes out the first event due at `now`; false when none is.
    bool PopDue(unsigned long long now, QueuedEvent& event);
    // The moment the first waiting event is due; false when none waits.
    bool NextDue(unsigned long long& due) const;

    static constexpr size_t kMaxEvents = 64;

private:
    std::vector<QueuedEvent> m_events;  // in order of delivery
};

}  // namespace vexa::component
