// The temporary files being written right now, so that an interrupted program removes them
// before it ends: Ctrl-C in a terminal, a closed terminal, or a polite kill would otherwise leave
// a hidden, nearly complete copy of a picture in every folder a conversion was writing to.
#pragma once

#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <sys/stat.h>

// How many temporaries can be registered at once. A batch keeps no more files in flight than
// this, less a few for the settings store and the folder probes, so every temporary it makes is
// removed by a termination signal.
inline constexpr std::size_t kTemporarySlots = 8192;

// Installs handlers for the signals that end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM) that remove every registered temporary file and then end the program by the
// same signal, as it would have ended without them. A signal the program was started with ignored
// (nohup) stays ignored. SIGXFSZ is ignored: a file over the size limit fails alone. Both programs
// call this at start.
void RemoveTemporariesOnTermination();

// For the program that can end in order by itself: the first of `signalNumbers` to come is written (its
// number, one byte) to `fd` instead, and the program goes on; the same signal a second time
// removes the temporaries and ends it as above. `fd` must stay open while the program runs.
void ReportTerminationSignals(int fd, std::initializer_list<int> signalNumbers);

// Brackets the creation of one temporary file and its registration. While it lives, the
// termination signals are blocked in this thread and a handler that has begun holds off its sweep
// until the file is registered, so no file can be created too late for the sweep to see it.
class TemporaryCreation {
public:
    TemporaryCreation();
    ~TemporaryCreation();
    TemporaryCreation(const TemporaryCreation&) = delete;
    TemporaryCreation& operator=(const TemporaryCreation&) = delete;

    // False when the program is already ending by a signal: then create nothing.
    bool permitted() const { return permitted_; }

    // Registers the file just created as `name` in the folder open at `folderFd` (AT_FDCWD: a
    // path); both must stay valid and unchanged until ForgetTemporary returns, so the removal
    // reaches the very folder the file was made in, whatever its path leads to by then.
    void Remember(int folderFd, const char* name);
    void Remember(const char* path);
    // The same for the file open at `fd`: the handler removes the name only while it still leads
    // to that file, so a name someone else has taken over since (in a folder another user owns)
    // keeps what they put there.
    void Remember(int folderFd, const char* name, int fd);

private:
    void Register(int folderFd, const char* name, const struct stat* made);

    sigset_t previous_;
    bool permitted_ = false;
};

// Unregisters `path` (the very pointer given to Remember) once the file is renamed into place or removed. When a
// handler has claimed it meanwhile, the program is ending: this never returns, so the handler can still read it.
void ForgetTemporary(const char* path);
