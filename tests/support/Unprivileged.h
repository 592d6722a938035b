// Running test code without root's privileges: root passes every permission check, so cases with
// read-only files and folders can only fail as they should for an ordinary user.
#pragma once

#include <functional>
#include <sys/types.h>

// The user id tests drop to ("nobody").
inline constexpr unsigned kUnprivilegedId = 65534;

// Makes the whole process an ordinary user when it runs as root (there is no way back). True when the
// process is unprivileged now; false when root's privileges could not be given up.
bool DropRootPrivileges();

// Runs `body` in a child process, as an ordinary user when `unprivileged`, and returns its exit code;
// 77 when root's privileges could not be given up, 99 when `body` threw. Meant for test programs that
// run no threads.
int RunInChild(const std::function<int()>& body, bool unprivileged);

// The same as the user `uid` with the group `gid` alone (a user a test made); 77 when the child
// could not become that user.
int RunInChildAs(const std::function<int()>& body, uid_t uid, gid_t gid);
