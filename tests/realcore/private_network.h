#pragma once

#include <QByteArray>
#include <QString>

namespace mirvalo::test {

// Puts this process in a network namespace of its own that holds only loopback (up), and a mount
// namespace of its own whose /etc/hosts reads `hosts`, so that names resolve for every child it starts
// and nothing it does can reach another machine. Must run first in main, while the process has one
// thread. Without the rights it makes a user namespace too. Yields why it could not, or a null text.
QString enterPrivateNetwork(const QByteArray& hosts);

} // namespace mirvalo::test
