#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The commands of vantrove-cli. Each takes the arguments after its name and returns the exit
// status; results go to standard output, usage errors to standard error.
// inspect takes its arguments as given on the command line: a file name need not be UTF-8.
int runInspect(const QList<QByteArray> &arguments);
int runHistory(const QStringList &arguments);
int runCheckUpdate(const QStringList &arguments);
int runDesktop(const QStringList &arguments);
int runSend(const QStringList &arguments);
int runExchange(const QStringList &arguments);
// tracks, promote, rollout: an app's tracks on Play and the moves of a release already there.
int runTracks(const QStringList &arguments);
int runPromote(const QStringList &arguments);
int runRollout(const QStringList &arguments);
// doctor: checks the credential store, the OAuth client, the token, the API and the network.
int runDoctor(const QStringList &arguments);
// share: a bundle shared with internal app sharing; prints the link.
int runShare(const QStringList &arguments);
