// A /dev/shm of the test process and its children, in a mount namespace of
// their own.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace velmtest {

// Whether the process's root is a mount point. In a chroot whose root is a
// plain folder it is not: a namespace of its own could not be made private
// there, and the kernel then names the process's own files by their paths
// outside the chroot (/proc/self/exe: a child started from it never starts).
// A kernel that cannot tell is taken at its word later (the mounts fail).
inline bool rootIsAMountPoint()
{
    struct statx root {};
    if (::statx(AT_FDCWD, "/", 0, STATX_BASIC_STATS, &root) != 0)
        return true;
    return !(root.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) || (root.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// A mount namespace of the process's own whose mounts stay in it, with a
// fresh /dev/shm; false where that is refused (no right to mount: a user, a
// container; a chroot), and the machine's /dev/shm serves. Called while the
// process has no other thread yet.
inline bool mountOwnSharedMemory()
{
    return rootIsAMountPoint() && ::unshare(CLONE_NEWNS) == 0
           && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "size=512m") == 0;
}

} // namespace velmtest
