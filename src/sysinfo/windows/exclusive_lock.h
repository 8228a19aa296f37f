#pragma once
// A slim reader/writer lock held exclusively for one scope: the services'
// shared tables are few and small, and a scope cannot forget to release.

#include "common/windows_api.h"

namespace sysinfo {

class ExclusiveLock {
public:
    explicit ExclusiveLock(::SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&lock_); }

private:
    ::SRWLOCK& lock_;
};

} // namespace sysinfo
