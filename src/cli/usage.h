#pragma once

#include <cstddef>
#include <span>
#include <string>

// The usage of vantrove-cli, every text of it in this one table: the front and the two Qt
// programs print from it (the usage after an error, `COMMAND --help`, the general usage), the Qt
// programs read their command lines by the options it lists (commandline.h), and a manual page
// can be made from it. Without Qt: the front is linked without it.
namespace Usage {

// An option, written `--NAME VALUE` when it takes a value, `--NAME` when it is a flag.
struct Option {
    const char *name;
    // The value's placeholder in the usage, or nullptr for a flag.
    const char *value;
    const char *text;
    // Whether the option may be given more than once (each value kept).
    bool repeatable = false;
};

struct Command {
    const char *name;
    // What follows `vantrove-cli ` in the usage; a line feed continues it on a line of its own,
    // set under the first argument.
    const char *synopsis;
    // What the command does, lines of at most 96 characters.
    const char *summary;
    std::span<const Option> options;
    // The exit statuses.
    const char *statuses;
};

// Accepted by every command, and listed in each one's help.
inline constexpr Option helpOption{"help", nullptr, "affiche cette aide et s'arrête"};

inline constexpr Option inspectOptions[] = {
    {"details", nullptr,
     "ajoute les niveaux d'API, les permissions, les ABI, les modules, la taille et la "
     "signature (avant les fichiers)"},
};

inline constexpr Option serviceAccount{
    "service-account", "CLÉ.json",
    "se connecte avec la clé d'un compte de service (sinon, avec le compte de la fenêtre)"};

inline constexpr Option sendOptions[] = {
    {"track", "CANAL",
     "le canal : internal, alpha, beta, production ou tout canal que Google Play a pour "
     "l'application (un canal de test fermé, wear:production…)"},
    {"notes", "TEXTE",
     "les notes de version dans la langue par défaut de l'application (500 caractères au plus)"},
    {"notes-file", "LANGUE=FICHIER",
     "les notes d'une langue de fiche (en-US=notes.txt, UTF-8) ; se répète", true},
    {"notes-dir", "DOSSIER",
     "les notes de chaque langue : DOSSIER/LANGUE/changelogs/CODE.txt ou default.txt (fastlane), "
     "DOSSIER/LANGUE/CANAL.txt ou default.txt (plugin Gradle)"},
    {"name", "NOM", "le nom de la version (50 caractères au plus ; sinon, son nom de version)"},
    {"rollout", "POURCENTAGE", "la part des utilisateurs d'un déploiement progressif (production)"},
    {"priority", "0-5", "la priorité de mise à jour dans l'application"},
    {"validate-only", nullptr,
     "vérifie l'envoi sans publier : tout sauf la validation, Google Play contrôle la "
     "révision, qui est ensuite supprimée"},
    serviceAccount,
};

inline constexpr Option tracksOptions[] = {serviceAccount};

inline constexpr Option promoteOptions[] = {
    {"to", "CANAL", "le canal où mettre la version"},
    {"rollout", "POURCENTAGE", "la part des utilisateurs d'un déploiement progressif (production)"},
    {"notes", "TEXTE", "les notes de version (sinon, celles qu'elle avait)"},
    {"name", "NOM", "le nom de la version (sinon, celui qu'elle avait)"},
    {"priority", "0-5", "la priorité de mise à jour dans l'application"},
    serviceAccount,
};

inline constexpr Option rolloutOptions[] = {
    {"track", "CANAL", "le canal du déploiement progressif"},
    {"to", "POURCENTAGE", "l'étend à une plus grande part des utilisateurs (100 le termine)"},
    {"halt", nullptr, "l'arrête"},
    {"resume", nullptr, "le reprend"},
    {"complete", nullptr, "le termine : la version va à tous les utilisateurs"},
    serviceAccount,
};

inline constexpr Option doctorOptions[] = {
    {"json", nullptr, "écrit une ligne JSON par étape (step, ok, message) au lieu du texte"},
    serviceAccount,
};

inline constexpr Option shareOptions[] = {
    serviceAccount,
    {"json", nullptr,
     "écrit le résultat en une ligne JSON (status, downloadUrl, certificateFingerprint, sha256) "
     "au lieu du lien seul"},
};

inline constexpr Command commands[] = {
    {"inspect", "inspect [--details] FICHIER...",
     "Lit le manifeste de chaque bundle et écrit une ligne JSON par fichier : applicationId,\n"
     "versionCode et versionName, ou error.",
     inspectOptions, "0 si chaque fichier a été lu, 1 si l'un a échoué, 2 pour une erreur d'usage"},
    {"send",
     "send FICHIER.aab --track CANAL\n"
     "[--notes TEXTE] [--notes-file LANGUE=FICHIER]... [--notes-dir DOSSIER]\n"
     "[--name NOM] [--rollout POURCENTAGE] [--priority 0-5] [--validate-only]\n"
     "[--service-account CLÉ.json]",
     "Envoie un bundle sur un canal de Google Play comme « Envoyer » dans la fenêtre. La\n"
     "progression va sur la sortie d'erreur, le résultat en une ligne JSON sur la sortie standard.",
     sendOptions,
     "0 envoyé (ou vérifié avec --validate-only), 1 échec, 2 erreur d'usage (rien n'est envoyé ;\n"
     "un canal que Google Play n'a pas est dit après une lecture des canaux)"},
    {"share", "share FICHIER.aab [--service-account CLÉ.json] [--json]",
     "Partage un bundle en partage interne d'applications comme « Lien de partage interne… »\n"
     "dans la fenêtre : Google Play répond un lien qui l'installe sur les appareils des testeurs,\n"
     "sans canal ni révision, quel que soit son code de version, débogable ou non. La progression\n"
     "va sur la sortie d'erreur, le lien sur la sortie standard.",
     shareOptions, "0 partagé, 1 échec, 2 erreur d'usage (rien n'est lu ni envoyé)"},
    {"tracks", "tracks PAQUET [--service-account CLÉ.json]",
     "Écrit ce que sert chaque canal de l'application sur Google Play, une ligne JSON par canal,\n"
     "sans rien changer.",
     tracksOptions, "0 lu, 1 échec, 2 erreur d'usage"},
    {"promote",
     "promote PAQUET CODE_DE_VERSION --to CANAL [--rollout POURCENTAGE]\n"
     "[--notes TEXTE] [--name NOM] [--priority 0-5]\n"
     "[--service-account CLÉ.json]",
     "Met sur un autre canal une version que Google Play a déjà, sans rien envoyer d'autre.",
     promoteOptions, "0 fait, 1 échec, 2 erreur d'usage (rien n'est lu ni envoyé)"},
    {"rollout",
     "rollout PAQUET --track CANAL\n"
     "(--to POURCENTAGE | --halt | --resume | --complete)\n"
     "[--service-account CLÉ.json]",
     "Étend, arrête, reprend ou termine le déploiement progressif d'un canal.", rolloutOptions,
     "0 fait, 1 échec, 2 erreur d'usage (rien n'est lu ni envoyé)"},
    {"doctor", "doctor [PAQUET] [--service-account CLÉ.json] [--json]",
     "Vérifie dans l'ordre le trousseau, le client OAuth (ou la clé), le jeton, l'accès à l'API sur\n"
     "l'application (ou sur celles de l'historique, trois au plus : une modification ouverte puis\n"
     "supprimée, rien ne change sur Google Play), le proxy et les autorités, et dit quoi faire.",
     doctorOptions, "0 si toutes les étapes passent, 1 sinon, 2 erreur d'usage"},
    {"history", "history",
     "Écrit l'historique avec lequel l'application démarrerait, une ligne JSON par ligne, sans\n"
     "rien changer.",
     {}, "0 lu, 1 échec, 2 erreur d'usage"},
    {"check-update", "check-update",
     "Lit le flux des mises à jour et écrit en une ligne JSON la version offerte et si elle est\n"
     "plus récente que celle-ci.",
     {}, "0 lu, 1 échec, 2 erreur d'usage"},
    {"desktop", "desktop install|uninstall",
     "install ajoute au dossier de données de l'utilisateur l'entrée de menu, l'icône et le type\n"
     "de fichier .aab de ce Vantrove.app ; uninstall les retire.",
     {}, "0 fait, 1 échec, 2 erreur d'usage"},
    {"exchange", "exchange CHEMIN CHEMIN",
     "Échange deux dossiers en une seule étape (la mise à jour de Vantrove s'en sert).", {},
     "0 fait, 1 refusé, 2 erreur d'usage, 3 si le système de fichiers ne sait pas échanger"},
};

// The command of this name, or nullptr.
[[nodiscard]] const Command *find(const char *name);

// "Usage : vantrove-cli …" for the command, its continuation lines aligned: printed on standard
// error after a usage error.
[[nodiscard]] std::string synopsis(const Command &command);

// The command's help (`vantrove-cli COMMAND --help`): its synopsis, what it does, its options
// and its exit statuses.
[[nodiscard]] std::string help(const Command &command);

// Every command with every option, `--version` and `COMMAND --help`.
[[nodiscard]] std::string whole();

// The first line of the usage error of a command line whose command is unknown, and of an
// inspect without files: the front and vantrove-cli-local both answer them.
[[nodiscard]] std::string unknownCommand(const char *name);
inline constexpr char noFileToInspect[] = "Le fichier à lire manque.\n";

// Whether the argument asks for help.
[[nodiscard]] bool isHelp(const char *argument);

} // namespace Usage
