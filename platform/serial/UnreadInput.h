// Bytes a terminal holds for its reader, on either end of a pseudo-terminal.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>

namespace platform::serial {

// How many bytes sent to the terminal's reader it has not read yet. A
// pseudo-terminal hands what its other end wrote on to the reader's side a
// moment later, unseen by FIONREAD until then; a poll hands it on at once,
// so bytes still on their way are counted too.
inline int unreadInput(int fd)
{
    pollfd p {fd, POLLIN, 0};
    (void)::poll(&p, 1, 0);
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 ? unread : 0;
}

} // namespace platform::serial
