#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// A row's status for the window, as an enumeration instead of the raw text the list model
// carries, so that the views compare names the compiler and qmllint know.
class RowStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Value { Unknown, Ready, Uploading, Sent, Failed, Validated };
    Q_ENUM(Value)

    explicit RowStatus(QObject *parent = nullptr)
        : QObject(parent) {}

    // The status of a name as saved in the history; Unknown for any other text.
    Q_INVOKABLE [[nodiscard]] static RowStatus::Value fromRaw(const QString &raw);
    // Whether a raw track value is the production track, the one a rollout applies to
    // (ReleaseRules::takesRollout).
    Q_INVOKABLE [[nodiscard]] static bool isProductionTrack(const QString &raw);
};
