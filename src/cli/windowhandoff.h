#pragma once

#include "builditem.h"

#include <QCoro/QCoroTask>
#include <QString>

// The end of every command that writes a row of the history (send, promote, rollout) while a
// Vantrove window is open over it: the window owns the history then (it saves its whole list
// after each change, so a row written beside it would be lost), and takes the row over its local
// socket instead (SingleInstance), in place of the row it showed for the same bundle.
namespace WindowHandoff {

// Gives the row to the window; when the window does not take it within a few seconds, says
// `notTaken` on standard error (the command's result stays as it is).
QCoro::Task<void> handOver(BuildItem row, QString notTaken);

} // namespace WindowHandoff
