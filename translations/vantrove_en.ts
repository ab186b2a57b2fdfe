<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>AccessCheck</name>
    <message>
        <source>«&#xa0;%1&#xa0;»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source> (Google&#xa0;: %1)</source>
        <translation> (Google: %1)</translation>
    </message>
    <message>
        <source>celui des variables VANTROVE_GOOGLE_CLIENT_ID et VANTROVE_GOOGLE_CLIENT_SECRET</source>
        <translation>the one from the variables VANTROVE_GOOGLE_CLIENT_ID and VANTROVE_GOOGLE_CLIENT_SECRET</translation>
    </message>
    <message>
        <source>celui importé dans la fenêtre</source>
        <translation>the one imported in the window</translation>
    </message>
    <message>
        <source>celui de Vantrove</source>
        <translation>Vantrove&apos;s own</translation>
    </message>
    <message>
        <source>Google refuse la connexion enregistrée (expirée ou révoquée)&#xa0;: reconnecte-toi à Google dans la fenêtre de Vantrove.</source>
        <translation>Google refuses the saved sign-in (expired or revoked): sign in to Google again in the Vantrove window.</translation>
    </message>
    <message>
        <source>Aucune connexion à Google enregistrée&#xa0;: connecte-toi dans la fenêtre de Vantrove, ou donne une clé avec --service-account.</source>
        <translation>No saved Google sign-in: sign in from the Vantrove window, or give a key with --service-account.</translation>
    </message>
    <message>
        <source>Google refuse la clé du compte de service (%1)&#xa0;: vérifie dans la console Google Cloud (IAM ▸ Comptes de service) que le compte et cette clé existent et sont actifs, sinon crée une nouvelle clé.</source>
        <translation>Google refuses the service account key (%1): check in the Google Cloud console (IAM ▸ Service accounts) that the account and this key exist and are enabled, otherwise create a new key.</translation>
    </message>
    <message>
        <source>Google refuse le jeton (%1)&#xa0;: reconnecte-toi à Google dans la fenêtre de Vantrove.</source>
        <translation>Google refuses the token (%1): sign in to Google again in the Vantrove window.</translation>
    </message>
    <message>
        <source>Le serveur de jetons de Google est injoignable (%1)&#xa0;: vérifie la connexion, le proxy et les autorités (dernière étape).</source>
        <translation>Google&apos;s token server cannot be reached (%1): check the connection, the proxy and the certificate authorities (last step).</translation>
    </message>
    <message>
        <source>Pas de jeton d&apos;accès&#xa0;: %1</source>
        <translation>No access token: %1</translation>
    </message>
    <message>
        <source>API Google Play injoignable pour %1 (%2)&#xa0;: vérifie la connexion, le proxy et les autorités (dernière étape).</source>
        <translation>Google Play API unreachable for %1 (%2): check the connection, the proxy and the certificate authorities (last step).</translation>
    </message>
    <message>
        <source>Réponse inattendue de l&apos;API Google Play pour %1 (modification sans identifiant)&#xa0;: réessaie plus tard.</source>
        <translation>Unexpected answer from the Google Play API for %1 (edit without an id): try again later.</translation>
    </message>
    <message>
        <source>API Google Play&#xa0;: modification ouverte sur %1 mais pas supprimée (%2)&#xa0;: rien n&apos;a changé sur Google Play, elle expirera seule&#x202f;; réessaie plus tard.</source>
        <translation>Google Play API: edit opened on %1 but not deleted (%2): nothing changed on Google Play, it will expire by itself; try again later.</translation>
    </message>
    <message>
        <source>API Google Play accessible pour %1 (modification ouverte puis supprimée)</source>
        <translation>Google Play API reachable for %1 (edit opened, then deleted)</translation>
    </message>
    <message>
        <source>Ce compte</source>
        <translation>This account</translation>
    </message>
    <message>
        <source>Le compte %1</source>
        <translation>The account %1</translation>
    </message>
    <message>
        <source>%1 n&apos;a pas accès à l&apos;application %2&#xa0;: invite-le dans la Play Console, «&#xa0;Utilisateurs et autorisations&#xa0;», avec le droit de publier des versions.</source>
        <translation>%1 has no access to the app %2: invite it in the Play Console, “Users and permissions”, with the permission to release versions.</translation>
    </message>
    <message>
        <source>L&apos;application %1 n&apos;existe pas sur Google Play pour ce compte&#xa0;: crée-la d&apos;abord dans la Play Console (ou vérifie le nom du paquet).</source>
        <translation>The app %1 does not exist on Google Play for this account: create it first in the Play Console (or check the package name).</translation>
    </message>
    <message>
        <source>L&apos;API Google Play refuse le jeton pour %1&#xa0;: reconnecte-toi à Google dans la fenêtre de Vantrove.</source>
        <translation>The Google Play API refuses the token for %1: sign in to Google again in the Vantrove window.</translation>
    </message>
    <message>
        <source>L&apos;API Google Play refuse d&apos;ouvrir une modification sur %1 (HTTP %2)&#xa0;: réessaie plus tard, et si cela dure, lis la réponse de Google</source>
        <translation>The Google Play API refuses to open an edit on %1 (HTTP %2): try again later and, if it lasts, read Google&apos;s answer</translation>
    </message>
    <message>
        <source>Aucun proxy</source>
        <translation>No proxy</translation>
    </message>
    <message>
        <source>Pas de proxy pour %1 (no_proxy), bien que %2 soit %3</source>
        <translation>No proxy for %1 (no_proxy), although %2 is %3</translation>
    </message>
    <message>
        <source>Proxy %1 (%2)</source>
        <translation>Proxy %1 (%2)</translation>
    </message>
    <message>
        <source>celles du système (%1)</source>
        <translation>the system&apos;s (%1)</translation>
    </message>
    <message>
        <source>celles du système</source>
        <translation>the system&apos;s</translation>
    </message>
    <message>
        <source>, autorités&#xa0;: </source>
        <translation>, certificate authorities: </translation>
    </message>
    <message>
        <source>, mais VANTROVE_CA_FILE désigne %1, illisible&#xa0;: corrige le chemin ou retire la variable.</source>
        <translation>, but VANTROVE_CA_FILE names %1, which cannot be read: fix the path or remove the variable.</translation>
    </message>
    <message>
        <source> et celles de %1 (VANTROVE_CA_FILE)</source>
        <translation> and those of %1 (VANTROVE_CA_FILE)</translation>
    </message>
    <message>
        <source>Trousseau du système non utilisé (connexion par le compte de service)</source>
        <translation>System keyring not used (signed in with the service account)</translation>
    </message>
    <message>
        <source>Trousseau du système joignable</source>
        <translation>System keyring reachable</translation>
    </message>
    <message>
        <source>Clé du compte de service %1 lisible</source>
        <translation>Service account key %1 readable</translation>
    </message>
    <message>
        <source>Client OAuth non vérifié&#xa0;: le trousseau doit d&apos;abord répondre</source>
        <translation>OAuth client not checked: the keyring must answer first</translation>
    </message>
    <message>
        <source>Client OAuth configuré&#xa0;: %1</source>
        <translation>OAuth client configured: %1</translation>
    </message>
    <message>
        <source>Jeton non demandé&#xa0;: corrige d&apos;abord l&apos;étape précédente</source>
        <translation>Token not requested: fix the previous step first</translation>
    </message>
    <message>
        <source>Jeton d&apos;accès obtenu</source>
        <translation>Access token obtained</translation>
    </message>
    <message>
        <source>Jeton d&apos;accès obtenu pour %1</source>
        <translation>Access token obtained for %1</translation>
    </message>
    <message>
        <source>API Google Play non vérifiée&#xa0;: il faut d&apos;abord un jeton</source>
        <translation>Google Play API not checked: a token is needed first</translation>
    </message>
    <message>
        <source>API Google Play non vérifiée&#xa0;: aucune application dans l&apos;historique&#x202f;; </source>
        <translation>Google Play API not checked: no app in the history; </translation>
    </message>
    <message>
        <source>L&apos;API Google Play Android Developer n&apos;est pas activée dans le projet Google Cloud de la clé ou du client OAuth&#xa0;: active-la dans la console Google Cloud (API et services ▸ Bibliothèque)%1, puis réessaie dans quelques minutes.</source>
        <translation>The Google Play Android Developer API is not enabled in the Google Cloud project of the key or of the OAuth client: enable it in the Google Cloud console (APIs &amp; Services ▸ Library)%1, then try again in a few minutes.</translation>
    </message>
    <message>
        <source>L&apos;API Google Play Android Developer n&apos;est pas activée dans le projet Google Cloud %1&#xa0;: active-la dans la console Google Cloud (API et services ▸ Bibliothèque)%2, puis réessaie dans quelques minutes.</source>
        <translation>The Google Play Android Developer API is not enabled in the Google Cloud project %1: enable it in the Google Cloud console (APIs &amp; Services ▸ Library)%2, then try again in a few minutes.</translation>
    </message>
</context>
<context>
    <name>AccessCheckController</name>
    <message>
        <source>ajoute un bundle de l&apos;app à la fenêtre, puis vérifie de nouveau</source>
        <translation>add a bundle of the app to the window, then check again</translation>
    </message>
