<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>AccessCheckController</name>
    <message>
        <source>ajoute un bundle de l&apos;app à la fenêtre, puis vérifie de nouveau</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccessCheckDialog</name>
    <message>
        <source>Vérifier l&apos;accès à Google Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérifier de nouveau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aucune app (ajoute d&apos;abord un bundle)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>l&apos;app %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>les apps %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le trousseau, le client OAuth, le jeton, l&apos;accès à l&apos;API Google Play sur %1 (une modification ouverte puis supprimée&#xa0;: rien ne change sur Google Play), puis le proxy et les autorités de certification.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réussi&#xa0;: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Échec&#xa0;: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Non vérifié&#xa0;: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google&#xa0;: «&#xa0;%1&#xa0;»</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérification de l&apos;accès en cours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérification en cours…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tout est prêt pour un envoi.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Une étape n&apos;est pas passée&#xa0;: fais ce qu&apos;elle dit, puis vérifie de nouveau.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérification annulée.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccountController</name>
    <message>
        <source>Connecté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (Google&#xa0;: «&#xa0;%1&#xa0;»)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connexion échouée&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déconnexion incomplète&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisis un fichier de ce poste&#xa0;: «&#xa0;%1&#xa0;» n&apos;en est pas un.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AuthControl</name>
    <message>
        <source>Vérifier l&apos;accès…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Se déconnecter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connexion en cours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>En attente du trousseau…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Se connecter avec Google</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BuildListModel</name>
    <message>
        <source>%1 · brouillon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> · suspendu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · %2 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoyer en brouillon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valider sans examen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valider avec examen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérifier sur Google Play</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BuildRow</name>
    <message>
        <source>Bloqué</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prêt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoi…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lien de partage interne créé le %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · le %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoyé le %1 · %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> · à envoyer en examen depuis la Console</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Échec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · %2 · le %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play accepterait cet envoi (rien n&apos;a été publié)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecte-toi à Google d&apos;abord</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play refusera ce bundle&#xa0;: vois «&#xa0;Détails du bundle…&#xa0;»</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déploiement&#xa0;: %1 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>,</source>
        <comment>decimal separator</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1&#xa0;: Google Play le refusera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Détails du bundle…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réessayer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoyer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes et déploiement…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérifier sur Google Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérifier sans publier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lien de partage interne…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copier le lien de partage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assigner au canal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher dans le dossier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retirer de la liste</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BundleDetailsDialog</name>
    <message>
        <source>Détails du bundle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lecture du bundle…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rien de ce que Google Play refuse d&apos;ordinaire n&apos;a été trouvé.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paquet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Débogable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bibliothèques natives</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Composants</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taille</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taille par module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mappage / symboles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autorisations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Titulaire</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expire le</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copier l&apos;empreinte SHA-256</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chargement de l&apos;historique…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Glisse des .aab n&apos;importe où dans la fenêtre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisir des fichiers…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichiers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FilePicker</name>
    <message>
        <source>Tous les fichiers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Header</name>
    <message>
        <source>Ajouter des fichiers .aab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toutes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IntakeController</name>
    <message>
        <source>Ce fichier n&apos;est pas un .aab</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>À propos de Vantrove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher les mises à jour…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play · %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client OAuth…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Un envoi est en cours. Quitter quand même&#x202f;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter des fichiers .aab</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageBanner</name>
    <message>
        <source>Fermer le message</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OAuthClientDialog</name>
    <message>
        <source>Client OAuth Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importer le client OAuth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oublier ce client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprime l&apos;identifiant et le code secret, et déconnecte le compte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantrove se connecte à Google Play avec un client OAuth de ton propre projet Google Cloud. Dans la console Google Cloud, rubrique «&#xa0;API et services ▸ Identifiants&#xa0;», crée un «&#xa0;ID client OAuth&#xa0;» de type «&#xa0;Application de bureau&#xa0;», puis importe le fichier JSON qu&apos;elle télécharge ou colle ci-dessous son identifiant et son code secret.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les variables VANTROVE_GOOGLE_CLIENT_ID et VANTROVE_GOOGLE_CLIENT_SECRET sont définies&#xa0;: leur client (%1) l&apos;emporte sur celui enregistré ici.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client enregistré&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client intégré à cette version&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun client OAuth n&apos;est configuré.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importer le fichier JSON…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrement du client OAuth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ou colle l&apos;identifiant et le code secret du client&#xa0;:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code secret du client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher le code secret</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PackageListModel</name>
    <message>
        <source>Toutes les apps</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreflightController</name>
    <message>
        <source>oui</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>non</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>non signé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>signature invalide (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>signé, signature vérifiée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · alignement %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exported non déclaré</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exported selon une ressource</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exporté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>non exporté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, filtre d&apos;intentions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, module %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1&#xa0;: %2 compressés, %3 décompressés</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mappage R8/ProGuard %1 · symboles natifs %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>présent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>absent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>présents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>absents</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreflightWarningsDialog</name>
    <message>
        <source>Avant l&apos;envoi de %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoyer quand même</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler l&apos;envoi</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReleaseDialog</name>
    <message>
        <source>Notes et déploiement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les langues des fiches de l&apos;application n&apos;ont pas pu être lues (%1)&#xa0;: tu peux écrire les notes de la langue par défaut.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nouveautés de cette version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes de version, %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes de version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play accepte %1 caractères au plus&#xa0;: raccourcis les notes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom de la version (facultatif)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sinon, Google Play reprend le nom de version du bundle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom de la version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play accepte %1 caractères au plus pour le nom&#xa0;: raccourcis-le.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes de version (facultatif)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lecture des langues des fiches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lecture des langues des fiches de l&apos;application sur Google Play…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (langue par défaut)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Langue par défaut de l&apos;application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (pas de fiche sur Google Play&#xa0;: vide ce champ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déploiement en production</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pourcentage de déploiement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>En dessous de 100 %, seule cette part des utilisateurs reçoit la version.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SendController</name>
    <message>
        <source>En attente de ta confirmation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Préparation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérification sur Google Play…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connecte-toi à Google pour les lire</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShareController</name>
    <message>
        <source>Préparation…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShareDialog</name>
    <message>
        <source>Lien de partage interne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copié</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ce lien installe le bundle depuis le Play Store sur les appareils des </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certificat de signature de Google Play (SHA-256)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>Vantrove est déjà ouvert sur cet historique mais ne répond pas. Ferme-le, puis relance Vantrove.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignInAddressBanner</name>
    <message>
        <source>Si la page de Google ne s&apos;est pas ouverte dans ton navigateur, ouvre cette adresse&#xa0;:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adresse de connexion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copier</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TracksController</name>
    <message>
        <source>%1 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disponible pour tous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déploiement à %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suspendu à %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brouillon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lu à %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les canaux n&apos;ont pas pu être lus. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changement inconnu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Préparation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fait. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play n&apos;a pas de canal «&#xa0;%1&#xa0;» pour %2&#xa0;: choisis l&apos;un de ses canaux (%3).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TracksPanel</name>
    <message>
        <source>Google Play · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lecture des canaux…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lecture en cours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actualiser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Play&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recommencer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rien sur ce canal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions sur %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Augmenter le déploiement…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terminer le déploiement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suspendre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reprendre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Promouvoir vers…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Promouvoir la version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmer le changement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vers le canal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canal de destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Part des utilisateurs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Part des utilisateurs en pourcentage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes de version (facultatives)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes de version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priorité de mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inchangée</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateBanner</name>
    <message>
        <source>Vantrove %1 est disponible&#xa0;: mets-le à jour avec ton gestionnaire de paquets (apt).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour disponible — v%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour&#xa0;: %1 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installation de la mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateController</name>
    <message>
        <source>Vérification des mises à jour impossible. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantrove est à jour (v%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour échouée&#xa0;: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
