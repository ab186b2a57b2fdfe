<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>CommandLine</name>
    <message>
        <source>L&apos;option --%1 est donnée deux fois.</source>
        <translation>The option --%1 is given twice.</translation>
    </message>
    <message>
        <source>Argument en trop&#xa0;: «&#xa0;%1&#xa0;».</source>
        <translation>One argument too many: “%1”.</translation>
    </message>
    <message>
        <source>Option inconnue&#xa0;: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>L&apos;option --%1 ne prend pas de valeur.</source>
        <translation>The option --%1 takes no value.</translation>
    </message>
    <message>
        <source>L&apos;option --%1 attend une valeur.</source>
        <translation>The option --%1 needs a value.</translation>
    </message>
    <message>
        <source>Ligne de commande refusée&#xa0;: %1</source>
        <translation>Command line refused: %1</translation>
    </message>
</context>
<context>
    <name>DesktopCommand</name>
    <message>
        <source>Le bundle «&#xa0;%1&#xa0;» est incomplet (share/%2 illisible)&#xa0;: réinstalle Vantrove à partir de son archive.</source>
        <translation>The bundle “%1” is incomplete (share/%2 unreadable): reinstall Vantrove from its archive.</translation>
    </message>
    <message>
        <source>Le chemin du bundle contient «&#xa0;%&#xa0;», que les menus de GNOME ne savent pas lancer&#xa0;: déplace Vantrove.app dans un dossier sans ce caractère puis relance.</source>
        <translation>The bundle&apos;s path contains “%”, which GNOME&apos;s menus cannot start: move Vantrove.app to a folder without this character, then run this again.</translation>
    </message>
    <message>
        <source>Le chemin du bundle contient un caractère qu&apos;une entrée de bureau ne peut pas contenir (retour à la ligne, caractère de contrôle ou nom hors UTF-8)&#xa0;: déplace Vantrove.app dans un dossier au nom simple puis relance.</source>
        <translation>The bundle&apos;s path contains a character a desktop entry cannot hold (a line break, a control character or a name that is not UTF-8): move Vantrove.app to a folder with a simple name, then run this again.</translation>
    </message>
    <message>
        <source>Attention&#xa0;: %1 a échoué&#x202f;; relance «&#xa0;%1 %2&#xa0;» pour que le bureau voie le changement.
</source>
        <translation>Warning: %1 failed; run “%1 %2” again so that the desktop sees the change.
</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire «&#xa0;%1&#xa0;» (%2)&#xa0;: rien n&apos;a été installé. Vérifie les droits du dossier %3.</source>
        <translation>Cannot write “%1” (%2): nothing was installed. Check the permissions of the folder %3.</translation>
    </message>
    <message>
        <source>Rien à faire&#xa0;: le paquet de Vantrove a déjà installé l&apos;entrée du menu des applications, l&apos;icône et le type de fichier .aab pour tout le système.
</source>
        <translation>Nothing to do: Vantrove&apos;s package already installed the applications menu entry, the icon and the .aab file type for the whole system.
</translation>
    </message>
    <message>
        <source>vantrove-cli desktop install s&apos;utilise depuis un Vantrove.app installé (par exemple ~/Applications/Vantrove.app/bin/vantrove-cli desktop install)&#x202f;; ce programme tourne depuis «&#xa0;%1&#xa0;», qui n&apos;est pas le dossier bin d&apos;un bundle .app.</source>
        <translation>vantrove-cli desktop install is run from an installed Vantrove.app (for example ~/Applications/Vantrove.app/bin/vantrove-cli desktop install); this program runs from “%1”, which is not the bin folder of a .app bundle.</translation>
    </message>
    <message>
        <source>Le bundle «&#xa0;%1&#xa0;» est incomplet (bin/vantrove manquant)&#xa0;: réinstalle Vantrove à partir de son archive.</source>
        <translation>The bundle “%1” is incomplete (bin/vantrove missing): reinstall Vantrove from its archive.</translation>
    </message>
    <message>
        <source>Installé&#xa0;: %1/%2
