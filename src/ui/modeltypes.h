#pragma once

#include "accesscheckcontroller.h"
#include "accountcontroller.h"
#include "appmodel.h"
#include "buildlistmodel.h"
#include "intakecontroller.h"
#include "packagelistmodel.h"
#include "sendcontroller.h"
#include "updatecontroller.h"

#include <QtQml/qqml.h>

// The model's classes as types of the window's QML module: the views declare typed properties
// (`required property AppModel appModel`) and qmllint checks what they read. The model library
// knows nothing of QML modules, so the registration lives here.
struct AppModelForeign {
    Q_GADGET
    QML_FOREIGN(AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_UNCREATABLE("Le modèle est créé une seule fois par l'application.")
};

struct BuildListModelForeign {
    Q_GADGET
    QML_FOREIGN(BuildListModel)
    QML_NAMED_ELEMENT(BuildListModel)
    QML_UNCREATABLE("La liste appartient au modèle.")
};

struct FilteredBuildListForeign {
    Q_GADGET
    QML_FOREIGN(FilteredBuildList)
    QML_NAMED_ELEMENT(FilteredBuildList)
    QML_UNCREATABLE("La liste filtrée appartient au modèle.")
};

struct PreflightControllerForeign {
    Q_GADGET
    QML_FOREIGN(PreflightController)
    QML_NAMED_ELEMENT(PreflightController)
    QML_UNCREATABLE("Le contrôle avant envoi appartient au modèle.")
};

struct PackageListModelForeign {
    Q_GADGET
    QML_FOREIGN(PackageListModel)
    QML_NAMED_ELEMENT(PackageListModel)
    QML_UNCREATABLE("La liste des apps appartient au modèle.")
};

struct AccountControllerForeign {
    Q_GADGET
    QML_FOREIGN(AccountController)
    QML_NAMED_ELEMENT(AccountController)
    QML_UNCREATABLE("Le compte appartient au modèle.")
};

struct SendControllerForeign {
    Q_GADGET
    QML_FOREIGN(SendController)
    QML_NAMED_ELEMENT(SendController)
    QML_UNCREATABLE("L'envoi appartient au modèle.")
};

struct UpdateControllerForeign {
    Q_GADGET
    QML_FOREIGN(UpdateController)
    QML_NAMED_ELEMENT(UpdateController)
    QML_UNCREATABLE("La mise à jour appartient au modèle.")
};

struct IntakeControllerForeign {
    Q_GADGET
    QML_FOREIGN(IntakeController)
    QML_NAMED_ELEMENT(IntakeController)
    QML_UNCREATABLE("L'accueil des fichiers appartient au modèle.")
};

struct ShareControllerForeign {
    Q_GADGET
    QML_FOREIGN(ShareController)
    QML_NAMED_ELEMENT(ShareController)
    QML_UNCREATABLE("Le partage interne appartient au modèle.")
};

struct TracksControllerForeign {
    Q_GADGET
    QML_FOREIGN(TracksController)
    QML_NAMED_ELEMENT(TracksController)
    QML_UNCREATABLE("Le panneau des canaux appartient au modèle.")
};

struct AccessCheckControllerForeign {
    Q_GADGET
    QML_FOREIGN(AccessCheckController)
    QML_NAMED_ELEMENT(AccessCheckController)
    QML_UNCREATABLE("La vérification de l'accès appartient au modèle.")
};
