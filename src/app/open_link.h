#pragma once

#include <QString>
#include <QUrl>

namespace mirvalo {

// Hands a link to the system: the default browser or the Telegram application.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Whether the system took the link.
    virtual bool launch(const QUrl& url) = 0;
};

// On Windows through the desktop's shell, as the signed-in user (platform/win/win_shell_open).
class DesktopLinkOpener final : public LinkOpener {
public:
    bool launch(const QUrl& url) override;
};

// Opens an https or Telegram ("tg:") link; false for text that is no such link or a launch the system
// refused. Other schemes (files, programs' own protocols) are refused: links come from the service.
// Plain http is taken only for this machine's own pages (the demo world).
bool openExternal(const QString& link, LinkOpener& opener);

// Opens the system's mail composer addressed to `address` with the subject "Mirvalo App"; false
// for an address that is not a plain mailbox (no query, header or second recipient can ride on it)
// or a launch the system refused.
bool openMail(const QString& address, LinkOpener& opener);

} // namespace mirvalo
