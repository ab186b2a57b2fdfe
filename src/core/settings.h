#pragma once

#include <QString>

// Every setting of the program, read in one place. Each has a compiled-in default (a CMake
// cache variable) that the environment variable of the same name overrides; the environment
// is read at every call so that tests and the demo can point the program elsewhere.
namespace Settings {

[[nodiscard]] QString googleClientId();     // VANTROVE_GOOGLE_CLIENT_ID
[[nodiscard]] QString googleClientSecret(); // VANTROVE_GOOGLE_CLIENT_SECRET
[[nodiscard]] QString googleAuthUrl();      // VANTROVE_GOOGLE_AUTH_URL
[[nodiscard]] QString googleTokenUrl();     // VANTROVE_GOOGLE_TOKEN_URL
[[nodiscard]] QString googleUserinfoUrl();  // VANTROVE_GOOGLE_USERINFO_URL
[[nodiscard]] QString playApiBase();        // VANTROVE_PLAY_API_BASE
[[nodiscard]] QString playUploadBase();     // VANTROVE_PLAY_UPLOAD_BASE
[[nodiscard]] QString updateFeedUrl();      // VANTROVE_UPDATE_FEED_URL
[[nodiscard]] QString credentialService();  // VANTROVE_CREDENTIAL_SERVICE

// Whether VANTROVE_GOOGLE_CLIENT_ID is set to an identifier: the environment's client then wins
// over one brought from the window.
[[nodiscard]] bool googleClientIdFromEnvironment();
// Where the identifier of the OAuth client brought from the window is kept:
// $XDG_CONFIG_HOME/Vantrove/oauth-client.json (normally ~/.config/Vantrove).
[[nodiscard]] QString oauthClientFile();

// Fixed: the three scopes the sign-in asks for, in order.
[[nodiscard]] QString googleScope();

} // namespace Settings
