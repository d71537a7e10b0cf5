#pragma once

#include <QString>

namespace vellomar {

// Holds a lock named after the program in the user's runtime folder for the life of
// the process. The system drops it when the process ends, however it ends.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another process holds the lock or the lock could not be made.
    bool isFirst() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace vellomar
