// What JACK leaves in the machine's /dev/shm, for tests that run where they
// may not mount a /dev/shm of their own (a user, a container): the files of
// a test's own server by its name, the clients' metadata database once no
// server of this user runs (a server removes it itself when it ends), and
// the servers' registry the tests made, as their process ends.
// A user's own running server keeps all of its files.
#pragma once

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmtest {

struct JackServersRunning {
    bool ofUser = false, ofAnyone = false;
};

// A running server listens on the socket "jack_SERVER_UID_0" in /dev/shm.
inline JackServersRunning jackServersRunning()
{
    JackServersRunning running;
    const std::string tail = "_" + std::to_string(::getuid()) + "_0";
    if (DIR* d = ::opendir("/dev/shm")) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            struct stat st {};
            if (name.rfind("jack_", 0) != 0 || ::lstat(("/dev/shm/" + name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
                continue;
            running.ofAnyone = true;
            running.ofUser = running.ofUser
                             || (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0);
        }
        ::closedir(d);
    }
    return running;
}

// The metadata database every JACK client makes, even with no server to
// reach, once no server of this user runs.
inline void removeStaleJackDatabase()
{
    if (jackServersRunning().ofUser)
        return;
    const std::string db = "/dev/shm/jack_db-" + std::to_string(::getuid());
    for (const char* f : {"/metadata.db", "/__db.001", "/__db.002", "/__db.003"})
        ::unlink((db + f).c_str());
    ::rmdir(db.c_str());
}

// The servers' registry that a test's server made, once the process ends
// and no server of anyone runs. Not before: the JACK library keeps the
// registry it found first for the life of the process, and one made again
// for the process's next server is one it never reads (it would find no
// server running).
inline void removeJackRegistryAtExit()
{
    static pid_t owner = 0;
    if (owner != 0)
        return;
    owner = ::getpid();
    std::atexit([] {
        if (::getpid() == owner && !jackServersRunning().ofAnyone)
            ::unlink("/dev/shm/jack-shm-registry");
    });
}

// After a test's server named `server` has ended: its semaphores and
// sockets, each named after it and the user, and the database as above.
inline void removeJackServerFiles(const std::string& server)
{
    const std::string uid = std::to_string(::getuid());
    const std::string semaphores = "jack_sem." + uid + "_" + server + "_", sockets = "jack_" + server + "_" + uid + "_";
    if (DIR* d = ::opendir("/dev/shm")) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind(semaphores, 0) == 0 || name.rfind(sockets, 0) == 0)
                ::unlinkat(::dirfd(d), name.c_str(), 0);
        }
        ::closedir(d);
    }
    removeStaleJackDatabase();
}

} // namespace velmtest
