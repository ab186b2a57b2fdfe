#pragma once

// The usage texts of vantrove-cli, shared by the front and the Qt programs it hands over to.
namespace Usage {

inline constexpr char whole[] =
    "Usage : vantrove-cli inspect [--details] FICHIER...\n"
    "        vantrove-cli send FICHIER.aab --track CANAL "
    "[--notes TEXTE] [--rollout POURCENTAGE] [--service-account CLÉ.json]\n"
    "        vantrove-cli tracks PAQUET [--service-account CLÉ.json]\n"
    "        vantrove-cli promote PAQUET CODE --to CANAL [--rollout "
    "POURCENTAGE] [--notes TEXTE] [--priority N]\n"
    "        vantrove-cli rollout PAQUET --track CANAL (--to POURCENTAGE "
    "| --halt | --resume | --complete)\n"
    "        vantrove-cli history\n"
    "        vantrove-cli check-update\n"
    "        vantrove-cli desktop install|uninstall\n"
    "        vantrove-cli exchange CHEMIN CHEMIN\n"
    "        vantrove-cli --version\n";

inline constexpr char inspect[] = "Usage : vantrove-cli inspect [--details] FICHIER...\n";

} // namespace Usage
