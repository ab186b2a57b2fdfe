#pragma once

#include "bilingual.h"

#include <cstddef>
#include <span>
#include <string>

// The usage of vantrove-cli, every text of it in this one table: the front and the two Qt
// programs print from it (the usage after an error, `COMMAND --help`, the general usage), the Qt
// programs read their command lines by the options it lists (commandline.h), and a manual page
// can be made from it. Without Qt: the front is linked without it.
namespace Usage {

// An option, written `--NAME VALUE` when it takes a value, `--NAME` when it is a flag. Its texts
// are in both languages of the interface (bilingual.h), chosen the same way in all three programs.
struct Option {
    const char *name;
    // The value's placeholder in the usage, or empty for a flag.
    Bilingual value;
    Bilingual text;
    // Whether the option may be given more than once (each value kept).
    bool repeatable = false;
};

struct Command {
    const char *name;
    // What follows `vantrove-cli ` in the usage; a line feed continues it on a line of its own,
    // set under the first argument.
    Bilingual synopsis;
    // What the command does, lines of at most 96 characters.
    Bilingual summary;
    std::span<const Option> options;
    // The exit statuses.
    Bilingual statuses;
};

// Accepted by every command, and listed in each one's help.
inline constexpr Option helpOption{
    "help", {}, Bilingual{"affiche cette aide et s'arrête", "shows this help and stops"}};

inline constexpr Option inspectOptions[] = {
    {"details", {},
     Bilingual{"ajoute les niveaux d'API, les permissions, les ABI, les modules, la taille et la "
               "signature (avant les fichiers)",
               "adds the API levels, permissions, ABIs, modules, size and signature (before the "
               "files)"}},
};

inline constexpr Option serviceAccount{
    "service-account", Bilingual{"CLÉ.json", "KEY.json"},
    Bilingual{"se connecte avec la clé d'un compte de service (sinon, avec le compte de la fenêtre)",
              "signs in with a service account's key (otherwise, with the window's account)"}};

inline constexpr Bilingual trackValue{"CANAL", "TRACK"};
inline constexpr Bilingual percentValue{"POURCENTAGE", "PERCENT"};
inline constexpr Bilingual textValue{"TEXTE", "TEXT"};
inline constexpr Bilingual nameValue{"NOM", "NAME"};
inline constexpr Bilingual rolloutText{
    "la part des utilisateurs d'un déploiement progressif (production)",
    "the share of users of a staged rollout (production)"};
inline constexpr Bilingual priorityText{"la priorité de mise à jour dans l'application",
                                        "the in-app update priority"};

inline constexpr Option sendOptions[] = {
    {"track", trackValue,
     Bilingual{"le canal : internal, alpha, beta, production ou tout canal que Google Play a pour "
               "l'application (un canal de test fermé, wear:production…)",
               "the track: internal, alpha, beta, production or any track Google Play has for the "
               "app (a closed testing track, wear:production…)"}},
    {"notes", textValue,
     Bilingual{"les notes de version dans la langue par défaut de l'application (500 caractères "
               "au plus)",
               "the release notes in the app's default language (500 characters at most)"}},
    {"notes-file", Bilingual{"LANGUE=FICHIER", "LANGUAGE=FILE"},
     Bilingual{"les notes d'une langue de fiche (en-US=notes.txt, UTF-8) ; se répète",
               "the notes of one listing language (en-US=notes.txt, UTF-8); may be repeated"},
     true},
    {"notes-dir", Bilingual{"DOSSIER", "FOLDER"},
     Bilingual{"les notes de chaque langue : DOSSIER/LANGUE/changelogs/CODE.txt ou default.txt "
               "(fastlane), DOSSIER/LANGUE/CANAL.txt ou default.txt (plugin Gradle)",
               "the notes of each language: FOLDER/LANGUAGE/changelogs/CODE.txt or default.txt "
               "(fastlane), FOLDER/LANGUAGE/TRACK.txt or default.txt (Gradle plugin)"}},
    {"name", nameValue,
     Bilingual{"le nom de la version (50 caractères au plus ; sinon, son nom de version)",
               "the release's name (50 characters at most; otherwise, its version name)"}},
    {"rollout", percentValue, rolloutText},
    {"priority", Bilingual{"0-5", "0-5"}, priorityText},
    {"validate-only", {},
     Bilingual{"vérifie l'envoi sans publier : tout sauf la validation, Google Play contrôle la "
               "révision, qui est ensuite supprimée",
               "checks the send without publishing: everything but the commit, Google Play checks "
               "the edit, which is then deleted"}},
    serviceAccount,
};

inline constexpr Option tracksOptions[] = {serviceAccount};

inline constexpr Option promoteOptions[] = {
    {"to", trackValue, Bilingual{"le canal où mettre la version", "the track to put the release on"}},
    {"rollout", percentValue, rolloutText},
    {"notes", textValue,
     Bilingual{"les notes de version (sinon, celles qu'elle avait)",
               "the release notes (otherwise, the ones it had)"}},
    {"name", nameValue,
     Bilingual{"le nom de la version (sinon, celui qu'elle avait)",
               "the release's name (otherwise, the one it had)"}},
    {"priority", Bilingual{"0-5", "0-5"}, priorityText},
    serviceAccount,
};

inline constexpr Option rolloutOptions[] = {
    {"track", trackValue, Bilingual{"le canal du déploiement progressif", "the staged rollout's track"}},
    {"to", percentValue,
     Bilingual{"l'étend à une plus grande part des utilisateurs (100 le termine)",
               "widens it to a larger share of users (100 completes it)"}},
    {"halt", {}, Bilingual{"l'arrête", "halts it"}},
    {"resume", {}, Bilingual{"le reprend", "resumes it"}},
    {"complete", {},
     Bilingual{"le termine : la version va à tous les utilisateurs",
               "completes it: the release goes to every user"}},
    serviceAccount,
};

inline constexpr Option doctorOptions[] = {
    {"json", {},
     Bilingual{"écrit une ligne JSON par étape (step, ok, message) au lieu du texte",
               "writes one JSON line per step (step, ok, message) instead of the text"}},
    serviceAccount,
};

inline constexpr Option shareOptions[] = {
    serviceAccount,
    {"json", {},
     Bilingual{"écrit le résultat en une ligne JSON (status, downloadUrl, certificateFingerprint, "
               "sha256) au lieu du lien seul",
               "writes the result as one JSON line (status, downloadUrl, certificateFingerprint, "
               "sha256) instead of the link alone"}},
};

inline constexpr Bilingual movedStatuses{
    "0 fait, 1 échec, 2 erreur d'usage (rien n'est lu ni envoyé)",
    "0 done, 1 failure, 2 usage error (nothing is read or sent)"};
inline constexpr Bilingual readStatuses{"0 lu, 1 échec, 2 erreur d'usage",
                                        "0 read, 1 failure, 2 usage error"};
inline constexpr Bilingual doneStatuses{"0 fait, 1 échec, 2 erreur d'usage",
                                        "0 done, 1 failure, 2 usage error"};

inline constexpr Command commands[] = {
    {"inspect", Bilingual{"inspect [--details] FICHIER...", "inspect [--details] FILE..."},
     Bilingual{"Lit le manifeste de chaque bundle et écrit une ligne JSON par fichier : "
               "applicationId,\nversionCode et versionName, ou error.",
               "Reads each bundle's manifest and writes one JSON line per file: applicationId,\n"
               "versionCode and versionName, or error."},
     inspectOptions,
     Bilingual{"0 si chaque fichier a été lu, 1 si l'un a échoué, 2 pour une erreur d'usage",
               "0 if every file was read, 1 if one failed, 2 for a usage error"}},
    {"send",
     Bilingual{"send FICHIER.aab --track CANAL\n"
               "[--notes TEXTE] [--notes-file LANGUE=FICHIER]... [--notes-dir DOSSIER]\n"
               "[--name NOM] [--rollout POURCENTAGE] [--priority 0-5] [--validate-only]\n"
               "[--service-account CLÉ.json]",
               "send FILE.aab --track TRACK\n"
               "[--notes TEXT] [--notes-file LANGUAGE=FILE]... [--notes-dir FOLDER]\n"
               "[--name NAME] [--rollout PERCENT] [--priority 0-5] [--validate-only]\n"
               "[--service-account KEY.json]"},
     Bilingual{"Envoie un bundle sur un canal de Google Play comme « Envoyer » dans la fenêtre. "
               "La\nprogression va sur la sortie d'erreur, le résultat en une ligne JSON sur la "
               "sortie standard.",
               "Sends a bundle to a Google Play track as “Send” does in the window. The progress\n"
               "goes to standard error, the result as one JSON line to standard output."},
     sendOptions,
     Bilingual{"0 envoyé (ou vérifié avec --validate-only), 1 échec, 2 erreur d'usage (rien n'est "
               "envoyé ;\nun canal que Google Play n'a pas est dit après une lecture des canaux)",
               "0 sent (or checked with --validate-only), 1 failure, 2 usage error (nothing is "
               "sent;\na track Google Play does not have is told after a reading of the tracks)"}},
    {"share",
     Bilingual{"share FICHIER.aab [--service-account CLÉ.json] [--json]",
               "share FILE.aab [--service-account KEY.json] [--json]"},
     Bilingual{"Partage un bundle en partage interne d'applications comme « Lien de partage "
               "interne… »\ndans la fenêtre : Google Play répond un lien qui l'installe sur les "
               "appareils des testeurs,\nsans canal ni révision, quel que soit son code de "
               "version, débogable ou non. La progression\nva sur la sortie d'erreur, le lien sur "
               "la sortie standard.",
               "Shares a bundle through internal app sharing as “Internal sharing link…” does in\n"
               "the window: Google Play answers with a link that installs it on the testers'\n"
               "devices, with no track or edit, whatever its version code, debuggable or not. The\n"
               "progress goes to standard error, the link to standard output."},
     shareOptions,
     Bilingual{"0 partagé, 1 échec, 2 erreur d'usage (rien n'est lu ni envoyé)",
               "0 shared, 1 failure, 2 usage error (nothing is read or sent)"}},
    {"tracks",
     Bilingual{"tracks PAQUET [--service-account CLÉ.json]",
               "tracks PACKAGE [--service-account KEY.json]"},
     Bilingual{"Écrit ce que sert chaque canal de l'application sur Google Play, une ligne JSON "
               "par canal,\nsans rien changer.",
               "Writes what each of the app's tracks serves on Google Play, one JSON line per\n"
               "track, without changing anything."},
     tracksOptions, readStatuses},
    {"promote",
     Bilingual{"promote PAQUET CODE_DE_VERSION --to CANAL [--rollout POURCENTAGE]\n"
               "[--notes TEXTE] [--name NOM] [--priority 0-5]\n"
               "[--service-account CLÉ.json]",
               "promote PACKAGE VERSION_CODE --to TRACK [--rollout PERCENT]\n"
               "[--notes TEXT] [--name NAME] [--priority 0-5]\n"
               "[--service-account KEY.json]"},
     Bilingual{"Met sur un autre canal une version que Google Play a déjà, sans rien envoyer "
               "d'autre.",
               "Puts a release Google Play already has on another track, without sending anything "
               "else."},
     promoteOptions, movedStatuses},
    {"rollout",
     Bilingual{"rollout PAQUET --track CANAL\n"
               "(--to POURCENTAGE | --halt | --resume | --complete)\n"
               "[--service-account CLÉ.json]",
               "rollout PACKAGE --track TRACK\n"
               "(--to PERCENT | --halt | --resume | --complete)\n"
               "[--service-account KEY.json]"},
     Bilingual{"Étend, arrête, reprend ou termine le déploiement progressif d'un canal.",
               "Widens, halts, resumes or completes a track's staged rollout."},
     rolloutOptions, movedStatuses},
    {"doctor",
     Bilingual{"doctor [PAQUET] [--service-account CLÉ.json] [--json]",
               "doctor [PACKAGE] [--service-account KEY.json] [--json]"},
     Bilingual{"Vérifie dans l'ordre le trousseau, le client OAuth (ou la clé), le jeton, l'accès "
               "à l'API sur\nl'application (ou sur celles de l'historique, trois au plus : une "
               "modification ouverte puis\nsupprimée, rien ne change sur Google Play), le proxy et "
               "les autorités, et dit quoi faire.",
               "Checks in order the keyring, the OAuth client (or the key), the token, the API\n"
               "access to the app (or to the history's apps, three at most: an edit opened then\n"
               "deleted, nothing changes on Google Play), the proxy and the authorities, and says\n"
               "what to do."},
     doctorOptions,
     Bilingual{"0 si toutes les étapes passent, 1 sinon, 2 erreur d'usage",
               "0 if every step passes, 1 otherwise, 2 usage error"}},
    {"history", Bilingual{"history", "history"},
     Bilingual{"Écrit l'historique avec lequel l'application démarrerait, une ligne JSON par "
               "ligne, sans\nrien changer.",
               "Writes the history the application would start with, one JSON line per row,\n"
               "without changing anything."},
     {}, readStatuses},
    {"check-update", Bilingual{"check-update", "check-update"},
     Bilingual{"Lit le flux des mises à jour et écrit en une ligne JSON la version offerte et si "
               "elle est\nplus récente que celle-ci.",
               "Reads the update feed and writes as one JSON line the version offered and whether\n"
               "it is newer than this one."},
     {}, readStatuses},
    {"desktop", Bilingual{"desktop install|uninstall", "desktop install|uninstall"},
     Bilingual{"install ajoute au dossier de données de l'utilisateur l'entrée de menu, l'icône "
               "et le type\nde fichier .aab de ce Vantrove.app ; uninstall les retire.",
               "install adds this Vantrove.app's menu entry, icon and .aab file type to the user's\n"
               "data folder; uninstall removes them."},
     {}, doneStatuses},
    {"exchange", Bilingual{"exchange CHEMIN CHEMIN", "exchange PATH PATH"},
     Bilingual{"Échange deux dossiers en une seule étape (la mise à jour de Vantrove s'en sert).",
               "Swaps two folders in one step (Vantrove's update uses it)."},
     {},
     Bilingual{"0 fait, 1 refusé, 2 erreur d'usage, 3 si le système de fichiers ne sait pas "
               "échanger",
               "0 done, 1 refused, 2 usage error, 3 if the file system cannot swap"}},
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
[[nodiscard]] std::string noFileToInspect();

// Whether the argument asks for help.
[[nodiscard]] bool isHelp(const char *argument);

} // namespace Usage