</source>
        <translation>Installed: %1/%2
</translation>
    </message>
    <message>
        <source>Vantrove figure dans le menu des applications et ouvre les fichiers .aab (%1/bin/vantrove).
</source>
        <translation>Vantrove is in the applications menu and opens .aab files (%1/bin/vantrove).
</translation>
    </message>
    <message>
        <source>Impossible de supprimer «&#xa0;%1&#xa0;» (%2)&#xa0;: rien n&apos;a été désinstallé. Vérifie les droits du dossier puis relance.</source>
        <translation>Cannot remove “%1” (%2): nothing was uninstalled. Check the folder&apos;s permissions, then run this again.</translation>
    </message>
    <message>
        <source>Rien à désinstaller dans %1.
</source>
        <translation>Nothing to uninstall in %1.
</translation>
    </message>
    <message>
        <source>Supprimé&#xa0;: %1
</source>
        <translation>Removed: %1
</translation>
    </message>
    <message>
        <source>L&apos;action manque&#xa0;: install ou uninstall.</source>
        <translation>The action is missing: install or uninstall.</translation>
    </message>
    <message>
        <source>Action inconnue&#xa0;: «&#xa0;%1&#xa0;» (install ou uninstall).</source>
        <translation>Unknown action: “%1” (install or uninstall).</translation>
    </message>