</context>
<context>
    <name>AccessCheckDialog</name>
    <message>
        <source>Vérifier l&apos;accès à Google Play</source>
        <translation>Check access to Google Play</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Vérifier de nouveau</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>aucune app (ajoute d&apos;abord un bundle)</source>
        <translation>no app (add a bundle first)</translation>
    </message>
    <message>
        <source>l&apos;app %1</source>
        <translation>the app %1</translation>
    </message>
    <message>
        <source>les apps %1</source>
        <translation>the apps %1</translation>
    </message>
    <message>
        <source>Le trousseau, le client OAuth, le jeton, l&apos;accès à l&apos;API Google Play sur %1 (une modification ouverte puis supprimée&#xa0;: rien ne change sur Google Play), puis le proxy et les autorités de certification.</source>
        <translation>The keyring, the OAuth client, the token, access to the Google Play API for %1 (an edit opened then deleted: nothing changes on Google Play), then the proxy and the certificate authorities.</translation>
    </message>
    <message>
        <source>Réussi&#xa0;: </source>
        <translation>Passed: </translation>
    </message>
    <message>
        <source>Échec&#xa0;: </source>
        <translation>Failed: </translation>
    </message>
    <message>
        <source>Non vérifié&#xa0;: </source>
        <translation>Not checked: </translation>
    </message>
    <message>
        <source>Google&#xa0;: «&#xa0;%1&#xa0;»</source>
        <translation>Google: “%1”</translation>
    </message>
    <message>
        <source>Vérification de l&apos;accès en cours</source>
        <translation>Checking access</translation>
    </message>
    <message>
        <source>Vérification en cours…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>Tout est prêt pour un envoi.</source>
        <translation>Everything is ready for a send.</translation>
    </message>
    <message>
        <source>Une étape n&apos;est pas passée&#xa0;: fais ce qu&apos;elle dit, puis vérifie de nouveau.</source>
        <translation>A step did not pass: do what it says, then check again.</translation>
    </message>
    <message>
        <source>Vérification annulée.</source>
        <translation>Check cancelled.</translation>
    </message>
</context>
<context>
    <name>AccountController</name>
    <message>
        <source>Connecté</source>
        <translation>Signed in</translation>
    </message>
    <message>
        <source> (Google&#xa0;: «&#xa0;%1&#xa0;»)</source>
        <translation> (Google: “%1”)</translation>
    </message>
    <message>
        <source>Connexion échouée&#xa0;: %1</source>
        <translation>Sign-in failed: %1</translation>
    </message>
    <message>
        <source>Déconnexion incomplète&#xa0;: %1</source>
        <translation>Sign-out incomplete: %1</translation>
    </message>
    <message>
        <source>Choisis un fichier de ce poste&#xa0;: «&#xa0;%1&#xa0;» n&apos;en est pas un.</source>
        <translation>Choose a file on this computer: “%1” is not one.</translation>
    </message>
</context>
<context>
    <name>AuthControl</name>
    <message>
        <source>Vérifier l&apos;accès…</source>
        <translation>Check access…</translation>
    </message>
    <message>
        <source>Se déconnecter</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Connexion en cours</source>
        <translation>Signing in</translation>
    </message>
    <message>
        <source>En attente du trousseau…</source>
        <translation>Waiting for the keyring…</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Se connecter avec Google</source>
        <translation>Sign in with Google</translation>
    </message>
</context>
<context>
    <name>BuildListModel</name>
    <message>
        <source>%1 · brouillon</source>
        <translation>%1 · draft</translation>
    </message>
    <message>
        <source> · suspendu</source>
        <translation> · halted</translation>
    </message>
    <message>
        <source>%1 · %2 %</source>
        <translation>%1 · %2%</translation>
    </message>
    <message>
        <source>Envoyer en brouillon</source>
        <translation>Send as draft</translation>
    </message>
    <message>
        <source>Valider sans examen</source>
        <translation>Commit without review</translation>
    </message>
    <message>
        <source>Valider avec examen</source>
        <translation>Commit with review</translation>
    </message>
    <message>
        <source>Vérifier sur Google Play</source>
        <translation>Check on Google Play</translation>
    </message>
</context>
<context>
    <name>BuildRow</name>
    <message>
        <source>Bloqué</source>
        <translation>Blocked</translation>
    </message>
    <message>
        <source>Prêt</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Envoi…</source>
        <translation>Sending…</translation>
    </message>
    <message>
        <source>Lien de partage interne créé le %1</source>
        <translation>Internal sharing link created on %1</translation>
    </message>
    <message>
        <source>%1 · le %2</source>
        <translation>%1 · on %2</translation>
    </message>
    <message>
        <source>Envoyé le %1 · %2</source>
        <translation>Sent on %1 · %2</translation>
    </message>
    <message>
        <source> · à envoyer en examen depuis la Console</source>
        <translation> · to send for review from the Console</translation>
    </message>
    <message>
        <source>Échec</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>%1 · %2 · le %3</source>
        <translation>%1 · %2 · on %3</translation>
    </message>
    <message>
        <source>Google Play accepterait cet envoi (rien n&apos;a été publié)</source>
        <translation>Google Play would accept this send (nothing was published)</translation>
    </message>
    <message>
        <source>Connecte-toi à Google d&apos;abord</source>
        <translation>Sign in to Google first</translation>
    </message>
    <message>
        <source>Google Play refusera ce bundle&#xa0;: vois «&#xa0;Détails du bundle…&#xa0;»</source>
        <translation>Google Play will refuse this bundle: see “Bundle details…”</translation>
    </message>
    <message>
        <source>Notes&#xa0;: %1</source>
        <translation>Notes: %1</translation>
    </message>
    <message>
        <source>Déploiement&#xa0;: %1 %</source>
        <translation>Rollout: %1%</translation>
    </message>
    <message>
        <source>,</source>
        <comment>decimal separator</comment>
        <translation>.</translation>
    </message>
    <message>
        <source>Google Play&#xa0;: %1</source>
        <translation>Google Play: %1</translation>
    </message>
    <message>
        <source>%1&#xa0;: Google Play le refusera</source>
        <translation>%1: Google Play will refuse it</translation>
    </message>
    <message>
        <source>Détails du bundle…</source>
        <translation>Bundle details…</translation>
    </message>
    <message>
        <source>Réessayer</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Envoyer</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Notes et déploiement…</source>
        <translation>Notes and rollout…</translation>
    </message>
    <message>
        <source>Vérifier sur Google Play</source>
        <translation>Check on Google Play</translation>
    </message>
    <message>
        <source>Vérifier sans publier</source>
        <translation>Check without publishing</translation>
    </message>
    <message>
        <source>Lien de partage interne…</source>
        <translation>Internal sharing link…</translation>
    </message>
    <message>
        <source>Copier le lien de partage</source>
        <translation>Copy the sharing link</translation>
    </message>
    <message>
        <source>Assigner au canal</source>
        <translation>Assign to track</translation>
    </message>
    <message>
        <source>Google Play…</source>
        <translation>Google Play…</translation>
    </message>
    <message>
        <source>Afficher dans le dossier</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>Retirer de la liste</source>
        <translation>Remove from the list</translation>
    </message>
</context>
<context>
    <name>BundleCheck</name>
    <message>
        <source>aucun .app trouvé</source>
        <translation>no .app found</translation>
    </message>
    <message>
        <source>%1 est un lien symbolique</source>
        <translation>%1 is a symbolic link</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas un dossier</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas un fichier exécutable</source>
        <translation>%1 is not an executable file</translation>
    </message>
    <message>
        <source>%1 manquant</source>
        <translation>%1 missing</translation>
    </message>
</context>
<context>
    <name>BundleDetails</name>
    <message>
        <source>signature de plus de %1 Mio</source>
        <translation>signature larger than %1 MiB</translation>
    </message>
    <message>
        <source>contenu différent de la liste des fichiers de l&apos;archive</source>
        <translation>contents differ from the archive&apos;s list of files</translation>
    </message>
</context>
<context>
    <name>BundleDetailsDialog</name>
    <message>
        <source>Détails du bundle</source>
        <translation>Bundle details</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Lecture du bundle…</source>
        <translation>Reading the bundle…</translation>
    </message>
    <message>
        <source>Rien de ce que Google Play refuse d&apos;ordinaire n&apos;a été trouvé.</source>
        <translation>Nothing that Google Play usually refuses was found.</translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Paquet</source>
        <translation>Package</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Débogable</source>
        <translation>Debuggable</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>Modules</translation>
    </message>
    <message>
        <source>Bibliothèques natives</source>
        <translation>Native libraries</translation>
    </message>
    <message>
        <source>Composants</source>
        <translation>Components</translation>
    </message>
    <message>
        <source>Taille</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Taille par module</source>
        <translation>Size per module</translation>
    </message>
    <message>
        <source>Mappage / symboles</source>
        <translation>Mapping / symbols</translation>
    </message>
    <message>
        <source>Autorisations</source>
        <translation>Permissions</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>Titulaire</source>
        <translation>Owner</translation>
    </message>
    <message>
        <source>Expire le</source>
        <translation>Expires on</translation>
    </message>
    <message>
        <source>Copier l&apos;empreinte SHA-256</source>
        <translation>Copy the SHA-256 fingerprint</translation>
    </message>
</context>
<context>
    <name>BundleList</name>
    <message>
        <source>liste des bundles illisible</source>
        <translation>unreadable list of bundles</translation>
    </message>
</context>
<context>
    <name>BundleRow</name>
    <message>
        <source>Ce fichier n&apos;est pas un .aab</source>
        <translation>This file is not an .aab</translation>
    </message>
</context>
<context>
    <name>BundleUpload</name>
    <message>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
    <message>
        <source>adresse de session d&apos;upload invalide</source>
        <translation>invalid upload session address</translation>
    </message>
    <message>
        <source>versionCode manquant après upload</source>
        <translation>versionCode missing after the upload</translation>
    </message>
    <message>
        <source>Fichier illisible&#xa0;: %1</source>
        <translation>Unreadable file: %1</translation>
    </message>
    <message>
        <source>Fichier vide&#xa0;: %1</source>
        <translation>Empty file: %1</translation>
    </message>
    <message>
        <source>plage d&apos;upload illisible</source>
        <translation>unreadable upload range</translation>
    </message>
    <message>
        <source>upload complet sans réponse finale</source>
        <translation>upload complete without a final answer</translation>
    </message>
    <message>
        <source>Google Play refuse les octets de l&apos;AAB&#xa0;: il a déjà été envoyé deux fois sans être gardé. Renvoie plus tard.</source>
        <translation>Google Play refuses the AAB&apos;s bytes: it was already sent twice without being kept. Send it again later.</translation>
    </message>
</context>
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
    <name>ContentView</name>
    <message>
        <source>Envoyer vers</source>
        <translation>Send to</translation>
    </message>
    <message>
        <source>Canal</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>Chargement de l&apos;historique…</source>
        <translation>Loading the history…</translation>
    </message>
    <message>
        <source>Glisse des .aab n&apos;importe où dans la fenêtre</source>
        <translation>Drop .aab files anywhere in the window</translation>
    </message>
    <message>
        <source>Choisir des fichiers…</source>
        <translation>Choose files…</translation>
    </message>
    <message>
        <source>Fichiers</source>
        <translation>Files</translation>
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
    <name>DurableFile</name>
    <message>
        <source>disque plein</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>système de fichiers en lecture seule</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>dossier en lecture seule pour toi</source>
        <translation>folder read-only for you</translation>
    </message>
    <message>
        <source>dossier introuvable</source>
        <translation>folder not found</translation>
    </message>
    <message>
        <source>erreur d&apos;écriture du disque</source>
        <translation>disk write error</translation>
    </message>
    <message>
        <source>nom trop long</source>
        <translation>name too long</translation>
    </message>
    <message>
        <source>erreur système %1</source>
        <translation>system error %1</translation>
    </message>
</context>
<context>
    <name>EditTransaction</name>
    <message>
        <source>Création d&apos;une révision…</source>
        <translation>Creating an edit…</translation>
    </message>
    <message>
        <source>Vérification par Google Play…</source>
        <translation>Google Play is checking…</translation>
    </message>
    <message>
        <source>Validation…</source>
        <translation>Committing…</translation>
    </message>
    <message>
        <source>Envoi annulé pendant la validation&#xa0;: elle est peut-être partie vers Google Play. Vérifie sur Google Play avant de recommencer.</source>
        <translation>Send cancelled during the commit: it may have reached Google Play. Check on Google Play before trying again.</translation>
    </message>
    <message>
        <source>Vérification sur Google Play…</source>
        <translation>Checking on Google Play…</translation>
    </message>
    <message>
        <source>relecture annulée</source>
        <translation>read-back cancelled</translation>
    </message>
    <message>
        <source>Validation envoyée, mais le canal %1 n&apos;a pas pu être relu sur Google Play (%2). </source>
        <translation>Commit sent, but the %1 track could not be read back from Google Play (%2). </translation>
    </message>
    <message>
        <source>Google Play a accepté la validation, mais %1</source>
        <translation>Google Play accepted the commit, but %1</translation>
    </message>
</context>
<context>
    <name>ElfHeaders</name>
    <message>
        <source>pas un fichier ELF</source>
        <translation>not an ELF file</translation>
    </message>
    <message>
        <source>en-tête ELF tronqué</source>
        <translation>truncated ELF header</translation>
    </message>
    <message>
        <source>classe ELF %1 inconnue</source>
        <translation>unknown ELF class %1</translation>
    </message>
    <message>
        <source>ordre des octets ELF %1 inconnu</source>
        <translation>unknown ELF byte order %1</translation>
    </message>
    <message>
        <source>aucun en-tête de programme</source>
        <translation>no program header</translation>
    </message>
    <message>
        <source>trop d&apos;en-têtes de programme</source>
        <translation>too many program headers</translation>
    </message>
    <message>
        <source>en-têtes de programme de %1 octets au lieu de %2</source>
        <translation>program headers of %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>en-têtes de programme au-delà des %1 premiers Kio</source>
        <translation>program headers beyond the first %1 KiB</translation>
    </message>
    <message>
        <source>en-têtes de programme tronqués</source>
        <translation>truncated program headers</translation>
    </message>
    <message>
        <source>aucun segment PT_LOAD</source>
        <translation>no PT_LOAD segment</translation>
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
    <name>FilePicker</name>
    <message>
        <source>Tous les fichiers</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>GoogleAuth</name>
    <message>
        <source>Connexion à Google expirée ou révoquée&#xa0;: reconnecte-toi à Google.</source>
        <translation>Google sign-in expired or revoked: sign in to Google again.</translation>
    </message>
    <message>
        <source>Serveur local impossible (%1)</source>
        <translation>Local server impossible (%1)</translation>
    </message>
    <message>
        <source>Autorisation refusée ou invalide (%1)</source>
        <translation>Authorization refused or invalid (%1)</translation>
    </message>
    <message>
        <source>l&apos;accès a été refusé sur la page de Google&#x202f;; reconnecte-toi et accepte l&apos;accès demandé, avec un compte qui a accès à la Play Console.</source>
        <translation>access was refused on Google&apos;s page; sign in again and accept the access requested, with an account that has access to the Play Console.</translation>
    </message>
    <message>
        <source>l&apos;administrateur de ton compte Google bloque cette application&#x202f;; demande-lui d&apos;autoriser le client OAuth de Vantrove, ou connecte-toi avec un autre compte.</source>
        <translation>your Google account&apos;s administrator blocks this application; ask them to allow Vantrove&apos;s OAuth client, or sign in with another account.</translation>
    </message>
    <message>
        <source>ce client OAuth est réservé aux comptes de son organisation&#x202f;; connecte-toi avec un compte de l&apos;organisation, ou passe le client en «&#xa0;Externe&#xa0;» dans la console Google Cloud (Écran de consentement OAuth).</source>
        <translation>this OAuth client is restricted to its organization&apos;s accounts; sign in with an account of the organization, or set the client to “External” in the Google Cloud console (OAuth consent screen).</translation>
    </message>
    <message>
        <source>Google n&apos;accepte pas ce client OAuth pour la connexion&#x202f;; vérifie dans «&#xa0;Vantrove ▸ Client OAuth…&#xa0;» qu&apos;il s&apos;agit d&apos;un client de type «&#xa0;Application de bureau&#xa0;» de ton projet.</source>
        <translation>Google does not accept this OAuth client for signing in; check in “Vantrove ▸ OAuth client…” that it is a “Desktop app” client of your project.</translation>
    </message>
    <message>
        <source>Google refuse l&apos;accès à Google Play demandé pour ce client&#x202f;; active l&apos;API Google Play Android Developer dans le projet Google Cloud du client, puis reconnecte-toi.</source>
        <translation>Google refuses the Google Play access requested for this client; enable the Google Play Android Developer API in the client&apos;s Google Cloud project, then sign in again.</translation>
    </message>
    <message>
        <source>le service de connexion de Google a eu un problème passager&#x202f;; réessaie dans quelques minutes.</source>
        <translation>Google&apos;s sign-in service had a passing problem; try again in a few minutes.</translation>
    </message>
    <message>
        <source>Google a refusé la demande de connexion&#x202f;; réessaie, et si cela recommence, vérifie le client OAuth dans «&#xa0;Vantrove ▸ Client OAuth…&#xa0;».</source>
        <translation>Google refused the sign-in request; try again, and if it happens again, check the OAuth client in “Vantrove ▸ OAuth client…”.</translation>
    </message>
    <message>
        <source>Réponse du serveur de tokens invalide (%1)</source>
        <translation>Invalid response from the token server (%1)</translation>
    </message>
    <message>
        <source>Le serveur de connexion de Google a répondu par une redirection vers %1, refusée&#xa0;: un proxy ou un portail captif intercepte peut-être les échanges.</source>
        <translation>Google&apos;s sign-in server answered with a redirect to %1, refused: a proxy or a captive portal may be intercepting the exchanges.</translation>
    </message>
    <message>
        <source>Le serveur de connexion de Google demande d&apos;attendre environ %1 avant une nouvelle demande&#xa0;: réessaie après ce délai.</source>
        <translation>Google&apos;s sign-in server asks to wait about %1 before a new request: try again after that time.</translation>
    </message>
    <message>
        <source>Non connecté à Google</source>
        <translation>Not signed in to Google</translation>
    </message>
    <message>
        <source>Le trousseau du système est indisponible&#xa0;: le jeton de connexion n&apos;a pas pu être enregistré. Déverrouille ou installe un trousseau (GNOME Keyring, KWallet) puis réessaie.</source>
        <translation>The system keyring is unavailable: the sign-in token could not be saved. Unlock or install a keyring (GNOME Keyring, KWallet), then try again.</translation>
    </message>
    <message>
        <source>Client OAuth non configuré&#xa0;: importe le client de ton projet Google Cloud par Vantrove ▸ Client OAuth…</source>
        <translation>OAuth client not set up: import your Google Cloud project&apos;s client with Vantrove ▸ OAuth client…</translation>
    </message>
    <message>
        <source>Connexion annulée</source>
        <translation>Sign-in cancelled</translation>
    </message>
    <message>
        <source>URL invalide</source>
        <translation>Invalid URL</translation>
    </message>
    <message>
        <source>aucun navigateur à ouvrir</source>
        <translation>no browser to open</translation>
    </message>
    <message>
        <source>URL d&apos;autorisation invalide</source>
        <translation>Invalid authorization URL</translation>
    </message>
    <message>
        <source>refresh_token manquant</source>
        <translation>refresh_token missing</translation>
    </message>
    <message>
        <source>access_token manquant</source>
        <translation>access_token missing</translation>
    </message>
</context>
<context>
    <name>Header</name>
    <message>
        <source>Ajouter des fichiers .aab</source>
        <translation>Add .aab files</translation>
    </message>
    <message>
        <source>App</source>
        <translation>App</translation>
    </message>
    <message>
        <source>Toutes</source>
        <translation>All</translation>
    </message>
</context>
<context>
    <name>HistoryLock</name>
    <message>
        <source>un autre programme Vantrove l&apos;écrit depuis plus de %1 s</source>
        <translation>another Vantrove program has been writing it for more than %1 s</translation>
    </message>
</context>
<context>
    <name>Http</name>
    <message>
        <source>Délai d&apos;attente dépassé</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>Téléchargement annulé</source>
        <translation>Download cancelled</translation>
    </message>
    <message>
        <source>Fichier trop volumineux (plus de %1 Mio)</source>
        <translation>File too large (more than %1 MiB)</translation>
    </message>
</context>
<context>
    <name>HttpFailure</name>
    <message>
        <source>%1 Mio</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 Kio</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>autorité de certification inconnue</source>
        <translation>unknown certificate authority</translation>
    </message>
    <message>
        <source>Le proxy %1 refuse le nom ou le mot de passe donné (407)&#xa0;: corrige-les dans son adresse (https_proxy=http://nom:mot-de-passe@proxy:port, les caractères réservés écrits en %XX).</source>
        <translation>The proxy %1 refuses the user name or password given (407): correct them in its address (https_proxy=http://name:password@proxy:port, reserved characters written as %XX).</translation>
    </message>
    <message>
        <source>Le proxy demande un identifiant (407)&#xa0;: mets-le dans son adresse, https_proxy=http://nom:mot-de-passe@proxy:port.</source>
        <translation>The proxy asks for credentials (407): put them in its address, https_proxy=http://name:password@proxy:port.</translation>
    </message>
    <message>
        <source>il est établi pour un autre nom que %1</source>
        <translation>it is issued for another name than %1</translation>
    </message>
    <message>
        <source>certificat expiré</source>
        <translation>certificate expired</translation>
    </message>
    <message>
        <source>certificat pas encore valide</source>
        <translation>certificate not yet valid</translation>
    </message>
    <message>
        <source>certificat auto-signé</source>
        <translation>self-signed certificate</translation>
    </message>
    <message>
        <source>certificat révoqué</source>
        <translation>certificate revoked</translation>
    </message>
    <message>
        <source>certificat invalide&#xa0;: %1</source>
        <translation>invalid certificate: %1</translation>
    </message>
    <message>
        <source>Le proxy %1 accepte la connexion mais ne répond pas&#xa0;: vérifie https_proxy, http_proxy et ALL_PROXY, ou essaie sans proxy.</source>
        <translation>The proxy %1 accepts the connection but does not answer: check https_proxy, http_proxy and ALL_PROXY, or try without a proxy.</translation>
    </message>
    <message>
        <source>le proxy %1 ne répond pas</source>
        <translation>the proxy %1 does not answer</translation>
    </message>
    <message>
        <source>Requête abandonnée</source>
        <translation>Request dropped</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: %1 n&apos;a rien envoyé ni reçu pendant %2 s.</source>
        <translation>Timed out: %1 sent and received nothing for %2 s.</translation>
    </message>
    <message>
        <source>%1 ne répond plus (délai dépassé)</source>
        <translation>%1 no longer answers (timed out)</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: %1 répond trop lentement (moins de %2/s pendant %3 s).</source>
        <translation>Timed out: %1 answers too slowly (less than %2/s for %3 s).</translation>
    </message>
    <message>
        <source>%1 répond trop lentement</source>
        <translation>%1 answers too slowly</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: l&apos;échange avec %1 a duré plus de %2 s.</source>
        <translation>Timed out: the exchange with %1 took more than %2 s.</translation>
    </message>
    <message>
        <source>l&apos;échange avec %1 dure trop</source>
        <translation>the exchange with %1 takes too long</translation>
    </message>
    <message>
        <source>Réponse de %1 trop volumineuse (en-têtes de plus de %2).</source>
        <translation>Response from %1 too large (headers of more than %2).</translation>
    </message>
    <message>
        <source>Réponse de %1 trop volumineuse (plus de %2).</source>
        <translation>Response from %1 too large (more than %2).</translation>
    </message>
    <message>
        <source>Le proxy refuse la connexion vers %1 (réponse %2)&#xa0;: vérifie https_proxy, http_proxy, ALL_PROXY et no_proxy.</source>
        <translation>The proxy refuses the connection to %1 (response %2): check https_proxy, http_proxy, ALL_PROXY and no_proxy.</translation>
    </message>
    <message>
        <source>Connexion avec %1 interrompue&#xa0;: vérifie la connexion Internet.</source>
        <translation>Connection with %1 interrupted: check the Internet connection.</translation>
    </message>
    <message>
        <source>la connexion avec %1 s&apos;interrompt</source>
        <translation>the connection with %1 breaks off</translation>
    </message>
    <message>
        <source>Réponse illisible de %1 (HTTP invalide)&#xa0;: un proxy ou un pare-feu altère peut-être les échanges.</source>
        <translation>Unreadable response from %1 (invalid HTTP): a proxy or a firewall may be altering the exchanges.</translation>
    </message>
    <message>
        <source>Adresse %1 introuvable&#xa0;: vérifie la connexion Internet.</source>
        <translation>Address %1 not found: check the Internet connection.</translation>
    </message>
    <message>
        <source>l&apos;adresse %1 ne se résout pas (DNS)</source>
        <translation>the address %1 does not resolve (DNS)</translation>
    </message>
    <message>
        <source>Proxy introuvable&#xa0;: vérifie https_proxy, http_proxy et ALL_PROXY.</source>
        <translation>Proxy not found: check https_proxy, http_proxy and ALL_PROXY.</translation>
    </message>
    <message>
        <source>Le proxy %1 ne répond pas&#xa0;: vérifie https_proxy, http_proxy et ALL_PROXY.</source>
        <translation>The proxy %1 does not answer: check https_proxy, http_proxy and ALL_PROXY.</translation>
    </message>
    <message>
        <source>le proxy %1 refuse la connexion</source>
        <translation>the proxy %1 refuses the connection</translation>
    </message>
    <message>
        <source>Connexion refusée par %1&#xa0;: aucun service à cette adresse.</source>
        <translation>Connection refused by %1: no service at this address.</translation>
    </message>
    <message>
        <source>%1 refuse la connexion</source>
        <translation>%1 refuses the connection</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: %1 ne répond pas.</source>
        <translation>Timed out: %1 does not answer.</translation>
    </message>
    <message>
        <source>%1 ne répond pas (délai dépassé)</source>
        <translation>%1 does not answer (timed out)</translation>
    </message>
    <message>
        <source>Certificat de %1 refusé (%2)&#xa0;: rien n&apos;a été envoyé. Si ton réseau passe par un proxy qui inspecte TLS, ajoute son autorité au système (son fichier .crt dans /usr/local/share/ca-certificates, puis sudo update-ca-certificates) ou nomme son fichier PEM dans VANTROVE_CA_FILE.</source>
        <translation>Certificate of %1 refused (%2): nothing was sent. If your network goes through a proxy that inspects TLS, add its authority to the system (its .crt file in /usr/local/share/ca-certificates, then sudo update-ca-certificates) or name its PEM file in VANTROVE_CA_FILE.</translation>
    </message>
    <message>
        <source>Certificat de %1 refusé (%2)&#xa0;: rien n&apos;a été envoyé.</source>
        <translation>Certificate of %1 refused (%2): nothing was sent.</translation>
    </message>
    <message>
        <source>Fichier d&apos;autorités illisible&#xa0;: %1 (VANTROVE_CA_FILE).</source>
        <translation>Unreadable authorities file: %1 (VANTROVE_CA_FILE).</translation>
    </message>
    <message>
        <source>Connexion sécurisée impossible avec %1 (négociation TLS refusée)&#xa0;: rien n&apos;a été envoyé.</source>
        <translation>Secure connection impossible with %1 (TLS negotiation refused): nothing was sent.</translation>
    </message>
    <message>
        <source>la négociation TLS avec %1 échoue</source>
        <translation>the TLS negotiation with %1 fails</translation>
    </message>
    <message>
        <source>Protocole non pris en charge&#xa0;: %1</source>
        <translation>Unsupported protocol: %1</translation>
    </message>
    <message>
        <source>Lecture de %1 impossible</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>Adresse invalide&#xa0;: %1</source>
        <translation>Invalid address: %1</translation>
    </message>
    <message>
        <source>L&apos;identifiant du proxy contient un «&#xa0;%1&#xa0;» non encodé&#xa0;: écris-le %2 dans l&apos;adresse du proxy (https_proxy, http_proxy ou ALL_PROXY)&#xa0;: un mot de passe p@ss s&apos;écrit http://nom:p%40ss@proxy:port.</source>
        <translation>The proxy&apos;s user name contains an unencoded “%1”: write it %2 in the proxy&apos;s address (https_proxy, http_proxy or ALL_PROXY): a password p@ss is written http://name:p%40ss@proxy:port.</translation>
    </message>
</context>
<context>
    <name>HttpTransfer</name>
    <message>
        <source>Écriture de %1 impossible (%2)</source>
        <translation>Cannot write %1 (%2)</translation>
    </message>
    <message>
        <source>Lecture de %1 impossible (%2)</source>
        <translation>Cannot read %1 (%2)</translation>
    </message>
    <message>
        <source>Lecture de %1 impossible (le fichier a changé pendant le téléchargement)</source>
        <translation>Cannot read %1 (the file changed during the download)</translation>
    </message>
    <message>
        <source>le fichier a changé pendant l&apos;envoi</source>
        <translation>the file changed during the upload</translation>
    </message>
</context>
<context>
    <name>IntakeController</name>
    <message>
        <source>Ce fichier n&apos;est pas un .aab</source>
        <translation>This file is not an .aab</translation>
    </message>
</context>
<context>
    <name>InternalSharing</name>
    <message>
        <source>lien de partage interne manquant</source>
        <translation>internal sharing link missing</translation>
    </message>
</context>
<context>
    <name>JarSignature</name>
    <message>
        <source>%1 modifié après la signature, ses attributs principaux diffèrent de leur empreinte dans %2</source>
        <translation>%1 changed after signing, its main attributes differ from their digest in %2</translation>
    </message>
    <message>
        <source>%1 signe %2, absent de %3</source>
        <translation>%1 signs %2, missing from %3</translation>
    </message>
    <message>
        <source>%1 modifié après la signature, la section de %2 diffère de son empreinte dans %3</source>
        <translation>%1 changed after signing, the section of %2 differs from its digest in %3</translation>
    </message>
    <message>
        <source>bloc de signature illisible</source>
        <translation>unreadable signature block</translation>
    </message>
    <message>
        <source>aucun certificat de signataire</source>
        <translation>no signer certificate</translation>
    </message>
    <message>
        <source>la signature ne correspond pas au fichier %1</source>
        <translation>the signature does not match the file %1</translation>
    </message>
    <message>
        <source>%1 ou %2 de plus de %3 Mo, illisible comme signature</source>
        <translation>%1 or %2 larger than %3 MB, unreadable as a signature</translation>
    </message>
    <message>
        <source>%1 sans Signature-Version 1.0</source>
        <translation>%1 without Signature-Version 1.0</translation>
    </message>
    <message>
        <source>la signature %1 ne correspond pas à %2</source>
        <translation>the signature %1 does not match %2</translation>
    </message>
    <message>
        <source>pas de %1</source>
        <translation>no %1</translation>
    </message>
    <message>
        <source>%1 modifié après la signature, son empreinte %2 diffère de celle de %3</source>
        <translation>%1 changed after signing, its digest %2 differs from the one in %3</translation>
    </message>
</context>
<context>
    <name>KeychainStore</name>
    <message>
        <source>Le trousseau du système est indisponible</source>
        <translation>The system keyring is unavailable</translation>
    </message>
    <message>
        <source>. Déverrouille ou installe un trousseau (GNOME Keyring, KWallet) puis réessaie.</source>
        <translation>. Unlock or install a keyring (GNOME Keyring, KWallet), then try again.</translation>
    </message>
    <message>
        <source>Accès au trousseau refusé. Réessaie et autorise l&apos;accès quand le trousseau le demande.</source>
        <translation>Access to the keyring refused. Try again and allow access when the keyring asks.</translation>
    </message>
</context>
<context>
    <name>LoopbackAuthReceiver</name>
    <message>
        <source>Vantrove connecté</source>
        <translation>Vantrove signed in</translation>
    </message>
    <message>
        <source>&lt;h2&gt;✅ Vantrove connecté&lt;/h2&gt;&lt;p&gt;Tu peux fermer cet onglet et revenir à l&apos;app.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;✅ Vantrove signed in&lt;/h2&gt;&lt;p&gt;You can close this tab and go back to the app.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Vantrove non connecté</source>
        <translation>Vantrove not signed in</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Vantrove n&apos;est pas connecté&lt;/h2&gt;&lt;p&gt;Google a refusé la connexion (%1). Reviens à l&apos;app pour réessayer.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Vantrove is not signed in&lt;/h2&gt;&lt;p&gt;Google refused the sign-in (%1). Go back to the app to try again.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Requête inconnue</source>
        <translation>Unknown request</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Requête inconnue&lt;/h2&gt;&lt;p&gt;Cette adresse n&apos;attend que le retour de Google pour la connexion en cours de Vantrove.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Unknown request&lt;/h2&gt;&lt;p&gt;This address only waits for Google&apos;s return for Vantrove&apos;s sign-in in progress.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>port introuvable</source>
        <translation>port not found</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>À propos de Vantrove</source>
        <translation>About Vantrove</translation>
    </message>
    <message>
        <source>Rechercher les mises à jour…</source>
        <translation>Check for updates…</translation>
    </message>
    <message>
        <source>Google Play · %1…</source>
        <translation>Google Play · %1…</translation>
    </message>
    <message>
        <source>Google Play…</source>
        <translation>Google Play…</translation>
    </message>
    <message>
        <source>Client OAuth…</source>
        <translation>OAuth client…</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Un envoi est en cours. Quitter quand même&#x202f;?</source>
        <translation>A send is in progress. Quit anyway?</translation>
    </message>
    <message>
        <source>Ajouter des fichiers .aab</source>
        <translation>Add .aab files</translation>
    </message>
</context>
<context>
    <name>MemberStream</name>
    <message>
        <source>contenu différent de la liste des fichiers de l&apos;archive</source>
        <translation>contents differ from the archive&apos;s list of files</translation>
    </message>
    <message>
        <source>contenu de plus de %1 Gio</source>
        <translation>contents larger than %1 GiB</translation>
    </message>
    <message>
        <source>nom de fichier inattendu «&#xa0;%1&#xa0;»</source>
        <translation>unexpected file name “%1”</translation>
    </message>
</context>
<context>
    <name>MessageBanner</name>
    <message>
        <source>Fermer le message</source>
        <translation>Close the message</translation>
    </message>
</context>
<context>
    <name>NativeLibraries</name>
    <message>
        <source>en-têtes ELF non lus</source>
        <translation>ELF headers not read</translation>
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
    <name>OAuthClient</name>
    <message>
        <source>Importe le fichier que la console Google Cloud télécharge pour un client OAuth de type «&#xa0;Application de bureau&#xa0;» (client_secret_….json).</source>
        <translation>Import the file the Google Cloud console downloads for a “Desktop app” OAuth client (client_secret_….json).</translation>
    </message>
    <message>
        <source>Le client OAuth n&apos;a pas pu être enregistré dans «&#xa0;%1&#xa0;». Vérifie que ce dossier est accessible en écriture, puis réessaie.</source>
        <translation>The OAuth client could not be saved in “%1”. Check that this folder is writable, then try again.</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source> n&apos;est pas un fichier JSON lisible. </source>
        <translation> is not a readable JSON file. </translation>
    </message>
    <message>
        <source> est une clé de compte de service, pas un client OAuth&#xa0;: elle sert à «&#xa0;vantrove-cli send --service-account&#xa0;». </source>
        <translation> is a service account key, not an OAuth client: it is for “vantrove-cli send --service-account”. </translation>
    </message>
    <message>
        <source> est un client OAuth de type «&#xa0;Application Web&#xa0;»&#x202f;; Vantrove a besoin d&apos;un client de type «&#xa0;Application de bureau&#xa0;». </source>
        <translation> is a “Web application” OAuth client; Vantrove needs a “Desktop app” client. </translation>
    </message>
    <message>
        <source> n&apos;est pas un fichier de client OAuth Google (objet «&#xa0;installed&#xa0;» attendu). </source>
        <translation> is not a Google OAuth client file (“installed” object expected). </translation>
    </message>
    <message>
        <source> est incomplet (champ «&#xa0;%1&#xa0;» manquant ou invalide). </source>
        <translation> is incomplete (field “%1” missing or invalid). </translation>
    </message>
    <message>
        <source>Identifiant du client manquant ou invalide&#xa0;: colle l&apos;«&#xa0;ID client&#xa0;» affiché par la console Google Cloud (…apps.googleusercontent.com), sans espace.</source>
        <translation>Client ID missing or invalid: paste the “Client ID” the Google Cloud console shows (…apps.googleusercontent.com), without spaces.</translation>
    </message>
    <message>
        <source>Code secret du client manquant ou invalide&#xa0;: colle le «&#xa0;Code secret du client&#xa0;» affiché par la console Google Cloud, sans espace.</source>
        <translation>Client secret missing or invalid: paste the “Client secret” the Google Cloud console shows, without spaces.</translation>
    </message>
    <message>
        <source>Le fichier «&#xa0;%1&#xa0;» n&apos;a pas pu être lu (%2). </source>
        <translation>The file “%1” could not be read (%2). </translation>
    </message>
    <message>
        <source>Le code secret du client OAuth importé est introuvable dans le trousseau&#xa0;: importe à nouveau le client (Vantrove ▸ Client OAuth…).</source>
        <translation>The imported OAuth client&apos;s secret is not in the keyring: import the client again (Vantrove ▸ OAuth client…).</translation>
    </message>
</context>
<context>
    <name>OAuthClientDialog</name>
    <message>
        <source>Client OAuth Google</source>
        <translation>Google OAuth client</translation>
    </message>
    <message>
        <source>Importer le client OAuth</source>
        <translation>Import the OAuth client</translation>
    </message>
    <message>
        <source>Importer</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Oublier ce client</source>
        <translation>Forget this client</translation>
    </message>
    <message>
        <source>Supprime l&apos;identifiant et le code secret, et déconnecte le compte</source>
        <translation>Deletes the ID and the secret, and signs the account out</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Vantrove se connecte à Google Play avec un client OAuth de ton propre projet Google Cloud. Dans la console Google Cloud, rubrique «&#xa0;API et services ▸ Identifiants&#xa0;», crée un «&#xa0;ID client OAuth&#xa0;» de type «&#xa0;Application de bureau&#xa0;», puis importe le fichier JSON qu&apos;elle télécharge ou colle ci-dessous son identifiant et son code secret.</source>
        <translation>Vantrove signs in to Google Play with an OAuth client of your own Google Cloud project. In the Google Cloud console, under “APIs &amp; Services ▸ Credentials”, create an “OAuth client ID” of type “Desktop app”, then import the JSON file it downloads or paste its ID and secret below.</translation>
    </message>
    <message>
        <source>Les variables VANTROVE_GOOGLE_CLIENT_ID et VANTROVE_GOOGLE_CLIENT_SECRET sont définies&#xa0;: leur client (%1) l&apos;emporte sur celui enregistré ici.</source>
        <translation>The variables VANTROVE_GOOGLE_CLIENT_ID and VANTROVE_GOOGLE_CLIENT_SECRET are set: their client (%1) takes precedence over the one saved here.</translation>
    </message>
    <message>
        <source>Client enregistré&#xa0;: %1</source>
        <translation>Saved client: %1</translation>
    </message>
    <message>
        <source>Client intégré à cette version&#xa0;: %1</source>
        <translation>Client built into this version: %1</translation>
    </message>
    <message>
        <source>Aucun client OAuth n&apos;est configuré.</source>
        <translation>No OAuth client is set up.</translation>
    </message>
    <message>
        <source>Importer le fichier JSON…</source>
        <translation>Import the JSON file…</translation>
    </message>
    <message>
        <source>Enregistrement du client OAuth</source>
        <translation>Saving the OAuth client</translation>
    </message>
    <message>
        <source>Ou colle l&apos;identifiant et le code secret du client&#xa0;:</source>
        <translation>Or paste the client&apos;s ID and secret:</translation>
    </message>
    <message>
        <source>ID client</source>
        <translation>Client ID</translation>
    </message>
    <message>
        <source>Code secret du client</source>
        <translation>Client secret</translation>
    </message>
    <message>
        <source>Afficher le code secret</source>
        <translation>Show the secret</translation>
    </message>
</context>
<context>
    <name>OpenRegular</name>
    <message>
        <source>dossier</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>tube nommé</source>
        <translation>named pipe</translation>
    </message>
    <message>
        <source>périphérique</source>
        <translation>device</translation>
    </message>
    <message>
        <source>socket</source>
        <translation>socket</translation>
    </message>
    <message>
        <source>type de fichier inconnu</source>
        <translation>unknown file type</translation>
    </message>
    <message>
        <source>fichier introuvable</source>
        <translation>file not found</translation>
    </message>
    <message>
        <source>lecture non autorisée</source>
        <translation>reading not allowed</translation>
    </message>
    <message>
        <source>trop de liens symboliques</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>erreur de lecture du disque</source>
        <translation>disk read error</translation>
    </message>
    <message>
        <source>nom trop long</source>
        <translation>name too long</translation>
    </message>
</context>
<context>
    <name>PackageListModel</name>
    <message>
        <source>Toutes les apps</source>
        <translation>All apps</translation>
    </message>
</context>
<context>
    <name>PlayPublisher</name>
    <message>
        <source>nom de paquet invalide</source>
        <translation>invalid package name</translation>
    </message>
    <message>
        <source>identifiant d&apos;edit invalide</source>
        <translation>invalid edit id</translation>
    </message>
    <message>
        <source>canal invalide</source>
        <translation>invalid track</translation>
    </message>
    <message>
        <source>Nouvelle tentative…</source>
        <translation>Trying again…</translation>
    </message>
    <message>
        <source>edit sans id</source>
        <translation>edit without an id</translation>
    </message>
    <message>
        <source>langue par défaut manquante</source>
        <translation>default language missing</translation>
    </message>
    <message>
        <source>canal illisible</source>
        <translation>unreadable track</translation>
    </message>
    <message>
        <source>canaux illisibles</source>
        <translation>unreadable tracks</translation>
    </message>
    <message>
        <source>fiches de l&apos;application illisibles</source>
        <translation>unreadable store listings</translation>
    </message>
</context>
<context>
    <name>PlayPublisherError</name>
    <message>
        <source>Google Play a refusé la requête (HTTP %1) sans en donner la raison&#xa0;: réessaie plus tard, puis vérifie l&apos;application dans la Play Console.</source>
        <translation>Google Play refused the request (HTTP %1) without giving a reason: try again later, then check the app in the Play Console.</translation>
    </message>
    <message>
        <source>Google Play a refusé la requête (HTTP %1)&#xa0;: le détail de Google est donné à côté. Corrige ce qu&apos;il indique, puis recommence.</source>
        <translation>Google Play refused the request (HTTP %1): Google&apos;s detail is given beside. Fix what it says, then try again.</translation>
    </message>
    <message>
        <source>Réponse inattendue de l&apos;API Play (%1)</source>
        <translation>Unexpected answer from the Play API (%1)</translation>
    </message>
    <message>
        <source>Google Play limite le nombre de requêtes de ce compte (quota de l&apos;API atteint)&#xa0;: réessaie dans quelques minutes.</source>
        <translation>Google Play limits the number of requests of this account (API quota reached): try again in a few minutes.</translation>
    </message>
    <message>
        <source>Google Play demande d&apos;attendre environ %1 avant une nouvelle requête (quota de l&apos;API atteint)&#xa0;: réessaie après ce délai.</source>
        <translation>Google Play asks to wait about %1 before a new request (API quota reached): try again after that.</translation>
    </message>
    <message>
        <source>L&apos;application est encore à l&apos;état de brouillon sur Google Play&#xa0;: seule une version brouillon peut y être créée. Envoie-la en brouillon, puis publie-la depuis la Play Console.</source>
        <translation>The app is still a draft on Google Play: only a draft release can be created there. Send it as a draft, then publish it from the Play Console.</translation>
    </message>
    <message>
        <source>Google Play ne peut pas envoyer ces changements en examen automatiquement. Valide-les sans envoi en examen, puis envoie-les en examen depuis la Play Console.</source>
        <translation>Google Play cannot send these changes for review automatically. Commit them without sending them for review, then send them for review from the Play Console.</translation>
    </message>
    <message>
        <source>Google Play envoie les changements de cette application en examen automatiquement&#xa0;: valide-les sans demander l&apos;envoi manuel.</source>
        <translation>Google Play sends this app&apos;s changes for review automatically: commit them without asking for a manual review.</translation>
    </message>
    <message>
        <source>Google Play refuse des notes de version dans une langue qui n&apos;a pas de fiche pour %1&#xa0;: retire les notes de cette langue ou ajoute sa fiche dans la Play Console, puis renvoie.</source>
        <translation>Google Play refuses release notes in a language that has no store listing for %1: remove the notes of that language or add its listing in the Play Console, then send again.</translation>
    </message>
    <message>
        <source>cette application</source>
        <translation>this app</translation>
    </message>
    <message>
        <source>l&apos;application %1</source>
        <translation>the app %1</translation>
    </message>
    <message>
        <source>Le code de version %1 est déjà utilisé sur Google Play&#xa0;: augmente versionCode dans le build, puis renvoie.</source>
        <translation>Version code %1 is already used on Google Play: increase versionCode in the build, then send again.</translation>
    </message>
    <message>
        <source>Ce code de version est déjà utilisé sur Google Play&#xa0;: augmente versionCode dans le build, puis renvoie.</source>
        <translation>This version code is already used on Google Play: increase versionCode in the build, then send again.</translation>
    </message>
    <message>
        <source>Cette application n&apos;existe pas sur Google Play pour ce compte&#xa0;: crée-la d&apos;abord dans la Play Console avec ce compte, ou connecte-toi avec le compte qui la gère.</source>
        <translation>This app does not exist on Google Play for this account: create it first in the Play Console with this account, or sign in with the account that manages it.</translation>
    </message>
    <message>
        <source>L&apos;application %1 n&apos;existe pas sur Google Play pour ce compte&#xa0;: crée-la d&apos;abord dans la Play Console avec ce compte, ou connecte-toi avec le compte qui la gère.</source>
        <translation>The app %1 does not exist on Google Play for this account: create it first in the Play Console with this account, or sign in with the account that manages it.</translation>
    </message>
    <message>
        <source>de ce compte</source>
        <translation>of this account</translation>
    </message>
    <message>
        <source>L&apos;API Google Play Android Developer n&apos;est pas activée pour le projet Google Cloud %1&#xa0;: active-la dans la console Google Cloud (API et services), attends quelques minutes, puis recommence.</source>
        <translation>The Google Play Android Developer API is not enabled for the Google Cloud project %1: enable it in the Google Cloud console (APIs &amp; Services), wait a few minutes, then try again.</translation>
    </message>
    <message>
        <source>Un autre programme a modifié %1 sur Google Play pendant l&apos;opération&#xa0;: rien n&apos;a été validé, recommence.</source>
        <translation>Another program changed %1 on Google Play during the operation: nothing was committed, try again.</translation>
    </message>
    <message>
        <source>Google Play n&apos;accepte pas la connexion de ce compte&#xa0;: reconnecte-toi à Google, puis recommence.</source>
        <translation>Google Play does not accept this account&apos;s sign-in: sign in to Google again, then try again.</translation>
    </message>
    <message>
        <source>Ce compte n&apos;a pas le droit de publier %1&#xa0;: dans la Play Console, «&#xa0;Utilisateurs et autorisations&#xa0;», invite ce compte (ou le compte de service) avec le droit de publier des versions, puis recommence.</source>
        <translation>This account is not allowed to publish %1: in the Play Console, “Users and permissions”, invite this account (or the service account) with the permission to release versions, then try again.</translation>
    </message>
    <message>
        <source>Google Play est indisponible pour le moment (HTTP %1)&#xa0;: réessaie dans quelques minutes.</source>
        <translation>Google Play is unavailable at the moment (HTTP %1): try again in a few minutes.</translation>
    </message>
    <message>
        <source>Connexion à Google Play perdue&#xa0;: %1&#x202f;; réessayé pendant %2 s sans succès. Vérifie la connexion Internet (et le proxy s&apos;il y en a un), puis renvoie.</source>
        <translation>Connection to Google Play lost: %1; retried for %2 s without success. Check the Internet connection (and the proxy if there is one), then send again.</translation>
    </message>
    <message>
        <source>Connexion à Google Play perdue&#xa0;: l&apos;envoi a été réessayé pendant %1 s sans succès. Vérifie la connexion Internet, puis renvoie.</source>
        <translation>Connection to Google Play lost: the send was retried for %1 s without success. Check the Internet connection, then send again.</translation>
    </message>
    <message>
        <source>Google Play a répondu par une redirection vers %1, refusée&#xa0;: un proxy ou un portail captif intercepte peut-être les échanges.</source>
        <translation>Google Play answered with a redirect to %1, refused: a proxy or a captive portal may be intercepting the traffic.</translation>
    </message>
    <message>
        <source>Google Play a clos la session d&apos;upload avant la fin&#xa0;: renvoie l&apos;AAB.</source>
        <translation>Google Play closed the upload session before the end: send the AAB again.</translation>
    </message>
    <message>
        <source>Envoi interrompu&#xa0;: la validation est partie mais la réponse de Google Play n&apos;est pas arrivée. Vérifie sur Google Play avant de renvoyer.</source>
        <translation>Send interrupted: the commit went out but Google Play&apos;s answer did not arrive. Check on Google Play before sending again.</translation>
    </message>
    <message>
        <source>Notes de version refusées avant l&apos;envoi&#xa0;: la langue %1 n&apos;a pas de fiche sur Google Play (langues de l&apos;application&#xa0;: %2). Retire ces notes ou ajoute la fiche dans la Play Console, puis renvoie.</source>
        <translation>Release notes refused before sending: the language %1 has no store listing on Google Play (the app&apos;s languages: %2). Remove these notes or add the listing in the Play Console, then send again.</translation>
    </message>
    <message>
        <source>Notes de version refusées avant l&apos;envoi&#xa0;: les langues %1 n&apos;ont pas de fiche sur Google Play (langues de l&apos;application&#xa0;: %2). Retire ces notes ou ajoute la fiche dans la Play Console, puis renvoie.</source>
        <translation>Release notes refused before sending: the languages %1 have no store listing on Google Play (the app&apos;s languages: %2). Remove these notes or add the listings in the Play Console, then send again.</translation>
    </message>
</context>
<context>
    <name>PlayRuleChecks</name>
    <message>
        <source>%1 Mio</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 Kio</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 octets</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>%1&#xa0;: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Bibliothèques natives 64 bits alignées sous 16 Kio (%1)&#xa0;: depuis le %2, Google Play refuse une app qui cible l&apos;API %3 ou plus sans prise en charge des pages mémoire de 16 Kio&#x202f;; recompile-les avec le NDK r28 ou plus récent, ou avec l&apos;option de lien -Wl,-z,max-page-size=16384.</source>
        <translation>64-bit native libraries aligned below 16 KiB (%1): since %2, Google Play refuses an app that targets API %3 or higher without support for 16 KiB memory pages; rebuild them with NDK r28 or newer, or with the link option -Wl,-z,max-page-size=16384.</translation>
    </message>
    <message>
        <source>Bibliothèques natives 64 bits alignées sous 16 Kio (%1) et aucun targetSdkVersion connu&#xa0;: Google Play les refuse si l&apos;app cible l&apos;API %2 ou plus&#x202f;; recompile-les avec le NDK r28 ou plus récent.</source>
        <translation>64-bit native libraries aligned below 16 KiB (%1) and no known targetSdkVersion: Google Play refuses them if the app targets API %2 or higher; rebuild them with NDK r28 or newer.</translation>
    </message>
    <message>
        <source>En-têtes ELF illisibles (%1)&#xa0;: l&apos;alignement sur 16 Kio de ces bibliothèques n&apos;a pas pu être vérifié&#x202f;; reconstruis-les.</source>
        <translation>Unreadable ELF headers (%1): the 16 KiB alignment of these libraries could not be checked; rebuild them.</translation>
    </message>
    <message>
        <source>%1 sans %2</source>
        <translation>%1 without %2</translation>
    </message>
    <message>
        <source>Code natif 32 bits sans sa version 64 bits (%1)&#xa0;: Google Play refuse une app native sans bibliothèques 64 bits&#x202f;; ajoute ces ABI au build (abiFilters ou APP_ABI).</source>
        <translation>32-bit native code without its 64-bit version (%1): Google Play refuses a native app without 64-bit libraries; add these ABIs to the build (abiFilters or APP_ABI).</translation>
    </message>
    <message>
        <source>(sans nom)</source>
        <translation>(no name)</translation>
    </message>
    <message>
        <source>Composants avec un filtre d&apos;intentions sans android:exported (%1)&#xa0;: Google Play refuse une app qui cible l&apos;API %2 ou plus sans cet attribut&#x202f;; ajoute android:exported (true ou false) à chacun dans le manifeste.</source>
        <translation>Components with an intent filter but no android:exported (%1): Google Play refuses an app that targets API %2 or higher without this attribute; add android:exported (true or false) to each of them in the manifest.</translation>
    </message>
    <message>
        <source>Composants avec un filtre d&apos;intentions sans android:exported (%1) et aucun targetSdkVersion connu&#xa0;: Google Play les refuse si l&apos;app cible l&apos;API %2 ou plus.</source>
        <translation>Components with an intent filter but no android:exported (%1) and no known targetSdkVersion: Google Play refuses them if the app targets API %2 or higher.</translation>
    </message>
    <message>
        <source>module «&#xa0;%1&#xa0;»&#xa0;: %2 compressés, limite %3</source>
        <translation>module “%1”: %2 compressed, limit %3</translation>
    </message>
    <message>
        <source>module «&#xa0;%1&#xa0;»&#xa0;: %2 compressés dont une partie par appareil, limite %3</source>
        <translation>module “%1”: %2 compressed, part of it per device, limit %3</translation>
    </message>
    <message>
        <source>modules installés avec l&apos;app&#xa0;: %1 compressés, limite %2</source>
        <translation>modules installed with the app: %1 compressed, limit %2</translation>
    </message>
    <message>
        <source>modules installés avec l&apos;app&#xa0;: jusqu&apos;à %1 compressés, limite %2</source>
        <translation>modules installed with the app: up to %1 compressed, limit %2</translation>
    </message>
    <message>
        <source>Bundle trop gros pour Google Play (%1)&#xa0;: Google Play le refuse après l&apos;upload&#x202f;; allège-le ou déplace du contenu dans des modules à la demande ou des packs d&apos;éléments.</source>
        <translation>Bundle too large for Google Play (%1): Google Play refuses it after the upload; make it smaller or move content into on-demand modules or asset packs.</translation>
    </message>
    <message>
        <source>&#x202f;; </source>
        <translation>; </translation>
    </message>
    <message>
        <source>Taille proche des limites de Google Play (%1)&#xa0;: Google Play calcule la taille téléchargée par appareil et peut refuser le bundle après l&apos;upload.</source>
        <translation>Size close to Google Play&apos;s limits (%1): Google Play computes the download size per device and may refuse the bundle after the upload.</translation>
    </message>
    <message>
        <source>Autorisation %1&#xa0;: Google Play exige une déclaration dans la Play Console (%2)&#x202f;; sans elle, la validation de cette version et des suivantes est refusée.</source>
        <translation>Permission %1: Google Play requires a declaration in the Play Console (%2); without it, committing this version and the next ones is refused.</translation>
    </message>
    <message>
        <source>Service d&apos;accessibilité %1 (%2)&#xa0;: Google Play exige une déclaration dans la Play Console (%3)&#x202f;; sans elle, la validation de cette version et des suivantes est refusée.</source>
        <translation>Accessibility service %1 (%2): Google Play requires a declaration in the Play Console (%3); without it, committing this version and the next ones is refused.</translation>
    </message>
    <message>
        <source>Services sans android:foregroundServiceType (%1) alors que l&apos;app demande FOREGROUND_SERVICE&#xa0;: à partir de l&apos;API %2, un service de premier plan sans type est refusé au démarrage&#x202f;; déclare le type de chacun qui en est un.</source>
        <translation>Services without android:foregroundServiceType (%1) while the app asks for FOREGROUND_SERVICE: from API %2 on, a foreground service without a type is refused when it starts; declare the type of each one that is a foreground service.</translation>
    </message>
    <message>
        <source>Aucun fichier de mappage R8/ProGuard dans le bundle&#xa0;: si le code est obscurci, les plantages et ANR de la Play Console resteront illisibles.</source>
        <translation>No R8/ProGuard mapping file in the bundle: if the code is obfuscated, the crashes and ANRs in the Play Console will stay unreadable.</translation>
    </message>
    <message>
        <source> et %1 autres</source>
        <translation> and %1 more</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Autorisations des services de premier plan</source>
        <translation>App content › Foreground service permissions</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Autorisations sensibles</source>
        <translation>App content › Sensitive permissions</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Autorisations sensibles (API d&apos;accessibilité)</source>
        <translation>App content › Sensitive permissions (Accessibility API)</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Autorisations sensibles (SMS et journal d&apos;appels)</source>
        <translation>App content › Sensitive permissions (SMS and Call Log)</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Autorisations sensibles (alarmes exactes)</source>
        <translation>App content › Sensitive permissions (exact alarms)</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Autorisations sensibles (localisation)</source>
        <translation>App content › Sensitive permissions (location)</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Autorisations sensibles (photos et vidéos)</source>
        <translation>App content › Sensitive permissions (photos and videos)</translation>
    </message>
    <message>
        <source>Contenu de l&apos;application › Intention plein écran</source>
        <translation>App content › Full-screen intent</translation>
    </message>
</context>
<context>
    <name>PlayRules</name>
    <message>
        <source>%1&#xa0;: date «&#xa0;%2&#xa0;» illisible</source>
        <translation>%1: unreadable date “%2”</translation>
    </message>
    <message>
        <source>table illisible&#xa0;: %1</source>
        <translation>unreadable table: %1</translation>
    </message>
</context>
<context>
    <name>PlayTrack</name>
    <message>
        <source>Test interne</source>
        <translation>Internal testing</translation>
    </message>
    <message>
        <source>Test fermé (alpha)</source>
        <translation>Closed testing (alpha)</translation>
    </message>
    <message>
        <source>Test ouvert (bêta)</source>
        <translation>Open testing (beta)</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Production</translation>
    </message>
</context>
<context>
    <name>Preflight</name>
    <message>
        <source>%1 Mo</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Bundle non signé&#xa0;: signe-le avec ta clé d&apos;importation avant de l&apos;envoyer.</source>
        <translation>Unsigned bundle: sign it with your upload key before sending it.</translation>
    </message>
    <message>
        <source>Bundle non signé&#xa0;: Google Play ne partage qu&apos;un bundle signé&#x202f;; signe-le avec n&apos;importe quelle clé, celle de débogage comprise.</source>
        <translation>Unsigned bundle: Google Play shares only a signed bundle; sign it with any key, the debug key included.</translation>
    </message>
    <message>
        <source>Signature du bundle invalide (%1)&#xa0;: signe-le de nouveau avec ta clé d&apos;importation.</source>
        <translation>Invalid bundle signature (%1): sign it again with your upload key.</translation>
    </message>
    <message>
        <source>Fichiers que la signature ne couvre pas (ajoutés après elle)&#xa0;: %1. Google Play peut refuser le bundle&#x202f;; signe-le de nouveau.</source>
        <translation>Files the signature does not cover (added after it): %1. Google Play may refuse the bundle; sign it again.</translation>
    </message>
    <message>
        <source>Bundle signé avec le certificat de débogage (CN=Android Debug)&#xa0;: Google Play le refuse&#x202f;; signe-le avec ta clé d&apos;importation.</source>
        <translation>Bundle signed with the debug certificate (CN=Android Debug): Google Play refuses it; sign it with your upload key.</translation>
    </message>
    <message>
        <source>Bundle débogable (android:debuggable)&#xa0;: Google Play le refuse&#x202f;; envoie un build de release.</source>
        <translation>Debuggable bundle (android:debuggable): Google Play refuses it; send a release build.</translation>
    </message>
    <message>
        <source>targetSdkVersion %1 trop bas&#xa0;: depuis le %2, Google Play exige au moins %3 pour une mise à jour&#x202f;; augmente targetSdkVersion dans le build.</source>
        <translation>targetSdkVersion %1 too low: since %2, Google Play requires at least %3 for an update; increase targetSdkVersion in the build.</translation>
    </message>
    <message>
        <source>Aucun targetSdkVersion dans le manifeste&#xa0;: depuis le %1, Google Play exige au moins %2&#x202f;; déclare-le dans le build.</source>
        <translation>No targetSdkVersion in the manifest: since %1, Google Play requires at least %2; declare it in the build.</translation>
    </message>
    <message>
        <source>Certificat de signature différent de celui du dernier envoi, %1&#xa0;: Play refusera ce bundle si la clé d&apos;importation n&apos;a pas changé.</source>
        <translation>Signing certificate different from the one of the last send, %1: Play will refuse this bundle if the upload key has not changed.</translation>
    </message>
    <message>
        <source>Nouvelles autorisations depuis le dernier envoi, %1&#xa0;: %2.</source>
        <translation>New permissions since the last send, %1: %2.</translation>
    </message>
    <message>
        <source>minSdkVersion relevé de %1 à %2 depuis le dernier envoi&#xa0;: les appareils sous l&apos;API %1 ne recevront plus les mises à jour.</source>
        <translation>minSdkVersion raised from %1 to %2 since the last send: devices on API %1 will no longer receive updates.</translation>
    </message>
    <message>
        <source>Bundle plus gros de %1 % que le dernier envoyé (%2 → %3).</source>
        <translation>Bundle %1% larger than the last one sent (%2 → %3).</translation>
    </message>
    <message>
        <source>Google Play a déjà ce bundle (même SHA-256, code de version %1)&#xa0;: il n&apos;y a rien à envoyer de nouveau.</source>
        <translation>Google Play already has this bundle (same SHA-256, version code %1): there is nothing new to send.</translation>
    </message>
    <message>
        <source>Le code de version %1 est déjà utilisé sur Google Play&#xa0;: augmente versionCode dans le build, puis renvoie.</source>
        <translation>Version code %1 is already used on Google Play: increase versionCode in the build, then send again.</translation>
    </message>
    <message>
        <source>Le code de version %1 n&apos;est pas au-dessus du plus haut du canal %2 (%3)&#xa0;: les utilisateurs de ce canal ne recevront pas cette version.</source>
        <translation>Version code %1 is not above the highest of the %2 track (%3): the users of this track will not receive this version.</translation>
    </message>
    <message>
        <source>Non signé</source>
        <translation>Unsigned</translation>
    </message>
    <message>
        <source>Signature invalide</source>
        <translation>Invalid signature</translation>
    </message>
    <message>
        <source>Débogable</source>
        <translation>Debuggable</translation>
    </message>
    <message>
        <source>Certificat de débogage</source>
        <translation>Debug certificate</translation>
    </message>
    <message>
        <source>Code de version déjà utilisé</source>
        <translation>Version code already used</translation>
    </message>
    <message>
        <source>targetSdk %1 trop bas (Google Play exige %2)</source>
        <translation>targetSdk %1 too low (Google Play requires %2)</translation>
    </message>
    <message>
        <source>targetSdk absent (Google Play exige %1)</source>
        <translation>targetSdk missing (Google Play requires %1)</translation>
    </message>
    <message>
        <source>Pages de 16 Kio non prises en charge</source>
        <translation>16 KiB pages not supported</translation>
    </message>
    <message>
        <source>Code 64 bits manquant</source>
        <translation>64-bit code missing</translation>
    </message>
    <message>
        <source>android:exported manquant</source>
        <translation>android:exported missing</translation>
    </message>
    <message>
        <source>Module trop gros</source>
        <translation>Module too large</translation>
    </message>
    <message>
        <source>Envoi annulé avant l&apos;upload&#xa0;: rien n&apos;a été envoyé.</source>
        <translation>Send cancelled before the upload: nothing was sent.</translation>
    </message>
</context>
<context>
    <name>PreflightController</name>
    <message>
        <source>oui</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>non</source>
        <translation>no</translation>
    </message>
    <message>
        <source>non signé</source>
        <translation>not signed</translation>
    </message>
    <message>
        <source>signature invalide (%1)</source>
        <translation>invalid signature (%1)</translation>
    </message>
    <message>
        <source>signé, signature vérifiée</source>
        <translation>signed, signature verified</translation>
    </message>
    <message>
        <source>%1 · alignement %2</source>
        <translation>%1 · alignment %2</translation>
    </message>
    <message>
        <source>exported non déclaré</source>
        <translation>exported not declared</translation>
    </message>
    <message>
        <source>exported selon une ressource</source>
        <translation>exported set by a resource</translation>
    </message>
    <message>
        <source>exporté</source>
        <translation>exported</translation>
    </message>
    <message>
        <source>non exporté</source>
        <translation>not exported</translation>
    </message>
    <message>
        <source>, filtre d&apos;intentions</source>
        <translation>, intent filter</translation>
    </message>
    <message>
        <source>, module %1</source>
        <translation>, module %1</translation>
    </message>
    <message>
        <source>%1&#xa0;: %2 compressés, %3 décompressés</source>
        <translation>%1: %2 compressed, %3 uncompressed</translation>
    </message>
    <message>
        <source>mappage R8/ProGuard %1 · symboles natifs %2</source>
        <translation>R8/ProGuard mapping %1 · native symbols %2</translation>
    </message>
    <message>
        <source>présent</source>
        <translation>present</translation>
    </message>
    <message>
        <source>absent</source>
        <translation>absent</translation>
    </message>
    <message>
        <source>présents</source>
        <translation>present</translation>
    </message>
    <message>
        <source>absents</source>
        <translation>absent</translation>
    </message>
</context>
<context>
    <name>PreflightWarningsDialog</name>
    <message>
        <source>Avant l&apos;envoi de %1</source>
        <translation>Before sending %1</translation>
    </message>
    <message>
        <source>Envoyer quand même</source>
        <translation>Send anyway</translation>
    </message>
    <message>
        <source>Annuler l&apos;envoi</source>
        <translation>Cancel the send</translation>
    </message>
</context>
<context>
    <name>Refusal</name>
    <message>
        <source>Envoi interrompu</source>
        <translation>Send interrupted</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>fichier trop volumineux</source>
        <translation>file too large</translation>
    </message>
</context>
<context>
    <name>ReleaseDialog</name>
    <message>
        <source>Notes et déploiement</source>
        <translation>Notes and rollout</translation>
    </message>
    <message>
        <source>Les langues des fiches de l&apos;application n&apos;ont pas pu être lues (%1)&#xa0;: tu peux écrire les notes de la langue par défaut.</source>
        <translation>The languages of the app&apos;s store listings could not be read (%1): you can write the notes for the default language.</translation>
    </message>
    <message>
        <source>Nouveautés de cette version</source>
        <translation>What&apos;s new in this version</translation>
    </message>
    <message>
        <source>Notes de version, %1</source>
        <translation>Release notes, %1</translation>
    </message>
    <message>
        <source>Notes de version</source>
        <translation>Release notes</translation>
    </message>
    <message>
        <source>Google Play accepte %1 caractères au plus&#xa0;: raccourcis les notes.</source>
        <translation>Google Play accepts %1 characters at most: shorten the notes.</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nom de la version (facultatif)</source>
        <translation>Release name (optional)</translation>
    </message>
    <message>
        <source>Sinon, Google Play reprend le nom de version du bundle</source>
        <translation>Otherwise, Google Play uses the bundle&apos;s version name</translation>
    </message>
    <message>
        <source>Nom de la version</source>
        <translation>Release name</translation>
    </message>
    <message>
        <source>Google Play accepte %1 caractères au plus pour le nom&#xa0;: raccourcis-le.</source>
        <translation>Google Play accepts %1 characters at most for the name: shorten it.</translation>
    </message>
    <message>
        <source>Notes de version (facultatif)</source>
        <translation>Release notes (optional)</translation>
    </message>
    <message>
        <source>Lecture des langues des fiches</source>
        <translation>Reading the listing languages</translation>
    </message>
    <message>
        <source>Lecture des langues des fiches de l&apos;application sur Google Play…</source>
        <translation>Reading the languages of the app&apos;s store listings on Google Play…</translation>
    </message>
    <message>
        <source>%1 (langue par défaut)</source>
        <translation>%1 (default language)</translation>
    </message>
    <message>
        <source>Langue par défaut de l&apos;application</source>
        <translation>The app&apos;s default language</translation>
    </message>
    <message>
        <source>%1 (pas de fiche sur Google Play&#xa0;: vide ce champ)</source>
        <translation>%1 (no store listing on Google Play: empty this field)</translation>
    </message>
    <message>
        <source>Déploiement en production</source>
        <translation>Production rollout</translation>
    </message>
    <message>
        <source>Pourcentage de déploiement</source>
        <translation>Rollout percentage</translation>
    </message>
    <message>
        <source>En dessous de 100 %, seule cette part des utilisateurs reçoit la version.</source>
        <translation>Below 100%, only this share of users gets the version.</translation>
    </message>
</context>
<context>
    <name>ReleaseRules</name>
    <message>
        <source>Les notes de version font %1 caractères, Google Play en accepte %2 au plus&#xa0;: raccourcis-les.</source>
        <translation>The release notes are %1 characters long, Google Play accepts %2 at most: shorten them.</translation>
    </message>
    <message>
        <source>le déploiement est un pourcentage au-dessus de 0 et jusqu&apos;à 100.</source>
        <translation>the rollout is a percentage above 0 and up to 100.</translation>
    </message>
    <message>
        <source>Le déploiement progressif ne s&apos;applique qu&apos;au canal production&#xa0;: le canal %1 atteint toujours tous ses testeurs.</source>
        <translation>A staged rollout applies only to the production track: the %1 track always reaches all its testers.</translation>
    </message>
    <message>
        <source>la priorité de mise à jour est un nombre entier de %1 à %2.</source>
        <translation>the update priority is a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>Google Play n&apos;accepte qu&apos;une hausse du déploiement&#xa0;: il est à %1 %, choisis plus de %1 %.</source>
        <translation>Google Play accepts only a higher rollout: it is at %1%, choose more than %1%.</translation>
    </message>
    <message>
        <source>Deux textes de notes pour la langue %1&#xa0;: garde-en un seul.</source>
        <translation>Two release note texts for the language %1: keep only one.</translation>
    </message>
    <message>
        <source>Pourcentage de déploiement invalide (%1)&#xa0;: choisis une valeur au-dessus de 0 et jusqu&apos;à 100.</source>
        <translation>Invalid rollout percentage (%1): choose a value above 0 and up to 100.</translation>
    </message>
    <message>
        <source>Priorité de mise à jour invalide (%1)&#xa0;: %2</source>
        <translation>Invalid update priority (%1): %2</translation>
    </message>
    <message>
        <source>Le nom de la version fait %1 caractères, Google Play en accepte %2 au plus&#xa0;: raccourcis-le.</source>
        <translation>The release name is %1 characters long, Google Play accepts %2 at most: shorten it.</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;» n&apos;est pas une langue comme Google Play les écrit (fr-FR, en-US…)&#xa0;: corrige-la.</source>
        <translation>“%1” is not a language as Google Play writes them (fr-FR, en-US…): correct it.</translation>
    </message>
    <message>
        <source>Les notes de version en %1 font %2 caractères, Google Play en accepte %3 au plus&#xa0;: raccourcis-les.</source>
        <translation>The release notes in %1 are %2 characters long, Google Play accepts %3 at most: shorten them.</translation>
    </message>
    <message>
        <source>Deux textes de notes pour %1, la langue par défaut de l&apos;application&#xa0;: garde-en un seul.</source>
        <translation>Two release note texts for %1, the app&apos;s default language: keep only one.</translation>
    </message>
</context>
<context>
    <name>RowOperation</name>
    <message>
        <source>Envoi annulé</source>
        <translation>Send cancelled</translation>
    </message>
    <message>
        <source>Préparation…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>Le changement n&apos;apparaît pas sur le canal %1 de Google Play&#xa0;: tu peux le refaire depuis les canaux.</source>
        <translation>The change does not show on the %1 track of Google Play: you can make it again from the tracks.</translation>
    </message>
    <message>
        <source>Partage annulé</source>
        <translation>Sharing cancelled</translation>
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
    <name>SendController</name>
    <message>
        <source>En attente de ta confirmation…</source>
        <translation>Waiting for your confirmation…</translation>
    </message>
    <message>
        <source>Préparation…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>Vérification sur Google Play…</source>
        <translation>Checking on Google Play…</translation>
    </message>
    <message>
        <source>connecte-toi à Google pour les lire</source>
        <translation>sign in to Google to read them</translation>
    </message>
</context>
<context>
    <name>SendPipeline</name>
    <message>
        <source>la version %1 n&apos;apparaît pas sur le canal %2. Vérifie de nouveau sur Google Play dans un moment.</source>
        <translation>version %1 does not show on the %2 track. Check again on Google Play in a moment.</translation>
    </message>
    <message>
        <source>Vérifie sur Google Play avant de renvoyer.</source>
        <translation>Check on Google Play before sending again.</translation>
    </message>
    <message>
        <source>Lecture des langues des fiches…</source>
        <translation>Reading the store listings&apos; languages…</translation>
    </message>
    <message>
        <source>Upload de l&apos;AAB…</source>
        <translation>Uploading the AAB…</translation>
    </message>
    <message>
        <source>Assignation au canal %1…</source>
        <translation>Assigning to the %1 track…</translation>
    </message>
    <message>
        <source>Vérification du bundle…</source>
        <translation>Checking the bundle…</translation>
    </message>
    <message>
        <source>Google Play accepterait cet envoi (rien n&apos;a été publié)</source>
        <translation>Google Play would accept this send (nothing was published)</translation>
    </message>
    <message>
        <source>La version %1 n&apos;est pas sur le canal %2 de Google Play&#xa0;: elle peut être renvoyée.</source>
        <translation>Version %1 is not on the %2 track of Google Play: it can be sent again.</translation>
    </message>
    <message>
        <source>Vérification sur Google Play impossible (%1). Réessaie de vérifier avant de renvoyer.</source>
        <translation>Checking on Google Play failed (%1). Try checking again before sending again.</translation>
    </message>
</context>
<context>
    <name>ServiceAccount</name>
    <message>
        <source>Crée une clé au format JSON pour le compte de service dans la console Google Cloud (IAM et administration ▸ Comptes de service ▸ Clés).</source>
        <translation>Create a JSON key for the service account in the Google Cloud console (IAM &amp; Admin ▸ Service accounts ▸ Keys).</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas une clé de compte de service&#xa0;: %2. %3</source>
        <translation>%1 is not a service account key: %2. %3</translation>
    </message>
    <message>
        <source>La clé privée de %1 est illisible (une clé RSA au format PEM est attendue). %2</source>
        <translation>The private key of %1 is unreadable (an RSA key in PEM format is expected). %2</translation>
    </message>
    <message>
        <source>access_token manquant</source>
        <translation>access_token missing</translation>
    </message>
    <message>
        <source>URL invalide</source>
        <translation>Invalid URL</translation>
    </message>
    <message>
        <source>ce n&apos;est pas un objet JSON valide</source>
        <translation>it is not a valid JSON object</translation>
    </message>
    <message>
        <source>c&apos;est le fichier d&apos;un client OAuth (%1)</source>
        <translation>it is an OAuth client&apos;s file (%1)</translation>
    </message>
    <message>
        <source>aucun champ «&#xa0;type&#xa0;»</source>
        <translation>no “type” field</translation>
    </message>
    <message>
        <source>%1 au lieu de «&#xa0;service_account&#xa0;»</source>
        <translation>%1 instead of “service_account”</translation>
    </message>
    <message>
        <source>La clé de compte de service %1 est incomplète (champ «&#xa0;%2&#xa0;» manquant). %3</source>
        <translation>The service account key %1 is incomplete (field “%2” missing). %3</translation>
    </message>
    <message>
        <source>Impossible de lire la clé de compte de service %1 (%2). Vérifie le chemin du fichier et ses droits de lecture.</source>
        <translation>Cannot read the service account key %1 (%2). Check the file&apos;s path and its read permissions.</translation>
    </message>
    <message>
        <source>le fichier dépasse %1 Kio</source>
        <translation>the file exceeds %1 KiB</translation>
    </message>
    <message>
        <source>La signature avec la clé du compte de service %1 a échoué. %2</source>
        <translation>Signing with the service account key %1 failed. %2</translation>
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
    <name>ShareController</name>
    <message>
        <source>Préparation…</source>
        <translation>Preparing…</translation>
    </message>
</context>
<context>
    <name>ShareDialog</name>
    <message>
        <source>Lien de partage interne</source>
        <translation>Internal sharing link</translation>
    </message>
    <message>
        <source>Copié</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Copier</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Certificat de signature de Google Play (SHA-256)</source>
        <translation>Google Play&apos;s signing certificate (SHA-256)</translation>
    </message>
    <message>
        <source>Google Play&#xa0;: %1</source>
        <translation>Google Play: %1</translation>
    </message>
    <message>
        <source>Ce lien installe le bundle depuis le Play Store sur les appareils des testeurs autorisés dans la Play Console. Rien n&apos;est publié.</source>
        <translation>This link installs the bundle from the Play Store on the devices of the testers allowed in the Play Console. Nothing is published.</translation>
    </message>
</context>
<context>
    <name>Sharing</name>
    <message>
        <source>Vérification du bundle…</source>
        <translation>Checking the bundle…</translation>
    </message>
    <message>
        <source>Upload de l&apos;AAB…</source>
        <translation>Uploading the AAB…</translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>Vantrove est déjà ouvert sur cet historique mais ne répond pas. Ferme-le, puis relance Vantrove.</source>
        <translation>Vantrove is already open on this history but does not respond. Close it, then start Vantrove again.</translation>
    </message>
</context>
<context>
    <name>SignInAddressBanner</name>
    <message>
        <source>Si la page de Google ne s&apos;est pas ouverte dans ton navigateur, ouvre cette adresse&#xa0;:</source>
        <translation>If Google&apos;s page did not open in your browser, open this address:</translation>
    </message>
    <message>
        <source>Adresse de connexion</source>
        <translation>Sign-in address</translation>
    </message>
    <message>
        <source>Copier</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>accès refusé</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>adresse déjà prise</source>
        <translation>address already in use</translation>
    </message>
    <message>
        <source>ressources du système épuisées</source>
        <translation>system resources exhausted</translation>
    </message>
    <message>
        <source>erreur du socket local</source>
        <translation>local socket error</translation>
    </message>
    <message>
        <source>Le dossier de l&apos;historique %1 n&apos;accepte pas d&apos;écriture&#xa0;: rien de ce que tu fais ici ne sera enregistré. Rends-le accessible en écriture, puis relance Vantrove.</source>
        <translation>The history folder %1 does not accept writing: nothing you do here will be saved. Make it writable, then restart Vantrove.</translation>
    </message>
    <message>
        <source>Vantrove ne peut pas écouter les lancements suivants (%1)&#xa0;: un fichier ouvert depuis le bureau ou la ligne de commande n&apos;arrivera pas dans cette fenêtre. Vérifie le dossier %2, puis relance Vantrove.</source>
        <translation>Vantrove cannot listen for the next launches (%1): a file opened from the desktop or the command line will not reach this window. Check the folder %2, then restart Vantrove.</translation>
    </message>
</context>
<context>
    <name>Storage</name>
    <message>
        <source>renommage non autorisé</source>
        <translation>renaming not allowed</translation>
    </message>
    <message>
        <source>Historique non enregistré&#xa0;: %1 est illisible (%2) et n&apos;a pas pu être mis de côté (%3). Rends-le lisible, déplace-le ou supprime-le.</source>
        <translation>History not saved: %1 is unreadable (%2) and could not be set aside (%3). Make it readable, move it or delete it.</translation>
    </message>
    <message>
        <source>Historique non enregistré (%1)&#xa0;: vérifie l&apos;espace libre et les droits du dossier %2.</source>
        <translation>History not saved (%1): check the free space and the permissions of the folder %2.</translation>
    </message>
    <message>
        <source>Historique non enregistré (ligne sans date valide)</source>
        <translation>History not saved (row without a valid date)</translation>
    </message>
    <message>
        <source>Historique non enregistré&#xa0;: %1 est un lien vers %2, qui ne peut pas être créé (%3). Rends ce dossier accessible, ou supprime le lien.</source>
        <translation>History not saved: %1 is a link to %2, which cannot be created (%3). Make that folder accessible, or delete the link.</translation>
    </message>
    <message>
        <source>Historique introuvable&#xa0;: %1 est un lien vers %2, qui n&apos;existe pas&#x202f;; la liste repart vide et sera enregistrée là.</source>
        <translation>History not found: %1 is a link to %2, which does not exist; the list starts empty and will be saved there.</translation>
    </message>
    <message>
        <source>Historique illisible (%1)&#xa0;: mis de côté sous le nom %2&#x202f;; la liste repart vide.</source>
        <translation>History unreadable (%1): set aside as %2; the list starts empty.</translation>
    </message>
</context>
<context>
    <name>SwapLog</name>
    <message>
        <source>Mise à jour échouée&#xa0;: </source>
        <translation>Update failed: </translation>
    </message>
    <message>
        <source>la mise à jour a été interrompue avant la fin&#x202f;; relance-la depuis le menu</source>
        <translation>the update was interrupted before the end; start it again from the menu</translation>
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
    <name>TrackMoves</name>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Le nom du paquet manque.</source>
        <translation>The package name is missing.</translation>
    </message>
    <message>
        <source>Le canal manque.</source>
        <translation>The track is missing.</translation>
    </message>
    <message>
        <source>Déploiement invalide&#xa0;: </source>
        <translation>Invalid rollout: </translation>
    </message>
    <message>
        <source>Le code de version à promouvoir manque.</source>
        <translation>The version code to promote is missing.</translation>
    </message>
    <message>
        <source>Priorité invalide&#xa0;: </source>
        <translation>Invalid priority: </translation>
    </message>
    <message>
        <source>La version %1 est déjà sur le canal %2.</source>
        <translation>Version %1 is already on the %2 track.</translation>
    </message>
    <message>
        <source>Le canal %1 n&apos;a pas de déploiement progressif en cours.</source>
        <translation>The %1 track has no staged rollout in progress.</translation>
    </message>
    <message>
        <source>Le déploiement du canal %1 est déjà suspendu.</source>
        <translation>The rollout of the %1 track is already halted.</translation>
    </message>
    <message>
        <source>Le déploiement du canal %1 n&apos;est pas suspendu.</source>
        <translation>The rollout of the %1 track is not halted.</translation>
    </message>
    <message>
        <source> de la version %1</source>
        <translation> of version %1</translation>
    </message>
    <message>
        <source>Déploiement%1 sur %2 terminé&#xa0;: 100 %</source>
        <translation>Rollout%1 on %2 completed: 100%</translation>
    </message>
    <message>
        <source>de %1 à </source>
        <translation>from %1 to </translation>
    </message>
    <message>
        <source>à </source>
        <translation>to </translation>
    </message>
    <message>
        <source>Déploiement%1 sur %2&#xa0;: %3%4</source>
        <translation>Rollout%1 on %2: %3%4</translation>
    </message>
    <message>
        <source>Déploiement%1 sur %2 suspendu%3</source>
        <translation>Rollout%1 on %2 halted%3</translation>
    </message>
    <message>
        <source> à %1</source>
        <translation> at %1</translation>
    </message>
    <message>
        <source>Déploiement%1 sur %2 repris%3</source>
        <translation>Rollout%1 on %2 resumed%3</translation>
    </message>
    <message>
        <source>Version %1 promue vers %2</source>
        <translation>Version %1 promoted to %2</translation>
    </message>
    <message>
        <source>, priorité de mise à jour %1</source>
        <translation>, update priority %1</translation>
    </message>
    <message>
        <source>, avec des notes de version</source>
        <translation>, with release notes</translation>
    </message>
    <message>
        <source>le canal %1 ne montre pas le changement. Actualise les canaux dans un moment.</source>
        <translation>the %1 track does not show the change. Refresh the tracks in a moment.</translation>
    </message>
    <message>
        <source>Actualise les canaux avant de recommencer.</source>
        <translation>Refresh the tracks before trying again.</translation>
    </message>
    <message>
        <source>Lecture des canaux…</source>
        <translation>Reading the tracks…</translation>
    </message>
    <message>
        <source>Mise à jour du canal %1…</source>
        <translation>Updating the %1 track…</translation>
    </message>
    <message>
        <source>Google Play refuse ce changement du canal %1&#xa0;: vérifie l&apos;état du canal (Actualiser) et la version, puis recommence.</source>
        <translation>Google Play refuses this change of the %1 track: check the track&apos;s state (Refresh) and the version, then try again.</translation>
    </message>
    <message>
        <source>Terminer le déploiement%1 sur %2&#xa0;: 100 % des utilisateurs</source>
        <translation>Complete the rollout%1 on %2: 100% of users</translation>
    </message>
    <message>
        <source>Passer le déploiement%1 sur %2 %3%4</source>
        <translation>Move the rollout%1 on %2 %3%4</translation>
    </message>
    <message>
        <source>Suspendre le déploiement%1 sur %2%3</source>
        <translation>Halt the rollout%1 on %2%3</translation>
    </message>
    <message>
        <source>Reprendre le déploiement%1 sur %2%3</source>
        <translation>Resume the rollout%1 on %2%3</translation>
    </message>
    <message>
        <source>Promouvoir la version %1 vers %2</source>
        <translation>Promote version %1 to %2</translation>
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
<context>
    <name>TracksController</name>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Disponible pour tous</source>
        <translation>Available to everyone</translation>
    </message>
    <message>
        <source>Déploiement à %1</source>
        <translation>Rolled out to %1</translation>
    </message>
    <message>
        <source>Suspendu à %1</source>
        <translation>Halted at %1</translation>
    </message>
    <message>
        <source>Brouillon</source>
        <translation>Draft</translation>
    </message>
    <message>
        <source>Lu à %1</source>
        <translation>Read at %1</translation>
    </message>
    <message>
        <source>Les canaux n&apos;ont pas pu être lus. %1</source>
        <translation>The tracks could not be read. %1</translation>
    </message>
    <message>
        <source>Changement inconnu.</source>
        <translation>Unknown change.</translation>
    </message>
    <message>
        <source>Préparation…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>Fait. %1</source>
        <translation>Done. %1</translation>
    </message>
    <message>
        <source>Google Play n&apos;a pas de canal «&#xa0;%1&#xa0;» pour %2&#xa0;: choisis l&apos;un de ses canaux (%3).</source>
        <translation>Google Play has no “%1” track for %2: choose one of its tracks (%3).</translation>
    </message>
</context>
<context>
    <name>TracksPanel</name>
    <message>
        <source>Google Play · %1</source>
        <translation>Google Play · %1</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Lecture des canaux…</source>
        <translation>Reading the tracks…</translation>
    </message>
    <message>
        <source>Lecture en cours</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>Actualiser</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Google Play&#xa0;: %1</source>
        <translation>Google Play: %1</translation>
    </message>
    <message>
        <source>Recommencer</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Rien sur ce canal</source>
        <translation>Nothing on this track</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Actions sur %1</source>
        <translation>Actions on %1</translation>
    </message>
    <message>
        <source>Augmenter le déploiement…</source>
        <translation>Increase the rollout…</translation>
    </message>
    <message>
        <source>Terminer le déploiement</source>
        <translation>Complete the rollout</translation>
    </message>
    <message>
        <source>Suspendre</source>
        <translation>Halt</translation>
    </message>
    <message>
        <source>Reprendre</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Promouvoir vers…</source>
        <translation>Promote to…</translation>
    </message>
    <message>
        <source>Promouvoir la version %1</source>
        <translation>Promote version %1</translation>
    </message>
    <message>
        <source>Confirmer le changement</source>
        <translation>Confirm the change</translation>
    </message>
    <message>
        <source>Confirmer</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Vers le canal</source>
        <translation>To the track</translation>
    </message>
    <message>
        <source>Canal de destination</source>
        <translation>Destination track</translation>
    </message>
    <message>
        <source>Part des utilisateurs</source>
        <translation>Share of users</translation>
    </message>
    <message>
        <source>Part des utilisateurs en pourcentage</source>
        <translation>Share of users in percent</translation>
    </message>
    <message>
        <source>Notes de version (facultatives)</source>
        <translation>Release notes (optional)</translation>
    </message>
    <message>
        <source>Notes de version</source>
        <translation>Release notes</translation>
    </message>
    <message>
        <source>Priorité de mise à jour</source>
        <translation>Update priority</translation>
    </message>
    <message>
        <source>Inchangée</source>
        <translation>Unchanged</translation>
    </message>
</context>
<context>
    <name>UpdateBanner</name>
    <message>
        <source>Vantrove %1 est disponible&#xa0;: mets-le à jour avec ton gestionnaire de paquets (apt).</source>
        <translation>Vantrove %1 is available: update it with your package manager (apt).</translation>
    </message>
    <message>
        <source>Mise à jour disponible — v%1</source>
        <translation>Update available — v%1</translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour</source>
        <translation>Downloading the update</translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour&#xa0;: %1 %</source>
        <translation>Downloading the update: %1%</translation>
    </message>
    <message>
        <source>Installation de la mise à jour</source>
        <translation>Installing the update</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Installer</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>UpdateController</name>
    <message>
        <source>Vérification des mises à jour impossible. %1</source>
        <translation>Could not check for updates. %1</translation>
    </message>
    <message>
        <source>Vantrove est à jour (v%1).</source>
        <translation>Vantrove is up to date (v%1).</translation>
    </message>
    <message>
        <source>Mise à jour échouée&#xa0;: %1</source>
        <translation>Update failed: %1</translation>
    </message>
</context>
<context>
    <name>UpdateFeed</name>
    <message>
        <source>Archive invalide (%1)</source>
        <translation>Invalid archive (%1)</translation>
    </message>
    <message>
        <source>Lien de mise à jour invalide</source>
        <translation>Invalid update link</translation>
    </message>
    <message>
        <source>Somme de contrôle invalide (archive corrompue)</source>
        <translation>Invalid checksum (corrupted archive)</translation>
    </message>
    <message>
        <source>Installation impossible&#xa0;: Vantrove ne s&apos;exécute pas depuis un dossier Vantrove.app (aucune installation à remplacer)</source>
        <translation>Installation impossible: Vantrove does not run from a Vantrove.app folder (no installation to replace)</translation>
    </message>
    <message>
        <source>Vantrove a été installé par ton gestionnaire de paquets&#xa0;: mets-le à jour avec lui (apt)</source>
        <translation>Vantrove was installed by your package manager: update it with that (apt)</translation>
    </message>
    <message>
        <source>Signature invalide</source>
        <translation>Invalid signature</translation>
    </message>
    <message>
        <source>Signature invalide (absente du flux de mise à jour)</source>
        <translation>Invalid signature (missing from the update feed)</translation>
    </message>
    <message>
        <source>Aucune clé de vérification des versions n&apos;est configurée (VANTROVE_UPDATE_PUBLIC_KEY)&#xa0;: installe la nouvelle version à la main</source>
        <translation>No key to verify versions is configured (VANTROVE_UPDATE_PUBLIC_KEY): install the new version by hand</translation>
    </message>
    <message>
        <source>Clé de vérification des versions invalide (VANTROVE_UPDATE_PUBLIC_KEY)&#xa0;: installe la nouvelle version à la main</source>
        <translation>Invalid key to verify versions (VANTROVE_UPDATE_PUBLIC_KEY): install the new version by hand</translation>
    </message>
    <message>
        <source>Flux de mise à jour illisible (%1)</source>
        <translation>Unreadable update feed (%1)</translation>
    </message>
    <message>
        <source>champ «&#xa0;%1&#xa0;» manquant</source>
        <translation>field “%1” missing</translation>
    </message>
    <message>
        <source>champ «&#xa0;%1&#xa0;» n&apos;est pas un texte</source>
        <translation>field “%1” is not a text</translation>
    </message>
    <message>
        <source>le document n&apos;est pas un objet JSON</source>
        <translation>the document is not a JSON object</translation>
    </message>
    <message>
        <source>Flux de mise à jour trop volumineux (plus de 1 Mio)&#xa0;: vérifie VANTROVE_UPDATE_FEED_URL.</source>
        <translation>Update feed too large (more than 1 MiB): check VANTROVE_UPDATE_FEED_URL.</translation>
    </message>
    <message>
        <source>Le serveur des mises à jour a répondu par une redirection vers %1 (HTTP %2), refusée&#xa0;: un proxy ou un portail captif intercepte peut-être les échanges.</source>
        <translation>The update server answered with a redirect to %1 (HTTP %2), refused: a proxy or a captive portal may be intercepting the exchanges.</translation>
    </message>
    <message>
        <source>Le serveur des mises à jour est indisponible (HTTP %1)&#xa0;: réessaie plus tard.</source>
        <translation>The update server is unavailable (HTTP %1): try again later.</translation>
    </message>
    <message>
        <source>Le serveur des mises à jour refuse la demande du flux (HTTP %1)&#xa0;: vérifie VANTROVE_UPDATE_FEED_URL, sinon réessaie plus tard.</source>
        <translation>The update server refuses the feed request (HTTP %1): check VANTROVE_UPDATE_FEED_URL, otherwise try again later.</translation>
    </message>
</context>
<context>
    <name>UpdateInstaller</name>
    <message>
        <source>Espace disque insuffisant dans %1</source>
        <translation>Not enough disk space in %1</translation>
    </message>
    <message>
        <source>&#xa0;: la mise à jour a besoin de %1 Mo, il en reste %2</source>
        <translation>: the update needs %1 MB, %2 left</translation>
    </message>
    <message>
        <source>&#x202f;; libère de la place sur ce disque, puis relance la mise à jour</source>
        <translation>; free some space on this disk, then start the update again</translation>
    </message>
    <message>
        <source>échec %1 code %2</source>
        <translation>failure %1 code %2</translation>
    </message>
    <message>
        <source>la nouvelle version ne démarre pas&#xa0;: bin/vantrove-cli --version</source>
        <translation>the new version does not start: bin/vantrove-cli --version</translation>
    </message>
    <message>
        <source>la nouvelle version annonce «&#xa0;%1&#xa0;» au lieu de «&#xa0;%2&#xa0;»</source>
        <translation>the new version announces “%1” instead of “%2”</translation>
    </message>
    <message>
        <source>Impossible de lancer /bin/bash&#xa0;: %1</source>
        <translation>Cannot start /bin/bash: %1</translation>
    </message>
    <message>
        <source>Impossible de lancer /bin/bash (setsid)</source>
        <translation>Cannot start /bin/bash (setsid)</translation>
    </message>
    <message>
        <source>Écriture de %1 impossible (%2)</source>
        <translation>Cannot write %1 (%2)</translation>
    </message>
    <message>
        <source>numéro de version invalide</source>
        <translation>invalid version number</translation>
    </message>
    <message>
        <source>Impossible de créer le dossier de travail %1 (%2)&#xa0;: le dossier de l&apos;installation doit être modifiable et avoir de la place</source>
        <translation>Cannot create the work folder %1 (%2): the installation&apos;s folder must be writable and have space</translation>
    </message>
    <message>
        <source>Impossible de verrouiller le dossier de travail %1</source>
        <translation>Cannot lock the work folder %1</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Error</translation>
    </message>
</context>
</TS>
