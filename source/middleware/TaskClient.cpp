/*
 * Stores a task sender's time-out only within its allowed range, and its node id only when more
 * than the case changes.
 */
#include "middleware/TaskClient.h"

#include "middleware/SystemHelpers.h"

namespace senvara::middleware {

bool TTaskClient::SetTaskTimeout(int seconds)
{
    if (!TaskTimeoutValid(seconds))
        return false;
    m_taskTimeout = seconds;
    return true;
}

void TTaskClient::SetTargetNodeId(const QString &value)
{
    if (value.compare(m_targetNodeId, Qt::CaseInsensitive) != 0)
        m_targetNodeId = value;
}

} // namespace senvara::middleware
