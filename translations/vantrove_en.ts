<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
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
    <name>FilePicker</name>
    <message>
        <source>Tous les fichiers</source>
        <translation>All files</translation>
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
    <name>IntakeController</name>
    <message>
        <source>Ce fichier n&apos;est pas un .aab</source>
        <translation>This file is not an .aab</translation>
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
    <name>MessageBanner</name>
    <message>
        <source>Fermer le message</source>
        <translation>Close the message</translation>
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
    <name>PackageListModel</name>
    <message>
        <source>Toutes les apps</source>
        <translation>All apps</translation>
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
</TS>
