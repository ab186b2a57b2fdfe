#include "consentingbrowser.h"

#include "fakeoauth.h"

#include <QDesktopServices>

ConsentingBrowser::ConsentingBrowser(QObject *parent)
    : QObject(parent) {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
}

ConsentingBrowser::~ConsentingBrowser() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void ConsentingBrowser::open(const QUrl &url) {
    opened << url;
    if (!neverComesBack)
        FakeOAuth::consent(url);
}
