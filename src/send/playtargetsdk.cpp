#include "playtargetsdk.h"

namespace PlayTargetSdk {

// Source: "Meet Google Play's target API level requirement",
// https://developer.android.com/google/play/requirements/target-sdk (and the Play Console Help
// page "Target API level requirements for Google Play apps"). Play announces each year's level
// months ahead, with the date from which new apps and updates must target it.
//
// To update: add a row { first day, level } at the end when Google announces the next one, and
// note the announcement below. The dates are those of phones and tablets; Wear OS, Android TV and
// Android Automotive apps have their own (lower) levels, which this table does not hold. Google
// may grant an app an extension (to 1 November, in recent years) on request: such an app would
// be refused here until the extension's end, and can be sent from the Play Console meanwhile.
//
// - 2018: updates from 1 November 2018 target API 26
// - 2019: 1 November 2019, API 28; 2020: 2 November 2020, API 29; 2021: 1 November 2021, API 30
// - 2022: 1 November 2022, API 31
// - 2023: 31 August 2023, API 33; 2024: 31 August 2024, API 34; 2025: 31 August 2025, API 35
// - 2026: 31 August 2026, API 36 (Android 16)
const QList<Requirement> &table() {
    static const QList<Requirement> requirements{
        {QDate(2018, 11, 1), 26}, {QDate(2019, 11, 1), 28}, {QDate(2020, 11, 2), 29},
        {QDate(2021, 11, 1), 30}, {QDate(2022, 11, 1), 31}, {QDate(2023, 8, 31), 33},
        {QDate(2024, 8, 31), 34}, {QDate(2025, 8, 31), 35}, {QDate(2026, 8, 31), 36},
    };
    return requirements;
}

std::optional<Requirement> requiredOn(QDate day) {
    std::optional<Requirement> inForce;
    for (const Requirement &requirement : table()) {
        if (requirement.from <= day)
            inForce = requirement;
    }
    return inForce;
}

} // namespace PlayTargetSdk