</context>
<context>
    <name>DoctorCommand</name>
    <message>
        <source> (Google&#xa0;: «&#xa0;%1&#xa0;»)</source>
        <translation> (Google: “%1”)</translation>
    </message>
    <message>
        <source>L&apos;option --service-account attend le chemin d&apos;une clé JSON.</source>
        <translation>The --service-account option expects the path of a JSON key.</translation>
    </message>
</context>
<context>
    <name>ExchangeCommand</name>
    <message>
        <source>Les deux chemins à échanger sont attendus.</source>
        <translation>The two paths to swap are expected.</translation>
    </message>
    <message>
        <source>Échange non pris en charge par le système de fichiers&#xa0;: %1</source>
        <translation>The file system does not support swapping: %1</translation>
    </message>
    <message>
        <source>Échange impossible&#xa0;: %1</source>
        <translation>Could not swap: %1</translation>
    </message>
</context>
<context>
    <name>NotesFiles</name>
    <message>
        <source>le fichier de notes %1 n&apos;existe pas.</source>
        <translation>the notes file %1 does not exist.</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas un fichier de notes.</source>
        <translation>%1 is not a notes file.</translation>
    </message>
    <message>
        <source>le fichier de notes %1 ne peut pas être lu&#xa0;: vérifie ses droits.</source>
        <translation>the notes file %1 cannot be read: check its permissions.</translation>
    </message>
    <message>
        <source>le fichier de notes %1 dépasse %2 Kio&#xa0;: ce ne sont pas des notes de version.</source>
        <translation>the notes file %1 is over %2 KiB: these are not release notes.</translation>
    </message>
    <message>
        <source>le fichier de notes %1 n&apos;est pas en UTF-8&#xa0;: enregistre-le en UTF-8.</source>
        <translation>the notes file %1 is not UTF-8: save it as UTF-8.</translation>
    </message>
    <message>
        <source>%1&#xa0;: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>--notes-file attend LANGUE=FICHIER (par exemple en-US=notes-en.txt), pas «&#xa0;%1&#xa0;».</source>
        <translation>--notes-file expects LANGUAGE=FILE (for example en-US=notes-en.txt), not “%1”.</translation>
    </message>
    <message>
        <source>--notes-dir&#xa0;: %1 n&apos;est pas un dossier.</source>
        <translation>--notes-dir: %1 is not a folder.</translation>
    </message>
    <message>
        <source>--notes-dir&#xa0;: le dossier %1 ne peut pas être lu.</source>
        <translation>--notes-dir: the folder %1 cannot be read.</translation>
    </message>
    <message>
        <source>--notes-dir&#xa0;: %1</source>
        <translation>--notes-dir: %1</translation>
    </message>
</context>
<context>
    <name>SendCommand</name>
    <message>
        <source>Un seul fichier par envoi.</source>
        <translation>One file per send.</translation>
    </message>
    <message>
        <source>Le fichier .aab à envoyer manque.</source>
        <translation>The .aab file to send is missing.</translation>
    </message>
    <message>
        <source>Le canal manque (--track).</source>
        <translation>The track is missing (--track).</translation>
    </message>
    <message>
        <source>Canal invalide&#xa0;: «&#xa0;%1&#xa0;» (internal, alpha, beta, production ou le nom d&apos;un canal de l&apos;application).</source>
        <translation>Invalid track: “%1” (internal, alpha, beta, production or the name of one of the app&apos;s tracks).</translation>
    </message>
    <message>
        <source>--notes&#xa0;: %1</source>
        <translation>--notes: %1</translation>
    </message>
    <message>
        <source>--notes-file&#xa0;: %1</source>
        <translation>--notes-file: %1</translation>
    </message>
    <message>
        <source>L&apos;option --notes-dir attend le chemin d&apos;un dossier.</source>
        <translation>The --notes-dir option expects the path of a folder.</translation>
    </message>
    <message>
        <source>--name&#xa0;: le nom de la version est vide.</source>
        <translation>--name: the release name is empty.</translation>
    </message>
    <message>
        <source>--name&#xa0;: %1</source>
        <translation>--name: %1</translation>
    </message>
    <message>
        <source>--rollout&#xa0;: %1</source>
        <translation>--rollout: %1</translation>
    </message>
    <message>
        <source>--rollout «&#xa0;%1&#xa0;»&#xa0;: %2</source>
        <translation>--rollout “%1”: %2</translation>
    </message>
    <message>
        <source>--priority «&#xa0;%1&#xa0;»&#xa0;: %2</source>
        <translation>--priority “%1”: %2</translation>
    </message>
    <message>
        <source>L&apos;option --service-account attend le chemin d&apos;une clé JSON.</source>
        <translation>The --service-account option expects the path of a JSON key.</translation>
    </message>
    <message>
        <source>Ce fichier n&apos;est pas un .aab</source>
        <translation>This file is not an .aab</translation>
    </message>
    <message>
        <source>Préparation…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>Avertissement&#xa0;: %1</source>
        <translation>Warning: %1</translation>
    </message>
    <message>
        <source>Vantrove est ouvert sur cet historique&#xa0;: la ligne de cet envoi sera remise à sa fenêtre à la fin.</source>
        <translation>Vantrove is open on this history: this send&apos;s row will be handed to its window at the end.</translation>
    </message>
    <message>
        <source>La fenêtre de Vantrove n&apos;a pas répondu&#xa0;: la ligne de cet envoi est dans l&apos;historique, elle la montrera en le relisant (le résultat ci-dessous reste valable).</source>
        <translation>Vantrove&apos;s window did not answer: this send&apos;s row is in the history, the window will show it when it reads the history again (the result below stands).</translation>
    </message>
    <message>
        <source>Échec&#xa0;: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>Envoyé.</source>
        <translation>Sent.</translation>
    </message>
</context>
<context>
    <name>ShareCommand</name>
    <message>
        <source>Un seul fichier par partage.</source>
        <translation>One file per share.</translation>
    </message>
    <message>
        <source>Le fichier .aab à partager manque.</source>
        <translation>The .aab file to share is missing.</translation>
    </message>
    <message>
        <source>L&apos;option --service-account attend le chemin d&apos;une clé JSON.</source>
        <translation>The --service-account option expects the path of a JSON key.</translation>
    </message>
    <message>
        <source>Ce fichier n&apos;est pas un .aab</source>
        <translation>This file is not an .aab</translation>
    </message>
    <message>
        <source>Préparation…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>La fenêtre de Vantrove n&apos;a pas répondu&#xa0;: la ligne de ce partage est dans l&apos;historique, elle la montrera en le relisant (le lien ci-dessous reste valable).</source>
        <translation>Vantrove&apos;s window did not answer: this share&apos;s row is in the history, the window will show it when it reads the history again (the link below stands).</translation>
    </message>
    <message>
        <source>Partagé&#xa0;: le lien installe ce bundle sur les appareils des testeurs de l&apos;application.</source>
        <translation>Shared: the link installs this bundle on the devices of the app&apos;s testers.</translation>
    </message>
    <message>
        <source>Certificat de signature (SHA-256)&#xa0;: %1</source>
        <translation>Signing certificate (SHA-256): %1</translation>
    </message>
    <message>
        <source>Échec&#xa0;: %1</source>
        <translation>Failed: %1</translation>
    </message>
</context>
<context>
    <name>TrackChoice</name>
    <message>
        <source>Canal inconnu de Google Play pour cette application&#xa0;: «&#xa0;%1&#xa0;». Ses canaux&#xa0;: %2.</source>
        <translation>Google Play has no track “%1” for this app. Its tracks: %2.</translation>
    </message>
</context>
<context>
    <name>TracksCommand</name>
    <message>
        <source>Préparation…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>Lecture des canaux…</source>
        <translation>Reading the tracks…</translation>
    </message>
    <message>
        <source>La fenêtre de Vantrove n&apos;a pas répondu&#xa0;: ce changement est dans l&apos;historique, elle le montrera en le relisant (le résultat ci-dessous reste valable).</source>
        <translation>Vantrove&apos;s window did not answer: this change is in the history, the window will show it when it reads the history again (the result below stands).</translation>
    </message>
    <message>
        <source>Échec&#xa0;: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>Fait.</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>--to&#xa0;: %1</source>
        <translation>--to: %1</translation>
    </message>
    <message>
        <source>Le canal est vide.</source>
        <translation>The track is empty.</translation>
    </message>
    <message>
        <source>L&apos;option --service-account attend le chemin d&apos;une clé JSON.</source>
        <translation>The --service-account option expects the path of a JSON key.</translation>
    </message>
    <message>
        <source>Un paquet, et un seul.</source>
        <translation>One package, and only one.</translation>
    </message>
    <message>
        <source>Le paquet et le code de version à promouvoir sont attendus.</source>
        <translation>The package and the version code to promote are expected.</translation>
    </message>
    <message>
        <source>Code de version invalide&#xa0;: «&#xa0;%1&#xa0;».</source>
        <translation>Invalid version code: “%1”.</translation>
    </message>
    <message>
        <source>Le canal de destination manque (--to).</source>
        <translation>The destination track is missing (--to).</translation>
    </message>
    <message>
        <source>--rollout&#xa0;: %1</source>
        <translation>--rollout: %1</translation>
    </message>
    <message>
        <source>--rollout «&#xa0;%1&#xa0;»&#xa0;: %2</source>
        <translation>--rollout “%1”: %2</translation>
    </message>
    <message>
        <source>--priority «&#xa0;%1&#xa0;»&#xa0;: %2</source>
        <translation>--priority “%1”: %2</translation>
    </message>
    <message>
        <source>--notes&#xa0;: %1</source>
        <translation>--notes: %1</translation>
    </message>
    <message>
        <source>--name&#xa0;: le nom de la version est vide.</source>
        <translation>--name: the release name is empty.</translation>
    </message>
    <message>
        <source>--name&#xa0;: %1</source>
        <translation>--name: %1</translation>
    </message>
    <message>
        <source>Le canal manque (--track).</source>
        <translation>The track is missing (--track).</translation>
    </message>
    <message>
        <source>--track&#xa0;: %1</source>
        <translation>--track: %1</translation>
    </message>
    <message>
        <source>Une seule action&#xa0;: --to, --halt, --resume ou --complete.</source>
        <translation>One action only: --to, --halt, --resume or --complete.</translation>
    </message>
    <message>
        <source>--to «&#xa0;%1&#xa0;»&#xa0;: %2</source>
        <translation>--to “%1”: %2</translation>
    </message>
</context>
</TS>
