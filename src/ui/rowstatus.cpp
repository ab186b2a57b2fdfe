#include "rowstatus.h"

#include "builditem.h"
#include "releaserules.h"

RowStatus::Value RowStatus::fromRaw(const QString &raw) {
    const auto status = BuildItem::statusFromHistoryName(raw);
    if (!status)
        return Unknown;
    switch (*status) {
    case BuildItem::Status::ready:
        return Ready;
    case BuildItem::Status::uploading:
        return Uploading;
    case BuildItem::Status::sent:
        return Sent;
    case BuildItem::Status::failed:
        return Failed;
    case BuildItem::Status::validated:
        return Validated;
    }
    return Unknown;
}

bool RowStatus::isProductionTrack(const QString &raw) {
    return ReleaseRules::takesRollout(raw);
}
