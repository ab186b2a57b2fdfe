#pragma once

#include <QUrl>
#include <functional>

// The desktop's browser, through xdg-open, as the window opens Google's consent page: unlike
// QDesktopServices, which only says whether xdg-open could be started, this also hears how it
// ended. xdg-open exits with a status other than 0 when no browser or handler could take the
// address (3 when none is installed).
namespace DesktopBrowser {

// Starts xdg-open on the address, its output going nowhere. False when there is no xdg-open
// to start. failed() is called later, on this thread, when it could not be started after all
// or exits other than with status 0; never when it succeeds or is still running (a browser
// run in the foreground). Nothing waits for it: it goes on after the sign-in, and after
// Vantrove quits.
bool open(const QUrl &url, std::function<void()> failed);

} // namespace DesktopBrowser
