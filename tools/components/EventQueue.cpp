// Ordering and cancelling the waiting events of a control.
#include "EventQueue.h"

#include <algorithm>

namespace vexa::component {

bool CEventQueue::Add(QueuedEvent event) {
    if (m_events.size() >= kMaxEvents) return false;
    const auto later = std::find_if(m_events.begin(), m_events.end(),
                                    [&](const QueuedEvent& waiting) { return waiting.due > event.due; });
    m_events.insert(later, std::move(event));
    return true;
}

void CEventQueue::Cancel(int tag) {
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [tag](const QueuedEvent& waiting) { return waiting.tag == tag; }),
                   m_events.end());
}

bool CEventQueue::PopDue(unsigned long long now, QueuedEvent& event) {
    if (m_events.empty() || m_events.front().due > now) return false;
    event = std::move(m_events.front());
    m_events.erase(m_events.begin());
    return true;
}

bool CEventQueue::NextDue(unsigned long long& due) const {
    if (m_events.empty()) return false;
    due = m_events.front().due;
    return true;
}

}  // namespace vexa::component
