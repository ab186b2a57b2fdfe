#pragma once

#include "accountcontroller.h"
#include "googleauth.h"
#include "storedsecrets.h"

#include <QString>
#include <QTest>

// Puts the account in a signed-in or signed-out state the way the program finds it: a refresh
// token stored in the credential store, or none, then the account's own start-up read of the
// store. A running sign-in is left as it is.
inline bool storeSignIn(AccountController &account, bool signedIn,
                        const QString &token = QStringLiteral("1//stored-refresh-token")) {
    if (signedIn)
        StoredSecrets::setString(token, GoogleAuth::instance().refreshAccount);
    else
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    account.start();
    return QTest::qWaitFor([&] { return account.isSignedIn() == signedIn; }, 10000);
}
