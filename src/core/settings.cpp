#include "settings.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace {

QString value(const char *name, const char *compiledDefault) {
    if (qEnvironmentVariableIsSet(name))
        return qEnvironmentVariable(name);
    return QString::fromUtf8(compiledDefault);
}

} // namespace

namespace Settings {

QString googleClientId() {
    return value("VANTROVE_GOOGLE_CLIENT_ID", VANTROVE_DEFAULT_GOOGLE_CLIENT_ID);
}
QString googleClientSecret() {
    return value("VANTROVE_GOOGLE_CLIENT_SECRET", VANTROVE_DEFAULT_GOOGLE_CLIENT_SECRET);
}
QString googleAuthUrl() {
    return value("VANTROVE_GOOGLE_AUTH_URL", VANTROVE_DEFAULT_GOOGLE_AUTH_URL);
}
QString googleTokenUrl() {
    return value("VANTROVE_GOOGLE_TOKEN_URL", VANTROVE_DEFAULT_GOOGLE_TOKEN_URL);
}
QString googleUserinfoUrl() {
    return value("VANTROVE_GOOGLE_USERINFO_URL", VANTROVE_DEFAULT_GOOGLE_USERINFO_URL);
}
QString playApiBase() {
    return value("VANTROVE_PLAY_API_BASE", VANTROVE_DEFAULT_PLAY_API_BASE);
}
QString playUploadBase() {
    return value("VANTROVE_PLAY_UPLOAD_BASE", VANTROVE_DEFAULT_PLAY_UPLOAD_BASE);
}
QString updateFeedUrl() {
    return value("VANTROVE_UPDATE_FEED_URL", VANTROVE_DEFAULT_UPDATE_FEED_URL);
}
QString credentialService() {
    return value("VANTROVE_CREDENTIAL_SERVICE", VANTROVE_DEFAULT_CREDENTIAL_SERVICE);
}

bool googleClientIdFromEnvironment() {
    return !qEnvironmentVariable("VANTROVE_GOOGLE_CLIENT_ID").isEmpty();
}

QString oauthClientFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vantrove/oauth-client.json");
}

QString googleScope() {
    return QStringLiteral("openid email https://www.googleapis.com/auth/androidpublisher");
}

} // namespace Settings
