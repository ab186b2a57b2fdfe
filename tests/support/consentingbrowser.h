#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// The user's browser in the tests: while it lives, every http:// address the program opens
// through the desktop (QDesktopServices, as the window does) comes here, and it goes through
// Google's consent page (a FakeOAuth) and back to the program's loopback address, as a user who
// accepts would.
class ConsentingBrowser : public QObject {
    Q_OBJECT

public:
    explicit ConsentingBrowser(QObject *parent = nullptr);
    ~ConsentingBrowser() override;

    // Every address opened, oldest first.
    QList<QUrl> opened;
    // A tab closed before consenting: the program is never sent back.
    bool neverComesBack = false;

public Q_SLOTS:
    void open(const QUrl &url);
};
