#pragma once

#include "appmodel.h"

#include <QTest>

// Runs the model's start-up and waits, in the test's event loop, until the history and the
// stored sign-in state have been read.
inline void startUp(AppModel &model) {
    model.start();
    if (!QTest::qWaitFor([&model] { return model.account()->isAccountKnown(); }, 30000))
        qFatal("the sign-in state was never read");
    if (!QTest::qWaitFor([&model] { return !model.isLoadingHistory(); }, 30000))
        qFatal("the history was never read");
}
