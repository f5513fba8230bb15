/*
 * Moves the calling process into new network and mount namespaces, then prepares them. It tries
 * with the rights it has and falls back to a user namespace on EPERM. Mounts are made private
 * before the hosts file is bound over /etc/hosts, so that bind does not propagate outside. Steps
 * report failure as text, and the first non-null text ends the sequence.
 */
#include "private_network.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mirvalo::test {

namespace {

QString failure(const char* what) {
    // Reads errno, so call it before anything else can overwrite the failed call's value.
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(std::strerror(errno)));
}

bool writeFile(const char* path, const QByteArray& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.constData(), size_t(text.size())) == text.size();
    close(fd);
    return ok;
}

// Root of a user namespace of our own, mapped to who we are.
QString becomeRootOfOwnUserNamespace() {
    // Read before unshare: in the new user namespace these ids are unmapped until the maps are
    // written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0)
        return failure("unshare(user, net, mount)");
    // Without privileges the kernel accepts gid_map only after setgroups is denied, so this order
    // matters. A map line "0 1000 1" makes outside id 1000 appear as 0 inside, for a single id.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
        return failure("user namespace map");
    return {};
}

QString loopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failure("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString why;
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        why = failure("SIOCGIFFLAGS lo");
    } else {
        // The current flags were fetched first because SIOCSIFFLAGS replaces the whole set.
        request.ifr_flags = short(request.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            why = failure("SIOCSIFFLAGS lo");
    }
    close(fd);
    return why;
}

QString hostsFile(const QByteArray& hosts) {
    char path[] = "/tmp/mirvalo-hosts-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return failure("mkstemp");
    const bool written = write(fd, hosts.constData(), size_t(hosts.size())) == hosts.size();
    close(fd);
    // The mount holds the file; its name can go at once.
    const bool mounted = written && mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    const QString why = mounted ? QString() : failure("bind mount of /etc/hosts");
    unlink(path);
    return why;
}

} // namespace

QString enterPrivateNetwork(const QByteArray& hosts) {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        // Only missing rights lead to the fallback, which requests the network and mount
        // namespaces again since the failed call created none.
        if (errno != EPERM)
            return failure("unshare(net, mount)");
        if (const QString why = becomeRootOfOwnUserNamespace(); !why.isNull())
            return why;
    }
    // Our mounts stay ours: nothing leaks back into the namespace we came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("making mounts private");
    if (const QString why = loopbackUp(); !why.isNull())
        return why;
    return hostsFile(hosts);
}

} // namespace mirvalo::test
